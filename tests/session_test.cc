// The session: one start-up, then presses that draw from what it built.
#include "app/session.h"

#include <gtest/gtest.h>

#include "generator/pick_random_scripts.h"
#include "engine/plural_script.h"
#include "tests/catalogue_lists.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/scripted_random.h"
#include "tests/test_files.h"

namespace rovanta {
namespace {

using testing::TitledScript;

using testing::ScriptedRandom;

class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs_.AddFile("/game/script/a.txt", TitledScript("A"));
    fs_.AddFile("/game/script/stage1/b.c", TitledScript("B"));
    fs_.AddFile("/game/script/notes.txt", "not a script\r\n");
    fs_.AddFile("/game/list.txt.~0.tmp", "left by a killed run");
    fs_.SetAge("/game/list.txt.~0.tmp", 2 * 60 * 60);
  }

  StartOutcome Start(const StartSettings& settings, const std::string& folder = "/game") {
    return session_.Start(folder, settings, &report_);
  }

  MemoryFileSystem fs_;
  ScriptedRandom random_ = ScriptedRandom::Seeded(7);  // The runtime's sequence, counted.
  Session session_{fs_, random_};
  BuildReport report_;
};

TEST_F(SessionTest, TheStartBuildsAndThePressWritesIntoTheOutputFolder) {
  ASSERT_EQ(Start(StartSettings()), StartOutcome::kStarted);
  EXPECT_EQ(testing::PathsOf(session_.catalogue()),
            (std::vector<std::string>{"script\\a.txt", "script\\stage1\\b.c"}));
  EXPECT_EQ(testing::TitlesOf(session_.catalogue()), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(fs_.Contents("/game/list.txt"), "script\\a.txt\r\nscript\\stage1\\b.c\r\n");
  EXPECT_FALSE(fs_.Exists("/game/list.txt.~0.tmp"));
  EXPECT_EQ(session_.paths().output_folder, "/game/script/random/");
  EXPECT_EQ(session_.MaxCount(), 2);

  const PressResult press = session_.Press(2);
  ASSERT_EQ(press.outcome, PressOutcome::kWritten) << press.status.message();
  EXPECT_EQ(press.written_path.rfind("/game/script/random/2_", 0), 0u) << press.written_path;
  EXPECT_NE(fs_.Contents(press.written_path).find("#ScriptPath[script\\stage1\\b.c]\r\n"),
            std::string::npos);
}

TEST_F(SessionTest, AScanOnlyStartWritesNothing) {
  const auto before = fs_.PathsBelow("/");
  StartSettings settings;
  settings.kind = StartKind::kScanOnly;
  ASSERT_EQ(Start(settings), StartOutcome::kStarted);
  EXPECT_EQ(testing::PathsOf(session_.catalogue()),
            (std::vector<std::string>{"script\\a.txt", "script\\stage1\\b.c"}));
  EXPECT_EQ(fs_.PathsBelow("/"), before);
  EXPECT_TRUE(report_.write_errors.empty());
}

TEST_F(SessionTest, ACountOfZeroAsksForNothing) {
  ASSERT_EQ(Start(StartSettings()), StartOutcome::kStarted);
  const PressResult press = session_.Press(0);
  EXPECT_EQ(press.outcome, PressOutcome::kNothingAsked);
  EXPECT_TRUE(press.status.ok());
  EXPECT_TRUE(press.written_path.empty());
  EXPECT_EQ(random_.calls, 0);
  EXPECT_TRUE(fs_.PathsBelow("/game/script/random").empty());
}

TEST_F(SessionTest, ACountBeyondTheCatalogueIsRefusedBeforeAnythingIsDrawn) {
  ASSERT_EQ(Start(StartSettings()), StartOutcome::kStarted);
  for (int count : {3, -1}) {
    const PressResult press = session_.Press(count);
    EXPECT_EQ(press.outcome, PressOutcome::kRefused) << count;
    EXPECT_NE(press.status.message().find("from 1 to 2"), std::string::npos)
        << press.status.message();
  }
  EXPECT_EQ(random_.calls, 0);
  EXPECT_TRUE(fs_.PathsBelow("/game/script/random").empty());
}

TEST_F(SessionTest, EveryNameTakenIsAnOutcomeOfItsOwn) {
  ASSERT_EQ(Start(StartSettings()), StartOutcome::kStarted);
  for (int s = 0; s <= kMaxNameSuffix; ++s) {
    fs_.AddFile("/game/script/random/1_" + std::to_string(s) + ".txt", "");
  }
  const PressResult press = session_.Press(1);
  EXPECT_EQ(press.outcome, PressOutcome::kNoFreeName);
  EXPECT_EQ(press.status.path(), "/game/script/random/");
}

TEST_F(SessionTest, AFolderWithoutAScriptFolderIsRefusedWhenAskedAndNothingIsWritten) {
  MemoryFileSystem fs;
  fs.AddFolder("/empty");
  Session session(fs, random_);
  StartSettings settings;
  settings.require_script_folder = true;
  BuildReport report;
  EXPECT_EQ(session.Start("/empty", settings, &report), StartOutcome::kNoScriptFolder);
  EXPECT_TRUE(fs.PathsBelow("/empty").empty());
  EXPECT_EQ(session.MaxCount(), 0);
  // The program's own start goes on without one: an empty catalogue and an empty list.
  Session plain(fs, random_);
  EXPECT_EQ(plain.Start("/empty", StartSettings(), &report), StartOutcome::kStarted);
  EXPECT_EQ(fs.Contents("/empty/list.txt"), "");
}

TEST_F(SessionTest, AFolderTooLongOffersNoCount) {
  fs_.SetMaxPathBytes(LongestPathBelowProgramFolder() + 5);  // "/game/" is 6 bytes.
  EXPECT_EQ(Start(StartSettings()), StartOutcome::kFolderTooLong);
  EXPECT_FALSE(report_.fatal.ok());
  EXPECT_EQ(session_.MaxCount(), 0);
  EXPECT_FALSE(fs_.Exists("/game/list.txt"));
  const PressResult press = session_.Press(1);
  EXPECT_EQ(press.outcome, PressOutcome::kRefused);
  EXPECT_NE(press.status.message().find("no script"), std::string::npos);
  EXPECT_EQ(random_.calls, 0);
}

// Six scripts in three folders, for the draws that look at folders and at what was played.
class SessionDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* path : {"a/1.txt", "a/2.txt", "b/1.txt", "b/2.txt", "c/1.txt", "c/2.txt"}) {
      fs_.AddFile("/game/script/" + std::string(path), TitledScript(path));
    }
  }

  static std::string PressedFile(MemoryFileSystem& fs, Session& session, int count) {
    const PressResult press = session.Press(count);
    EXPECT_EQ(press.outcome, PressOutcome::kWritten) << press.status.message();
    return press.outcome == PressOutcome::kWritten ? fs.Contents(press.written_path) : "";
  }

  MemoryFileSystem fs_;
  BuildReport report_;
};

