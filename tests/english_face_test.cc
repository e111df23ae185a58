#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "shell/face.h"
#include "shell/ui_text.h"
#include "shell/words.h"

namespace rovanta {
namespace {

std::string Narrow(std::wstring_view text) {
  std::string out;
  for (wchar_t ch : text) out += ch < 0x80 ? static_cast<char>(ch) : '?';
  return out;
}

std::wstring Ascii(const std::string& bytes) { return std::wstring(bytes.begin(), bytes.end()); }

// The slots a sentence has, each once.
std::set<std::wstring> Slots(std::wstring_view words) {
  std::set<std::wstring> slots;
  for (std::size_t at = words.find(L'{'); at != std::wstring_view::npos;
       at = words.find(L'{', at + 1)) {
    const std::size_t end = words.find(L'}', at);
    if (end != std::wstring_view::npos) slots.insert(std::wstring(words.substr(at, end - at + 1)));
  }
  return slots;
}

// The characters of `text` an English system may have no font for: all but ASCII, the "…"
// of a shortened path and the engine's own header, which a script must hold as it is.
std::wstring NotEnglish(std::wstring text) {
  for (const wchar_t* kept : {L"#東方弾幕風", L"…"}) {
    for (std::size_t at = text.find(kept); at != std::wstring::npos; at = text.find(kept)) {
      text.erase(at, std::wstring(kept).size());
    }
  }
  std::wstring out;
  for (wchar_t ch : text) {
    if (ch >= 0x80) out += ch;
  }
  return out;
}

int WidestLine(std::wstring_view text) {
  int widest = 0;
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find(L'\n', start);
    if (end == std::wstring_view::npos) end = text.size();
    widest = std::max(widest, TextColumns(std::wstring(text.substr(start, end - start))));
    start = end + 1;
  }
  return widest;
}

// Each line of `text` not naming one of `paths` keeps within a message box's line, or
// `columns` where the Japanese words themselves run wider.
void ExpectLinesFit(const std::wstring& text, const std::vector<std::wstring>& paths,
                    int columns = kMessageLineColumns) {
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find(L'\n', start);
    if (end == std::wstring::npos) end = text.size();
    const std::wstring line = text.substr(start, end - start);
    bool names_path = false;
    for (const std::wstring& path : paths) {
      names_path = names_path || line.find(path) != std::wstring::npos;
    }
    if (!names_path) EXPECT_LE(TextColumns(line), columns) << Narrow(line);
    start = end + 1;
  }
}

// A sentence known in one language only would leave the other face without it, and one whose
// slots differ would drop or repeat a path or a count.
TEST(WordsTest, EverySentenceHasBothLanguagesWithTheSameSlots) {
  for (int k = 0; k < static_cast<int>(Words::kCount); ++k) {
    SCOPED_TRACE(k);
    const Words key = static_cast<Words>(k);
    const std::wstring_view japanese = WordsOf(key, Face::kJapanese);
    const std::wstring_view english = WordsOf(key, Face::kEnglish);
    EXPECT_FALSE(japanese.empty());
    EXPECT_FALSE(english.empty());
    EXPECT_EQ(Slots(japanese), Slots(english)) << Narrow(english);
    EXPECT_EQ(NotEnglish(std::wstring(english)), L"") << Narrow(english);
    // Each line of its own, slots aside, fits the line a Japanese one keeps within.
    auto bare = [](std::wstring_view words) {
      std::wstring out(words);
      for (std::size_t at = out.find(L'{'); at != std::wstring::npos; at = out.find(L'{')) {
        out.erase(at, 3);
      }
      return out;
    };
    ExpectLinesFit(bare(english), {}, std::max(kMessageLineColumns, WidestLine(bare(japanese))));
  }
}

TEST(WordsTest, SlotsAreFilledWhereverTheyStandAndNeverReadAgain) {
  EXPECT_EQ(Say(Words::kNoFreeName, Face::kEnglish, {L"7", L"C:\\g\\{0}"}),
            L"The file could not be created.\nThe names 7_0.txt to 7_32767.txt\n"
            L"are all taken. Delete some of them.\nFolder: C:\\g\\{0}");
  EXPECT_EQ(Say(Words::kInvalidCount, Face::kJapanese, {L"255"}),
            L"ファイル数は 0 から 255 までの整数で入力してください。");
}

