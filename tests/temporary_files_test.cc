// The names of temporary files, and the clean-up of those that killed runs left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/session.h"
#include "catalogue/script_check.h"
#include "tests/engine_places.h"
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

// Code page 932 for 表, whose trail byte is that of a backslash: the program folder's name.
constexpr std::string_view kHyou = "\x95\x5C";

// Where a leftover stands.
enum class Where : std::uint8_t {
  kProgram,      // Beside list.txt.
  kOutput,       // In script\random.
  kScript,       // In script, where no write of ours goes.
  kBelowOutput,  // In a folder in script\random.
  kBeside,       // Beside the program folder, named as a file in it would be if the 0x5C of its
                 // name were taken for a separator.
};

// One entry of an engine folder after killed runs, and whether the start-up build removes it.
struct Leftover {
  Where where;
  const char* name;  // Code page 932.
  std::int64_t age;
  bool removed;
};

const Leftover kLeftovers[] = {
    // Beside list.txt: only list.txt's own temporaries, once older than an hour.
    {Where::kProgram, "list.txt.~0.tmp", kHour + 1, true},
    {Where::kProgram, "list.txt.rovanta-77-3.tmp", 2 * kHour, true},
    {Where::kProgram, "list.txt.rovanta-12-0.tmp", 2 * kHour, true},
    {Where::kProgram, "list.txt.rovanta-77-4.tmp", kHour, false},  // Maybe still being written.
    {Where::kProgram, "list.txt.~1.tmp", 10, false},
    {Where::kProgram, "notes.txt.~0.tmp", 9 * kHour, false},  // The player's.
    // No write of ours spells list.txt so. A case-blind file system holds one file for this
    // and list.txt.~2.tmp, so the table has no such twin.
    {Where::kProgram, "LIST.TXT.~2.tmp", 9 * kHour, false},
    {Where::kProgram, "1_5.txt.~0.tmp", 9 * kHour, false},  // No press writes here.
    {Where::kProgram, "list.txt.~0.tmp.bak", 9 * kHour, false},
    {Where::kProgram, "list.txt.~0.txt", 9 * kHour, false},
    // In the output folder: the temporaries of plural scripts.
    {Where::kOutput, "3_4711.txt.~0.tmp", 9 * kHour, true},
    {Where::kOutput, "3_4711.txt.~1.tmp", 2 * kHour, true},
    {Where::kOutput, "3_4711.txt.rovanta-1-63.tmp", 9 * kHour, true},
    {Where::kOutput, "3_4711.txt.rovanta-12-0.tmp", 2 * kHour, true},
    {Where::kOutput, "3_4711.txt.rovanta-1-0.tmp", 100, false},
    {Where::kOutput, "3_4711.txt.rovanta-12-1.tmp", 60, false},
    {Where::kOutput, "3_4711.txt", 9 * kHour, false},
    {Where::kOutput, "3_4711.txt.~1.tmp.txt", 2 * kHour, false},
    {Where::kOutput, "list.txt.~0.tmp", 9 * kHour, false},
    {Where::kOutput, "a_1.txt.~0.tmp", 9 * kHour, false},
    {Where::kOutput, "my.txt.~1.tmp", 2 * kHour, false},
    {Where::kOutput, "3_4711.c.~0.tmp", 9 * kHour, false},
    {Where::kOutput, "mine.rovanta-1-0.tmp", 9 * kHour, false},
    {Where::kOutput, "\x95\x5C.txt.~0.tmp", 9 * kHour, false},
    // Elsewhere nothing is ours.
    {Where::kScript, "3_1.txt.~0.tmp", 9 * kHour, false},
    {Where::kBelowOutput, "3_1.txt.~0.tmp", 9 * kHour, false},
    {Where::kBeside, "list.txt.~0.tmp", 9 * kHour, false},
};

// The leftovers of killed runs in a program folder named 表, on every file system the core
// runs on, their ages set by the test's own means and read by the build from the file system.
class StaleTemporaryFilesTest : public ::testing::TestWithParam<testing::Backend> {
 protected:
  void SetUp() override {
    place_ = GetParam().make();
    testing::Place& p = *place_;
    program_ = p.At(p.root(), {kHyou});
    p.MakeFolder(program_);
    p.MakeFolder(p.At(program_, {"script"}));
    p.MakeFolder(p.At(program_, {"script", "random"}));
    p.MakeFolder(p.At(program_, {"script", "random", "old"}));
    p.MakeFile(p.At(program_, {"script", "a.txt"}), testing::TitledScript("A"));
    // On a real file system the clock runs on until the build looks: a leftover that must
    // stay is made a minute younger there, so that a second ticking over cannot make it stale.
    const bool clock_runs = dynamic_cast<testing::MemoryPlace*>(place_.get()) == nullptr;
    for (const Leftover& l : kLeftovers) {
      p.MakeFile(PathOf(l), "leftover");
      p.SetAge(PathOf(l), l.removed || !clock_runs ? l.age : std::max<std::int64_t>(l.age - 60, 0));
    }
    // A folder with the name of one of ours is no file of ours.
    p.MakeFolder(p.At(program_, {"script", "random", "3_1.txt.~0.tmp"}));
    p.MakeFile(p.At(program_, {"script", "random", "3_1.txt.~0.tmp", "keep.txt"}), "");
  }

  std::string PathOf(const Leftover& l) const {
    const testing::Place& p = *place_;
    switch (l.where) {
      case Where::kProgram:
        return p.At(program_, {l.name});
      case Where::kOutput:
        return p.At(program_, {"script", "random", l.name});
      case Where::kScript:
        return p.At(program_, {"script", l.name});
      case Where::kBelowOutput:
        return p.At(program_, {"script", "random", "old", l.name});
      case Where::kBeside:
        return p.At(p.root(), {std::string(kHyou) + l.name});
    }
    return std::string();
  }

