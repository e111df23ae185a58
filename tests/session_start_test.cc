// What a start writes and what it tells: the catalogue, list.txt, the output folder, and the
// engine folder it is made on.
#include <gtest/gtest.h>

#include "app/exe_folder.h"
#include "app/session.h"
#include "platform/path_probe.h"
#include "tests/catalogue_lists.h"
#include "tests/support/fake_process.h"
#include "tests/support/memory_file_system.h"
#include "tests/test_files.h"

namespace rovanta {
namespace {

using testing::TitledScript;
using Op = MemoryFileSystem::Op;

// What is left of a start once its session is gone. `size` is taken from the catalogue itself and
// not from the length of `paths`.
struct Built {
  int size = 0;
  std::vector<std::string> paths;
  std::vector<std::string> titles;
  StartReport report;
};

// Runs one start with nothing but the program folder set, so the other request fields keep their
// defaults. The session is local, hence the copies; the random source is declared before it and so
// outlives it.
Built Start(MemoryFileSystem& fs, const std::string& program_folder = "/game/") {
  Built built;
  MsvcRandom random;
  Session session(fs, random);
  built.report = session.Start({.program_folder = program_folder});
  built.size = session.catalogue().size();
  built.paths = testing::PathsOf(session.catalogue());
  built.titles = testing::TitlesOf(session.catalogue());
  return built;
}

TEST(GetExeFolderTest, SplitsTheExecutablePath) {
  // The folder keeps its last separator, so a file name can be appended directly. The third case
  // has a dot in the folder and none in the file name: the split goes by the separator, not by an
  // extension.
  struct Case {
    std::string executable, folder;
  } cases[] = {
      {"C:\\Games\\Engine\\tool.exe", "C:\\Games\\Engine\\"},
      {"\\\\server\\share\\tool.exe", "\\\\server\\share\\"},
      {"C:\\My.Games\\tool", "C:\\My.Games\\"},
      {"C:\\\x95\x5C\\tool.exe", "C:\\\x95\x5C\\"},  // 表: its 0x5C is no separator.
  };
  for (const Case& c : cases) {
    // The file system stays empty: the executable does not have to exist in it for its path to be
    // split.
    MemoryFileSystem fs;
    const FakeProcess process(c.executable);
    std::string folder;
    ASSERT_TRUE(GetExeFolder(process, fs, &folder).ok());
    EXPECT_EQ(folder, c.folder);
  }
}

TEST(PathProbeTest, TellsFoldersFromOtherEntries) {
  MemoryFileSystem fs;
  fs.AddFolder("/d");
  fs.AddFile("/f", "");
  fs.AddOther("/fifo");
  // The last argument picks the question: true asks for a folder, false for an entry that is
  // something else. A missing path answers false to both, so one false answer does not imply the
  // other kind. `/d/`, with its trailing separator, also matches neither.
  struct Case {
    const char* path;
    bool folder, other;
  } cases[] = {{"/d", true, false},     {"/f", false, true},       {"/fifo", false, true},
               {"/none", false, false}, {"/none/f", false, false}, {"/d/", false, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(PathProbe(fs, c.path, true), c.folder) << c.path;
    EXPECT_EQ(PathProbe(fs, c.path, false), c.other) << c.path;
  }
}

TEST(StartTest, WritesTheRelativePathsToTheListFile) {
  MemoryFileSystem fs;
  fs.AddFile("/game/script/a.txt", TitledScript("A"));
  fs.AddFile("/game/script/stage1/b.c", TitledScript("B"));
  // The extension makes this a candidate, but its first line has no script header, so it appears
  // in neither the catalogue nor the list.
  fs.AddFile("/game/script/stage1/notes.txt", "just notes");
  const Built built = Start(fs);
  EXPECT_EQ(built.size, 2);
  EXPECT_EQ(built.paths, (std::vector<std::string>{"script\\a.txt", "script\\stage1\\b.c"}));
  EXPECT_EQ(built.titles, (std::vector<std::string>{"A", "B"}));
  const std::string list = fs.Contents("/game/list.txt");
  EXPECT_EQ(list, "script\\a.txt\r\nscript\\stage1\\b.c\r\n");
  // 12 bytes for the first path and 17 for the second, each followed by CR LF: 14 + 19 = 33. A
  // line end of another length, or a blank line at the end, would change the sum.
  EXPECT_EQ(list.size(), 33u);
  EXPECT_TRUE(fs.IsFolder("/game/script/random"));
  EXPECT_EQ(built.report.outcome, StartOutcome::kStarted);
  EXPECT_TRUE(built.report.output_folder_error.ok());
  EXPECT_TRUE(built.report.list_file_error.ok());
}

// The start tells what language Rovanta.ini asks for as soon as the file is read, before a
// single file of the scan is looked at, once; and not at all where there is no folder to read
// it in. The report keeps the same.
TEST(StartTest, TellsTheLanguageOfRovantaIniBeforeTheScan) {
  // An unknown language and a missing file both come out as kInterface, and so does a file that
  // asks for English when the request says not to use it. The callback is still expected in all
  // five cases.
  const struct {
    const char* settings;  // Null: no Rovanta.ini.
    bool use_settings_file;
    LanguageChoice told;
  } cases[] = {
      {"[Rovanta]\r\nLanguage=en\r\n", true, LanguageChoice::kEnglish},
      {"[Rovanta]\r\nLanguage=ja\r\n", true, LanguageChoice::kJapanese},
      {"[Rovanta]\r\nLanguage=fr\r\n", true, LanguageChoice::kInterface},
      {nullptr, true, LanguageChoice::kInterface},
      {"[Rovanta]\r\nLanguage=en\r\n", false, LanguageChoice::kInterface},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings != nullptr ? c.settings : "no file");
    MemoryFileSystem fs;
    fs.AddFile("/game/script/a.txt", TitledScript("A"));
    if (c.settings != nullptr) fs.AddFile("/game/Rovanta.ini", c.settings);
    MsvcRandom random;
    Session session(fs, random);
    std::vector<LanguageChoice> told;
    // `files_seen` follows the scan's progress calls, and the settings callback copies its value
    // at the moment it runs. A callback that came after files had been counted would leave a
    // number above 0 in `files_seen_when_told`.
    std::size_t files_seen_when_told = 0, files_seen = 0;
    StartRequest request{.program_folder = "/game/", .use_settings_file = c.use_settings_file};
    request.scan.progress = [&](std::size_t, std::size_t files, std::size_t) {
      files_seen = files;
    };
    request.settings_read = [&](LanguageChoice language) {
      told.push_back(language);
      files_seen_when_told = files_seen;
    };
    const StartReport report = session.Start(request);
    // Comparing with a list of one element rejects a second call as well as a missing one.
    EXPECT_EQ(told, std::vector<LanguageChoice>{c.told});
    EXPECT_EQ(files_seen_when_told, 0u);
    EXPECT_EQ(report.language, c.told);
    EXPECT_EQ(report.catalogue_size, 1);
  }
  MemoryFileSystem fs;
  FakeProcess process("/game/Rovanta.exe");
  // The program folder would have to come from the executable's path. With that refused there is
  // no folder to look for Rovanta.ini in, so the settings callback must stay silent even though
  // the request asks for the file.
  process.FailExecutablePath(Status(ErrorKind::kOther, "the system would not say"));
  MsvcRandom random;
  Session session(fs, random);
  bool called = false;
  StartRequest request{.executable_of = &process, .use_settings_file = true};
  request.settings_read = [&](LanguageChoice) { called = true; };
  session.Start(request);
  EXPECT_FALSE(called);
}

TEST(StartTest, RemovesExactlyTheProgramFolderBytes) {
  // A program folder with double-byte characters: its bytes go, whatever they hold.
  MemoryFileSystem fs;
  // Among the trail bytes here is 0x5B, a square bracket when read alone. The prefix has to be
  // removed by its length in bytes, leaving exactly the part from `script` on.
  const std::string folder = "/\x83\x51\x81\x5B\x83\x80/";
  fs.AddFile(folder + "script/a.txt", TitledScript("A"));
  EXPECT_EQ(Start(fs, folder).paths, std::vector<std::string>{"script\\a.txt"});
}

TEST(StartTest, PluralScriptsOfEarlierRunsAreNotCatalogued) {
  MemoryFileSystem fs;
  fs.AddFile("/game/script/a.txt", TitledScript("A"));
  // This file lies inside the scanned tree and has both the header and the version line, so the
  // [Plural] mark on its first line is what keeps it out of the catalogue.
  fs.AddFile("/game/script/random/1_5.txt",
             std::string(testing::kHeader) + "[Plural]\r\n#ScriptVersion[2]\r\n");
  fs.AddFile("/game/list.txt", "stale\r\n");
  const Built built = Start(fs);
  EXPECT_EQ(built.paths, std::vector<std::string>{"script\\a.txt"});
  EXPECT_EQ(fs.Contents("/game/list.txt"), "script\\a.txt\r\n");
  // The header is 11 bytes long, one for `#` and ten for five double-byte characters. Finding it
  // again shows that the start left the earlier output in place.
  EXPECT_EQ(fs.Contents("/game/script/random/1_5.txt").substr(0, 11), testing::kHeader);
}

TEST(StartTest, NoScriptFolderGivesAnEmptyListAndSaysTheOutputFolderFailed) {
  MemoryFileSystem fs;
  fs.AddFolder("/game");
  fs.AddFile("/game/list.txt", "stale\r\n");
  const Built built = Start(fs);
  EXPECT_EQ(built.size, 0);
  // An empty list is still a file: the stale one is replaced by one of zero bytes, not removed.
  EXPECT_TRUE(fs.Exists("/game/list.txt"));
  EXPECT_EQ(fs.Contents("/game/list.txt"), "");
  EXPECT_EQ(built.report.outcome, StartOutcome::kNoScriptFolder);
  EXPECT_TRUE(built.report.list_file_error.ok());
  // The output folder lies inside the missing script folder, and the start does not create that
  // parent. The error names the folder that could not be made, while writing the list succeeds
  // independently.
  EXPECT_EQ(built.report.output_folder_error.path(), "/game/script/random");
  EXPECT_NE(built.report.output_folder_error.message().find("/game/script/random"),
            std::string::npos);
}

TEST(StartTest, AFailedListFileKeepsTheOldOneAndTheCatalogue) {
  // One pass for each step of replacing the list: create a new file, write it, close it, rename it
  // over the old one. Whichever step fails, the old content must survive and the catalogue must
  // still be filled.
  for (Op op : {Op::kCreateNewFile, Op::kWrite, Op::kClose, Op::kRenameReplacing}) {
    MemoryFileSystem fs;
    fs.AddFile("/game/script/a.txt", TitledScript("A"));
    fs.AddFile("/game/list.txt", "old\r\n");
    fs.FailOn(op, "", ErrorKind::kDiskFull);
    const Built built = Start(fs);
    EXPECT_EQ(built.size, 1);
    EXPECT_EQ(built.paths, std::vector<std::string>{"script\\a.txt"});
    EXPECT_EQ(fs.Contents("/game/list.txt"), "old\r\n");
    EXPECT_TRUE(built.report.output_folder_error.ok());
    // The error names list.txt, not the temporary file behind it.
    EXPECT_EQ(built.report.list_file_error.path(), "/game/list.txt");
    EXPECT_NE(built.report.list_file_error.message().find("/game/list.txt:"), std::string::npos)
        << built.report.list_file_error.message();
    // The complete listing shows that no temporary file is left behind, whichever step failed. The
    // output folder is there because its creation does not depend on the list.
    EXPECT_EQ(fs.PathsBelow("/game"),
              (std::vector<std::string>{"/game/list.txt", "/game/script", "/game/script/a.txt",
                                        "/game/script/random"}));
  }
}

// The folder is measured as the player knows it and the system's calls count it: its full
// path, without the separator the program puts after it, whether it was typed so, with a
// separator, or relative to the current folder.
TEST(StartTest, AProgramFolderTooLongForThePlatformIsAnError) {
  // Room for the separator, script\random\, the longest plural script name and the longest
  // temporary name beside it: 259 - 1 - 29 - 26 bytes.
  const std::size_t most = 259 - 1 - std::string_view("script\\random\\32767_32767.txt").size() -
                           std::string_view(".rovanta-4294967295-63.tmp").size();
  // Ties the sum to the literal numbers expected further down. If a name in it changes length,
  // this fails first, before the checks for 203 and 204 bytes do.
  ASSERT_EQ(most, 203u);
  // The slash counts, so this folder is exactly 203 bytes long and the next one 204, the smallest
  // length that must be refused.
  const std::string fits = "/" + std::string(most - 1, 'x');
  const std::string too_long = "/" + std::string(most, 'y');
  const struct {
    const char* what;
    std::string current, typed;
    bool starts;
  } cases[] = {
      {"at the most", "/", fits, true},
      {"at the most, with a separator", "/", fits + "/", true},
      {"at the most, as '.'", fits, ".", true},
      {"at the most, through '..'", fits + "/sub", "..", true},
      {"at the most, relative", "/", fits.substr(1), true},
      {"one byte more", "/", too_long, false},
      {"one byte more, with a separator", "/", too_long + "/", false},
      {"one byte more, as '.'", too_long, ".", false},
      {"one byte more, as './'", too_long, "./", false},
      {"one byte more, relative", "/", too_long.substr(1) + "/", false},
      {"one byte more, through '.' and '..'", too_long + "/sub", "./../.", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem fs;
    fs.SetMaxPathBytes(259);
    fs.SetCurrentFolder(c.current);
    // Both folders exist with a valid script in every case, so a refusal can come from the length
    // alone and not from something missing.
    fs.AddFile(fits + "/script/a.txt", TitledScript("A"));
    fs.AddFolder(fits + "/sub");
    fs.AddFile(too_long + "/script/a.txt", TitledScript("A"));
    fs.AddFolder(too_long + "/sub");
    const Built built = Start(fs, c.typed);
    const std::string folder = c.starts ? fits : too_long;
    // The report gives the full path without a trailing separator however the folder was typed:
    // `..` from `/sub` below it, `.` or a relative name all lead to the same text.
    EXPECT_EQ(built.report.full_program_folder, folder);
    if (c.starts) {
      EXPECT_EQ(built.report.outcome, StartOutcome::kStarted) << built.report.refusal.message();
      EXPECT_EQ(built.size, 1);
      EXPECT_TRUE(fs.Exists(folder + "/list.txt"));
      continue;
    }
    EXPECT_EQ(built.size, 0);
    EXPECT_EQ(built.report.outcome, StartOutcome::kFolderTooLong);
    // The length is that of the full path, not of what was typed: `.` is one byte long, yet it is
    // refused for 204.
    EXPECT_EQ(built.report.folder_bytes, 204u);
    EXPECT_EQ(built.report.folder_room, 203u);
    const std::string message = built.report.refusal.message();
    EXPECT_NE(message.find(" is 204 bytes long"), std::string::npos) << message;
    EXPECT_NE(message.find("at most 203 bytes"), std::string::npos) << message;
    // The folder as typed, and its full path where that is another.
    EXPECT_EQ(message.find("cannot use the program folder " + c.typed), 0u) << message;
    const bool typed_full = c.typed.starts_with("/");
    // For a relative folder the full path must follow directly after the first colon and space,
    // hence the + 2. For one typed from the root it would only repeat the same folder, so the
    // phrase must be absent.
    EXPECT_EQ(message.find("its full path " + too_long + " is"),
              typed_full ? std::string::npos : message.find(": ") + 2)
        << message;
    // A refused start writes nothing: the length is judged before the list and the output folder
    // are made.
    EXPECT_FALSE(fs.Exists(too_long + "/list.txt"));
    EXPECT_FALSE(fs.Exists(too_long + "/script/random"));
  }
}

// Where the platform takes any path, an engine folder so deep that the engine could open no
// script in it still starts; its script folder is one problem, listed but not walked.
TEST(StartTest, AScriptFolderTheEngineCouldOpenNothingInIsOneProblem) {
  for (const std::size_t bytes : {std::size_t{247}, std::size_t{248}}) {
    SCOPED_TRACE(bytes);
    MemoryFileSystem fs;
    // Z:, the folder, a separator and script\.c: 259 bytes at 247.
    const std::string folder = "/" + std::string(bytes - 1, 'g');
    fs.AddFile(folder + "/script/.c", TitledScript("A"));
    // Even at 247 bytes this one does not fit: 2 + 247 + 1 + 16 for `script\sub\b.txt` is 266.
    // That is why the shorter folder still gives a catalogue of one script.
    fs.AddFile(folder + "/script/sub/b.txt", TitledScript("B"));
    const Built built = Start(fs, folder);
    ASSERT_EQ(built.report.outcome, StartOutcome::kStarted);
    if (bytes == 247) {
      EXPECT_EQ(built.paths, std::vector<std::string>{"script\\.c"});
      continue;
    }
    EXPECT_EQ(built.size, 0);
    ASSERT_EQ(built.report.scan.problems.size(), 1u);
    // The problem names the script folder itself, with its trailing separator. At 248 bytes even
    // `script\.c` would end at 260, so no name below it can fit and one entry stands for the whole
    // tree.
    EXPECT_EQ(built.report.scan.problems[0].path, folder + "/script/");
    EXPECT_EQ(built.report.scan.problems[0].reason, ScanReason::kPathTooLong);
    EXPECT_EQ(fs.opened_for_reading(), 0);
    EXPECT_EQ(fs.Contents(folder + "/list.txt"), "");
  }
}

TEST(StartTest, WithoutACurrentFolderARelativeFolderIsMeasuredAsTyped) {
  MemoryFileSystem fs;
  fs.SetMaxPathBytes(259);
  fs.SetCurrentFolder("");
  // One byte over the 203 that fit. With no current folder to put in front, the typed name cannot
  // be made a full path, so it is measured and reported unchanged.
  const Built built = Start(fs, std::string(204, 'r'));
  EXPECT_EQ(built.report.outcome, StartOutcome::kFolderTooLong);
  EXPECT_EQ(built.report.folder_bytes, 204u);
  EXPECT_EQ(built.report.full_program_folder, std::string(204, 'r'));
}

}  // namespace
}  // namespace rovanta
