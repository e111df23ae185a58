#include "generator/play_history.h"

#include <gtest/gtest.h>

#include "tests/catalogue_lists.h"

#include "engine/plural_script.h"
#include "platform/read_file_front.h"
#include "tests/support/memory_file_system.h"
#include "tests/test_files.h"

namespace rovanta {
namespace {

using Op = MemoryFileSystem::Op;
using testing::kChained;
using testing::kHeader;

const std::string kPluralLine = std::string(kHeader) + "[Plural]";

// A plural script as another tool might write it: the given lines after the header line,
// joined with `end`.
std::string Plural(const std::vector<std::string>& lines, std::string_view end = "\r\n",
                   std::string_view first = kPluralLine) {
  std::string out(first);
  out.append(end);
  for (const std::string& line : lines) out.append(line).append(end);
  return out;
}

std::vector<std::string> Paths(std::string_view bytes, bool cut, HistoryVerdict* verdict) {
  std::vector<std::string_view> views;
  *verdict = ReadPluralScriptPaths(bytes, cut, &views);
  return {views.begin(), views.end()};
}

TEST(ReadPluralScriptPathsTest, ReadsWhatThisProgramWrites) {
  const std::vector<std::string> catalogue = {"script\\a.txt", "script\\\x95\x5C\\b.c",
                                              "script\\stage]1\\c.txt"};
  const std::vector<std::string> titles = {"A", "\x95\x5C", "]]"};
  HistoryVerdict verdict;
  EXPECT_EQ(Paths(testing::PluralScriptOf({2, 0, 1}, catalogue, titles), false, &verdict),
            (std::vector<std::string>{catalogue[2], catalogue[0], catalogue[1]}));
  EXPECT_EQ(verdict, HistoryVerdict::kCounted);
}

TEST(ReadPluralScriptPathsTest, Table) {
  using V = HistoryVerdict;
  const std::string data_a = "#ScriptPath[script\\a.txt]";
  struct Case {
    const char* what;
    std::string bytes;
    bool cut;
    V verdict;
    std::vector<std::string> paths;
  } cases[] = {
      {"LF line ends",
       Plural({"#ScriptPathData", data_a, "#EndScriptPathData"}, "\n"),
       false,
       V::kCounted,
       {"script\\a.txt"}},
      {"the chained mark",
       Plural({"#ScriptPathData", data_a, "#EndScriptPathData"}, "\r\n",
              std::string(kHeader) + " " + std::string(kChained)),
       false,
       V::kCounted,
       {"script\\a.txt"}},
      {"a single script", testing::SingleScript(), false, V::kNotPlural, {}},
      {"empty", "", false, V::kNotPlural, {}},
      {"header in a trail byte", "\x83" + kPluralLine + "\r\n", false, V::kNotPlural, {}},
      {"UTF-8 mark",
       "\xEF\xBB\xBF" + Plural({"#ScriptPathData", data_a}),
       false,
       V::kSavedAsUtf8,
       {}},
      {"UTF-16 mark", "\xFF\xFE#\0", false, V::kSavedAsUtf16, {}},
      {"no end line",
       Plural({"#ScriptPathData", data_a, "#ScriptNextStep"}),
       false,
       V::kCutShort,
       {"script\\a.txt"}},
      {"cut inside a path",
       Plural({"#ScriptPathData", data_a}) + "#ScriptPath[script\\b.t]",
       true,
       V::kCutShort,
       {"script\\a.txt"}},
      {"last line whole without line end",
       Plural({"#ScriptPathData"}) + "#ScriptPath[script\\b.txt]",
       false,
       V::kCutShort,
       {"script\\b.txt"}},
      {"paths only inside the data",
       Plural({data_a, "#ScriptPathData", "#ScriptPath[script\\b.txt]", "#EndScriptPathData",
               "#ScriptPath[script\\c.txt]"}),
       false,
       V::kCounted,
       {"script\\b.txt"}},
      {"blanks around keywords",
       Plural({" #ScriptPathData\t", "\t#ScriptPath[script\\a.txt] ", "#EndScriptPathData "}),
       false,
       V::kCounted,
       {"script\\a.txt"}},
      {"a closing bracket that is a trail byte",
       Plural({"#ScriptPathData", "#ScriptPath[script\\\x83\x5D", "#ScriptPath[]",
               "#ScriptPath[x]y", "#EndScriptPathData"}),
       false,
       V::kCounted,
       {}},
      {"a bad pair in the data",
       Plural({"#ScriptPathData", "#ScriptPath[\x81\x20.txt]"}),
       false,
       V::kNotShiftJis,
       {}},
      {"a lone lead byte on the first line", kPluralLine + "\x81\r\n", false, V::kNotShiftJis, {}},
      {"a bad byte in a title is no matter",
       Plural({"#Text[\x80\xFF]", "#ScriptPathData", data_a, "#EndScriptPathData"}),
       false,
       V::kCounted,
       {"script\\a.txt"}},
      {"bad bytes after the end are not read",
       Plural({"#ScriptPathData", data_a, "#EndScriptPathData", "\xFF"}),
       false,
       V::kCounted,
       {"script\\a.txt"}},
  };
  for (const Case& c : cases) {
    HistoryVerdict verdict;
    EXPECT_EQ(Paths(c.bytes, c.cut, &verdict), c.paths) << c.what;
    EXPECT_EQ(verdict, c.verdict) << c.what;
  }
}

TEST(FindNonShiftJisTest, Table) {
  struct Case {
    std::string text;
    std::size_t bad;
  } cases[] = {{"plain", std::string::npos},
               {"\x95\x5C\x83\x41\xB1", std::string::npos},  // 表 ア ｱ
               {"\x81\x40\xFC\xFC", std::string::npos},
               {"a\x81", 1},
               {"a\x81\x39", 1},
               {"\x80", 0},
               {"ab\xA0", 2},
               {"\xFD\x40", 0},
               {"\x95\x5C\xFF", 2},
               {"\x81\x7F", 0}};
  for (const Case& c : cases) EXPECT_EQ(FindNonShiftJis(c.text), c.bad) << c.text;
}

class PlayHistoryTest : public ::testing::Test {
 protected:
  const Catalogue catalogue_ = testing::CatalogueOf(
      {"script\\a.txt", "script\\s\\b.txt", "script\\\x95\x5C.txt"}, {"A", "B", "T"});
  MemoryFileSystem fs_;
  const std::string random_ = "/game/script/random/";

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
  const PlayHistory history = ReadPlayHistory(fs_, random_, catalogue_);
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
  fs_.AddOther(random_ + "fifo.txt");
  const PlayHistory history = ReadPlayHistory(fs_, random_, catalogue_);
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

