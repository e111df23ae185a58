/*
 * Checks how a catalogue is built from a program folder: which scripts are listed, what is written
 * to disk, and what is reported when a write fails or the folder's path is too long. The build
 * tests fill a MemoryFileSystem, call Build, and then look at the returned lists, the report and
 * the files left behind. Two smaller tests cover the split of the executable's path and the folder
 * probe.
 */
#include "app/catalogue_build.h"

#include <gtest/gtest.h>

#include "app/exe_folder.h"
#include "platform/path_probe.h"
#include "tests/support/memory_file_system.h"
#include "tests/catalogue_lists.h"
#include "tests/test_files.h"

namespace rovanta {
namespace {

using testing::TitledScript;
using Op = MemoryFileSystem::Op;

// What one build leaves to compare: the catalogue's size and its paths and titles in catalogue
// order, copied out because the catalogue itself ends with Build, and the report.
struct Built {
  int size = 0;
  std::vector<std::string> paths;
  std::vector<std::string> titles;
  BuildReport report;
};

// Runs one build with default settings. The program folder is passed with its closing slash, as
// the tests' file paths are formed by appending to it.
Built Build(MemoryFileSystem& fs, const std::string& program_folder = "/game/") {
  Built built;
  Catalogue catalogue;
  BuildCatalogue(fs, MakeProgramPaths(fs, program_folder), StartSettings(), &catalogue,
                 &built.report);
  built.size = catalogue.size();
  built.paths = testing::PathsOf(catalogue);
  built.titles = testing::TitlesOf(catalogue);
  return built;
}

// The folder keeps its closing backslash, and a dot inside a folder name cuts nothing off.
TEST(GetExeFolderTest, SplitsTheExecutablePath) {
  struct Case {
    std::string executable, folder;
  } cases[] = {
      {"C:\\Games\\Engine\\tool.exe", "C:\\Games\\Engine\\"},
      {"\\\\server\\share\\tool.exe", "\\\\server\\share\\"},
      {"C:\\My.Games\\tool", "C:\\My.Games\\"},
      {"C:\\\x95\x5C\\tool.exe", "C:\\\x95\x5C\\"},  // 表: its 0x5C is no separator.
  };
  for (const Case& c : cases) {
    MemoryFileSystem fs;
    fs.SetExecutablePath(c.executable);
    std::string folder;
    ASSERT_TRUE(GetExeFolder(fs, &folder).ok());
    EXPECT_EQ(folder, c.folder);
  }
}

// The last argument picks the question: true asks for a folder, false for an entry that is
// something else. A missing path answers false to both, so the two answers are no opposites, and
// "/d/" with its closing slash counts as missing too.
TEST(PathProbeTest, TellsFoldersFromOtherEntries) {
  MemoryFileSystem fs;
  fs.AddFolder("/d");
  fs.AddFile("/f", "");
  fs.AddOther("/fifo");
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

TEST(BuildCatalogueTest, WritesTheRelativePathsToTheListFile) {
  MemoryFileSystem fs;
  fs.AddFile("/game/script/a.txt", TitledScript("A"));
  fs.AddFile("/game/script/stage1/b.c", TitledScript("B"));
  fs.AddFile("/game/script/stage1/notes.txt", "just notes");
  const Built built = Build(fs);
  EXPECT_EQ(built.size, 2);
  EXPECT_EQ(built.paths, (std::vector<std::string>{"script\\a.txt", "script\\stage1\\b.c"}));
  EXPECT_EQ(built.titles, (std::vector<std::string>{"A", "B"}));
  const std::string list = fs.Contents("/game/list.txt");
  EXPECT_EQ(list, "script\\a.txt\r\nscript\\stage1\\b.c\r\n");
  // 12 + 2 bytes for the first line and 17 + 2 for the second: each line, the last included, ends
  // in CR LF.
  EXPECT_EQ(list.size(), 33u);
  // The build makes the output folder itself; nothing above added it.
  EXPECT_TRUE(fs.IsFolder("/game/script/random"));
  EXPECT_TRUE(built.report.write_errors.empty());
  EXPECT_TRUE(built.report.fatal.ok());
}

TEST(BuildCatalogueTest, RemovesExactlyTheProgramFolderBytes) {
  // A program folder with double-byte characters: its bytes go, whatever they hold.
  MemoryFileSystem fs;
  const std::string folder = "/\x83\x51\x81\x5B\x83\x80/";
  fs.AddFile(folder + "script/a.txt", TitledScript("A"));
  EXPECT_EQ(Build(fs, folder).paths, std::vector<std::string>{"script\\a.txt"});
  // The old content shows that an impossible cut empties the output rather than leaving it as it
  // was.
  std::string out = "old";
  MakeRelativePath("ab", "abc", &out);
  EXPECT_EQ(out, "");
}

TEST(BuildCatalogueTest, PluralScriptsOfEarlierRunsAreNotCatalogued) {
  MemoryFileSystem fs;
  fs.AddFile("/game/script/a.txt", TitledScript("A"));
  // This file starts with the same header as a usable script, so being left out is not due to an
  // unreadable start.
  fs.AddFile("/game/script/random/1_5.txt",
             std::string(testing::kHeader) + "[Plural]\r\n#ScriptVersion[2]\r\n");
  fs.AddFile("/game/list.txt", "stale\r\n");
  const Built built = Build(fs);
  EXPECT_EQ(built.paths, std::vector<std::string>{"script\\a.txt"});
  EXPECT_EQ(fs.Contents("/game/list.txt"), "script\\a.txt\r\n");
  // The plural script must survive the build; only the list file is replaced.
  EXPECT_EQ(fs.Contents("/game/script/random/1_5.txt").substr(0, 11), testing::kHeader);
}

// Without a script folder the output folder below it cannot be made, which is the one write error
// expected. The list is still rewritten, so the stale line goes and the file stays with no
// content.
TEST(BuildCatalogueTest, NoScriptFolderGivesAnEmptyListAndSaysTheOutputFolderFailed) {
  MemoryFileSystem fs;
  fs.AddFolder("/game");
  fs.AddFile("/game/list.txt", "stale\r\n");
  const Built built = Build(fs);
  EXPECT_EQ(built.size, 0);
  EXPECT_TRUE(fs.Exists("/game/list.txt"));
  EXPECT_EQ(fs.Contents("/game/list.txt"), "");
  ASSERT_EQ(built.report.write_errors.size(), 1u);
  EXPECT_NE(built.report.write_errors[0].message().find("/game/script/random"), std::string::npos);
}

// Fails each step of replacing the list in turn: creating the temporary file, writing, closing and
// renaming. The catalogue in memory must not depend on any of them.
TEST(BuildCatalogueTest, AFailedListFileKeepsTheOldOneAndTheCatalogue) {
  for (Op op : {Op::kCreateNewFile, Op::kWrite, Op::kClose, Op::kRenameReplacing}) {
    MemoryFileSystem fs;
    fs.AddFile("/game/script/a.txt", TitledScript("A"));
    fs.AddFile("/game/list.txt", "old\r\n");
    fs.FailOn(op, "", ErrorKind::kDiskFull);
    const Built built = Build(fs);
    EXPECT_EQ(built.size, 1);
    EXPECT_EQ(built.paths, std::vector<std::string>{"script\\a.txt"});
    EXPECT_EQ(fs.Contents("/game/list.txt"), "old\r\n");
    ASSERT_EQ(built.report.write_errors.size(), 1u);
    // The error names list.txt, not the temporary file behind it.
    EXPECT_NE(built.report.write_errors[0].message().find("/game/list.txt:"), std::string::npos)
        << built.report.write_errors[0].message();
    // The full listing proves that no temporary file is left behind after the failure.
    EXPECT_EQ(fs.PathsBelow("/game"),
              (std::vector<std::string>{"/game/list.txt", "/game/script", "/game/script/a.txt",
                                        "/game/script/random"}));
  }
}

TEST(BuildCatalogueTest, AProgramFolderTooLongForThePlatformIsAnError) {
  MemoryFileSystem fs;
  fs.SetMaxPathBytes(259);
  // Room for script\random\, the longest plural script name and the longest temporary
  // name beside it: 259 - 14 - 15 - 26 bytes.
  const std::size_t most = 259 - std::string_view("script\\random\\32767_32767.txt").size() -
                           std::string_view(".rovanta-4294967295-63.tmp").size();
  ASSERT_EQ(most, 204u);
  // The two slashes count as well: 202 letters make the longest folder allowed, 204 bytes. One
  // letter more below makes 205, which must be refused although its script exists.
  const std::string fits = "/" + std::string(most - 2, 'x') + "/";
  fs.AddFile(fits + "script/a.txt", TitledScript("A"));
  EXPECT_EQ(Build(fs, fits).size, 1);
  const std::string too_long = "/" + std::string(most - 1, 'x') + "/";
  fs.AddFile(too_long + "script/a.txt", TitledScript("A"));
  const Built built = Build(fs, too_long);
  EXPECT_EQ(built.size, 0);
  EXPECT_FALSE(built.report.fatal.ok());
  EXPECT_NE(built.report.fatal.message().find("205 bytes long"), std::string::npos)
      << built.report.fatal.message();
  EXPECT_NE(built.report.fatal.message().find("at most 204 bytes"), std::string::npos)
      << built.report.fatal.message();
  // The length is judged before anything is written, so neither the list nor the output folder
  // appears.
  EXPECT_FALSE(fs.Exists(too_long + "list.txt"));
  EXPECT_FALSE(fs.Exists(too_long + "script/random"));
}

}  // namespace
}  // namespace rovanta
