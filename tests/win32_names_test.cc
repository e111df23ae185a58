// Names on real folders through the Win32 backend: devices, names Windows shortens when it
// opens them, names code page 932 cannot hold, and Japanese names on a Windows whose own code
// page is another.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "app/session.h"
#include "catalogue/script_check.h"
#include "generator/play_history.h"
#include "platform/win32_file_system.h"
#include "tests/catalogue_lists.h"
#include "tests/test_files.h"
#include "tests/win32_test_tree.h"

namespace rovanta {
namespace {

using testing::TitledScript;

std::string To932(const std::wstring& wide) {
  if (wide.empty()) return std::string();
  const int length = static_cast<int>(wide.size());
  const int size = WideCharToMultiByte(932, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  WideCharToMultiByte(932, 0, wide.data(), length, out.data(), size, nullptr, nullptr);
  return out;
}

// Every entry is made through the "\\?\" form of its path, which Windows takes as it stands:
// no device names, no dropping of a trailing dot or space. The code under test never sees it.
class Win32NamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    ASSERT_GT(n, 0u);
    ASSERT_LT(n, static_cast<DWORD>(MAX_PATH));
    wchar_t full[MAX_PATH + 1];
    ASSERT_GT(GetFullPathNameW(temp, MAX_PATH + 1, full, nullptr), 0u);
    static int made = 0;
    root_ = std::wstring(full) + L"rovanta-names-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(GetTickCount()) + L"-" + std::to_wstring(++made);
    ASSERT_TRUE(CreateDirectoryW(Verbatim(L"").c_str(), nullptr)) << GetLastError();
  }

  void TearDown() override { testing::RemoveTree(Verbatim(L"")); }

  std::wstring Verbatim(const std::wstring& relative) const {
    std::wstring path = L"\\\\?\\";
    path += root_;
    if (!relative.empty()) path.append(L"\\").append(relative);
    return path;
  }
  // The path the backend is given: code page 932 bytes.
  std::string At(const std::wstring& relative) const {
    std::string path = To932(root_);
    if (!relative.empty()) path.append("\\").append(To932(relative));
    return path;
  }

  void MakeDir(const std::wstring& relative) {
    ASSERT_TRUE(CreateDirectoryW(Verbatim(relative).c_str(), nullptr))
        << To932(relative) << " " << GetLastError();
  }
  void MakeFile(const std::wstring& relative, const std::string& contents) {
    const HANDLE h = CreateFileW(Verbatim(relative).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << To932(relative) << " " << GetLastError();
    DWORD written = 0;
    const BOOL ok =
        WriteFile(h, contents.data(), static_cast<DWORD>(contents.size()), &written, nullptr);
    CloseHandle(h);
    ASSERT_TRUE(ok);
  }
  std::string ReadFileBytes(const std::wstring& relative) {
    return testing::ReadWholeFile(Verbatim(relative));
  }

  struct Problem {
    std::string path;
    std::string detail;
  };
  // Walks script\ below the root and gives the catalogue and what was left out, by name.
  std::vector<Problem> Scan(std::vector<std::string>* paths, std::vector<std::string>* titles) {
    ScanReport report;
    Catalogue catalogue;
    SearchScripts(fs_, At(L"script"), "script\\", &catalogue, ScanOptions(), &report);
    *paths = testing::PathsOf(catalogue);
    *titles = testing::TitlesOf(catalogue);
    std::vector<Problem> problems;
    const std::string prefix = At(L"script") + "\\";
    for (const ScanProblem& p : report.problems) {
      EXPECT_EQ(p.reason, ScanReason::kNameNotRepresentable) << p.path << ": " << p.detail;
      EXPECT_EQ(p.path.rfind(prefix, 0), 0u) << p.path;
      problems.push_back({p.path.substr(prefix.size()), p.detail});
    }
    return problems;
  }

  Win32FileSystem fs_;
  std::wstring root_;
};

constexpr char kDevice[] = "the name is one Windows reserves for a device";
constexpr char kTrailing[] = "the name ends in a dot or a space, which Windows drops";
constexpr char kNot932[] = "the name has a character that code page 932 cannot hold";

bool StartsWith(const std::string& text, const char* start) { return text.rfind(start, 0) == 0; }

// Opened, each of these would be a serial port, a printer port or the console, and a read
// from it waits for ever.
TEST_F(Win32NamesTest, ScriptsNamedLikeDevicesAreLeftOutUnopened) {
  MakeDir(L"script");
  for (const wchar_t* name : {L"aux.txt", L"COM1.txt", L"lpt1.c", L"Con.txt", L"conin$.c",
                              L"ok.txt", L"com10.txt", L"auxiliary.txt"}) {
    MakeFile(std::wstring(L"script\\") + name, TitledScript(To932(name)));
  }
  MakeDir(L"script\\nul");
  MakeFile(L"script\\nul\\inside.txt", TitledScript("inside"));

  std::vector<std::string> paths, titles;
  const std::vector<Problem> problems = Scan(&paths, &titles);
  std::vector<std::string> sorted = paths;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<std::string>{"script\\auxiliary.txt", "script\\com10.txt",
                                              "script\\ok.txt"}));
  std::vector<std::string> refused;
  for (const Problem& p : problems) {
    EXPECT_TRUE(StartsWith(p.detail, kDevice)) << p.path << ": " << p.detail;
    refused.push_back(p.path);
  }
  std::sort(refused.begin(), refused.end());
  EXPECT_EQ(refused, (std::vector<std::string>{"COM1.txt", "Con.txt", "aux.txt", "conin$.c",
                                               "lpt1.c", "nul"}));
}

