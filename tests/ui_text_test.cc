#include "shell/ui_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "app/session.h"
#include "platform/native_file_system.h"
#include "tests/japanese_words.h"
#include "tests/support/memory_file_system.h"
#include "tests/test_files.h"

namespace rovanta {
namespace {

using testing::Contains;
using testing::Joined;
using testing::Occurrences;
using testing::StrayAsciiWords;

// The tests' bytes are UTF-8 (ASCII mostly), as the players' are the ANSI code page's; a byte
// that is no UTF-8 shows as U+FFFD, as a system shows what it cannot decode.
std::wstring FromUtf8(const std::string& bytes) {
  std::wstring out;
  for (std::size_t i = 0; i < bytes.size();) {
    const unsigned char lead = static_cast<unsigned char>(bytes[i]);
    const int extra = lead < 0x80             ? 0
                      : (lead & 0xE0) == 0xC0 ? 1
                      : (lead & 0xF0) == 0xE0 ? 2
                      : (lead & 0xF8) == 0xF0 ? 3
                                              : -1;
    bool ok = extra >= 0 && i + extra < bytes.size();
    char32_t code = ok ? lead & (0x7F >> extra) : 0;
    for (int k = 1; ok && k <= extra; ++k) {
      const unsigned char next = static_cast<unsigned char>(bytes[i + k]);
      ok = (next & 0xC0) == 0x80;
      code = code << 6 | (next & 0x3F);
    }
    if (!ok) {
      out += L'\uFFFD';
      ++i;
      continue;
    }
    if (sizeof(wchar_t) == 2 && code > 0xFFFF) {
      code -= 0x10000;
      out += static_cast<wchar_t>(0xD800 + (code >> 10));
      out += static_cast<wchar_t>(0xDC00 + (code & 0x3FF));
    } else {
      out += static_cast<wchar_t>(code);
    }
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t ch : text) {
    const char32_t c = static_cast<char32_t>(ch);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Every line that is the dialog's own words keeps within the width a message box shows on
// one line; a line naming a full path may run longer.
void ExpectLinesFit(const std::wstring& text, const std::vector<std::wstring>& paths) {
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(L'\n', start);
    if (end == std::wstring::npos) end = text.size();
    const std::wstring line = text.substr(start, end - start);
    bool names_path = false;
    for (const std::wstring& path : paths) names_path = names_path || Contains(line, path);
    if (!names_path) {
      EXPECT_LE(TextColumns(line), kMessageLineColumns) << Narrow(line);
    }
    start = end + 1;
  }
}

const std::string kProgram = "C:\\game\\";

// A start as the dialog makes it, on the folder `program_folder`.
StartReport Start(FileSystem& fs, const std::string& program_folder, const ScanOptions& options,
                  bool use_settings_file = false) {
  MsvcRandom random;
  Session session(fs, random);
  StartRequest request{.program_folder = program_folder};
  request.scan = options;
  request.use_settings_file = use_settings_file;
  return session.Start(request);
}

// The lines of `text` that name a problem's path: those indented under a reason.
std::vector<std::wstring> PathLines(const std::wstring& text) {
  std::vector<std::wstring> lines;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find(L'\n', start);
    if (end == std::wstring::npos) end = text.size();
    if (text.compare(start, 1, L"\u3000") == 0)
      lines.push_back(text.substr(start + 1, end - start - 1));
    start = end + 1;
  }
  return lines;
}

// A start on kProgram that met nothing but what the test puts in.
StartReport Started(int size = 5) {
  StartReport report;
  report.program_folder = kProgram;
  report.catalogue_size = size;
  return report;
}

// The check every message here goes through finds the English a message once embedded.
TEST(StartMessageTest, TheJapaneseCheckFindsEnglishWords) {
  const std::wstring old =
      L"書き込めませんでした：\ncannot write C:\\game\\list.txt: ディスクがいっぱいです。";
  EXPECT_EQ(StrayAsciiWords(old, {L"C:\\game\\list.txt"}),
            (std::vector<std::wstring>{L"cannot", L"write"}));
  EXPECT_EQ(StrayAsciiWords(L"scri…前?001.txt：UTF-8 で保存。rovanta-cli check で", {}),
            std::vector<std::wstring>{});
}

// A failure to write list.txt, as each kind of refusal words it.
TEST(StartMessageTest, AListFileThatCannotBeWrittenSaysWhyInJapanese) {
  const std::string list = kProgram + "list.txt";
  struct Case {
    const char* name;
    Status status;
    const wchar_t* says;
  } cases[] = {
      {"read-only", Status(ErrorKind::kReadOnly, "replace", list, "the file is read-only"),
       L"「読み取り専用」を外して"},
      {"in use",
       Status(ErrorKind::kInUse, "replace", list,
              "The process cannot access the file because it is being used by another process"),
       L"開いているプログラムを閉じて"},
      // The system says no more than "access denied": the causes a player can look for.
      {"denied", Status(ErrorKind::kAccessDenied, "replace", list, "Access is denied"),
       L"読み取り専用か、ほかのプログラムで\n開いていないか"},
      {"disk full", Status(ErrorKind::kDiskFull, "write", list, "ディスクがいっぱいです。"),
       L"理由：ディスクがいっぱいです。\nディスクの空きを増やして"},
      // A reason in the system's language is the system's own; an English one gives way.
      {"other, Japanese",
       Status(ErrorKind::kOther, "write", list, "デバイスの準備ができていません。"),
       L"理由：デバイスの準備ができていません。"},
      {"other, English",
       Status(ErrorKind::kOther, "create", list,
              "64 temporary files left beside it by earlier runs are in the way"),
       L"理由：読み書きに失敗しました。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartReport report = Started();
    report.list_file_error = c.status;
    const std::wstring text = DescribeStartProblems(report, FromUtf8);
    EXPECT_TRUE(Contains(text, L"list.txt を書き込めませんでした。\nファイル：")) << Narrow(text);
    EXPECT_TRUE(Contains(text, c.says)) << Narrow(text);
    EXPECT_EQ(Occurrences(text, FromUtf8(list)), 1u) << Narrow(text);
    EXPECT_EQ(StrayAsciiWords(text, {FromUtf8(list)}), std::vector<std::wstring>{})
        << Narrow(Joined(StrayAsciiWords(text, {FromUtf8(list)})));
    ExpectLinesFit(text, {FromUtf8(list)});
  }
}

TEST(StartMessageTest, AFolderWithoutScriptFolderSaysWhereRovantaBelongs) {
  MemoryFileSystem fs('\\');
  fs.AddFolder("C:\\game");
  const StartReport report = Start(fs, kProgram, ScanOptions());
  EXPECT_EQ(report.outcome, StartOutcome::kNoScriptFolder);
  // The start met the missing folder too, as it could not make the output folder.
  ASSERT_EQ(report.output_folder_error.kind(), ErrorKind::kNotFound);

  const std::wstring text = DescribeStartProblems(report, FromUtf8);
  EXPECT_TRUE(Contains(text, L"script フォルダーが見つかりません。")) << Narrow(text);
  EXPECT_TRUE(
      Contains(text, L"Rovanta.exe は、script フォルダーのある\nエンジンのフォルダーに置いて"))
      << Narrow(text);
  EXPECT_TRUE(Contains(text, L"探したフォルダー：C:\\game\\")) << Narrow(text);
  // Not the output folder it could not make, nor an empty catalogue: the cause is told.
  EXPECT_FALSE(Contains(text, L"random")) << Narrow(text);
  EXPECT_FALSE(Contains(text, L"使えるスクリプトがありません")) << Narrow(text);
  EXPECT_EQ(StrayAsciiWords(text, {L"C:\\game\\"}), std::vector<std::wstring>{});
  ExpectLinesFit(text, {L"C:\\game\\"});
}

TEST(StartMessageTest, AnEmptyCatalogueIsExplainedWithTheFilesLookedAt) {
  MemoryFileSystem fs('\\');
  fs.AddFile("C:\\game\\script\\notes.txt", "memo\r\n");
  fs.AddFile("C:\\game\\script\\sub\\enemy.c", "int main;\r\n");
  fs.AddFile("C:\\game\\script\\readme.md", testing::SingleScript());  // Not looked at.
  const StartReport report = Start(fs, kProgram, ScanOptions());
  ASSERT_EQ(report.catalogue_size, 0);
  EXPECT_EQ(report.scan.candidates_seen, 2u);
  const std::wstring text = DescribeStartProblems(report, FromUtf8);
  EXPECT_TRUE(Contains(text,
                       L"script フォルダーに使えるスクリプトが\nありません。\n"
                       L"調べた .txt と .c のファイル：2 件"))
      << Narrow(text);
  EXPECT_EQ(StrayAsciiWords(text, {}), std::vector<std::wstring>{})
      << Narrow(Joined(StrayAsciiWords(text, {})));
  ExpectLinesFit(text, {});

  // With a script in it, nothing at all is told.
  fs.AddFile("C:\\game\\script\\a.txt", testing::TitledScript("A"));
  const StartReport more = Start(fs, kProgram, ScanOptions());
  EXPECT_EQ(more.catalogue_size, 1);
  EXPECT_EQ(DescribeStartProblems(more, FromUtf8), L"");
}

TEST(StartMessageTest, ScriptsSavedAsUtf8OrUtf16AreToldWithWhatToDo) {
  MemoryFileSystem fs('\\');
  fs.AddFile("C:\\game\\script\\a.txt", testing::TitledScript("A"));
  fs.AddFile("C:\\game\\script\\u8.txt", "\xEF\xBB\xBF#\xE6\x9D\xB1\r\n#ScriptVersion[2]\r\n");
  fs.AddFile("C:\\game\\script\\u16.txt", std::string("\xFF\xFE#\0", 4));
  ScanOptions options;
  options.record_encodings = true;
  const StartReport report = Start(fs, kProgram, options);
  EXPECT_EQ(report.catalogue_size, 1);
  const std::wstring text = DescribeStartProblems(report, FromUtf8);
  EXPECT_TRUE(Contains(text,
                       L"UTF-8 で保存されています：\n\u3000script\\u8.txt\n"
                       L"UTF-16 で保存されています：\n\u3000script\\u16.txt\n"))
      << Narrow(text);
  EXPECT_TRUE(Contains(text, L"Shift-JIS で保存し直してください。")) << Narrow(text);
  EXPECT_FALSE(Contains(text, L"C:\\game")) << Narrow(text);  // Shown from the program folder.
  EXPECT_EQ(StrayAsciiWords(text, {}), std::vector<std::wstring>{})
      << Narrow(Joined(StrayAsciiWords(text, {})));
  ExpectLinesFit(text, {});

  // Without asking, the scan keeps them to itself, as the companion's scan wants it.
  EXPECT_TRUE(Start(fs, kProgram, ScanOptions()).scan.problems.empty());
}

// Each reason in Japanese; the scan's details, which are English, never shown.
TEST(StartMessageTest, EveryReasonIsWordedInJapaneseOnOneLine) {
  const std::string long_folder = kProgram + "script\\" + std::string(60, 'f') + "\\";
  struct Case {
    ScanProblem problem;
    const wchar_t* reason;
    const wchar_t* shown;  // The path as the line under the reason shows it.
  } cases[] = {
      {{kProgram + "script\\a.txt", ScanReason::kUnreadable,
        "cannot open C:\\game\\script\\a.txt: x"},
       L"読み込めません",
       L"script\\a.txt"},
      {{kProgram + "script\\f.txt", ScanReason::kNotRegularFile, "it is a FIFO, socket or device"},
       L"通常のファイルではありません",
       L"script\\f.txt"},
      {{kProgram + "script\\h.txt", ScanReason::kLineTooLong, "a line is longer than 9 bytes"},
       L"長すぎる行があります",
       L"script\\h.txt"},
      {{kProgram + "script\\loop", ScanReason::kFolderLoop,
        "it is C:\\game\\script again, already being walked"},
       L"フォルダーが循環しています",
       L"script\\loop"},
      {{kProgram + "script\\x", ScanReason::kFolderUnlistable,
        "cannot list C:\\game\\script\\x: y"},
       L"フォルダーを読み込めません",
       L"script\\x"},
      {{kProgram + "script\\deep", ScanReason::kPathTooLong,
        "the engine would open every script below it by a path of more than 259 bytes"},
       L"パスが長すぎてエンジンが開けません",
       L"script\\deep"},
      {{kProgram + "script\\?.txt", ScanReason::kNameNotRepresentable,
        "the name has a character that code page 932 cannot hold, so the engine could not open "
        "it",
        NameVerdict::kNotRepresentable},
       L"名前を Shift-JIS で表せません",
       L"script\\?.txt"},
      {{kProgram + "script\\a:b.txt", ScanReason::kNameNotRepresentable,
        "the name holds a character that Windows does not allow in names",
        NameVerdict::kForbiddenCharacter},
       L"名前に使えない文字があります",
       L"script\\a:b.txt"},
      {{kProgram + "script\\aux.txt", ScanReason::kNameNotRepresentable,
        "the name is one Windows reserves for a device", NameVerdict::kReservedDeviceName},
       L"装置と同じ名前です",
       L"script\\aux.txt"},
      {{kProgram + "script\\dot.", ScanReason::kNameNotRepresentable,
        "the name ends in a dot or a space", NameVerdict::kTrailingDotOrSpace},
       L"名前の最後が点か空白です",
       L"script\\dot."},
      {{kProgram + "script\\n.txt", ScanReason::kNameNotRepresentable, ""},
       L"名前を扱えません",
       L"script\\n.txt"},
      // A reason added later still reads as Japanese.
      {{kProgram + "script\\new.txt", static_cast<ScanReason>(250), "something new"},
       L"一覧に入れられません",
       L"script\\new.txt"},
      {{long_folder + "last.txt", ScanReason::kUnreadable, ""},
       L"読み込めません",
       L"script\\fffffffffff…fffffffff\\last.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.problem.path);
    StartReport report = Started();
    report.scan.problems.push_back(c.problem);
    const std::wstring text = DescribeStartProblems(report, FromUtf8);
    EXPECT_TRUE(
        Contains(text, std::wstring(c.reason) + L"：\n\u3000" + std::wstring(c.shown) + L"\n"))
        << Narrow(text);
    EXPECT_EQ(StrayAsciiWords(text, {}), std::vector<std::wstring>{})
        << Narrow(Joined(StrayAsciiWords(text, {})));
    ExpectLinesFit(text, {});
  }
}

// Paths too long for a line keep what tells each from the others: the lines are never alike,
// and each shows the part that differs.
TEST(StartMessageTest, LongPathsAreShortenedSoThatTheLinesTellTheFilesApart) {
  auto numbered = [](const char* format, int from, int to) {
    std::vector<std::string> paths;
    char buffer[256];
    for (int i = from; i <= to; ++i) {
      std::snprintf(buffer, sizeof buffer, format, i);
      paths.push_back(buffer);
    }
    return paths;
  };
  auto pieces = [](const char* format, int from, int to) {
    std::vector<std::wstring> out;
    char buffer[64];
    for (int i = from; i <= to; ++i) {
      std::snprintf(buffer, sizeof buffer, format, i);
      out.push_back(FromUtf8(buffer));
    }
    return out;
  };
  const std::string a60(60, 'a');
  struct Case {
    const char* name;
    std::vector<std::string> paths;   // Below the program folder.
    std::vector<std::wstring> shows;  // What the line of each of the first ten shows.
  } cases[] = {
      {"forty names that differ in the middle",
       numbered("script\\長い名前の物語その%02dの夜明けと蒼い月の物語.txt", 1, 40),
       pieces("その%02dの", 1, 10)},
      {"names that differ at the end",
       numbered("script\\長い名前の物語その夜明けと蒼い月の物語%02d.txt", 1, 12),
       pieces("物語%02d.txt", 1, 10)},
      {"one long name in folders that differ",
       numbered("script\\ステージ%d\\長い名前の物語その夜明けと蒼い月の物語.txt", 1, 3),
       pieces("ステージ%d\\", 1, 3)},
      {"names alike far from both ends",
       {"script\\" + a60 + "X" + a60 + ".txt", "script\\" + a60 + "Y" + a60 + ".txt",
        "script\\short.txt"},
       {L"aXa", L"aYa", L"script\\short.txt"}},
      // Nothing tells them apart within a line: the lines still differ.
      {"names of one letter repeated",
       {"script\\" + std::string(100, 'a') + ".txt", "script\\" + std::string(101, 'a') + ".txt",
        "script\\" + std::string(102, 'a') + ".txt"},
       {L".txt", L".txt", L".txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartReport report = Started();
    for (const std::string& path : c.paths) {
      report.scan.problems.push_back({kProgram + path, ScanReason::kUnreadable, ""});
    }
    const std::wstring text = DescribeStartProblems(report, FromUtf8);
    const std::vector<std::wstring> lines = PathLines(text);
    ASSERT_EQ(lines.size(), c.shows.size()) << Narrow(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_TRUE(Contains(lines[i], c.shows[i])) << Narrow(lines[i]);
      EXPECT_TRUE(lines[i].starts_with(L"script\\")) << Narrow(lines[i]);
      EXPECT_TRUE(lines[i].ends_with(L".txt")) << Narrow(lines[i]);
      for (std::size_t j = 0; j < i; ++j) EXPECT_NE(lines[i], lines[j]) << Narrow(text);
    }
    ExpectLinesFit(text, {});
  }
}

// A script held open by another program is told with the reason and what to do, by the kind
// of the failure the scan kept, whoever read the file.
TEST(StartMessageTest, AScriptInUseIsToldWithWhatToDo) {
  for (int threads : {0, 2}) {
    SCOPED_TRACE(threads);
    MemoryFileSystem fs('\\');
    fs.AddFile("C:\\game\\script\\a.txt", testing::TitledScript("A"));
    fs.AddFile("C:\\game\\script\\b.txt", testing::TitledScript("B"));
    fs.AddFile("C:\\game\\script\\c.txt", testing::TitledScript("C"));
    fs.FailOn(MemoryFileSystem::Op::kOpenForReading, "C:\\game\\script\\b.txt", ErrorKind::kInUse);
    fs.FailOn(MemoryFileSystem::Op::kRead, "C:\\game\\script\\c.txt", ErrorKind::kOther);
    ScanOptions options;
    options.readers = threads == 0 ? ReaderPolicy::Never() : ReaderPolicy::Always(threads);
    const StartReport report = Start(fs, kProgram, options);
    ASSERT_EQ(report.scan.problems.size(), 2u);
    EXPECT_EQ(report.scan.problems[0].error, ErrorKind::kInUse);
    const std::wstring text = DescribeStartProblems(report, FromUtf8);
    EXPECT_TRUE(Contains(text,
                         L"ほかのプログラムが使用中です：\n\u3000script\\b.txt\n"
                         L"読み込めません：\n\u3000script\\c.txt\n"))
        << Narrow(text);
    EXPECT_TRUE(Contains(text, L"そのプログラムを閉じてから、\nもう一度起動してください。\n"))
        << Narrow(text);
    EXPECT_EQ(StrayAsciiWords(text, {}), std::vector<std::wstring>{})
        << Narrow(Joined(StrayAsciiWords(text, {})));
    ExpectLinesFit(text, {});
  }
  // A read that failed otherwise has nothing to close.
  StartReport report = Started();
  report.scan.problems.push_back({kProgram + "script\\c.txt", ScanReason::kUnreadable, "x",
                                  NameVerdict::kOk, TextEncoding::kShiftJis,
                                  ErrorKind::kAccessDenied});
  EXPECT_FALSE(Contains(DescribeStartProblems(report, FromUtf8), L"閉じて"));
}

// What the message says after the paths it lists: the words of what to do, and the pointer to
// the whole list last.
std::wstring RemedyPart(const std::wstring& text) {
  const std::size_t last_path = text.rfind(L"\n\u3000");
  const std::size_t from = text.find(L'\n', last_path + 1) + 1;
  const std::size_t to = text.rfind(L"全件は");
  return last_path == std::wstring::npos || to == std::wstring::npos || to < from
             ? L""
             : text.substr(from, to - from);
}

// Every kind of problem the start tells comes with what to do about it, its own words, told
// once however many files are of that kind.
TEST(StartMessageTest, EveryKindTheStartTellsSaysWhatToDo) {
  auto problem = [](const std::string& name, ScanReason reason,
                    NameVerdict verdict = NameVerdict::kOk, ErrorKind error = ErrorKind::kNone) {
    ScanProblem p{kProgram + "script\\" + name, reason, "", verdict, TextEncoding::kUtf8, error};
    return p;
  };
  struct Case {
    ScanProblem problem;
    const wchar_t* remedy;
  } cases[] = {
      {problem("u.txt", ScanReason::kWrongEncoding), L"Shift-JIS で保存し直してください。"},
      {problem("v.txt", ScanReason::kNoVersionLine), L"2～11 行目に入れてください。"},
      {problem("r.txt", ScanReason::kCrOnlyLineEnds), L"改行を CR LF にして"},
      {problem("b.txt", ScanReason::kUnreadable, NameVerdict::kOk, ErrorKind::kInUse),
       L"そのプログラムを閉じてから"},
      {problem("c.txt", ScanReason::kUnreadable, NameVerdict::kOk, ErrorKind::kAccessDenied),
       L"読み取りの権限が\nあるか、リンク先があるか確かめて"},
      {problem("f.txt", ScanReason::kNotRegularFile), L"ファイルではないもの（パイプなど）は"},
      {problem("h.txt", ScanReason::kLineTooLong),
       L"65536 バイトを超える行のあるものは、\n行を分けて"},
      {problem("k.txt", ScanReason::kNameNotRepresentable, NameVerdict::kNotRepresentable),
       L"Shift-JIS で表せない文字が"},
      {problem("a:b.txt", ScanReason::kNameNotRepresentable, NameVerdict::kForbiddenCharacter),
       L"使えない文字のある名前は変えてください。"},
      {problem("aux.txt", ScanReason::kNameNotRepresentable, NameVerdict::kReservedDeviceName),
       L"装置と同じ名前のものは"},
      {problem("dot.", ScanReason::kNameNotRepresentable, NameVerdict::kTrailingDotOrSpace),
       L"名前の最後が点か空白のものは"},
      {problem("n.txt", ScanReason::kNameNotRepresentable), L"扱えない名前のものは"},
      {problem("loop", ScanReason::kFolderLoop), L"循環しているフォルダーのリンクを"},
      {problem("x", ScanReason::kFolderUnlistable), L"読み込めないフォルダーは"},
      {problem("deep", ScanReason::kPathTooLong),
       L"フォルダーをもっと短いパスに移すか、\nフォルダー名を短くしてください。"},
  };
  StartReport all = Started();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.problem.path);
    StartReport report = Started();
    report.scan.problems = {c.problem, c.problem};
    report.scan.problems[1].path += "2";
    const std::wstring text = DescribeStartProblems(report, FromUtf8);
    EXPECT_EQ(Occurrences(RemedyPart(text), c.remedy), 1u) << Narrow(text);
    // Its own words: no other kind's.
    for (const Case& other : cases) {
      if (std::wstring(other.remedy) != c.remedy) {
        EXPECT_FALSE(Contains(text, other.remedy)) << Narrow(other.remedy);
      }
    }
    EXPECT_EQ(StrayAsciiWords(text, {}), std::vector<std::wstring>{})
        << Narrow(Joined(StrayAsciiWords(text, {})));
    ExpectLinesFit(text, {});
    all.scan.problems.push_back(c.problem);
  }
  const std::wstring text = DescribeStartProblems(all, FromUtf8);
  for (const Case& c : cases) EXPECT_EQ(Occurrences(text, c.remedy), 1u) << Narrow(c.remedy);

  // Whatever reason, name verdict or failure a problem comes with, among those the start
  // records, something follows its path before the pointer to the whole list.
  for (int reason = static_cast<int>(ScanReason::kNoVersionLine);
       reason <= static_cast<int>(ScanReason::kPathTooLong); ++reason) {
    for (int verdict = 0; verdict <= static_cast<int>(NameVerdict::kTrailingDotOrSpace);
         ++verdict) {
      for (ErrorKind error : {ErrorKind::kNone, ErrorKind::kInUse, ErrorKind::kOther}) {
        StartReport report = Started();
        report.scan.problems.push_back(problem("p.txt", static_cast<ScanReason>(reason),
                                               static_cast<NameVerdict>(verdict), error));
        const std::wstring said = DescribeStartProblems(report, FromUtf8);
        EXPECT_FALSE(RemedyPart(said).empty())
            << reason << " " << verdict << " " << static_cast<int>(error) << ": " << Narrow(said);
      }
    }
  }
}

// A start that met every kind at once, with many long paths alike, told in the lines a screen
// holds: the most important kinds in full with what to do, every other kind by its count,
// and the way to the whole list; never more lines than there is room for.
TEST(StartMessageTest, AMessageOfManyKindsFitsTheLinesGiven) {
  StartReport report = Started();
  report.list_file_error =
      Status(ErrorKind::kReadOnly, "replace", kProgram + "list.txt", "it is read-only");
  auto add = [&](const std::string& name, ScanReason reason, NameVerdict verdict = NameVerdict::kOk,
                 TextEncoding encoding = TextEncoding::kShiftJis) {
    report.scan.problems.push_back({kProgram + "script\\" + name, reason, "", verdict, encoding});
  };
  // A reason the dialog has no words for yet, met first: it has no fix, and comes last.
  add("new.txt", static_cast<ScanReason>(250));
  add("aux.txt", ScanReason::kNameNotRepresentable, NameVerdict::kReservedDeviceName);
  add("a:b.txt", ScanReason::kNameNotRepresentable, NameVerdict::kForbiddenCharacter);
  add("huge.txt", ScanReason::kLineTooLong);
  add("pipe.txt", ScanReason::kNotRegularFile);
  const std::string deep = "a-very-long-folder-name-that-goes-on-and-on\\" + std::string(120, 'x');
  for (int i = 0; i < 40; ++i) {
    add(deep + "\\stage" + std::to_string(i) + ".txt", ScanReason::kPathTooLong);
  }
  add("utf8.txt", ScanReason::kWrongEncoding, NameVerdict::kOk, TextEncoding::kUtf8);
  add("late.txt", ScanReason::kNoVersionLine);
  add("cr.txt", ScanReason::kCrOnlyLineEnds);
  const std::size_t kinds = 9;

  const std::wstring whole = DescribeStartProblems(report, FromUtf8);
  EXPECT_GT(MessageLines(whole), 40) << Narrow(whole);
  const wchar_t* const reasons[] = {L"装置と同じ名前です",
                                    L"名前に使えない文字があります",
                                    L"長すぎる行があります",
                                    L"通常のファイルではありません",
                                    L"パスが長すぎてエンジンが開けません",
                                    L"UTF-8 で保存されています",
                                    L"2～11 行目に #ScriptVersion[2] がない",
                                    L"改行が CR だけ",
                                    L"一覧に入れられません"};
  for (int room : {40, 30, 22, 16}) {
    SCOPED_TRACE(room);
    const std::wstring text = DescribeStartProblems(report, FromUtf8, {room});
    EXPECT_LE(MessageLines(text), room) << Narrow(text);
    // The other parts whole, the way to the whole list last.
    EXPECT_TRUE(text.starts_with(L"list.txt を書き込めませんでした。\n")) << Narrow(text);
    EXPECT_TRUE(text.ends_with(L"全件は rovanta-cli check で見られます。\n")) << Narrow(text);
    // The scripts saved in the wrong encoding come first, with what to do; the reason of no
    // known fix is no more than counted.
    EXPECT_TRUE(Contains(text, L"UTF-8 で保存されています：\n\u3000script\\utf8.txt\n"))
        << Narrow(text);
    EXPECT_FALSE(Contains(text, L"script\\new.txt")) << Narrow(text);
    EXPECT_TRUE(Contains(text, L"Shift-JIS で保存し直してください。")) << Narrow(text);
    // Every other kind is named, in full or by its count, or all are counted in one line.
    std::size_t in_full = 0, named = 0;
    for (const wchar_t* reason : reasons) {
      in_full += Contains(text, std::wstring(reason) + L"：\n\u3000script");
      named += Contains(text, reason);
    }
    if (named < kinds) {
      EXPECT_TRUE(Contains(text, L"ほかに " + std::to_wstring(kinds - in_full) + L" 種類、"))
          << Narrow(text);
    }
    // The long paths alike by their count where they are not listed.
    if (!Contains(text, L"パスが長すぎてエンジンが開けません：\n\u3000script") && named == kinds) {
      EXPECT_TRUE(Contains(text, L"パスが長すぎてエンジンが開けません：\n\u3000\u300040 件"))
          << Narrow(text);
    }
    EXPECT_EQ(StrayAsciiWords(text, {}), std::vector<std::wstring>{})
        << Narrow(Joined(StrayAsciiWords(text, {})));
    ExpectLinesFit(text, {});
  }
}

// A file with the header that the engine cannot play was meant as a script: told, with what
// to do, as the dialog's start asks; a file without the header is none, and stays unsaid.
TEST(StartMessageTest, ScriptsWithTheHeaderThatCannotPlayAreTold) {
  MemoryFileSystem fs('\\');
  const std::string header(testing::kHeader);
  fs.AddFile("C:\\game\\script\\a.txt", testing::TitledScript("A"));
  fs.AddFile("C:\\game\\script\\noversion.txt", header + "\r\n#Title[N]\r\n#Player[x]\r\n");
  fs.AddFile("C:\\game\\script\\cr.txt", header + "\r#Title[C]\r#ScriptVersion[2]\r");
  fs.AddFile("C:\\game\\script\\memo.txt", "memo\r\n");
  ScanOptions options;
  options.record_encodings = true;
  options.record_meant_as_scripts = true;
  const StartReport report = Start(fs, kProgram, options);
  EXPECT_EQ(report.catalogue_size, 1);
  const std::wstring text = DescribeStartProblems(report, FromUtf8);
  EXPECT_TRUE(Contains(text, L"改行が CR だけ：\n\u3000script\\cr.txt\n")) << Narrow(text);
  EXPECT_TRUE(
      Contains(text, L"2～11 行目に #ScriptVersion[2] がない：\n\u3000script\\noversion.txt\n"))
      << Narrow(text);
  EXPECT_TRUE(Contains(text, L"#ScriptVersion[2] の行を、\n2～11 行目に入れてください。"))
      << Narrow(text);
  EXPECT_TRUE(Contains(text, L"改行を CR LF にして\n保存し直してください。")) << Narrow(text);
  EXPECT_FALSE(Contains(text, L"memo")) << Narrow(text);
  EXPECT_EQ(StrayAsciiWords(text, {}), std::vector<std::wstring>{})
      << Narrow(Joined(StrayAsciiWords(text, {})));
  ExpectLinesFit(text, {});

  // The companion's list and create keep them to themselves.
  options.record_meant_as_scripts = false;
  EXPECT_TRUE(Start(fs, kProgram, options).scan.problems.empty());
}

// Rovanta.ini's filters that leave no script: told at start, naming the settings and how few
// they left; filters that leave some say nothing.
TEST(StartMessageTest, FiltersThatLeaveNoScriptAreTold) {
  struct Case {
    const char* settings;
    const wchar_t* names;  // The settings told; empty when nothing is told.
  } cases[] = {
      {"Only=script\\none\\*", L"Only="},
      {"Exclude=*", L"Exclude="},
      {"Only=script\\a.txt\r\nExclude=*A*", L"Only= と Exclude="},
      {"Only=script\\a.txt", L""},
      {"Exclude=script\\a.txt", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    MemoryFileSystem fs('\\');
    fs.AddFile("C:\\game\\script\\a.txt", testing::TitledScript("A"));
    fs.AddFile("C:\\game\\script\\b.txt", testing::TitledScript("B"));
    fs.AddFile("C:\\game\\Rovanta.ini", std::string("[Rovanta]\r\n") + c.settings + "\r\n");
    const StartReport report = Start(fs, kProgram, ScanOptions(), true);
    ASSERT_TRUE(report.settings_problems.empty());
    const std::wstring text = DescribeStartProblems(report, FromUtf8);
    const std::wstring names = c.names;
    if (names.empty()) {
      EXPECT_EQ(text, L"");
      continue;
    }
    EXPECT_EQ(text, L"Rovanta.ini の " + names +
                        L" で、\n一覧の 2 件のスクリプトのうち、\n残ったのは 0 件です。\n"
                        L"このままでは作成できません。\n" +
                        names + L" を見直してください。\n");
    EXPECT_EQ(StrayAsciiWords(text, {}), std::vector<std::wstring>{})
        << Narrow(Joined(StrayAsciiWords(text, {})));
    ExpectLinesFit(text, {});
  }
}

// Over a folder without a single script the filters are not what left none: only the empty
// catalogue is told, whatever they say.
TEST(StartMessageTest, FiltersOverAFolderWithoutScriptsAreNotBlamed) {
  for (const char* settings :
       {"Only=script\\none\\*", "Exclude=*", "Only=script\\a.txt\r\nExclude=*A*"}) {
    SCOPED_TRACE(settings);
    MemoryFileSystem fs('\\');
    fs.AddFile("C:\\game\\script\\notes.txt", "memo\r\n");
    fs.AddFile("C:\\game\\Rovanta.ini", std::string("[Rovanta]\r\n") + settings + "\r\n");
    const StartReport report = Start(fs, kProgram, ScanOptions(), true);
    ASSERT_TRUE(report.settings_problems.empty());
    ASSERT_EQ(report.catalogue_size, 0);
    EXPECT_TRUE(report.pool.empty());
    const std::wstring text = DescribeStartProblems(report, FromUtf8);
    EXPECT_TRUE(Contains(text,
                         L"script フォルダーに使えるスクリプトが\nありません。\n"
                         L"調べた .txt と .c のファイル：1 件"))
        << Narrow(text);
    EXPECT_FALSE(Contains(text, L"Rovanta.ini")) << Narrow(text);
    EXPECT_FALSE(Contains(text, L"残ったのは")) << Narrow(text);
  }
}

TEST(StartMessageTest, NamesTheCodePageCannotHoldAreToldToBeRenamed) {
  StartReport report = Started();
  report.scan.problems.push_back(
      {kProgram + "script\\?.txt", ScanReason::kNameNotRepresentable,
       "the name has a character that code page 932 cannot hold, so the engine could not open "
       "it",
       NameVerdict::kNotRepresentable});
  const std::wstring text = DescribeStartProblems(report, FromUtf8);
  EXPECT_TRUE(Contains(text,
                       L"名前に Shift-JIS で表せない文字が\n"
                       L"あるものは、エンジンも開けません。\n名前を変えてください。"))
      << Narrow(text);
}

// Names that differ only in characters the native bytes could not carry (each a '?' there)
// are shown as the system spells them: else the player is asked to rename three files that
// all read "script\?.txt". The rest of the path is the native bytes' as ever, and a long path
// is shortened in its middle, never in the name.
TEST(StartMessageTest, NamesTheNativeBytesCannotCarryAreShownByTheirRealName) {
  StartReport report = Started();
  const std::string folder = kProgram + "script\\\xE6\x98\x9F\\";  // 星
  const std::string long_folder = kProgram + "script\\" + std::string(60, 'f') + "\\";
  const struct {
    std::string folder;
    std::string shown_name;
    std::wstring shown;
  } cases[] = {
      {folder, "\xC3\xA9.txt", L"script\\\u661F\\\u00E9.txt"},  // é
      {folder, "\xC2\xB9.txt", L"script\\\u661F\\\u00B9.txt"},  // ¹
      {folder, "\xC3\x85.txt", L"script\\\u661F\\\u00C5.txt"},  // Å
      {folder, "\xF0\x9F\x8E\xB5.c",
       std::wstring(L"script\\\u661F\\") + FromUtf8("\xF0\x9F\x8E\xB5") + L".c"},
      {long_folder, "\xC3\xA9\xC3\xA9.txt",
       L"script\\fffffffffffffffff\u2026fff\\\u00E9\u00E9.txt"},
  };
  for (const auto& c : cases) {
    ScanProblem problem{c.folder + "?.txt", ScanReason::kNameNotRepresentable,
                        "the name has a character that code page 932 cannot hold",
                        NameVerdict::kNotRepresentable};
    problem.shown_name = c.shown_name;
    problem.name_start = c.folder.size();
    report.scan.problems.push_back(problem);
  }
  const std::wstring text = DescribeStartProblems(report, FromUtf8);
  std::wstring lines = L"名前を Shift-JIS で表せません：\n";
  for (const auto& c : cases) lines += L"\u3000" + c.shown + L"\n";
  EXPECT_TRUE(Contains(text, lines)) << Narrow(text);
  EXPECT_FALSE(Contains(text, L"?")) << Narrow(text);
}

// The first ten problems the walk met, each under its reason, and how many more there are.
TEST(StartMessageTest, TheFirstProblemsAreListedUnderTheirReasons) {
  StartReport report = Started();
  for (int i = 0; i < 12; ++i) {
    const bool unreadable = i % 3 == 1;
    report.scan.problems.push_back(
        {kProgram + "script\\" + std::to_string(i) + ".txt",
         unreadable ? ScanReason::kUnreadable : ScanReason::kWrongEncoding, "", NameVerdict::kOk,
         unreadable ? TextEncoding::kShiftJis : TextEncoding::kUtf8});
  }
  const std::wstring text = DescribeStartProblems(report, FromUtf8);
  EXPECT_TRUE(Contains(text,
                       L"次のスクリプトは一覧に入っていません：\n"
                       L"UTF-8 で保存されています：\n"
                       L"\u3000script\\0.txt\n\u3000script\\2.txt\n\u3000script\\3.txt\n"
                       L"\u3000script\\5.txt\n\u3000script\\6.txt\n\u3000script\\8.txt\n"
                       L"\u3000script\\9.txt\n"
                       L"読み込めません：\n"
                       L"\u3000script\\1.txt\n\u3000script\\4.txt\n\u3000script\\7.txt\n"
                       L"ほか 2 件\n"))
      << Narrow(text);
  EXPECT_TRUE(text.ends_with(L"全件は rovanta-cli check で見られます。\n")) << Narrow(text);
}

#ifndef _WIN32
// The words follow the scan's own detail: a name this system's names cannot be read in.
TEST(StartMessageTest, ARealNameTheEngineCannotHoldIsToldAsSuch) {
  char pattern[] = "/tmp/rovanta-ui-text.XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string root = std::string(pattern) + "/";
  std::filesystem::create_directories(root + "script");
  std::ofstream(root + "script/\xFF.txt") << "x";
  std::unique_ptr<FileSystem> fs = MakeNativeFileSystem();
  const StartReport report = Start(*fs, root, ScanOptions());
  const std::wstring text = DescribeStartProblems(report, FromUtf8);
  std::filesystem::remove_all(root);
  EXPECT_TRUE(Contains(text, L"名前を Shift-JIS で表せません：\n\u3000script/\uFFFD.txt\n"))
      << Narrow(text);
  EXPECT_TRUE(Contains(text, L"名前を変えてください。")) << Narrow(text);
}
#endif

TEST(StartMessageTest, AStartThatCannotBeMadeSaysWhyInJapanese) {
  MemoryFileSystem fs('\\');
  fs.SetMaxPathBytes(60);
  // Named as the player sees it, with no separator at its end: that is what is counted.
  const std::string deep = "C:\\" + std::string(40, 'd');
  const StartReport report = Start(fs, deep + "\\", ScanOptions());
  ASSERT_EQ(report.outcome, StartOutcome::kFolderTooLong);
  const std::wstring text = DescribeStartProblems(report, FromUtf8);
  EXPECT_TRUE(Contains(text, L"エンジンのフォルダーのパスが長すぎます。")) << Narrow(text);
  // 60 bytes less the separator, script\random\, the longest name and the longest temporary
  // suffix: 4, the same numbers as the companion's words.
  EXPECT_TRUE(Contains(text, L"このパスは 43 バイトですが、\n4 バイトまで")) << Narrow(text);
  EXPECT_NE(report.refusal.message().find("is 43 bytes long"), std::string::npos);
  EXPECT_NE(report.refusal.message().find("at most 4 bytes"), std::string::npos);
  EXPECT_TRUE(Contains(text, L"もっと短いパスの\nフォルダーに移して")) << Narrow(text);
  EXPECT_TRUE(Contains(text, L"フォルダー：" + FromUtf8(deep) + L"\n")) << Narrow(text);
  EXPECT_EQ(Occurrences(text, FromUtf8(deep)), 1u);
  EXPECT_EQ(StrayAsciiWords(text, {FromUtf8(deep)}), std::vector<std::wstring>{})
      << Narrow(Joined(StrayAsciiWords(text, {FromUtf8(deep)})));

  // The program's own folder not found at all: a name the code page cannot spell, or a
  // failure of the system's, told in the system's words where they are its language's.
  struct Case {
    StartOutcome outcome;
    Status refusal;
    const wchar_t* says;
  } cases[] = {
      {StartOutcome::kNotSpellable,
       Status(ErrorKind::kNotRepresentable,
              "cannot use the executable's path C:\\?\\Rovanta.exe: code page 932 cannot hold "
              "some of its characters, so the engine could not open it"),
       L"Rovanta.exe の場所がわかりません。\nパスに Shift-JIS で表せない文字があり、\n"},
      {StartOutcome::kProgramFolderUnknown,
       Status(ErrorKind::kOther, "find", "the executable's path", "モジュールが見つかりません。"),
       L"Rovanta.exe の場所がわかりません。\n理由：モジュールが見つかりません。\n"},
      {StartOutcome::kProgramFolderUnknown,
       Status(ErrorKind::kAccessDenied, "find", "the executable's path", "Access is denied"),
       L"Rovanta.exe の場所がわかりません。\n理由：アクセスが拒否されました。\n"},
  };
  for (const Case& c : cases) {
    StartReport lost;
    lost.outcome = c.outcome;
    lost.refusal = c.refusal;
    const std::wstring said = DescribeStartProblems(lost, FromUtf8);
    EXPECT_TRUE(said.starts_with(L"起動時の準備ができませんでした。\n" + std::wstring(c.says)))
        << Narrow(said);
    EXPECT_EQ(StrayAsciiWords(said, {}), std::vector<std::wstring>{})
        << Narrow(Joined(StrayAsciiWords(said, {})));
    ExpectLinesFit(said, {});
  }
}

// Each failure to write is told once, under its own words: the output folder's, then
// list.txt's.
TEST(StartMessageTest, TheOutputFolderAndListTxtAreEachToldUnderTheirOwnWords) {
  StartReport report = Started();
  const std::string output = kProgram + "script\\random";
  const std::string list = kProgram + "list.txt";
  report.output_folder_error =
      Status(ErrorKind::kAccessDenied, "create the folder", output, "Access is denied");
  report.list_file_error = Status(ErrorKind::kReadOnly, "replace", list, "the file is read-only");
  const std::wstring text = DescribeStartProblems(report, FromUtf8);
  EXPECT_TRUE(text.starts_with(L"出力フォルダーを作成できませんでした。\nフォルダー：" +
                               FromUtf8(output) + L"\n理由：アクセスが拒否されました。\n"))
      << Narrow(text);
  EXPECT_TRUE(Contains(text, L"\n\nlist.txt を書き込めませんでした。\nファイル：" + FromUtf8(list) +
                                 L"\n理由：読み取り専用になっています。\n"))
      << Narrow(text);
  EXPECT_EQ(Occurrences(text, FromUtf8(output)), 1u) << Narrow(text);
  EXPECT_EQ(Occurrences(text, FromUtf8(list)), 1u) << Narrow(text);
  ExpectLinesFit(text, {FromUtf8(output), FromUtf8(list)});
}

TEST(PressFailureMessageTest, NamesTheFileOnceAndTheCauseInJapanese) {
  const std::string file = "C:\\game\\script\\random\\3_7.txt";
  struct Case {
    Status status;
    const wchar_t* says;
  } cases[] = {
      {Status(ErrorKind::kNotFound, "create", file, "パスが見つかりません。"),
       L"作成できませんでした。\nファイル：C:\\game\\script\\random\\3_7."
       L"txt\n理由：パスが見つかりません。"},
      {Status(ErrorKind::kInUse, "create", file, "used"), L"理由：ほかのプログラムが使用中です。"},
      {Status(ErrorKind::kDiskFull, "write", file, "No space left"),
       L"理由：ディスクがいっぱいです。\nディスクの空きを増やしてください。"},
  };
  for (const Case& c : cases) {
    const std::wstring text =
        DescribePressFailure(PressResult{PressOutcome::kFailed, c.status, {}}, 3, FromUtf8);
    EXPECT_TRUE(Contains(text, c.says)) << Narrow(text);
    EXPECT_EQ(Occurrences(text, FromUtf8(file)), 1u) << Narrow(text);
    EXPECT_FALSE(text.ends_with(L"\n"));
    EXPECT_EQ(StrayAsciiWords(text, {FromUtf8(file)}), std::vector<std::wstring>{})
        << Narrow(Joined(StrayAsciiWords(text, {FromUtf8(file)})));
  }
}

// A file where the output folder should be: the start says it could not make the folder,
// and a press names the folder and the cause, not a new file the system could not find.
void ExpectOutputFolderInTheWay(FileSystem& fs, const std::string& program_folder,
                                const std::string& output) {
  MsvcRandom random;
  Session session(fs, random);
  const StartReport report = session.Start(StartRequest{.program_folder = program_folder});
  ASSERT_EQ(report.catalogue_size, 1);
  EXPECT_EQ(report.output_folder_error.kind(), ErrorKind::kNotAFolder)
      << report.output_folder_error.message();
  const std::wstring started = DescribeStartProblems(report, FromUtf8);
  EXPECT_EQ(started, L"出力フォルダーを作成できませんでした。\nフォルダー：" + FromUtf8(output) +
                         L"\n理由：フォルダーではなくファイルです。\n"
                         L"そのファイルの名前を変えるか移してから、\nもう一度起動してください。\n");
  ExpectLinesFit(started, {FromUtf8(output)});

  const PressResult press = session.Press(1);
  ASSERT_EQ(press.outcome, PressOutcome::kFailed);
  EXPECT_EQ(press.status.kind(), ErrorKind::kNotAFolder) << press.status.message();
  EXPECT_EQ(press.status.message(),
            "cannot use the output folder " + output + ": it is a file, not a folder");
  const std::wstring pressed = DescribePressFailure(press, 1, FromUtf8);
  EXPECT_EQ(pressed, L"作成できませんでした。\nフォルダー：" + FromUtf8(output) +
                         L"\n理由：フォルダーではなくファイルです。\n"
                         L"そのファイルの名前を変えるか移してから、\nもう一度起動してください。");
  EXPECT_EQ(StrayAsciiWords(pressed, {FromUtf8(output)}), std::vector<std::wstring>{})
      << Narrow(Joined(StrayAsciiWords(pressed, {FromUtf8(output)})));
}

TEST(PressFailureMessageTest, AFileInTheOutputFolderPlaceIsTheCauseTold) {
  MemoryFileSystem fs('\\');
  fs.AddFile("C:\\game\\script\\a.txt", testing::TitledScript("A"));
  fs.AddFile("C:\\game\\script\\random", "not a folder\r\n");
  ExpectOutputFolderInTheWay(fs, kProgram, "C:\\game\\script\\random");
  EXPECT_EQ(fs.Contents("C:\\game\\script\\random"), "not a folder\r\n");

  // On this system's own files too.
  const std::filesystem::path root = std::filesystem::temp_directory_path() /
                                     ("rovanta-ui-text-" + std::to_string(std::random_device()()));
  std::filesystem::create_directories(root / "script");
  std::ofstream(root / "script" / "a.txt", std::ios::binary) << testing::TitledScript("A");
  std::ofstream(root / "script" / "random", std::ios::binary) << "not a folder\r\n";
  std::unique_ptr<FileSystem> native = MakeNativeFileSystem();
  const std::string folder = root.string() + native->Separator();
  ExpectOutputFolderInTheWay(*native, folder, folder + "script" + native->Separator() + "random");
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace rovanta