  const PlayHistory history = ReadPlayHistory(fs_, random_, catalogue_);
  EXPECT_EQ(history.play_counts, (std::vector<int>{1, 1, 0}));
  EXPECT_EQ(history.files_counted, 2);
  ASSERT_EQ(history.notes.size(), 6u);
  const std::pair<std::string, HistoryVerdict> expected[] = {
      {"single.txt", HistoryVerdict::kNotPlural},  {"utf8.txt", HistoryVerdict::kSavedAsUtf8},
      {"bad.txt", HistoryVerdict::kNotShiftJis},   {"cut.txt", HistoryVerdict::kCutShort},
      {"locked.txt", HistoryVerdict::kUnreadable}, {"2_2.txt", HistoryVerdict::kUnreadable},
  };
  for (std::size_t k = 0; k < history.notes.size(); ++k) {
    EXPECT_EQ(history.notes[k].path, random_ + expected[k].first);
    EXPECT_EQ(history.notes[k].verdict, expected[k].second) << expected[k].first;
    EXPECT_FALSE(HistoryVerdictText(history.notes[k].verdict).empty());
  }
  EXPECT_EQ(history.notes[2].detail, "at byte " + std::to_string(kPluralLine.size() + 2 + 17 + 12));
  EXPECT_NE(history.notes[4].detail.find("locked.txt"), std::string::npos);
}

TEST_F(PlayHistoryTest, AHugeFileCountsWithTheWholeLinesOfItsFirstMebibyte) {
  std::string bytes = Plural({"#ScriptPathData"});
  const std::string line = "#ScriptPath[script\\a.txt]\r\n";
  while (bytes.size() + line.size() <= kMaxHistoryFileBytes - 20) bytes += line;
  // Cut at the limit in the middle of the line naming b; c lies beyond it.
  bytes += std::string(kMaxHistoryFileBytes - 20 - bytes.size(), '\n');
  bytes += "#ScriptPath[script\\s\\b.txt]\r\n#ScriptPath[script\\\x95\x5C.txt]\r\n";
  bytes += "#EndScriptPathData\r\n";
  fs_.AddFile(random_ + "huge.txt", bytes);
  const PlayHistory history = ReadPlayHistory(fs_, random_, catalogue_);
  EXPECT_EQ(history.play_counts, (std::vector<int>{1, 0, 0}));
  ASSERT_EQ(history.notes.size(), 1u);
  EXPECT_EQ(history.notes[0].verdict, HistoryVerdict::kCutShort);
}

TEST_F(PlayHistoryTest, NoFolderIsNoHistoryAndAFailedListingIsTold) {
  EXPECT_EQ(ReadPlayHistory(fs_, random_, catalogue_).play_counts, (std::vector<int>{0, 0, 0}));
  EXPECT_TRUE(ReadPlayHistory(fs_, random_, catalogue_).listing_error.ok());
  AddPlural("1_1.txt", {0});
  fs_.FailOn(Op::kListFolder, "", ErrorKind::kAccessDenied);
  const PlayHistory history = ReadPlayHistory(fs_, random_, catalogue_);
  EXPECT_EQ(history.play_counts, (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(history.listing_error.kind(), ErrorKind::kAccessDenied);
}

TEST_F(PlayHistoryTest, AFolderWithoutItsSeparatorAndBackslashPaths) {
  MemoryFileSystem fs('\\');
  fs.AddFile("C:\\game\\script\\random\\1_1.txt", FormatPluralScript({2}, catalogue_));
  const PlayHistory history = ReadPlayHistory(fs, "C:\\game\\script\\random", catalogue_);
  EXPECT_EQ(history.play_counts, (std::vector<int>{0, 0, 1}));
}

// Every operation of a reading fails in turn: the reading goes on, and each file either
// counts as it should or is noted.
TEST_F(PlayHistoryTest, AnyFailedOperationCostsOneFileAtMost) {
  AddPlural("1_1.txt", {0, 1});
  AddPlural("2_2.txt", {1, 2});
  AddPlural("3_3.txt", {2});
  const std::uint64_t start = fs_.operation_count();
  ReadPlayHistory(fs_, random_, catalogue_);
  const std::uint64_t operations = fs_.operation_count() - start;
  ASSERT_GT(operations, 3u);
  for (std::uint64_t k = 0; k < operations; ++k) {
    fs_.FailNth(k, ErrorKind::kOther);
    const PlayHistory history = ReadPlayHistory(fs_, random_, catalogue_);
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

TEST(CountPlayedTest, AddsOneForEachScriptOfAPress) {
  std::vector<int> counts = {0, 2, 1};
  CountPlayed({2, 0}, &counts);
  EXPECT_EQ(counts, (std::vector<int>{1, 2, 2}));
}

TEST(ReadFileFrontTest, ReadsUpToTheLimitThroughShortReads) {
  MemoryFileSystem fs;
  const std::string bytes(10000, 'x');
  fs.AddFile("/f", bytes);
  fs.SetReadLimit(7);
  std::string got;
  bool cut = true;
  ASSERT_TRUE(ReadFileFront(fs, "/f", 20000, &got, &cut).ok());
  EXPECT_EQ(got, bytes);
  EXPECT_FALSE(cut);
  ASSERT_TRUE(ReadFileFront(fs, "/f", 5000, &got, &cut).ok());
  EXPECT_EQ(got, bytes.substr(0, 5000));
  EXPECT_TRUE(cut);
  EXPECT_EQ(ReadFileFront(fs, "/missing", 10, &got, &cut).kind(), ErrorKind::kNotFound);
  EXPECT_TRUE(got.empty());
}

}  // namespace
}  // namespace rovanta