// Opening "dot.\x.txt" opens "dot\x.txt": the folder's own scripts could never be played.
TEST_F(Win32NamesTest, AFolderEndingInADotOrSpaceIsLeftOutNotReadAsItsTwin) {
  MakeDir(L"script");
  MakeDir(L"script\\dot.");
  MakeFile(L"script\\dot.\\x.txt", TitledScript("in dot."));
  MakeDir(L"script\\dot");
  MakeFile(L"script\\dot\\x.txt", TitledScript("in dot"));
  MakeDir(L"script\\sp ");
  MakeFile(L"script\\sp \\y.c", TitledScript("in sp"));

  std::vector<std::string> paths, titles;
  const std::vector<Problem> problems = Scan(&paths, &titles);
  EXPECT_EQ(paths, std::vector<std::string>{"script\\dot\\x.txt"});
  EXPECT_EQ(titles, std::vector<std::string>{"in dot"});
  std::vector<std::string> refused;
  for (const Problem& p : problems) {
    EXPECT_TRUE(StartsWith(p.detail, kTrailing)) << p.path << ": " << p.detail;
    refused.push_back(p.path);
  }
  std::sort(refused.begin(), refused.end());
  EXPECT_EQ(refused, (std::vector<std::string>{"dot.", "sp "}));
}

// The '?' a lost character is spelled with must not pass for a character Windows forbids.
TEST_F(Win32NamesTest, NamesCodePage932CannotHoldAreToldSo) {
  MakeDir(L"script");
  const std::vector<std::wstring> names = {
      L"\u6CE2\u301C\u7DDA.txt",  // 波〜線: the wave dash, not the full-width tilde.
      L"\u2016.txt",              // ‖
      L"\u2212.txt",              // − (minus sign)
      L"\U0001F3B5.txt",          // An emoji, beyond the Basic Multilingual Plane.
      L"\u00C5.txt",              // Å
      L"\u00E9.txt",              // é
      L"\uD55C\uAE00.txt",        // Hangul
  };
  for (const std::wstring& name : names) MakeFile(L"script\\" + name, TitledScript("x"));
  MakeFile(L"script\\e.txt", TitledScript("e"));  // What é and Å must not be taken for.
  MakeFile(L"script\\a.txt", TitledScript("a"));

  std::vector<std::string> paths, titles;
  const std::vector<Problem> problems = Scan(&paths, &titles);
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(paths, (std::vector<std::string>{"script\\a.txt", "script\\e.txt"}));
  EXPECT_EQ(problems.size(), names.size());
  for (const Problem& p : problems) {
    EXPECT_TRUE(StartsWith(p.detail, kNot932)) << p.path << ": " << p.detail;
  }
}