  void Start(StartKind kind = StartKind::kWrite) {
    MsvcRandom random;
    Session session(place_->fs(), random);
    const StartReport report = session.Start({.program_folder = program_, .kind = kind});
    EXPECT_EQ(report.outcome, StartOutcome::kStarted) << report.refusal.message();
    EXPECT_TRUE(report.output_folder_error.ok()) << report.output_folder_error.message();
    EXPECT_TRUE(report.list_file_error.ok()) << report.list_file_error.message();
    EXPECT_EQ(session.catalogue().size(), 1);
  }

  std::unique_ptr<testing::Place> place_;
  std::string program_;
};

TEST_P(StaleTemporaryFilesTest, TheStartRemovesOnlyItsOwnStaleTemporaryFiles) {
  testing::Place& p = *place_;
  Start();
  for (const Leftover& l : kLeftovers) {
    EXPECT_EQ(p.Exists(PathOf(l)), !l.removed) << PathOf(l);
    if (!l.removed) {
      EXPECT_EQ(p.Read(PathOf(l)), "leftover") << PathOf(l);
    }
  }
  EXPECT_TRUE(p.Exists(p.At(program_, {"script", "random", "3_1.txt.~0.tmp", "keep.txt"})));
  EXPECT_EQ(p.Read(p.At(program_, {"list.txt"})), "script\\a.txt\r\n");
}

TEST_P(StaleTemporaryFilesTest, ListingAndCheckingRemoveNothing) {
  Start(StartKind::kLookOnly);
  for (const Leftover& l : kLeftovers) {
    EXPECT_TRUE(place_->Exists(PathOf(l))) << PathOf(l);
  }
}

// A link named like one of our temporaries is the player's, however old, and so is the file
// it leads to.
TEST_P(StaleTemporaryFilesTest, TheCleanUpNeverRemovesALinkNamedLikeOneOfItsTemporaries) {
  testing::Place& p = *place_;
  const std::string save = p.At(program_, {"save.dat"});
  p.MakeFile(save, "the player's save");
  p.SetAge(save, 2 * kHour);
  const std::string links[] = {
      p.At(program_, {"list.txt.rovanta-5-0.tmp"}),
      p.At(program_, {"script", "random", "1_1.txt.rovanta-5-0.tmp"}),
      p.At(program_, {"script", "random", "1_1.txt.~3.tmp"}),
  };
  for (const std::string& link : links) {
    if (!p.MakeLink(link, save)) GTEST_SKIP() << "no links can be made " << p.what();
    p.SetAge(link, 2 * kHour);
  }
  // One whose file is gone, and one to a folder.
  const std::string dangling = p.At(program_, {"script", "random", "2_2.txt.rovanta-5-0.tmp"});
  ASSERT_TRUE(p.MakeLink(dangling, p.At(program_, {"gone.dat"})));
  p.SetAge(dangling, 2 * kHour);
  const std::string to_folder = p.At(program_, {"list.txt.rovanta-5-1.tmp"});
  ASSERT_TRUE(p.MakeLink(to_folder, p.At(program_, {"script"})));
  p.SetAge(to_folder, 2 * kHour);
  Start();
  for (const std::string& link : {links[0], links[1], links[2], dangling, to_folder}) {
    EXPECT_TRUE(p.Exists(link)) << link;
  }
  EXPECT_EQ(p.Read(save), "the player's save");
  EXPECT_TRUE(p.Exists(p.At(program_, {"script", "a.txt"})));
}

INSTANTIATE_TEST_SUITE_P(Backends, StaleTemporaryFilesTest,
                         ::testing::ValuesIn(testing::Backends()),
                         [](const ::testing::TestParamInfo<testing::Backend>& info) {
                           return std::string(info.param.name);
                         });

// Failures are planted in memory.
class StaleTemporaryFailuresTest : public StaleTemporaryFilesTest {
 protected:
  MemoryFileSystem& memory() { return static_cast<testing::MemoryPlace&>(*place_).memory(); }
};

TEST_P(StaleTemporaryFailuresTest, AFileThatCannotBeAgedOrRemovedStaysAndTheRunGoesOn) {
  const std::string unaged = place_->At(program_, {"list.txt.~0.tmp"});
  const std::string stuck = place_->At(program_, {"script", "random", "3_4711.txt.~0.tmp"});
  memory().FailOn(Op::kFileAge, unaged, ErrorKind::kAccessDenied);
  memory().FailOn(Op::kRemoveFile, stuck, ErrorKind::kAccessDenied);
  Start();
  EXPECT_TRUE(place_->Exists(unaged));
  EXPECT_TRUE(place_->Exists(stuck));
  EXPECT_FALSE(place_->Exists(place_->At(program_, {"list.txt.rovanta-77-3.tmp"})));
  EXPECT_FALSE(
      place_->Exists(place_->At(program_, {"script", "random", "3_4711.txt.rovanta-1-63.tmp"})));
}

std::vector<testing::Backend> InMemory() {
  std::vector<testing::Backend> memory;
  for (const testing::Backend& b : testing::Backends()) {
    if (std::string_view(b.name).rfind("Memory", 0) == 0) memory.push_back(b);
  }
  return memory;
}

INSTANTIATE_TEST_SUITE_P(InMemory, StaleTemporaryFailuresTest, ::testing::ValuesIn(InMemory()),
                         [](const ::testing::TestParamInfo<testing::Backend>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace rovanta