TEST_F(SessionDrawTest, WithoutSettingsEveryPressIsThePlainDrawByteForByte) {
  MsvcRandom random(99);
  Session session(fs_, random);
  ASSERT_EQ(session.Start("/game", StartSettings(), DrawSettings(), &report_),
            StartOutcome::kStarted);
  EXPECT_EQ(session.pool(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_TRUE(session.history().play_counts.empty());
  // The same seed through the plain generator, press after press.
  MemoryFileSystem plain_fs;
  plain_fs.AddFolder("/out");
  MsvcRandom plain_random(99);
  for (int count : {3, 6, 1, 6}) {
    const PressResult press = session.Press(count);
    ASSERT_EQ(press.outcome, PressOutcome::kWritten);
    const PressResult plain =
        CreatePluralScript(plain_fs, "/out/", session.catalogue(), count, plain_random);
    ASSERT_EQ(plain.outcome, PressOutcome::kWritten);
    EXPECT_EQ(press.written_path.substr(press.written_path.rfind('/')),
              plain.written_path.substr(plain.written_path.rfind('/')));
    EXPECT_EQ(fs_.Contents(press.written_path), plain_fs.Contents(plain.written_path));
  }
}

TEST_F(SessionDrawTest, TheFiltersMakeThePoolAndItsRange) {
  DrawSettings draw;
  draw.only = {"script\\a\\*", "*\\b\\1.txt"};
  draw.exclude = {"*2.TXT"};
  MsvcRandom random(5);
  Session session(fs_, random);
  ASSERT_EQ(session.Start("/game", StartSettings(), draw, &report_), StartOutcome::kStarted);
  EXPECT_EQ(session.catalogue().size(), 6);
  EXPECT_EQ(fs_.Contents("/game/list.txt").size(), 6 * std::string("script\\a\\1.txt\r\n").size());
  EXPECT_EQ(session.pool(), (std::vector<int>{0, 2}));
  EXPECT_EQ(session.MaxCount(), 2);
  const PressResult refused = session.Press(3);
  EXPECT_EQ(refused.outcome, PressOutcome::kRefused);
  EXPECT_NE(refused.status.message().find("from 1 to 2"), std::string::npos);
  const std::string file = PressedFile(fs_, session, 2);
  EXPECT_NE(file.find("#ScriptPath[script\\a\\1.txt]"), std::string::npos) << file;
  EXPECT_NE(file.find("#ScriptPath[script\\b\\1.txt]"), std::string::npos) << file;
}

TEST_F(SessionDrawTest, FreshPressesGoThroughEverythingAndCountWhatWasPlayedBefore) {
  // An earlier run played a\1 and c\2, and a player's hand-made list played a\1 again.
  fs_.AddFile("/game/script/random/2_1.txt",
              FormatPluralScript({0, 5}, testing::CatalogueOf({"script\\a\\1.txt", "", "", "", "",
                                                               "script\\c\\2.txt"},
                                                              {"", "", "", "", "", ""})));
  fs_.AddFile("/game/script/random/mine.txt",
              std::string(testing::kHeader) +
                  "[Plural]\r\n#ScriptPathData\r\n#ScriptPath[script\\a\\1.txt]\r\n");
  fs_.AddFile("/game/script/random/notes.txt", "not a plural script\r\n");
  DrawSettings draw;
  draw.fresh = true;
  for (std::uint32_t seed = 1; seed <= 50; ++seed) {
    MemoryFileSystem fs = fs_;
    MsvcRandom random(seed);
    Session session(fs, random);
    ASSERT_EQ(session.Start("/game", StartSettings(), draw, &report_), StartOutcome::kStarted);
    EXPECT_EQ(session.history().play_counts, (std::vector<int>{2, 0, 0, 0, 0, 1}));
    EXPECT_EQ(session.history().files_counted, 2);
    ASSERT_EQ(session.history().notes.size(), 2u);  // Cut short, and not plural.
    // The four never played first, then the five played once, and a\\1, played twice, last.
    std::vector<std::string> files;
    for (int count : {2, 2, 5}) files.push_back(PressedFile(fs, session, count));
    for (const char* fresh : {"a\\2", "b\\1", "b\\2", "c\\1"}) {
      const std::string line = "#ScriptPath[script\\" + std::string(fresh) + ".txt]";
      EXPECT_NE((files[0] + files[1]).find(line), std::string::npos) << seed << " " << line;
    }
    EXPECT_EQ(files[2].find("#ScriptPath[script\\a\\1.txt]"), std::string::npos) << seed;
    EXPECT_EQ(session.history().play_counts, (std::vector<int>{2, 2, 2, 2, 2, 2}));
    EXPECT_EQ(session.history().files_counted, 5);
  }
}

TEST_F(SessionDrawTest, AFilterThatLeavesNothingOffersNoCount) {
  DrawSettings draw;
  draw.exclude = {"*"};
  ScriptedRandom random = ScriptedRandom::Seeded(7);
  Session session(fs_, random);
  ASSERT_EQ(session.Start("/game", StartSettings(), draw, &report_), StartOutcome::kStarted);
  EXPECT_EQ(session.MaxCount(), 0);
  const PressResult press = session.Press(1);
  EXPECT_EQ(press.outcome, PressOutcome::kRefused);
  EXPECT_NE(press.status.message().find("left by the filters"), std::string::npos);
  EXPECT_EQ(random.calls, 0);
  EXPECT_TRUE(fs_.PathsBelow("/game/script/random").empty());
}

}  // namespace
}  // namespace rovanta