// Left out, such names still tell the player which file each is: the '?' that stands in for
// é, ¹ and Å in the engine's bytes would give three files one name.
TEST_F(Win32NamesTest, NamesCodePage932CannotHoldKeepTheirRealNameToShow) {
  MakeDir(L"script");
  MakeDir(L"script\\\u8868");                 // 表: its trail byte is that of a backslash.
  MakeDir(L"script\\\u8868\\\u00C5 folder");  // Å folder: left out, not entered.
  MakeFile(L"script\\\u8868\\\u00C5 folder\\in.txt", TitledScript("in"));
  const std::vector<std::pair<std::wstring, std::string>> names = {
      {L"\u00E9.txt", "\xC3\xA9.txt"},          // é
      {L"\u00B9.txt", "\xC2\xB9.txt"},          // ¹
      {L"\u00C5.txt", "\xC3\x85.txt"},          // Å
      {L"\U0001F3B5.c", "\xF0\x9F\x8E\xB5.c"},  // Beyond the Basic Multilingual Plane.
      {L"\u6CE2\u301C\u7DDA.txt", "\xE6\xB3\xA2\xE3\x80\x9C\xE7\xB7\x9A.txt"},  // 波〜線
  };
  for (const auto& [name, utf8] : names) {
    MakeFile(L"script\\\u8868\\" + name, TitledScript("x"));
  }
  MakeFile(L"script\\\u8868\\e.txt", TitledScript("e"));

  ScanReport report;
  Catalogue catalogue;
  SearchScripts(fs_, At(L"script"), "script\\", &catalogue, ScanOptions(), &report);
  EXPECT_EQ(testing::PathsOf(catalogue), std::vector<std::string>{"script\\\x95\x5C\\e.txt"});
  const std::string folder = At(L"script\\\u8868") + "\\";
  std::vector<std::string> shown;
  for (const ScanProblem& p : report.problems) {
    SCOPED_TRACE(p.path);
    EXPECT_EQ(p.reason, ScanReason::kNameNotRepresentable);
    // The engine's side still holds the '?', so that the name is never taken for another.
    EXPECT_NE(p.path.find('?', folder.size()), std::string::npos);
    ASSERT_LE(p.name_start, p.path.size());
    EXPECT_EQ(p.path.substr(0, p.name_start), folder);
    shown.push_back(p.shown_name);
  }
  std::vector<std::string> expected = {"\xC3\x85 folder"};
  for (const auto& [name, utf8] : names) expected.push_back(utf8);
  std::sort(shown.begin(), shown.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(shown, expected);

  // A name the code page holds has nothing else to show.
  std::vector<FolderEntry> entries;
  ASSERT_TRUE(fs_.ListFolder(At(L"script"), &entries).ok());
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].shown_name, "");
}

// A history file so named is told by its real name too: two of them would else read alike.
TEST_F(Win32NamesTest, HistoryFilesCodePage932CannotNameKeepTheirRealNameToShow) {
  MakeDir(L"random");
  MakeFile(L"random\\\u00E9.txt", "x");  // é
  MakeFile(L"random\\\u00C5.txt", "x");  // Å
  const PlayHistory history = ReadPlayHistory(fs_, EngineAccess(fs_), At(L"random"), Catalogue());
  const std::string folder = At(L"random") + "\\";
  std::vector<std::string> shown;
  for (const HistoryNote& note : history.notes) {
    SCOPED_TRACE(note.path);
    EXPECT_EQ(note.verdict, HistoryVerdict::kNameNotRepresentable);
    EXPECT_EQ(note.name, NameVerdict::kNotRepresentable);
    EXPECT_EQ(note.path.substr(0, note.name_start), folder);
    shown.push_back(note.shown_name);
  }
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(shown, (std::vector<std::string>{"\xC3\x85.txt", "\xC3\xA9.txt"}));
}

// The engine opens a history file by the program folder's full path, a backslash,
// script\random\ and its name, in at most 259 bytes: one of 260 is never opened and counts
// for nothing, told as `check` tells a script too long; one of 259 counts.
TEST_F(Win32NamesTest, AHistoryFileWhosePathIsTooLongForTheEngineIsNeverCounted) {
  const std::size_t room = 259 - (At(L"").size() + 1) - 14;
  ASSERT_LT(room, 250u);
  MakeDir(L"script");
  MakeDir(L"script\\random");
  const Catalogue catalogue = testing::CatalogueOf({"script\\a.txt"}, {"A"});
  const std::string plural = testing::PluralScriptOf({0}, {"script\\a.txt"}, {"A"});
  const std::wstring fits = std::wstring(room - 4, L'f') + L".txt";
  const std::wstring over = std::wstring(room - 3, L'o') + L".txt";
  MakeFile(L"script\\random\\" + fits, plural);
  MakeFile(L"script\\random\\" + over, plural);
  const EngineAccess engine = EngineAccess::ForProgramFolder(fs_, At(L""));
  const PlayHistory history = ReadPlayHistory(fs_, engine, At(L"script\\random"), catalogue);
  EXPECT_EQ(history.files_counted, 1);
  EXPECT_EQ(history.play_counts, (std::vector<int>{1}));
  ASSERT_EQ(history.notes.size(), 1u);
  EXPECT_EQ(history.notes[0].path, At(L"script\\random\\" + over));
  EXPECT_EQ(history.notes[0].verdict, HistoryVerdict::kPathTooLong);
  EXPECT_EQ(history.notes[0].detail,
            "the engine would open it by a path of 260 bytes, and it opens at most 259");
}

