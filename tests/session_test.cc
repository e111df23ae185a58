// The session: one start, then presses that draw from what it built.
#include "app/session.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/plural_script.h"
#include "generator/pick_random_scripts.h"
#include "tests/catalogue_lists.h"
#include "tests/support/fake_process.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/scripted_random.h"
#include "tests/test_files.h"

namespace rovanta {
namespace {

using testing::TitledScript;

using testing::ScriptedRandom;

// Each test gets its own game folder in memory, holding two scripts, a text file that is no script
// and a leftover temporary file. Start() keeps the whole report in report_, and the tests then
// press on session_ and look at fs_ and random_ for what it did. googletest builds a new fixture
// object for each test, so no file, draw or report carries over.
class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs_.AddFile("/game/script/a.txt", TitledScript("A"));
    fs_.AddFile("/game/script/stage1/b.c", TitledScript("B"));
    fs_.AddFile("/game/script/notes.txt", "not a script\r\n");
    fs_.AddFile("/game/list.txt.~0.tmp", "left by a killed run");
    fs_.SetAge("/game/list.txt.~0.tmp", 2 * 60 * 60);
  }

  // Fills in the program folder only when the request leaves it empty, so a test names just the
  // fields it is about. The outcome is returned for an ASSERT, and the rest stays in report_ until
  // the next call replaces it.
  StartOutcome Start(StartRequest request = {}) {
    if (request.program_folder.empty()) request.program_folder = "/game";
    report_ = session_.Start(request);
    return report_.outcome;
  }

  MemoryFileSystem fs_;
  ScriptedRandom random_ = ScriptedRandom::Seeded(7);  // The runtime's sequence, counted.
  // Must stay below fs_ and random_: members are initialised in the order they are declared, and
  // the session is built from both.
  Session session_{fs_, random_};
  StartReport report_;
};

TEST_F(SessionTest, TheStartBuildsAndThePressWritesIntoTheOutputFolder) {
  ASSERT_EQ(Start(), StartOutcome::kStarted);
  EXPECT_EQ(testing::PathsOf(session_.catalogue()),
            (std::vector<std::string>{"script\\a.txt", "script\\stage1\\b.c"}));
  EXPECT_EQ(testing::TitlesOf(session_.catalogue()), (std::vector<std::string>{"A", "B"}));
  // Each path ends in CR LF, the last one too. notes.txt lies in the script folder but shows up
  // neither here nor in the catalogue.
  EXPECT_EQ(fs_.Contents("/game/list.txt"), "script\\a.txt\r\nscript\\stage1\\b.c\r\n");
  EXPECT_FALSE(fs_.Exists("/game/list.txt.~0.tmp"));
  EXPECT_EQ(report_.program_folder, "/game/");
  EXPECT_EQ(report_.catalogue_size, 2);
  // The pool holds indexes into the catalogue, not paths: 0 is script\a.txt and 1 is
  // script\stage1\b.c.
  EXPECT_EQ(report_.pool, (std::vector<int>{0, 1}));
  EXPECT_TRUE(report_.output_folder_error.ok());
  EXPECT_TRUE(report_.list_file_error.ok());
  EXPECT_EQ(session_.MaxCount(), 2);

  const PressResult press = session_.Press(2);
  ASSERT_EQ(press.outcome, PressOutcome::kWritten) << press.status.message();
  // rfind with position 0 can match only at the very start, so this asks whether the path begins
  // with the folder and the count. What follows "2_" is left open.
  EXPECT_EQ(press.written_path.rfind("/game/script/random/2_", 0), 0u) << press.written_path;
  // A press for 2 from a pool of 2 takes both scripts, so b.c must be in the file whatever order
  // was drawn.
  EXPECT_NE(fs_.Contents(press.written_path).find("#ScriptPath[script\\stage1\\b.c]\r\n"),
            std::string::npos);
}

TEST_F(SessionTest, AStartForLookingWritesNothing) {
  // Taken before the start, so that comparing the lists shows an entry removed as well as one
  // added: the leftover list.txt.~0.tmp must still be there, where a full start clears it away.
  const auto before = fs_.PathsBelow("/");
  ASSERT_EQ(Start({.kind = StartKind::kLookOnly}), StartOutcome::kStarted);
  EXPECT_EQ(testing::PathsOf(session_.catalogue()),
            (std::vector<std::string>{"script\\a.txt", "script\\stage1\\b.c"}));
  EXPECT_EQ(fs_.PathsBelow("/"), before);
  EXPECT_TRUE(report_.output_folder_error.ok());
  EXPECT_TRUE(report_.list_file_error.ok());
}

