#include "generator/play_history.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/catalogue_lists.h"

#include "catalogue/script_search.h"
#include "engine/plural_script.h"
#include "platform/read_file_front.h"
#include "tests/support/memory_file_system.h"
#include "tests/test_files.h"

namespace rovanta {
namespace {

using Op = MemoryFileSystem::Op;

// Kept for its length: the byte offset expected for bad.txt is counted from the end of this line.
const std::string kPluralLine = testing::PluralHeaderLine();

// The lines come after the plural header, each ended by CR LF. Tests that need CR alone call
// HandWrittenPlural with "\r" instead.
std::string Plural(const std::vector<std::string>& lines) {
  return testing::HandWrittenPlural(lines);
}

class PlayHistoryTest : public ::testing::Test {
 protected:
  // Index 0 is a, 1 is b in a subfolder, and 2 has a double-byte name whose second byte is 5C, the
  // code of a backslash. Code that searched that path byte by byte would find a separator inside
  // the character.
  const Catalogue catalogue_ = testing::CatalogueOf(
      {"script\\a.txt", "script\\s\\b.txt", "script\\\x95\x5C.txt"}, {"A", "B", "T"});
  MemoryFileSystem fs_;
  // Ends in the separator, so that a file name can be appended directly.
  const std::string random_ = "/game/script/random/";

