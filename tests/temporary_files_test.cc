// The names of temporary files, and the clean-up of those that killed runs left behind.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "app/session.h"
#include "catalogue/script_check.h"
#include "tests/support/memory_file_system.h"
#include "tests/test_files.h"

namespace rovanta {
namespace {

using Op = MemoryFileSystem::Op;

TEST(TemporaryNameTest, SaysWhoseItIsAndWhatFor) {
  EXPECT_EQ(TemporaryPathFor("C:\\game\\list.txt", 1234, 0),
            "C:\\game\\list.txt.rovanta-1234-0.tmp");
  EXPECT_EQ(TemporaryPathFor("3_4711.txt", 7, 63), "3_4711.txt.rovanta-7-63.tmp");
  EXPECT_EQ(
      LongestTemporarySuffix(),
      TemporaryPathFor("", std::numeric_limits<std::uint32_t>::max(), kTemporaryNameAttempts - 1)
          .size());
  // Whatever it is for, a walk never takes one for a script, and it names its target.
  for (const std::string target : {"list.txt", "3_4711.txt", "a.c", "\x95\x5C.txt", "x"}) {
    const std::string temp = TemporaryPathFor(target, 99, 5);
    EXPECT_FALSE(IsScriptCandidateName(temp, LeadByteTable::CodePage932())) << temp;
    std::string_view named;
    ASSERT_TRUE(IsTemporaryName(temp, &named)) << temp;
    EXPECT_EQ(named, target);
  }
}

TEST(TemporaryNameTest, TellsOursFromNamesThatOnlyLookLikeThem) {
  const struct {
    const char* name;
    const char* target;  // nullptr: not ours.
  } cases[] = {
      {"list.txt.~0.tmp", "list.txt"},  // As earlier versions named them.
      {"1_5.txt.~12.tmp", "1_5.txt"},
      {"list.txt.rovanta-4294967295-63.tmp", "list.txt"},
      {"\x95\x5C.rovanta-1-0.tmp", "\x95\x5C"},
      {"list.txt.tmp", nullptr},
      {"list.txt.~.tmp", nullptr},
      {"list.txt.~a.tmp", nullptr},
      {"list.txt.~0.TMP", nullptr},
      {"list.txt.~0.tmp.txt", nullptr},
      {"list.txt.~0.tmp.bak", nullptr},
      {"list.txt.rovanta-1.tmp", nullptr},
      {"list.txt.rovanta--0.tmp", nullptr},
      {"list.txt.rovanta-x-0.tmp", nullptr},
      {"list.txt-1-0.tmp", nullptr},
      {".~0.tmp", nullptr},
      {".rovanta-1-0.tmp", nullptr},
      {"~rovanta.tmp", nullptr},
  };
  for (const auto& c : cases) {
    std::string_view target;
    const bool ours = IsTemporaryName(c.name, &target);
    EXPECT_EQ(ours, c.target != nullptr) << c.name;
    if (ours && c.target != nullptr) {
      EXPECT_EQ(target, c.target) << c.name;
    }
  }
}

TEST(PluralScriptNameTest, IsTheCountTheSuffixAndTxt) {
  EXPECT_EQ(PluralScriptName(3, 4711), "3_4711.txt");
  EXPECT_EQ(PluralScriptName(kMaxRequestCount, 32767), "32767_32767.txt");
  for (const char* name : {"3_4711.txt", "1_0.txt", "32767_32767.txt"}) {
    EXPECT_TRUE(IsPluralScriptName(name)) << name;
  }
  for (const char* name : {"3_4711.c", "_1.txt", "1_.txt", "a_1.txt", "1_1.TXT", "1-1.txt",
                           "1_1_1.txt", "list.txt", "1_1.txt.bak"}) {
    EXPECT_FALSE(IsPluralScriptName(name)) << name;
  }
}

constexpr std::int64_t kHour = 60 * 60;

// One entry of an engine folder after killed runs, and whether the start-up build removes it.
struct Leftover {
  const char* where;  // "" for the program folder, else a folder below it.
  const char* name;
  std::int64_t age;
  bool removed;
};

const Leftover kLeftovers[] = {
    // Beside list.txt: only list.txt's own temporaries, once older than an hour.
    {"", "list.txt.~0.tmp", kHour + 1, true},
    {"", "list.txt.rovanta-77-3.tmp", 2 * kHour, true},
    {"", "list.txt.rovanta-77-4.tmp", kHour, false},  // Maybe still being written.
    {"", "list.txt.~1.tmp", 10, false},
    {"", "notes.txt.~0.tmp", 9 * kHour, false},  // The player's.
    {"", "LIST.TXT.~0.tmp", 9 * kHour, false},
    {"", "1_5.txt.~0.tmp", 9 * kHour, false},  // No press writes here.
    {"", "list.txt.~0.tmp.bak", 9 * kHour, false},
    {"", "list.txt.~0.txt", 9 * kHour, false},
    // In the output folder: the temporaries of plural scripts.
    {"script/random", "3_4711.txt.~0.tmp", 9 * kHour, true},
    {"script/random", "3_4711.txt.rovanta-1-63.tmp", 9 * kHour, true},
    {"script/random", "3_4711.txt.rovanta-1-0.tmp", 100, false},
    {"script/random", "3_4711.txt", 9 * kHour, false},
    {"script/random", "list.txt.~0.tmp", 9 * kHour, false},
    {"script/random", "a_1.txt.~0.tmp", 9 * kHour, false},
    {"script/random", "3_4711.c.~0.tmp", 9 * kHour, false},
    {"script/random", "mine.rovanta-1-0.tmp", 9 * kHour, false},
    {"script/random", "\x95\x5C.txt.~0.tmp", 9 * kHour, false},
    // Elsewhere nothing is ours.
    {"script", "3_1.txt.~0.tmp", 9 * kHour, false},
    {"script/random/old", "3_1.txt.~0.tmp", 9 * kHour, false},
};

class StaleTemporaryFilesTest : public ::testing::TestWithParam<char> {
 protected:
  StaleTemporaryFilesTest() : fs_(GetParam()) {}