std::wstring Bytes(const std::string& bytes) { return Ascii(bytes); }

const std::string kProgram = "C:\\game\\";

// Every kind of problem a start can meet, told in English: the same paths and counts as in
// Japanese, no character an English system may lack a font for, and every line of the
// program's own words within a message box's line.
TEST(EnglishFaceTest, AStartOfEveryKindIsToldInEnglish) {
  StartReport report;
  report.program_folder = kProgram;
  report.catalogue_size = 5;
  report.list_file_error =
      Status(ErrorKind::kReadOnly, "replace", kProgram + "list.txt", "it is read-only");
  report.output_folder_error =
      Status(ErrorKind::kNotAFolder, "create", kProgram + "script\\random", "a file");
  auto add = [&](const std::string& name, ScanReason reason, NameVerdict verdict = NameVerdict::kOk,
                 ErrorKind error = ErrorKind::kNone, TextEncoding encoding = TextEncoding::kUtf8) {
    report.scan.problems.push_back(
        {kProgram + "script\\" + name, reason, "", verdict, encoding, error});
  };
  add("u8.txt", ScanReason::kWrongEncoding);
  add("u16.txt", ScanReason::kWrongEncoding, NameVerdict::kOk, ErrorKind::kNone,
      TextEncoding::kUtf16);
  add("v.txt", ScanReason::kNoVersionLine);
  add("r.txt", ScanReason::kCrOnlyLineEnds);
  add("b.txt", ScanReason::kUnreadable, NameVerdict::kOk, ErrorKind::kInUse);
  add("c.txt", ScanReason::kUnreadable);
  add("f.txt", ScanReason::kNotRegularFile);
  add("h.txt", ScanReason::kLineTooLong);
  add("k.txt", ScanReason::kNameNotRepresentable, NameVerdict::kNotRepresentable);
  add("a_b.txt", ScanReason::kNameNotRepresentable, NameVerdict::kForbiddenCharacter);
  add("aux.txt", ScanReason::kNameNotRepresentable, NameVerdict::kReservedDeviceName);
  add("dot.", ScanReason::kNameNotRepresentable, NameVerdict::kTrailingDotOrSpace);
  add("n.txt", ScanReason::kNameNotRepresentable);
  add("loop", ScanReason::kFolderLoop);
  add("x", ScanReason::kFolderUnlistable);
  add("deep", ScanReason::kPathTooLong);
  add("new.txt", static_cast<ScanReason>(250));

  const std::wstring text = DescribeStartProblems(report, Bytes, {}, Face::kEnglish);
  const std::vector<std::wstring> paths = {Ascii(kProgram + "list.txt"),
                                           Ascii(kProgram + "script\\random")};
  EXPECT_EQ(NotEnglish(text), L"") << Narrow(text);
  ExpectLinesFit(text, paths);
  for (const std::wstring& path : paths) {
    EXPECT_NE(text.find(path), std::wstring::npos) << Narrow(path);
  }
  for (const char* said :
       {"The output folder could not be created.\nFolder: C:\\game\\script\\random\n"
        "Reason: It is a file, not a folder.\nRename or move that file, then start\n",
        "list.txt could not be written.\nFile: C:\\game\\list.txt\nReason: It is read-only.\n"
        "Clear its Read-only attribute.\n",
        "These scripts are not in the list:\n", "Saved as UTF-8:\n    script\\u8.txt\n", "7 more\n",
        "Split lines longer than 65536 bytes\n", "rovanta-cli check lists them all.\n"}) {
    EXPECT_NE(text.find(Ascii(said)), std::wstring::npos) << said << "\n" << Narrow(text);
  }

  // Told in a small room, the English keeps within it as the Japanese does.
  const MessageRoom room{24, kMessageLineColumns};
  const std::wstring small = DescribeStartProblems(report, Bytes, room, Face::kEnglish);
  EXPECT_LE(MessageLines(small), room.lines) << Narrow(small);
  EXPECT_EQ(NotEnglish(small), L"") << Narrow(small);
  EXPECT_NE(small.find(L"rovanta-cli check lists them all."), std::wstring::npos);
}

