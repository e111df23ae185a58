/*
 * Tests how random numbers become a plural script on disk, from the generator up to a whole press.
 * The lower tests feed scripted draws to PickRandomScripts and fixed selections to
 * FormatPluralScript; PressTest joins the two through a Session over an in-memory file system.
 * There one random source serves first the selection and then the name suffix, so the order of the
 * scripted values matters. The press tests share the worked example's paths and titles, which also
 * give the expected file text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "app/press.h"
#include "app/session.h"
#include "engine/plural_script.h"
#include "generator/pick_random_scripts.h"
#include "tests/catalogue_lists.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/scripted_random.h"
#include "tests/test_files.h"

namespace rovanta {
namespace {

using Op = MemoryFileSystem::Op;

using testing::ScriptedRandom;

TEST(MsvcRandomTest, ReproducesTheRuntimeSequence) {
  MsvcRandom random(1);
  // The first values of the runtime's rand() after srand(1).
  EXPECT_EQ(random.Next(), 41);
  EXPECT_EQ(random.Next(), 18467);
  EXPECT_EQ(random.Next(), 6334);
  // Seeding again restarts the sequence in the same object. From state 0 the runtime's first step
  // gives 2531011, and 2531011 >> 16 is 38.
  random.Seed(0);
  EXPECT_EQ(random.Next(), 38);
}

// The expected index is r * catalogue_size / 32767, rounded down, for r up to 32766. The pairs sit
// on either side of a step: with 3 scripts, 10922 * 3 = 32766 gives 0 and 10923 * 3 = 32769 gives
// 1.
TEST(PickRandomScriptsTest, ScalesByTheIntegerQuotient) {
  struct Case {
    int catalogue_size, r, index;
  } cases[] = {{1, 0, 0},     {1, 32766, 0}, {2, 16383, 0},         {2, 16384, 1},
               {2, 32766, 1}, {3, 10922, 0}, {3, 10923, 1},         {3, 21844, 1},
               {3, 21845, 2}, {3, 32766, 2}, {32767, 32766, 32766}, {100, 327, 0},
               {100, 328, 1}};
  for (const Case& c : cases) {
    ScriptedRandom random({c.r});
    std::vector<int> selection;
    ASSERT_TRUE(PickRandomScripts(1, c.catalogue_size, random, &selection).ok());
    EXPECT_EQ(selection, std::vector<int>{c.index}) << c.catalogue_size << " " << c.r;
    EXPECT_EQ(random.calls, 1);
  }
}

// With 4 scripts, 10000 and 10001 both scale to 1, so the second is a repeat. 32767 would scale to
// 4, one past the end, and is drawn again; 32766 gives 3. Hence four calls for two scripts.
TEST(PickRandomScriptsTest, DiscardsTheTopValueAndRepeats) {
  ScriptedRandom random({10000, 10001, 32767, 32766});
  std::vector<int> selection;
  ASSERT_TRUE(PickRandomScripts(2, 4, random, &selection).ok());
  EXPECT_EQ(selection, (std::vector<int>{1, 3}));
  EXPECT_EQ(random.calls, 4);
}

TEST(PickRandomScriptsTest, ChoosesEveryScriptOnceWhenAskedForAll) {
  for (int size : {1, 2, 7, 32767}) {
    MsvcRandom random(12345);
    std::vector<int> selection;
    ASSERT_TRUE(PickRandomScripts(size, size, random, &selection).ok());
    std::vector<int> sorted = selection;
    std::sort(sorted.begin(), sorted.end());
    // Equality with 0 to size - 1 after sorting rules out both a repeat and a gap, without fixing
    // the order in which the scripts were drawn.
    for (int i = 0; i < size; ++i) ASSERT_EQ(sorted[i], i);
  }
}

// One draw has too few values to reach 100000 scripts, so two are joined, the first as the high 15
// bits. {16384, 0} makes 2^29, half of the range, and so index 50000; with the halves swapped it
// would land near the start.
TEST(PickRandomScriptsTest, KeepsEveryScriptOfAHugeCatalogueReachable) {
  const int size = 100000;
  struct Case {
    std::vector<int> draws;
    int index;
  } cases[] = {{{0, 0}, 0},
               {{32767, 32766}, size - 1},
               {{32767, 32767, 0, 1}, 0},  // The very top names no script: drawn again.
               {{16384, 0}, size / 2}};
  for (Case& c : cases) {
    ScriptedRandom random(c.draws);
    std::vector<int> selection;
    ASSERT_TRUE(PickRandomScripts(1, size, random, &selection).ok());
    EXPECT_EQ(selection, std::vector<int>{c.index});
  }
}

// The upper limit is the smaller of the catalogue size and 32767, as the case of 32768 out of
// 40000 shows. A refusal must leave both the random sequence and the selection untouched.
TEST(PickRandomScriptsTest, RefusesACountOutOfRangeBeforeDrawing) {
  struct Case {
    int count, size;
    const char* says;
  } cases[] = {{0, 5, "from 1 to 5"},
               {6, 5, "from 1 to 5"},
               {-1, 5, "from 1 to 5"},
               {32768, 40000, "from 1 to 32767"},
               {1, 0, "no script"}};
  for (const Case& c : cases) {
    ScriptedRandom random;
    std::vector<int> selection;
    const Status status = PickRandomScripts(c.count, c.size, random, &selection);
    EXPECT_EQ(status.kind(), ErrorKind::kInvalidArgument);
    EXPECT_NE(status.message().find(c.says), std::string::npos) << status.message();
    EXPECT_EQ(random.calls, 0);
    EXPECT_TRUE(selection.empty());
  }
}

// The three scripts of the worked example, in catalogue order.
const std::vector<std::string> kPaths = {"script\\bloom.txt", "script\\stage1\\spiral.txt",
                                         "script\\extra\\gate.c"};
const std::vector<std::string> kTitles = {"Star Bloom", "Spiral Rain", "Last Gate"};
// Must stay below kPaths and kTitles: globals in one source file are initialised in order of
// definition, and this one reads both.
const Catalogue kCatalogue = testing::CatalogueOf(kPaths, kTitles);

// The number in the title is the size of the selection, and #ScriptNextStep stands between
// scripts, not after the last. The hex escapes fix the exact bytes; an escape swallows any hex
// digit after it, so the text following one must begin with some other character.
TEST(FormatPluralScriptTest, MatchesTheWorkedExampleByteForByte) {
  const std::string expected =
      "#\x93\x8C\x95\xFB\x92\x65\x96\x8B\x95\x97[Plural]\r\n"
      "#Title[random - 3]\r\n"
      "#Text[Star Bloom \x81\xA8 Spiral Rain \x81\xA8 Last Gate]\r\n"
      "#Image[]\r\n"
      "#BGM[]\r\n"
      "#BackGround[Default]\r\n"
      "#ScriptVersion[2]\r\n"
      "#ScriptPathData\r\n"
      "#ScriptPath[script\\bloom.txt]\r\n"
      "#ScriptNextStep\r\n"
      "#ScriptPath[script\\stage1\\spiral.txt]\r\n"
      "#ScriptNextStep\r\n"
      "#ScriptPath[script\\extra\\gate.c]\r\n"
      "#EndScriptPathData\r\n";
  EXPECT_EQ(FormatPluralScript({0, 1, 2}, kCatalogue), expected);
}

// Nothing is escaped or left out: a ']' in a path or title is written as it is, and an empty title
// still gets its separator. The selection {1, 0} also shows that titles follow the order drawn,
// not that of the catalogue.
TEST(FormatPluralScriptTest, OneScriptAndOddTitles) {
  const std::vector<std::string> paths = {"script\\a].txt", "script\\b.txt"};
  const std::vector<std::string> titles = {"", "x \x81\xA8 ]"};
  const Catalogue catalogue = testing::CatalogueOf(paths, titles);
  EXPECT_EQ(FormatPluralScript({0}, catalogue),
            "#\x93\x8C\x95\xFB\x92\x65\x96\x8B\x95\x97[Plural]\r\n#Title[random - 1]\r\n#Text[]\r\n"
            "#Image[]\r\n#BGM[]\r\n#BackGround[Default]\r\n#ScriptVersion[2]\r\n"
            "#ScriptPathData\r\n#ScriptPath[script\\a].txt]\r\n#EndScriptPathData\r\n");
  const std::string two = FormatPluralScript({1, 0}, catalogue);
  EXPECT_NE(two.find("#Text[x \x81\xA8 ] \x81\xA8 ]\r\n"), std::string::npos);
}

// Presses through a session on an engine folder whose catalogue is the worked example's.
class PressTest : public ::testing::Test {
 protected:
  // Catalogue paths use backslashes and are relative to the engine folder; the file system here
  // wants '/' and the "/game/" prefix.
  static void MakeEngine(MemoryFileSystem& fs) {
    for (std::size_t i = 0; i < kPaths.size(); ++i) {
      std::string path = "/game/" + kPaths[i];
      std::replace(path.begin(), path.end(), '\\', '/');
      fs.AddFile(path, testing::TitledScript(kTitles[i]));
    }
  }

  void SetUp() override { MakeEngine(fs_); }

  // A start on `fs`, which draws nothing, then one press of `count`.
  static PressResult Press(MemoryFileSystem& fs, int count, RandomSource& random,
                           const std::function<void()>& after_start = nullptr) {
    Session session(fs, random);
    session.Start({.program_folder = "/game/"});
    EXPECT_EQ(testing::PathsOf(session.catalogue()), kPaths);
    EXPECT_EQ(testing::TitlesOf(session.catalogue()), kTitles);
    // Runs between the start and the press, so that a failure set here hits the press and not the
    // start's own file work.
    if (after_start) after_start();
    return session.Press(count);
  }
  PressResult Press(int count, RandomSource& random) { return Press(fs_, count, random); }

  MemoryFileSystem fs_;
};

TEST_F(PressTest, WritesTheDrawnScriptsUnderTheNextRandomSuffix) {
  // The draws pick 0, then 0 again (a repeat, drawn anew), 1 and 2; then comes the suffix.
  ScriptedRandom random({0, 0, 16383, 32766, 4711});
  // With three scripts, 16383 * 3 / 32767 gives 1 and 32766 gives 2. The last draw, 4711, goes
  // into the name unscaled.
  const PressResult press = Press(3, random);
  ASSERT_EQ(press.outcome, PressOutcome::kWritten) << press.status.message();
  EXPECT_EQ(press.written_path, "/game/script/random/3_4711.txt");
  EXPECT_EQ(fs_.Contents(press.written_path), FormatPluralScript({0, 1, 2}, kCatalogue));
  EXPECT_EQ(random.calls, 5);
  EXPECT_EQ(fs_.PathsBelow("/game/script/random"),
            std::vector<std::string>{"/game/script/random/3_4711.txt"});
}

TEST_F(PressTest, NeverTakesANameThatIsInUse) {
  fs_.AddFile("/game/script/random/1_100.txt", "keep me");
  fs_.AddFolder("/game/script/random/1_200.txt");
  fs_.AddFile("/game/script/random/2_300.txt", "other count");
  // Another program makes 1_300.txt between the probe and the write.
  bool raced = false;
  // The hook runs before the rename takes effect, so the rename finds the name in use. That must
  // cost one more suffix, not an error or an overwritten file.
  fs_.SetHook([&](Op op, const std::string& path) {
    if (!raced && op == Op::kRenameNoReplace && path == "/game/script/random/1_300.txt") {
      raced = true;
      fs_.AddFile(path, "raced in");
    }
  });
  // 0 picks the script. 100 is a file, 200 a folder, 100 is taken still, 300 is lost to the race
  // and 400 is free. 2_300.txt does not block 1_300.txt, as its count differs. Only the suffix is
  // drawn anew, never the selection.
  ScriptedRandom random({0, 100, 200, 100, 300, 400});
  const PressResult press = Press(1, random);
  ASSERT_TRUE(press.status.ok()) << press.status.message();
  EXPECT_EQ(press.written_path, "/game/script/random/1_400.txt");
  EXPECT_EQ(fs_.Contents("/game/script/random/1_100.txt"), "keep me");
  EXPECT_EQ(fs_.Contents("/game/script/random/1_300.txt"), "raced in");
  EXPECT_TRUE(fs_.IsFolder("/game/script/random/1_200.txt"));
  EXPECT_EQ(fs_.PathsBelow("/game/script/random").size(), 5u) << "no temporary file is left";
}

// Every name for the count taken is an outcome of its own, about the output folder.
TEST_F(PressTest, SaysSoWhenEveryNameIsTaken) {
  for (int s = 0; s <= kMaxNameSuffix; ++s) {
    fs_.AddFile("/game/script/random/1_" + std::to_string(s) + ".txt", "");
  }
  ScriptedRandom random;
  const PressResult press = Press(1, random);
  EXPECT_EQ(press.outcome, PressOutcome::kNoFreeName);
  EXPECT_EQ(press.status.kind(), ErrorKind::kAlreadyExists);
  // The error names the folder, since no single file is at fault.
  EXPECT_EQ(press.status.path(), "/game/script/random/");
  EXPECT_NE(press.status.message().find("1_0.txt to 1_32767.txt is taken"), std::string::npos)
      << press.status.message();
  EXPECT_TRUE(press.written_path.empty());
}

TEST_F(PressTest, AFailedWriteLeavesNothingBehind) {
  // Each step gets a fresh file system, so one failure cannot leak into the next round. Whichever
  // step fails, the error names the final file, no second suffix is tried, and the folder ends up
  // empty.
  for (Op op : {Op::kCreateNewFile, Op::kWrite, Op::kClose, Op::kRenameNoReplace}) {
    MemoryFileSystem fs;
    MakeEngine(fs);
    ScriptedRandom random({0, 77});
    const PressResult press =
        Press(fs, 1, random, [&] { fs.FailOn(op, "", ErrorKind::kDiskFull); });
    EXPECT_EQ(press.outcome, PressOutcome::kFailed);
    EXPECT_EQ(press.status.kind(), ErrorKind::kDiskFull);
    EXPECT_EQ(press.status.path(), "/game/script/random/1_77.txt");
    EXPECT_NE(press.status.message().find("/game/script/random/1_77.txt:"), std::string::npos)
        << press.status.message();
    EXPECT_TRUE(press.written_path.empty());
    EXPECT_TRUE(fs.PathsBelow("/game/script/random").empty());
  }
}

TEST_F(PressTest, AMissingOutputFolderIsAClearError) {
  MemoryFileSystem fs;
  // Set before the start, unlike the write failures above, because it is the start that makes the
  // folder. The press then reports kNotFound rather than the earlier kAccessDenied.
  MakeEngine(fs);
  // The start could not make it.
  fs.FailOn(Op::kMakeFolder, "/game/script/random", ErrorKind::kAccessDenied);
  ScriptedRandom random;
  const PressResult press = Press(fs, 2, random);
  EXPECT_EQ(press.outcome, PressOutcome::kFailed);
  EXPECT_EQ(press.status.kind(), ErrorKind::kNotFound);
  EXPECT_NE(press.status.message().find("/game/script/random/2_"), std::string::npos);
  EXPECT_FALSE(fs.Exists("/game/script/random"));
}

TEST_F(PressTest, OneSeedGivesTheSameFile) {
  MsvcRandom a(7), b(7);
  const PressResult first = Press(2, a);
  // A second file system is needed: in the first, the name is already taken, so the same seed
  // would move on to another suffix.
  MemoryFileSystem other;
  MakeEngine(other);
  const PressResult second = Press(other, 2, b);
  ASSERT_TRUE(first.status.ok());
  ASSERT_TRUE(second.status.ok());
  EXPECT_EQ(first.written_path, second.written_path);
  EXPECT_EQ(fs_.Contents(first.written_path), other.Contents(second.written_path));
}

}  // namespace
}  // namespace rovanta
