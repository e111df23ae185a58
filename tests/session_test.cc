// The session: one start-up, then presses that draw from what it built.
#include "generator/session.h"

#include <gtest/gtest.h>

#include "tests/support/memory_file_system.h"
#include "tests/catalogue_lists.h"
#include "tests/test_files.h"

namespace rovanta {
namespace {

using testing::TitledScript;

// The runtime's sequence, counting what is drawn.
class CountingRandom final : public RandomSource {
 public:
  int Next() override {
    ++calls;
    return random_.Next();
  }
  int calls = 0;

 private:
  MsvcRandom random_{7};
};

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
  CountingRandom random_;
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

}  // namespace
}  // namespace rovanta