// The engine reads its scripts and their paths in code page 932 on every Windows; the system's
// own code page has no say in list.txt.
TEST_F(Win32NamesTest, JapaneseNamesAreCataloguedIn932WhateverTheSystemCodePage) {
  const std::wstring author = L"\u4F5C\u8005A";          // 作者A
  const std::wstring spell = L"\u30B9\u30DA\u30EB.txt";  // スペル.txt
  // Trail bytes 0x5C: read with the system's lead bytes, each would hold a backslash.
  const std::wstring hyou = L"\u8868.txt";  // 表.txt
  const std::wstring so = L"\u30BD.c";      // ソ.c
  MakeDir(L"script");
  MakeDir(L"script\\" + author);
  MakeFile(L"script\\" + author + L"\\" + spell, TitledScript(testing::kStarRain));
  MakeFile(L"script\\" + author + L"\\" + so, TitledScript("so"));
  MakeFile(L"script\\" + hyou, TitledScript("hyou"));
  MakeDir(L"script\\random");

  MsvcRandom random;
  Session session(fs_, random);
  const StartReport report = session.Start({.program_folder = At(L"") + "\\"});
  const int size = session.catalogue().size();
  const std::vector<std::string> paths = testing::PathsOf(session.catalogue());
  const std::vector<std::string> titles = testing::TitlesOf(session.catalogue());
  EXPECT_EQ(report.outcome, StartOutcome::kStarted) << report.refusal.message();
  EXPECT_TRUE(report.output_folder_error.ok()) << report.output_folder_error.message();
  EXPECT_TRUE(report.list_file_error.ok()) << report.list_file_error.message();
  EXPECT_TRUE(report.scan.problems.empty())
      << report.scan.problems[0].path << ": " << report.scan.problems[0].detail;
  ASSERT_EQ(size, 3);
  const std::vector<std::string> expected = {
      "script\\\x8D\xEC\x8E\xD2"
      "A\\\x83X\x83y\x83\x8B.txt",
      "script\\\x8D\xEC\x8E\xD2"
      "A\\\x83\x5C.c",
      "script\\\x95\x5C.txt",
  };
  std::vector<std::string> sorted = paths;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, expected);
  std::string list;
  for (const std::string& path : paths) list += path + "\r\n";
  EXPECT_EQ(ReadFileBytes(L"list.txt"), list);
  // The title's bytes are the file's, whatever the system makes of them.
  const std::size_t at = std::find(paths.begin(), paths.end(), expected[0]) - paths.begin();
  ASSERT_LT(at, titles.size());
  EXPECT_EQ(titles[at], testing::kStarRain);
}

TEST_F(Win32NamesTest, ADeviceIsNeverReadAsAFile) {
  MakeDir(L"script");
  for (const std::string& path :
       {At(L"script\\nul.txt"), std::string("NUL"), std::string("\\\\.\\NUL")}) {
    std::unique_ptr<FileReader> reader;
    const Status status = fs_.OpenForReading(path, &reader);
    EXPECT_FALSE(status.ok()) << path;
    EXPECT_EQ(status.path(), path);
    EXPECT_EQ(status.reason(), "it is a device, not a file") << status.message();
  }
  std::string title;
  Status error;
  EXPECT_EQ(CheckScriptFile(fs_, At(L"script\\Nul.c"), &title, nullptr, &error),
            ScanReason::kUnreadable);
  EXPECT_EQ(error.reason(), "it is a device, not a file") << error.message();
}

// scripts/run-tests.sh runs this executable under more than one system code page; each run
// says which it asked for, so that a run that did not get it cannot pass for one that did.
TEST(Win32SystemCodePageTest, IsTheOneTheRunAskedFor) {
  const char* expected = std::getenv("ROVANTA_EXPECTED_ACP");
  if (expected == nullptr) GTEST_SKIP() << "the run asked for no code page";
  EXPECT_EQ(GetACP(), static_cast<UINT>(std::atoi(expected)));
}

}  // namespace
}  // namespace rovanta