  // The selection holds indexes into catalogue_: {0, 1} writes a file that names a and b.
  void AddPlural(const std::string& name, const std::vector<int>& selection) {
    fs_.AddFile(random_ + name, FormatPluralScript(selection, catalogue_));
  }
};

TEST_F(PlayHistoryTest, CountsEachFileOnceForEachScriptItNames) {
  AddPlural("1_1.txt", {0, 1});
  AddPlural("2_2.txt", {0});
  // Named twice in one file, by hand; and a path the catalogue no longer holds.
  fs_.AddFile(random_ + "mine.txt",
              Plural({"#ScriptPathData", "#ScriptPath[script\\a.txt]", "#ScriptNextStep",
                      "#ScriptPath[script\\a.txt]", "#ScriptPath[script\\gone.txt]",
                      "#ScriptPath[script\\\x95\x5C.txt]", "#EndScriptPathData"}));
  const PlayHistory history = ReadPlayHistory(fs_, EngineAccess(fs_), random_, catalogue_);
  EXPECT_EQ(history.play_counts, (std::vector<int>{3, 1, 1}));
  EXPECT_EQ(history.files_counted, 3);
  EXPECT_TRUE(history.notes.empty());
  EXPECT_TRUE(history.listing_error.ok());
}

TEST_F(PlayHistoryTest, OnlyTextFilesDirectlyInTheFolderAreHistory) {
  const std::string plural = FormatPluralScript({0}, catalogue_);
  fs_.AddFile(random_ + "old/1_1.txt", plural);
  fs_.AddFile(random_ + "1_1.TXT", plural);
  fs_.AddFile(random_ + "1_1.txt.bak", plural);
  fs_.AddFile(random_ + "1_1.txt.rovanta-7-0.tmp", plural);
  fs_.AddFile(random_ + "\x83.txt", plural);  // The dot is the trail byte of a character.
  const PlayHistory history = ReadPlayHistory(fs_, EngineAccess(fs_), random_, catalogue_);
  EXPECT_EQ(history.play_counts, (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(history.files_counted, 0);
  EXPECT_TRUE(history.notes.empty());
  EXPECT_EQ(fs_.opened_for_reading(), 0);
}

TEST_F(PlayHistoryTest, NotesWhatItSkipsOrCountsInPartAndGoesOn) {
  AddPlural("1_1.txt", {1});
  fs_.AddFile(random_ + "single.txt", testing::SingleScript());
  fs_.AddFile(random_ + "utf8.txt", "\xEF\xBB\xBF" + FormatPluralScript({0}, catalogue_));
  fs_.AddFile(random_ + "bad.txt", Plural({"#ScriptPathData", "#ScriptPath[\x81\x0D]"}));
  fs_.AddFile(random_ + "cut.txt", Plural({"#ScriptPathData", "#ScriptPath[script\\a.txt]"}));
  fs_.AddFile(random_ + "locked.txt", FormatPluralScript({0}, catalogue_));
  fs_.FailOn(Op::kOpenForReading, random_ + "locked.txt", ErrorKind::kAccessDenied);
  fs_.AddFile(random_ + "2_2.txt", FormatPluralScript({1, 2}, catalogue_));
  fs_.FailOn(Op::kRead, random_ + "2_2.txt", ErrorKind::kOther);

  const PlayHistory history = ReadPlayHistory(fs_, EngineAccess(fs_), random_, catalogue_);
  EXPECT_EQ(history.play_counts, (std::vector<int>{1, 1, 0}));
  EXPECT_EQ(history.files_counted, 2);
  ASSERT_EQ(history.notes.size(), 6u);
  using V = HistoryVerdict;
  using E = TextEncoding;
  const struct {
    std::string name;
    HistoryVerdict verdict;
    TextEncoding encoding;
    std::string_view words;
  } expected[] = {
      {"single.txt", V::kNotPlural, E::kShiftJis,
       "not a plural script: the first line has no plural header"},
      {"utf8.txt", V::kWrongEncoding, E::kUtf8, "saved as UTF-8, not Shift-JIS"},
      {"bad.txt", V::kWrongEncoding, E::kNotShiftJis, "not Shift-JIS text"},
      {"cut.txt", V::kCutShort, E::kShiftJis, "cut short: counted with the lines it holds"},
      {"locked.txt", V::kUnreadable, E::kShiftJis, "cannot be read"},
      {"2_2.txt", V::kUnreadable, E::kShiftJis, "cannot be read"},
  };
  for (std::size_t k = 0; k < history.notes.size(); ++k) {
    const HistoryNote& note = history.notes[k];
    EXPECT_EQ(note.path, random_ + expected[k].name);
    EXPECT_EQ(note.verdict, expected[k].verdict) << expected[k].name;
    EXPECT_EQ(note.encoding, expected[k].encoding) << expected[k].name;
    EXPECT_EQ(HistoryVerdictText(note.verdict, note.encoding), expected[k].words);
  }
  EXPECT_EQ(HistoryVerdictText(V::kWrongEncoding, E::kUtf16), "saved as UTF-16, not Shift-JIS");
  EXPECT_EQ(HistoryVerdictText(V::kCounted, E::kShiftJis), "counted");
  EXPECT_EQ(history.notes[2].detail, "at byte " + std::to_string(kPluralLine.size() + 2 + 17 + 12));
  EXPECT_NE(history.notes[4].detail.find("locked.txt"), std::string::npos);
}

// A history file is a file the engine reads. One whose name it could not open on Windows
// (the walk's verdict) is never opened and never counts, on every build, and `check` tells
// why in the walk's words; its look-alikes count. A file whose lines end in CR alone is one
// line to the engine: it counts nothing, and says so.
TEST_F(PlayHistoryTest, LeavesOutNamesTheEngineCouldNotOpenAndCrOnlyFiles) {
  AddPlural("1_1.txt", {0});
  AddPlural("auxiliary.txt", {0});
  AddPlural("com10.txt", {0});
  const struct {
    std::string name;
    NameVerdict verdict;
  } left_out[] = {
      {"aux.txt", NameVerdict::kReservedDeviceName},
      {"CON.txt", NameVerdict::kReservedDeviceName},
      {"Com1.txt", NameVerdict::kReservedDeviceName},
      {"conin$.txt", NameVerdict::kReservedDeviceName},
      {"a:b.txt", NameVerdict::kForbiddenCharacter},
      {"a\x01.txt", NameVerdict::kForbiddenCharacter},
  };
  for (const auto& f : left_out) AddPlural(f.name, {1, 2});
  fs_.AddFile(
      random_ + "cr.txt",
      testing::HandWrittenPlural(
          {"#ScriptPathData", "#ScriptPath[script\\s\\b.txt]", "#EndScriptPathData"}, "\r"));
  const int opened = fs_.opened_for_reading();
  const PlayHistory history = ReadPlayHistory(fs_, EngineAccess(fs_), random_, catalogue_);
  EXPECT_EQ(history.play_counts, (std::vector<int>{3, 0, 0}));
  EXPECT_EQ(history.files_counted, 3);
  EXPECT_EQ(fs_.opened_for_reading() - opened, 4);
  ASSERT_EQ(history.notes.size(), std::size(left_out) + 1);
  for (const auto& f : left_out) {
    const auto note =
        std::find_if(history.notes.begin(), history.notes.end(),
                     [&](const HistoryNote& n) { return n.path == random_ + f.name; });
    ASSERT_NE(note, history.notes.end()) << f.name;
    EXPECT_EQ(note->verdict, HistoryVerdict::kNameNotRepresentable) << f.name;
    EXPECT_EQ(note->name, f.verdict) << f.name;
    EXPECT_EQ(note->detail, NameVerdictText(f.verdict)) << f.name;
    EXPECT_EQ(HistoryVerdictText(note->verdict, note->encoding),
              "name not representable: not counted");
  }
  const auto cr = std::find_if(history.notes.begin(), history.notes.end(),
                               [&](const HistoryNote& n) { return n.path == random_ + "cr.txt"; });
  ASSERT_NE(cr, history.notes.end());
  EXPECT_EQ(cr->verdict, HistoryVerdict::kCrOnlyLineEnds);
  EXPECT_EQ(HistoryVerdictText(cr->verdict, cr->encoding),
            "line ends are CR only: one line to the engine, nothing counted");
}

// The engine opens a history file by the program folder's full path, a backslash and
// script\random\ with the name: at 260 bytes it could not, so the file is never opened and
// counts on no build, told in the words `check` has for a script. A folder of 183 bytes, which
// the engine sees below Z: through Wine, and one of 200 bytes with a Japanese name.
TEST(PlayHistoryLengthTest, AFileWhosePathIsTooLongForTheEngineIsNeverOpenedNorCounted) {
  const std::string kopi = " - \x83\x52\x83\x73\x81\x5B";  // " - コピー"
  const struct {
    char separator;
    std::size_t folder_bytes;
    std::string name;
    std::size_t path_bytes;  // As the engine opens it; 0 when it fits.
  } cases[] = {
      {'/', 183, std::string(60, 'h') + ".txt", 264},
      {'/', 183, std::string(55, 'h') + ".txt", 0},
      {'/', 183, std::string(56, 'h') + ".txt", 260},
      {'\\', 200, "2_100" + kopi + kopi + kopi + kopi + ".txt", 260},
      {'\\', 200, "2_100" + kopi + kopi + kopi + ".txt", 0},
      {'\\', 199, "2_100" + kopi + kopi + kopi + kopi + ".txt", 0},
  };
  const Catalogue catalogue = testing::CatalogueOf({"script\\a.txt"}, {"A"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + " below " + std::to_string(c.folder_bytes));
    MemoryFileSystem fs(c.separator);
    const std::string root = c.separator == '/' ? "/" : "C:\\";
    const std::string folder = root + std::string(c.folder_bytes - root.size(), 'e');
    const std::string random = folder + c.separator + "script" + c.separator + "random";
    fs.AddFile(random + c.separator + c.name, FormatPluralScript({0}, catalogue));
    fs.AddFile(random + c.separator + "1_1.txt", FormatPluralScript({0}, catalogue));
    const EngineAccess engine = EngineAccess::ForProgramFolder(fs, folder);
    const int opened = fs.opened_for_reading();
    const PlayHistory history = ReadPlayHistory(fs, engine, random, catalogue);
    const bool too_long = c.path_bytes > 0;
    EXPECT_EQ(fs.opened_for_reading() - opened, too_long ? 1 : 2);
    EXPECT_EQ(history.files_counted, too_long ? 1 : 2);
    EXPECT_EQ(history.play_counts, (std::vector<int>{too_long ? 1 : 2}));
    ASSERT_EQ(history.notes.size(), too_long ? 1u : 0u);
    if (!too_long) continue;
    const HistoryNote& note = history.notes[0];
    EXPECT_EQ(note.path, random + c.separator + c.name);
    EXPECT_EQ(note.verdict, HistoryVerdict::kPathTooLong);
    EXPECT_EQ(HistoryVerdictText(note.verdict, note.encoding),
              "the path is too long for the engine");
    EXPECT_EQ(note.detail, "the engine would open it by a path of " + std::to_string(c.path_bytes) +
                               " bytes, and it opens at most 259");
  }
}

// What is no regular file is never read: a FIFO (whose open could wait for ever), a link to a
// device, a link whose target is gone. Where the listing shows them as files, as Wine's does,
// the open refuses them, and the note is the one the listing's kind gives.
TEST_F(PlayHistoryTest, WhatIsNoRegularFileIsNotedAndNeverCounted) {
  AddPlural("1_1.txt", {0});
  fs_.AddOther(random_ + "fifo.txt");
  fs_.AddLink(random_ + "gone.txt", random_ + "missing.txt");
  AddPlural("zero.txt", {1});  // As Wine lists a link to /dev/zero.
  fs_.FailOn(Op::kOpenForReading, random_ + "zero.txt", ErrorKind::kNotRegularFile);
  const int opened = fs_.opened_for_reading();
  const PlayHistory history = ReadPlayHistory(fs_, EngineAccess(fs_), random_, catalogue_);
  EXPECT_EQ(fs_.opened_for_reading() - opened, 1);
  EXPECT_EQ(history.files_counted, 1);
  EXPECT_EQ(history.play_counts, (std::vector<int>{1, 0, 0}));
  const struct {
    std::string name;
    HistoryVerdict verdict;
    std::string_view words;
    std::string detail;
  } expected[] = {
      {"fifo.txt", HistoryVerdict::kNotRegularFile, "not a regular file",
       "it is a FIFO, socket or device"},
      {"gone.txt", HistoryVerdict::kUnreadable, "cannot be read",
       "it is a link whose target is missing"},
      {"zero.txt", HistoryVerdict::kNotRegularFile, "not a regular file",
       "it is a FIFO, socket or device"},
  };
  ASSERT_EQ(history.notes.size(), std::size(expected));
  for (std::size_t k = 0; k < std::size(expected); ++k) {
    const HistoryNote& note = history.notes[k];
    EXPECT_EQ(note.path, random_ + expected[k].name);
    EXPECT_EQ(note.verdict, expected[k].verdict) << expected[k].name;
    EXPECT_EQ(HistoryVerdictText(note.verdict, note.encoding), expected[k].words);
    EXPECT_EQ(note.detail, expected[k].detail);
  }
}

// The first mebibyte of a file is read, the whole lines in it counted and the line it cuts
// left out. Told in bytes, not by the reader's constant: a cap one byte smaller or larger fails.
TEST_F(PlayHistoryTest, AHugeFileCountsWithTheWholeLinesOfItsFirstMebibyte) {
  constexpr std::size_t kMebibyte = 1024 * 1024;
  const std::string a = "#ScriptPath[script\\a.txt]\r\n";
  const std::string b = "#ScriptPath[script\\s\\b.txt]\r\n";
  const std::string t = "#ScriptPath[script\\\x95\x5C.txt]\r\n";
  // Lines naming a, then `last` ending `end_at` bytes into the file, then `beyond`.
  auto huge = [&](const std::string& last, std::size_t end_at, const std::string& beyond) {
    std::string bytes = Plural({"#ScriptPathData"});
    while (bytes.size() + a.size() + last.size() <= end_at) bytes += a;
    bytes.append(end_at - last.size() - bytes.size(), '\n');
    return bytes + last + beyond + "#EndScriptPathData\r\n";
  };
  // b's line feed is the last byte read; the line feed of 表's is the first byte not read.
  fs_.AddFile(random_ + "edge.txt", huge(b, kMebibyte, t));
  fs_.AddFile(random_ + "past.txt", huge(t, kMebibyte + 1, b));
  const PlayHistory history = ReadPlayHistory(fs_, EngineAccess(fs_), random_, catalogue_);
  EXPECT_EQ(history.play_counts, (std::vector<int>{2, 1, 0}));
  EXPECT_EQ(history.files_counted, 2);
  ASSERT_EQ(history.notes.size(), 2u);
  EXPECT_EQ(history.notes[0].verdict, HistoryVerdict::kCutShort);
  EXPECT_EQ(history.notes[1].verdict, HistoryVerdict::kCutShort);
}

TEST_F(PlayHistoryTest, NoFolderIsNoHistoryAndAFailedListingIsTold) {
  EXPECT_EQ(ReadPlayHistory(fs_, EngineAccess(fs_), random_, catalogue_).play_counts,
            (std::vector<int>{0, 0, 0}));
  EXPECT_TRUE(ReadPlayHistory(fs_, EngineAccess(fs_), random_, catalogue_).listing_error.ok());
  AddPlural("1_1.txt", {0});
  fs_.FailOn(Op::kListFolder, "", ErrorKind::kAccessDenied);
  const PlayHistory history = ReadPlayHistory(fs_, EngineAccess(fs_), random_, catalogue_);
  EXPECT_EQ(history.play_counts, (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(history.listing_error.kind(), ErrorKind::kAccessDenied);
}

TEST_F(PlayHistoryTest, AFolderWithoutItsSeparatorAndBackslashPaths) {
  MemoryFileSystem fs('\\');
  fs.AddFile("C:\\game\\script\\random\\1_1.txt", FormatPluralScript({2}, catalogue_));
  const PlayHistory history =
      ReadPlayHistory(fs, EngineAccess(fs), "C:\\game\\script\\random", catalogue_);
  EXPECT_EQ(history.play_counts, (std::vector<int>{0, 0, 1}));
}

// Every operation of a reading fails in turn: the reading goes on, and each file either
// counts as it should or is noted.
TEST_F(PlayHistoryTest, AnyFailedOperationCostsOneFileAtMost) {
  AddPlural("1_1.txt", {0, 1});
  AddPlural("2_2.txt", {1, 2});
  AddPlural("3_3.txt", {2});
  const std::uint64_t start = fs_.operation_count();
  ReadPlayHistory(fs_, EngineAccess(fs_), random_, catalogue_);
  const std::uint64_t operations = fs_.operation_count() - start;
  ASSERT_GT(operations, 3u);
  for (std::uint64_t k = 0; k < operations; ++k) {
    fs_.FailNth(k, ErrorKind::kOther);
    const PlayHistory history = ReadPlayHistory(fs_, EngineAccess(fs_), random_, catalogue_);
    if (!history.listing_error.ok()) {
      EXPECT_EQ(history.play_counts, (std::vector<int>{0, 0, 0})) << k;
      continue;
    }
    ASSERT_EQ(history.notes.size(), 1u) << k;
    EXPECT_EQ(history.notes[0].verdict, HistoryVerdict::kUnreadable);
    EXPECT_EQ(history.files_counted, 2) << k;
    const std::vector<int> without[] = {{0, 1, 2}, {1, 1, 1}, {1, 2, 1}};
    const std::string& failed = history.notes[0].path;
    const int which = failed.ends_with("1_1.txt") ? 0 : failed.ends_with("2_2.txt") ? 1 : 2;
    EXPECT_EQ(history.play_counts, without[which]) << k;
  }
}

// Puts the whole history into one string, so that a single comparison covers every count and note
// and a failure prints the difference.
std::string Describe(const PlayHistory& history) {
  std::string text = "counted " + std::to_string(history.files_counted) + ", plays";
  for (int count : history.play_counts) text += " " + std::to_string(count);
  text += "\nlisting: " + history.listing_error.message() + "\n";
  for (const HistoryNote& note : history.notes) {
    // Verdict and encoding go in as numbers besides their words, since different values can share
    // the same words.
    text += note.path + "|" + std::string(HistoryVerdictText(note.verdict, note.encoding)) + "|" +
            std::to_string(static_cast<int>(note.verdict)) + "|" +
            std::to_string(static_cast<int>(note.encoding)) + "|" + note.detail + "|" +
            std::to_string(static_cast<int>(note.name)) + "|" + note.shown_name + "|" +
            std::to_string(note.name_start) + "\n";
  }
  return text;
}

// Read on reader threads or on the caller's alone, a history of every kind of file comes out
// the same, byte for byte: each file read or left out as it would be alone, its note in
// listing order, counted once whatever reads it, the huge one cut at the same byte.
TEST_F(PlayHistoryTest, ReaderThreadsReadTheVeryHistoryTheCallerReadsAlone) {
  using V = HistoryVerdict;
  std::vector<V> verdicts;  // Of the noted files, in listing order.
  std::vector<int> plays(3, 0);
  int counted = 0;
  const std::string a = "#ScriptPath[script\\a.txt]";
  const std::string t = "#ScriptPath[script\\\x95\x5C.txt]";
  for (int i = 0; i < 400; ++i) {
    const std::string n = std::to_string(i);
    const std::string path = random_ + n + ".txt";
    switch (i % 11) {
      case 0:  // a named twice, a path the catalogue lacks, and T; read in short pieces.
        fs_.AddFile(path, Plural({"#ScriptPathData", a, "#ScriptNextStep", a,
                                  "#ScriptPath[script\\gone.txt]", t, "#EndScriptPathData"}));
        fs_.ShortReadOccurrence(path, 0, 5);
        ++plays[0], ++plays[2], ++counted;
        break;
      case 1:
        AddPlural(n + ".txt", {1, static_cast<int>(i % 2) * 2});
        ++plays[1], ++counted;
        ++plays[static_cast<std::size_t>(i % 2) * 2];
        break;
      case 2:
        fs_.AddFile(path, testing::SingleScript());
        verdicts.push_back(V::kNotPlural);
        break;
      case 3:
        fs_.AddFile(path, "\xEF\xBB\xBF" + FormatPluralScript({0}, catalogue_));
        verdicts.push_back(V::kWrongEncoding);
        break;
      case 4:
        fs_.AddFile(path, Plural({"#ScriptPathData", "#ScriptPath[\x81\x0D]"}));
        verdicts.push_back(V::kWrongEncoding);
        break;
      case 5:
        fs_.AddFile(path, Plural({"#ScriptPathData", a}));
        verdicts.push_back(V::kCutShort);
        ++plays[0], ++counted;
        break;
      case 6:
        AddPlural(n + ".txt", {0});
        fs_.FailOn(Op::kOpenForReading, path, ErrorKind::kAccessDenied);
        verdicts.push_back(V::kUnreadable);
        break;
      case 7:
        AddPlural(n + ".txt", {0});
        fs_.FailOn(Op::kRead, path, ErrorKind::kOther);
        verdicts.push_back(V::kUnreadable);
        break;
      case 8:
        fs_.AddFile(
            path,
            testing::HandWrittenPlural(
                {"#ScriptPathData", "#ScriptPath[script\\s\\b.txt]", "#EndScriptPathData"}, "\r"));
        verdicts.push_back(V::kCrOnlyLineEnds);
        break;
      case 9:
        AddPlural("a:" + n + ".txt", {0, 1, 2});
        AddPlural("com1" + n + ".txt", {0, 1, 2});  // Not a device name: it counts.
        verdicts.push_back(V::kNameNotRepresentable);
        ++plays[0], ++plays[1], ++plays[2], ++counted;
        break;
      case 10:
        fs_.AddFile(random_ + "x" + n + ".TXT", FormatPluralScript({0}, catalogue_));
        break;
    }
  }
  AddPlural("com1.txt", {0, 1, 2});
  verdicts.push_back(V::kNameNotRepresentable);
  // Past the cap: its first mebibyte names a, the line it cuts names T.
  std::string huge = Plural({"#ScriptPathData"});
  while (huge.size() < (std::size_t{1} << 20)) huge += a + "\r\n";
  fs_.AddFile(random_ + "huge.txt", huge.substr(0, (std::size_t{1} << 20) - 3) + t + "\r\n");
  verdicts.push_back(V::kCutShort);
  ++plays[0], ++counted;

  const PlayHistory alone =
      ReadPlayHistory(fs_, EngineAccess(fs_), random_, catalogue_, ReaderPolicy::Never());
  EXPECT_EQ(alone.play_counts, plays);
  EXPECT_EQ(alone.files_counted, counted);
  ASSERT_EQ(alone.notes.size(), verdicts.size());
  for (std::size_t k = 0; k < verdicts.size(); ++k) {
    EXPECT_EQ(alone.notes[k].verdict, verdicts[k]) << alone.notes[k].path;
  }
  const std::string expected = Describe(alone);
  for (const ReaderPolicy readers :
       {ReaderPolicy::Always(8), ReaderPolicy::Always(1), ReaderPolicy::WhenWorthIt()}) {
    for (int run = 0; run < 3; ++run) {
      EXPECT_EQ(Describe(ReadPlayHistory(fs_, EngineAccess(fs_), random_, catalogue_, readers)),
                expected)
          << readers.threads << " readers, run " << run;
    }
  }
}

// Fewer than 16 history files start no readers when the caller leaves it to the reading;
// what the caller asks for outright stands.
TEST(HistoryReadersTest, AFewFilesStartNoReadersUnlessAskedTo) {
  using Start = ReaderPolicy::Start;
  const struct {
    ReaderPolicy asked;
    std::size_t files;
    Start start;
    std::size_t threads;
  } cases[] = {
      {ReaderPolicy::WhenWorthIt(), 0, Start::kNever, 0},
      {ReaderPolicy::WhenWorthIt(), 15, Start::kNever, 0},
      {ReaderPolicy::WhenWorthIt(), 16, Start::kWhenWorthIt, ReaderPolicy::kDefaultThreads},
      {ReaderPolicy::WhenWorthIt(3), 5000, Start::kWhenWorthIt, 3},
      {ReaderPolicy::Always(2), 1, Start::kAlways, 2},
      {ReaderPolicy::Never(), 1000, Start::kNever, 0},
  };
  for (const auto& c : cases) {
    const ReaderPolicy readers = HistoryReaders(c.asked, c.files);
    EXPECT_EQ(readers.start, c.start) << c.files;
    EXPECT_EQ(readers.threads, c.threads) << c.files;
  }
}

TEST(CountPlayedTest, AddsOneForEachScriptOfAPress) {
  std::vector<int> counts = {0, 2, 1};
  // The list holds script indexes: slots 2 and 0 go up by one and slot 1 keeps its 2.
  CountPlayed({2, 0}, &counts);
  EXPECT_EQ(counts, (std::vector<int>{1, 2, 2}));
}

TEST(ReadFileFrontTest, ReadsUpToTheLimitThroughShortReads) {
  MemoryFileSystem fs;
  const std::string bytes(10000, 'x');
  fs.AddFile("/f", bytes);
  // Each read gives at most 7 bytes, so the function must loop. 5000 is not a multiple of 7: after
  // 714 full reads it may take only 2 bytes more.
  fs.SetReadLimit(7);
  std::string got;
  // Starts as true so that the check for false proves the call sets it.
  bool cut = true;
  ASSERT_TRUE(ReadFileFront(fs, "/f", 20000, &got, &cut).ok());
  EXPECT_EQ(got, bytes);
  EXPECT_FALSE(cut);
  ASSERT_TRUE(ReadFileFront(fs, "/f", 5000, &got, &cut).ok());
  EXPECT_EQ(got, bytes.substr(0, 5000));
  EXPECT_TRUE(cut);
  EXPECT_EQ(ReadFileFront(fs, "/missing", 10, &got, &cut).kind(), ErrorKind::kNotFound);
  // got still held 5000 bytes from the call before, so a failure must clear it, not leave old text
  // behind.
  EXPECT_TRUE(got.empty());
}

}  // namespace
}  // namespace rovanta