  // The path of `name` in `where` below the program folder, with this file system's separator.
  std::string PathOf(std::string where, const std::string& name) const {
    for (char& c : where) {
      if (c == '/') c = fs_.Separator();
    }
    return program_ + (where.empty() ? "" : where + fs_.Separator()) + name;
  }

  void SetUp() override {
    program_ = GetParam() == '/' ? "/game/" : "C:\\game\\";
    fs_.AddFile(PathOf("script", "a.txt"), testing::TitledScript("A"));
    fs_.AddFolder(PathOf("script/random", ""));
    for (const Leftover& l : kLeftovers) {
      fs_.AddFile(PathOf(l.where, l.name), "leftover");
      fs_.SetAge(PathOf(l.where, l.name), l.age);
    }
    // A folder with the name of one of ours is no file of ours.
    fs_.AddFile(PathOf("script/random/3_1.txt.~0.tmp", "keep.txt"), "");
  }

  StartReport Start() {
    MsvcRandom random;
    Session session(fs_, random);
    const StartReport report = session.Start({.program_folder = program_});
    EXPECT_EQ(report.outcome, StartOutcome::kStarted) << report.refusal.message();
    EXPECT_TRUE(report.output_folder_error.ok()) << report.output_folder_error.message();
    EXPECT_TRUE(report.list_file_error.ok()) << report.list_file_error.message();
    EXPECT_EQ(session.catalogue().size(), 1);
    return report;
  }

  MemoryFileSystem fs_;
  std::string program_;
};

TEST_P(StaleTemporaryFilesTest, TheStartRemovesOnlyItsOwnStaleTemporaryFiles) {
  Start();
  for (const Leftover& l : kLeftovers) {
    EXPECT_EQ(fs_.Exists(PathOf(l.where, l.name)), !l.removed) << l.where << " " << l.name;
  }
  EXPECT_TRUE(fs_.Exists(PathOf("script/random/3_1.txt.~0.tmp", "keep.txt")));
  EXPECT_EQ(fs_.Contents(PathOf("", "list.txt")), "script\\a.txt\r\n");
}

TEST_P(StaleTemporaryFilesTest, ListingAndCheckingRemoveNothing) {
  MsvcRandom random;
  Session session(fs_, random);
  session.Start({.program_folder = program_, .kind = StartKind::kLookOnly});
  EXPECT_EQ(session.catalogue().size(), 1);
  for (const Leftover& l : kLeftovers) {
    EXPECT_TRUE(fs_.Exists(PathOf(l.where, l.name))) << l.where << " " << l.name;
  }
}

TEST_P(StaleTemporaryFilesTest, AFileThatCannotBeAgedOrRemovedStaysAndTheRunGoesOn) {
  const std::string unaged = PathOf("", "list.txt.~0.tmp");
  const std::string stuck = PathOf("script/random", "3_4711.txt.~0.tmp");
  fs_.FailOn(Op::kFileAge, unaged, ErrorKind::kAccessDenied);
  fs_.FailOn(Op::kRemoveFile, stuck, ErrorKind::kAccessDenied);
  Start();
  EXPECT_TRUE(fs_.Exists(unaged));
  EXPECT_TRUE(fs_.Exists(stuck));
  EXPECT_FALSE(fs_.Exists(PathOf("", "list.txt.rovanta-77-3.tmp")));
  EXPECT_FALSE(fs_.Exists(PathOf("script/random", "3_4711.txt.rovanta-1-63.tmp")));
}

INSTANTIATE_TEST_SUITE_P(Separators, StaleTemporaryFilesTest, ::testing::Values('/', '\\'),
                         [](const ::testing::TestParamInfo<char>& info) {
                           return info.param == '/' ? "Slashes" : "Backslashes";
                         });

}  // namespace
}  // namespace rovanta