TEST(EnglishFaceTest, RefusalsPressesAndTheCountAreToldInEnglish) {
  StartReport refused;
  refused.outcome = StartOutcome::kFolderTooLong;
  refused.full_program_folder = "C:\\" + std::string(40, 'd');
  refused.folder_bytes = 43;
  refused.folder_room = 4;
  const std::wstring too_long = DescribeStartProblems(refused, Bytes, {}, Face::kEnglish);
  EXPECT_EQ(too_long,
            L"Rovanta could not get ready to start.\n"
            L"The path of the engine's folder is too\nlong.\nFolder: " +
                Ascii(refused.full_program_folder) +
                L"\nThe path is 43 bytes, but only\n4 bytes can be used.\n"
                L"Move the engine to a folder with a\nshorter path.\n");

  // A system's reason in its own language is no English: the English face tells the kind.
  StartReport unknown;
  unknown.outcome = StartOutcome::kProgramFolderUnknown;
  unknown.refusal = Status(ErrorKind::kNotFound, "find", "the executable's path", "\x83\x82");
  EXPECT_EQ(DescribeStartProblems(unknown, Bytes, {}, Face::kEnglish),
            L"Rovanta could not get ready to start.\nRovanta.exe cannot tell its own folder.\n"
            L"Reason: The file or folder does not exist.\n");

  PressResult full;
  full.outcome = PressOutcome::kNoFreeName;
  full.status = Status(ErrorKind::kAlreadyExists, "create", kProgram + "script\\random", "");
  EXPECT_EQ(DescribePressFailure(full, 12, Bytes, Face::kEnglish),
            L"The file could not be created.\nThe names 12_0.txt to 12_32767.txt\n"
            L"are all taken. Delete some of them.\nFolder: C:\\game\\script\\random");
  PressResult denied;
  denied.outcome = PressOutcome::kFailed;
  denied.status = Status(ErrorKind::kAccessDenied, "create", kProgram + "script\\random\\3_0.txt",
                         "access denied");
  EXPECT_EQ(DescribePressFailure(denied, 3, Bytes, Face::kEnglish),
            L"The file could not be created.\nFile: C:\\game\\script\\random\\3_0.txt\n"
            L"Reason: Access is denied.\nCheck that it is not read-only and\n"
            L"not open in another program.");
  EXPECT_EQ(DescribeInvalidCount(255, Face::kEnglish),
            L"Enter a whole number of files from 0 to 255.");
  EXPECT_EQ(DescribeStartProgress(52340, 12000, Face::kEnglish),
            L"Looking for scripts…\nFiles looked at: 52340\nScripts found: 12000");
  EXPECT_EQ(DescribeCreated(Face::kEnglish), L"Created.");
}

// Japanese for every Japanese interface, whatever its region; every other language English.
TEST(EnglishFaceTest, TheFaceFollowsThePrimaryInterfaceLanguage) {
  const struct {
    std::uint16_t language_id;
    Face face;
  } cases[] = {
      {0x0411, Face::kJapanese},  // Japanese (Japan)
      {0x0011, Face::kJapanese},  // Japanese, no region
      {0x0409, Face::kEnglish},   // English (United States)
      {0x0809, Face::kEnglish},   // English (United Kingdom)
      {0x0804, Face::kEnglish},   // Chinese (Simplified)
      {0x0412, Face::kEnglish},   // Korean
      {0x040C, Face::kEnglish},   // French
      {0x0000, Face::kEnglish},   // Neutral: no language told
      {0x0111, Face::kEnglish},   // A primary language past 0xFF whose low byte is Japanese's
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FaceForInterfaceLanguage(c.language_id), c.face) << std::hex << c.language_id;
  }
}

// Rovanta.ini's Language= wins over the interface language either way; without it the
// interface language decides.
TEST(EnglishFaceTest, LanguageOfRovantaIniWinsOverTheInterfaceLanguage) {
  for (const Face of_interface : {Face::kJapanese, Face::kEnglish}) {
    EXPECT_EQ(ChosenFace(LanguageChoice::kJapanese, of_interface), Face::kJapanese);
    EXPECT_EQ(ChosenFace(LanguageChoice::kEnglish, of_interface), Face::kEnglish);
    EXPECT_EQ(ChosenFace(LanguageChoice::kInterface, of_interface), of_interface);
  }
}

}  // namespace
}  // namespace rovanta