TEST_F(SessionTest, ACountOfZeroAsksForNothing) {
  ASSERT_EQ(Start(), StartOutcome::kStarted);
  const PressResult press = session_.Press(0);
  EXPECT_EQ(press.outcome, PressOutcome::kNothingAsked);
  EXPECT_TRUE(press.status.ok());
  EXPECT_TRUE(press.written_path.empty());
  EXPECT_EQ(random_.calls, 0);
  EXPECT_TRUE(fs_.PathsBelow("/game/script/random").empty());
}

TEST_F(SessionTest, ACountBeyondTheCatalogueIsRefusedBeforeAnythingIsDrawn) {
  ASSERT_EQ(Start(), StartOutcome::kStarted);
  // 3 is one more than the two scripts, and -1 lies below the range. Zero is not in this list
  // because it has an outcome of its own, kNothingAsked.
  for (int count : {3, -1}) {
    const PressResult press = session_.Press(count);
    EXPECT_EQ(press.outcome, PressOutcome::kRefused) << count;
    EXPECT_NE(press.status.message().find("from 1 to 2"), std::string::npos)
        << press.status.message();
  }
  // The count is checked before the generator is touched, so a refused press does not shift the
  // draws of later ones.
  EXPECT_EQ(random_.calls, 0);
  EXPECT_TRUE(fs_.PathsBelow("/game/script/random").empty());
}

TEST_F(SessionTest, AFolderWithoutAScriptFolderIsRefusedWhenAskedAndNothingIsWritten) {
  MemoryFileSystem fs;
  fs.AddFolder("/empty");
  Session session(fs, random_);
  const StartReport refused =
      session.Start({.program_folder = "/empty", .require_script_folder = true});
  EXPECT_EQ(refused.outcome, StartOutcome::kNoScriptFolder);
  EXPECT_EQ(refused.program_folder, "/empty/");
  // Has to be checked before the second session starts, since that one writes list.txt into this
  // same file system.
  EXPECT_TRUE(fs.PathsBelow("/empty").empty());
  EXPECT_EQ(session.MaxCount(), 0);
  // The program's own start goes on without one: an empty catalogue and an empty list, and
  // the output folder it could not make below the missing one.
  Session plain(fs, random_);
  const StartReport report = plain.Start({.program_folder = "/empty"});
  // The outcome is the same as for the refused start, though this one went on and wrote its list.
  // The outcome alone does not tell the two apart; the request's require_script_folder does.
  EXPECT_EQ(report.outcome, StartOutcome::kNoScriptFolder);
  EXPECT_EQ(fs.Contents("/empty/list.txt"), "");
  EXPECT_TRUE(report.list_file_error.ok());
  EXPECT_EQ(report.output_folder_error.kind(), ErrorKind::kNotFound);
  EXPECT_EQ(report.output_folder_error.path(), "/empty/script/random");
  EXPECT_EQ(plain.MaxCount(), 0);
}

TEST_F(SessionTest, AFolderTooLongOffersNoCount) {
  // "/game" is 5 bytes, and the separator after it one more.
  fs_.SetMaxPathBytes(1 + LongestPathBelowProgramFolder() + 4);
  EXPECT_EQ(Start(), StartOutcome::kFolderTooLong);
  EXPECT_EQ(report_.folder_bytes, 5u);
  EXPECT_EQ(report_.folder_room, 4u);
  EXPECT_EQ(report_.refusal.path(), "/game/");
  EXPECT_NE(report_.refusal.message().find("5 bytes long"), std::string::npos)
      << report_.refusal.message();
  EXPECT_EQ(session_.MaxCount(), 0);
  EXPECT_FALSE(fs_.Exists("/game/list.txt"));
  // Pressing after a failed start is allowed and gives a refusal. With nothing to draw from there
  // is no range to name, so the message speaks of no script instead.
  const PressResult press = session_.Press(1);
  EXPECT_EQ(press.outcome, PressOutcome::kRefused);
  EXPECT_NE(press.status.message().find("no script"), std::string::npos);
  EXPECT_EQ(random_.calls, 0);
}

