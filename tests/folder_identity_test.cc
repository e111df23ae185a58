// Where a file system says that folders come back only through links, the walk tells folders
// apart only at and below a link, and the folders above it then; anywhere else it looks at
// every folder. Either way a loop is found and said the same.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "catalogue/script_search.h"
#include "platform/posix_file_system.h"
#include "platform/process.h"
#include "tests/catalogue_lists.h"
#include "tests/test_files.h"

namespace rovanta {
namespace {

namespace fsys = std::filesystem;

// The real file system, saying what the test wants about links and counting which folders
// are looked at.
class LinkRuleFileSystem final : public FileSystem {
 public:
  // The caller picks the answer about links, so one disk tree can be walked under either rule
  // without needing a file system that really differs.
  explicit LinkRuleFileSystem(bool only_through_links)
      : FileSystem(ThisProcess().Id()), only_through_links_(only_through_links) {}

  // Keyed by the path as asked for, not by the folder behind it: script/sub and the link back to
  // it are two keys, though they are one folder.
  std::map<std::string, int> identified;

  bool FoldersRepeatOnlyThroughLinks() const override { return only_through_links_; }
  // Counts before it forwards, so a look that fails is counted too.
  Status IdentifyFolder(const std::string& path, FolderIdentity* identity) override {
    ++identified[path];
    return real_.IdentifyFolder(path, identity);
  }

  // From here on the calls go straight to the real file system, so links, listings and identities
  // are those of the disk.
  char Separator() const override { return real_.Separator(); }
  std::size_t MaxPathBytes() const override { return real_.MaxPathBytes(); }
  NameEncoding NativeNameEncoding() const override { return real_.NativeNameEncoding(); }

  Status FullPath(const std::string& path, std::string* full) override {
    return real_.FullPath(path, full);
  }
  ProbeResult Probe(const std::string& path) override { return real_.Probe(path); }
  Status MakeFolder(const std::string& path) override { return real_.MakeFolder(path); }
  Status ListFolder(const std::string& path, std::vector<FolderEntry>* entries) override {
    return real_.ListFolder(path, entries);
  }
  Status OpenForReading(const std::string& path, std::unique_ptr<FileReader>* reader) override {
    return real_.OpenForReading(path, reader);
  }
  Status CreateNewFile(const std::string& path, std::unique_ptr<FileWriter>* writer) override {
    return real_.CreateNewFile(path, writer);
  }
  Status RenameReplacing(const std::string& from, const std::string& to) override {
    return real_.RenameReplacing(from, to);
  }
  Status RenameNoReplace(const std::string& from, const std::string& to) override {
    return real_.RenameNoReplace(from, to);
  }
  Status RemoveFile(const std::string& path) override { return real_.RemoveFile(path); }
  Status FileAge(const std::string& path, std::int64_t* seconds) override {
    return real_.FileAge(path, seconds);
  }

 private:
  PosixFileSystem real_;
  const bool only_through_links_;
};

class FolderIdentityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the name it chose over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/rovanta-identity-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    // script/{sub/deeper/{a.txt, back -> script/sub}, other/b.txt}
    for (const char* folder : {"script/sub/deeper", "script/other"}) {
      // Makes the parents as well: script and script/sub come from the first entry.
      fsys::create_directories(Path(folder));
    }
    // The stream is a temporary, closed at the end of the statement, so the bytes are in the file
    // before any walk starts.
    std::ofstream(Path("script/sub/deeper/a.txt"), std::ios::binary) << testing::SingleScript();
    std::ofstream(Path("script/other/b.txt"), std::ios::binary) << testing::SingleScript();
    // The target is an absolute path two levels above the link. A walk that entered it would meet
    // deeper and back again, and so on down.
    fsys::create_directory_symlink(Path("script/sub"), Path("script/sub/deeper/back"));
  }
  // remove_all deletes a symbolic link itself and does not follow it, so the loop does no harm
  // here.
  void TearDown() override { fsys::remove_all(root_); }

  std::string Path(const std::string& relative) const { return root_ + "/" + relative; }

  // Catalogue paths start with the given prefix and use backslashes, while problems carry disk
  // paths: root_/script/other/b.txt is listed as script\other\b.txt.
  ScanReport Walk(FileSystem& fs, std::vector<std::string>* paths) {
    Catalogue catalogue;
    ScanReport report;
    SearchScripts(fs, Path("script"), "script\\", &catalogue, ScanOptions(), &report);
    *paths = testing::PathsOf(catalogue);
    return report;
  }

  std::string root_;
};

TEST_F(FolderIdentityTest, TheLoopIsFoundAndSaidTheSameWhicheverFoldersAreLookedAt) {
  for (const bool only_through_links : {false, true}) {
    SCOPED_TRACE(only_through_links ? "only through links" : "any folder");
    // A new one for each pass, so that the counts start from nothing.
    LinkRuleFileSystem fs(only_through_links);
    std::vector<std::string> paths;
    const ScanReport report = Walk(fs, &paths);
    // The order in which a disk lists its folders is not fixed, so the paths are compared sorted.
    std::vector<std::string> sorted = paths;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted,
              (std::vector<std::string>{"script\\other\\b.txt", "script\\sub\\deeper\\a.txt"}));
    // Stops the test here on a wrong count, since the lines below index the first problem.
    ASSERT_EQ(report.problems.size(), 1u);
    EXPECT_EQ(report.problems[0].path, Path("script/sub/deeper/back"));
    EXPECT_EQ(report.problems[0].reason, ScanReason::kFolderLoop);
    // The problem's path is the link, while the detail names the folder by the path it was first
    // reached by.
    EXPECT_EQ(report.problems[0].detail,
              "it is " + Path("script/sub") + " again, already being walked");
    // Under the links-only rule the link sets off the looks: back itself, then deeper, sub and
    // script above it, once each. Otherwise the same four are looked at, and other as well.
    std::map<std::string, int> expected = {{Path("script"), 1},
                                           {Path("script/sub"), 1},
                                           {Path("script/sub/deeper"), 1},
                                           {Path("script/sub/deeper/back"), 1}};
    // Nothing links into or above "other".
    if (!only_through_links) expected[Path("script/other")] = 1;
    // Compares the whole map, so a folder looked at twice or one too many fails as surely as one
    // missed.
    EXPECT_EQ(fs.identified, expected);
  }
}

TEST_F(FolderIdentityTest, NoFolderIsLookedAtWhereNoLinkIsOnTheWay) {
  // Takes away the link alone; script/sub, its target, stays with its files.
  fsys::remove(Path("script/sub/deeper/back"));
  LinkRuleFileSystem fs(true);
  std::vector<std::string> paths;
  const ScanReport report = Walk(fs, &paths);
  EXPECT_EQ(paths.size(), 2u);
  EXPECT_TRUE(report.problems.empty());
  // Not even the starting folder is looked at, though four folders are walked.
  EXPECT_TRUE(fs.identified.empty());
}

}  // namespace
}  // namespace rovanta