// The program that sits in the engine folder starts on its executable's folder, or tells why
// it cannot, before anything is read or written.
TEST_F(SessionTest, TheExecutablesFolderIsTheEngineFolderOrTheStartSaysWhyNot) {
  struct Case {
    const char* what;
    Status failure;
    StartOutcome outcome;
  } cases[] = {
      {"found", Status(), StartOutcome::kStarted},
      {"not found", Status(ErrorKind::kOther, "find", "the executable's path", "gone"),
       StartOutcome::kProgramFolderUnknown},
      {"not spellable",
       Status(ErrorKind::kNotRepresentable,
              "cannot use the executable's path C:\\?\\Rovanta.exe: code page 932 cannot hold "
              "some of its characters, so the engine could not open it"),
       StartOutcome::kNotSpellable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A copy for each case, because the start that succeeds writes list.txt and the cases after it
    // should find the files as SetUp left them.
    MemoryFileSystem fs = fs_;
    const auto before = fs.operation_count();
    FakeProcess process("/game/Rovanta.exe");
    if (!c.failure.ok()) process.FailExecutablePath(c.failure);
    Session session(fs, random_);
    // The program folder is left empty here and comes from the executable's path:
    // "/game/Rovanta.exe" gives "/game/".
    const StartReport report = session.Start({.executable_of = &process});
    EXPECT_EQ(report.outcome, c.outcome);
    if (c.outcome == StartOutcome::kStarted) {
      EXPECT_EQ(report.program_folder, "/game/");
      EXPECT_EQ(fs.Contents("/game/list.txt"), "script\\a.txt\r\nscript\\stage1\\b.c\r\n");
    } else {
      // The process's own message has to reach the report unchanged, as it holds the reason that
      // is told to the user.
      EXPECT_EQ(report.refusal.message(), c.failure.message());
      EXPECT_TRUE(report.program_folder.empty());
      EXPECT_EQ(fs.operation_count(), before);
      EXPECT_EQ(session.MaxCount(), 0);
    }
  }
}

// Rovanta.ini gives the settings when asked, the request's overrides go over them, and what
// the file holds that is not understood is told and changes nothing.
TEST_F(SessionTest, TheSettingsAreTheFilesWithTheOverridesOverThem) {
  // Two settings that are understood and one key that is not, so each start that reads the file
  // reports exactly one problem.
  fs_.AddFile("/game/Rovanta.ini", "[Rovanta]\r\nSpread=on\r\nEvenBy=parent\r\nColour=red\r\n");
  struct Case {
    const char* what;
    bool use_file;
    DrawSettingsPatch overrides;
    bool spread, even;
    std::size_t problems;
  } cases[] = {
      {"file ignored", false, {}, false, false, 0},
      {"file", true, {}, true, true, 1},
      {"overridden", true, {.even = false, .spread = false}, false, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session session(fs_, random_);
    const StartReport report = session.Start(
        {.program_folder = "/game", .use_settings_file = c.use_file, .overrides = c.overrides});
    EXPECT_EQ(session.settings().spread, c.spread);
    EXPECT_EQ(session.settings().even, c.even);
    // The overrides in the last case switch `even` off but do not name even_by, so the file's
    // kParent stays. A patch changes only the fields it sets.
    EXPECT_EQ(session.settings().even_by, c.use_file ? GroupBy::kParent : GroupBy::kFolder);
    ASSERT_EQ(report.settings_problems.size(), c.problems);
    if (c.problems > 0) {
      EXPECT_EQ(report.settings_problems[0].key, "Colour");
    }
    EXPECT_EQ(report.settings_file, c.use_file ? "/game/Rovanta.ini" : "");
  }
}

// The history is read for fresh draws, and for looking when asked; else not at all.
TEST_F(SessionTest, TheHistoryIsReadWhenTheDrawsAreFreshOrWhenAsked) {
  // The selection {1} picks the second entry, b.c, which is also index 1 in the session's
  // catalogue. That is why the play counts below are {0, 1}.
  fs_.AddFile(
      "/game/script/random/1_5.txt",
      FormatPluralScript({1}, testing::CatalogueOf({"", "script\\stage1\\b.c"}, {"", "B"})));
  struct Case {
    const char* what;
    bool fresh, read_history;
    int counted;
    bool drawn_by_it;
  } cases[] = {
      {"plain", false, false, 0, false},
      {"fresh", true, false, 1, true},
      {"looking", false, true, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session session(fs_, random_);
    // Looking writes nothing, so all three cases find the same single file in the output folder.
    StartRequest request{.program_folder = "/game", .kind = StartKind::kLookOnly};
    request.overrides.fresh = c.fresh;
    request.read_history = c.read_history;
    const StartReport report = session.Start(request);
    EXPECT_EQ(report.history.files_counted, c.counted);
    if (c.counted > 0) {
      EXPECT_EQ(report.history.play_counts, (std::vector<int>{0, 1}));
    }
    // The report carries the counts whenever the history was read, but the session keeps them only
    // when its draws are fresh. In the "looking" case the report says 1 and the session 0.
    EXPECT_EQ(session.history().files_counted, c.drawn_by_it ? 1 : 0);
  }
}

// Six scripts in three folders, for the draws that look at folders and at what was played.
class SessionDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The catalogue indexes used below follow this order: a/1 is 0, a/2 is 1, b/1 is 2, b/2 is 3,
    // c/1 is 4 and c/2 is 5.
    for (const char* path : {"a/1.txt", "a/2.txt", "b/1.txt", "b/2.txt", "c/1.txt", "c/2.txt"}) {
      fs_.AddFile("/game/script/" + std::string(path), TitledScript(path));
    }
  }

  // Returns a value, so it cannot use ASSERT, which needs a void function. A press that fails is
  // recorded by the EXPECT and gives an empty text.
  static std::string PressedFile(MemoryFileSystem& fs, Session& session, int count) {
    const PressResult press = session.Press(count);
    EXPECT_EQ(press.outcome, PressOutcome::kWritten) << press.status.message();
    return press.outcome == PressOutcome::kWritten ? fs.Contents(press.written_path) : "";
  }

  // A start with `draw` for its settings, as the command line gives them.
  static StartRequest With(const DrawSettings& draw) {
    StartRequest request{.program_folder = "/game"};
    // Settings that are off are handed over too, not left out, so the request states every one of
    // them.
    request.overrides = {.fresh = draw.fresh,
                         .even = draw.even,
                         .even_by = draw.even_by,
                         .spread = draw.spread,
                         .only = draw.only,
                         .exclude = draw.exclude};
    return request;
  }

  MemoryFileSystem fs_;
};

TEST_F(SessionDrawTest, WithoutSettingsEveryPressIsThePlainDrawByteForByte) {
  MsvcRandom random(99);
  Session session(fs_, random);
  ASSERT_EQ(session.Start(With(DrawSettings())).outcome, StartOutcome::kStarted);
  EXPECT_EQ(session.pool(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_TRUE(session.history().play_counts.empty());
  // The same seed through the plain draw and the press's writing, press after press.
  MemoryFileSystem plain_fs;
  plain_fs.AddFolder("/out");
  MsvcRandom plain_random(99);
  // Both generators start from seed 99 and run on from press to press. One draw too many or too
  // few in any press would put all later ones out of step.
  for (int count : {3, 6, 1, 6}) {
    const PressResult press = session.Press(count);
    ASSERT_EQ(press.outcome, PressOutcome::kWritten);
    std::vector<int> selection;
    ASSERT_TRUE(PickRandomScripts(count, 6, plain_random, &selection).ok());
    const PressResult plain =
        WritePluralScript(plain_fs, "/out/", session.catalogue(), selection, plain_random);
    ASSERT_EQ(plain.outcome, PressOutcome::kWritten);
    // Only the file names are compared, from the last slash on, because the two folders differ.
    EXPECT_EQ(press.written_path.substr(press.written_path.rfind('/')),
              plain.written_path.substr(plain.written_path.rfind('/')));
    EXPECT_EQ(fs_.Contents(press.written_path), plain_fs.Contents(plain.written_path));
  }
}

TEST_F(SessionDrawTest, TheFiltersMakeThePoolAndItsRange) {
  DrawSettings draw;
  // The first pattern takes 0 and 1, the second takes 2. The exclusion then drops 1, matching
  // "2.txt" without regard to case, which leaves {0, 2}.
  draw.only = {"script\\a\\*", "*\\b\\1.txt"};
  draw.exclude = {"*2.TXT"};
  MsvcRandom random(5);
  Session session(fs_, random);
  ASSERT_EQ(session.Start(With(draw)).outcome, StartOutcome::kStarted);
  EXPECT_EQ(session.catalogue().size(), 6);
  // All six paths are equally long, so six times one line is the size of the full list: the
  // filters narrow the pool, not the catalogue or list.txt.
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
  // A file counts by what it holds, not by its name, so this one brings a\1 to two plays.
  fs_.AddFile("/game/script/random/mine.txt",
              std::string(testing::kHeader) +
                  "[Plural]\r\n#ScriptPathData\r\n#ScriptPath[script\\a\\1.txt]\r\n");
  fs_.AddFile("/game/script/random/notes.txt", "not a plural script\r\n");
  DrawSettings draw;
  draw.fresh = true;
  // The order is random, so the rule is tried with many seeds. Each run works on a copy, or the
  // files it presses would count as history for the next.
  for (std::uint32_t seed = 1; seed <= 50; ++seed) {
    MemoryFileSystem fs = fs_;
    MsvcRandom random(seed);
    Session session(fs, random);
    ASSERT_EQ(session.Start(With(draw)).outcome, StartOutcome::kStarted);
    EXPECT_EQ(session.history().play_counts, (std::vector<int>{2, 0, 0, 0, 0, 1}));
    EXPECT_EQ(session.history().files_counted, 2);
    ASSERT_EQ(session.history().notes.size(), 2u);  // Cut short, and not plural.
    // The four never played first, then the five played once, and a\\1, played twice, last.
    std::vector<std::string> files;
    // The counts start at {2, 0, 0, 0, 0, 1}. Two presses of 2 use up the four zeros, giving {2,
    // 1, 1, 1, 1, 1}, and the press of 5 takes all the ones, so every script ends at 2.
    for (int count : {2, 2, 5}) files.push_back(PressedFile(fs, session, count));
    for (const char* fresh : {"a\\2", "b\\1", "b\\2", "c\\1"}) {
      const std::string line = "#ScriptPath[script\\" + std::string(fresh) + ".txt]";
      EXPECT_NE((files[0] + files[1]).find(line), std::string::npos) << seed << " " << line;
    }
    EXPECT_EQ(files[2].find("#ScriptPath[script\\a\\1.txt]"), std::string::npos) << seed;
    EXPECT_EQ(session.history().play_counts, (std::vector<int>{2, 2, 2, 2, 2, 2}));
    // The two files found at the start and the three just pressed.
    EXPECT_EQ(session.history().files_counted, 5);
  }
}

TEST_F(SessionDrawTest, AFilterThatLeavesNothingOffersNoCount) {
  DrawSettings draw;
  draw.exclude = {"*"};
  ScriptedRandom random = ScriptedRandom::Seeded(7);
  Session session(fs_, random);
  ASSERT_EQ(session.Start(With(draw)).outcome, StartOutcome::kStarted);
  EXPECT_EQ(session.MaxCount(), 0);
  const PressResult press = session.Press(1);
  EXPECT_EQ(press.outcome, PressOutcome::kRefused);
  // The start itself succeeded, so the refusal names the filters as the cause.
  EXPECT_NE(press.status.message().find("left by the filters"), std::string::npos);
  EXPECT_EQ(random.calls, 0);
  EXPECT_TRUE(fs_.PathsBelow("/game/script/random").empty());
}

// A name taken is told about the file that took it, whoever was first: an entry seen before
// the write, a folder too, or one made between the look and the exclusive write.
TEST(WriteUnderFreeNameTest, ATakenNameIsAFailureAboutThatPathAndLeavesTheEntry) {
  using Op = MemoryFileSystem::Op;
  const std::string name = "/game/script/random/2_7.txt";
  const struct {
    const char* taken_by;
    std::function<void(MemoryFileSystem&)> take;
  } cases[] = {
      {"a file", [&](MemoryFileSystem& fs) { fs.AddFile(name, "mine\r\n"); }},
      {"a folder", [&](MemoryFileSystem& fs) { fs.AddFolder(name); }},
      {"a race",
       [&](MemoryFileSystem& fs) {
         fs.FailOn(Op::kRenameNoReplace, name, ErrorKind::kAlreadyExists);
       }},
  };
  for (const auto& c : cases) {
    MemoryFileSystem fs;
    fs.AddFolder("/game/script/random");
    c.take(fs);
    // True only for the first case: a folder has no contents to compare, and in the race nothing
    // stands under the name beforehand.
    const bool file = fs.Exists(name) && !fs.IsFolder(name);
    const Status status = WriteUnderFreeName(fs, name, "#ScriptPath[script\\a.txt]\r\n");
    EXPECT_EQ(status.kind(), ErrorKind::kAlreadyExists) << c.taken_by;
    // The failure must name the wanted path itself, in the race too, where it comes from the
    // rename.
    EXPECT_EQ(status.path(), name) << c.taken_by;
    EXPECT_NE(status.message().find(name), std::string::npos) << c.taken_by;
    if (file) {
      EXPECT_EQ(fs.Contents(name), "mine\r\n") << c.taken_by;
    }
  }
  // The counterpart on a new file system: with the name free, the same call succeeds and writes
  // the bytes as given.
  MemoryFileSystem fs;
  fs.AddFolder("/game/script/random");
  EXPECT_TRUE(WriteUnderFreeName(fs, name, "x\r\n").ok());
  EXPECT_EQ(fs.Contents(name), "x\r\n");
}

}  // namespace
}  // namespace rovanta
