// How finished files take their place: a read-only list.txt is never replaced, on the
// in-memory file system and on the native one (POSIX, or Win32 under Wine), while the
// catalogue it would have held is still used.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "app/session.h"
#include "platform/native_file_system.h"
#include "tests/catalogue_lists.h"
#include "tests/support/memory_file_system.h"
#include "tests/test_files.h"

namespace rovanta {
namespace {

// No test here creates gone.txt, so a list rebuilt from the scripts found can never equal these
// bytes. Finding them again proves the old list was left in place.
const std::string kOldList = "script\\gone.txt\r\n";

// The length test comes first because the unsigned subtraction would wrap for a short name: "a.c"
// has 3 characters against 4 in ".tmp" and gives false before compare runs.
bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The path must match character for character in the spelling the caller expects. The colon
// straight after it in the message, and the search for ".tmp", catch an error that names the
// temporary file instead of the file to be replaced.
void ExpectReadOnlyRefusal(const Status& status, const std::string& path) {
  EXPECT_EQ(status.kind(), ErrorKind::kReadOnly) << status.message();
  EXPECT_EQ(status.path(), path);
  EXPECT_NE(status.message().find("cannot replace " + path + ": "), std::string::npos)
      << status.message();
  EXPECT_NE(status.message().find("read-only"), std::string::npos) << status.message();
  EXPECT_EQ(status.message().find(".tmp"), std::string::npos) << status.message();
}

TEST(MemoryReadOnlyList, IsLeftAsItIsAndTheCatalogueIsStillUsed) {
  MemoryFileSystem fs;
  fs.AddFile("/game/script/a.txt", testing::TitledScript("A"));
  fs.AddFile("/game/script/b.txt", testing::TitledScript("B"));
  fs.AddFolder("/game/script/random");
  fs.AddFile("/game/list.txt", kOldList);
  fs.SetReadOnly("/game/list.txt", true);

  MsvcRandom random(7);
  Session session(fs, random);
  const StartReport report = session.Start({.program_folder = "/game/"});
  EXPECT_EQ(testing::PathsOf(session.catalogue()),
            (std::vector<std::string>{"script\\a.txt", "script\\b.txt"}));
  EXPECT_TRUE(report.output_folder_error.ok()) << report.output_folder_error.message();
  ExpectReadOnlyRefusal(report.list_file_error, "/game/list.txt");
  EXPECT_EQ(fs.Contents("/game/list.txt"), kOldList);
  EXPECT_TRUE(fs.IsReadOnly("/game/list.txt"));

  // Two scripts are asked of a catalogue of two, and a plural script holds distinct entries, so
  // b.txt must appear whatever the seed draws. The outcome is asserted first because written_path
  // is used right after.
  const PressResult press = session.Press(2);
  ASSERT_EQ(press.outcome, PressOutcome::kWritten) << press.status.message();
  EXPECT_NE(fs.Contents(press.written_path).find("#ScriptPath[script\\b.txt]"), std::string::npos);
  for (const std::string& path : fs.PathsBelow("/")) {
    EXPECT_FALSE(EndsWith(path, ".tmp")) << "left behind: " << path;
  }

  // The mark taken off, the next start replaces it as usual.
  fs.SetReadOnly("/game/list.txt", false);
  Session next(fs, random);
  EXPECT_TRUE(next.Start({.program_folder = "/game/"}).list_file_error.ok());
  EXPECT_EQ(fs.Contents("/game/list.txt"), "script\\a.txt\r\nscript\\b.txt\r\n");
}

// A fresh folder of the test's own on the real file system, with the platform's ways of
// marking a file read-only; the files themselves are written and read through the backend.
class NativePublishTest : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef _WIN32
    char temp[MAX_PATH + 1];
    const DWORD n = GetTempPathA(sizeof temp, temp);
    ASSERT_GT(n, 0u);
    // When the buffer is too small, GetTempPathA returns the size it needs rather than the length
    // it wrote. Without this check the string built below could read past the end of temp.
    ASSERT_LT(n, sizeof temp);
    static int made = 0;
    // The temporary path already ends in a backslash, so the name is appended directly. The
    // counter keeps two tests of one process apart even within the same tick: the first ends in
    // -1, the next in -2.
    root_ = std::string(temp, n) + "rovanta-publish-" + std::to_string(GetCurrentProcessId()) +
            "-" + std::to_string(GetTickCount()) + "-" + std::to_string(++made);
#else
    // mkdtemp overwrites the X's in place and creates the folder, so this must be a writable array
    // and not a pointer to a literal.
    char pattern[] = "/tmp/rovanta-publish-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
#endif
    // On Windows MakeFolder creates the folder here. On POSIX mkdtemp has already done so,
    // MakeFolder fails because the name is taken, and the probe accepts the existing folder.
    ASSERT_TRUE(fs_->MakeFolder(root_).ok() || fs_->Probe(root_) == ProbeResult::kFolder);
  }

  void TearDown() override { RemoveTree(root_); }

  // Works depth first, since the system calls at the end remove nothing but an empty folder. A
  // failed listing is ignored, as this is just clean-up.
  void RemoveTree(const std::string& folder) {
    std::vector<FolderEntry> entries;
    fs_->ListFolder(folder, &entries);
    for (const FolderEntry& e : entries) {
      const std::string path = folder + fs_->Separator() + e.name;
      if (e.kind == EntryKind::kFolder) {
        RemoveTree(path);
      } else {
        // Windows refuses to delete a file that carries the read-only attribute, so the mark goes
        // first.
        SetWritable(path);
        fs_->RemoveFile(path);
      }
    }
#ifdef _WIN32
    RemoveDirectoryA(folder.c_str());
#else
    rmdir(folder.c_str());
#endif
  }

  // Lets tests write "script/a.txt" on either platform; on Windows that becomes script\a.txt below
  // the root. Replacement starts after root_, leaving the root's own spelling untouched.
  std::string At(const std::string& relative) const {
    std::string path = root_ + fs_->Separator() + relative;
    std::replace(path.begin() + static_cast<long>(root_.size()), path.end(), '/', fs_->Separator());
    return path;
  }

#ifdef _WIN32
  static void MarkReadOnly(const std::string& path, unsigned /*mode*/) {
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY)) << path;
  }
  static bool IsMarkedReadOnly(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    // INVALID_FILE_ATTRIBUTES has all bits set and would pass the read-only test by itself, so a
    // missing file has to be ruled out first.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  }
  static void SetWritable(const std::string& path) {
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
#else
  // ASSERT needs a function returning void, and a failure leaves this helper alone: the test is
  // marked failed but its caller carries on.
  static void MarkReadOnly(const std::string& path, unsigned mode) {
    ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
  }
  static bool IsMarkedReadOnly(const std::string& path) {
    struct stat st;
    // The mask 0222 covers the write bits of owner, group and others. Mode 0464 leaves 0020 and
    // counts as writable, while 0555 leaves 0. A failed stat counts as not marked.
    return stat(path.c_str(), &st) == 0 && (st.st_mode & 0222) == 0;
  }
  // Mode 0755 also restores the owner's read bit, which ReadAll needs after modes 0 and 0200, and
  // the execute bit, which a folder needs to be entered.
  static void SetWritable(const std::string& path) { chmod(path.c_str(), 0755); }
#endif

  // The marker text keeps a file that cannot be opened distinct from an empty one. A failed read
  // ends the loop just as the end of the file does, returning what was read so far.
  std::string ReadAll(const std::string& path) {
    std::unique_ptr<FileReader> reader;
    if (!fs_->OpenForReading(path, &reader).ok()) return "<unopened>";
    std::string all;
    char buffer[64];
    std::size_t got = 0;
    while (reader->Read(buffer, sizeof buffer, &got).ok() && got > 0) all.append(buffer, got);
    return all;
  }

  // Sorted so that callers can compare with a literal list whatever order the backend gives. The
  // check is an EXPECT because ASSERT cannot be used in a function that returns a value.
  std::vector<std::string> Names(const std::string& folder) {
    std::vector<FolderEntry> entries;
    EXPECT_TRUE(fs_->ListFolder(folder, &entries).ok());
    std::vector<std::string> names;
    for (const FolderEntry& e : entries) names.push_back(e.name);
    std::sort(names.begin(), names.end());
    return names;
  }

  std::unique_ptr<FileSystem> fs_ = MakeNativeFileSystem();
  std::string root_;
};

// Root may write any file on POSIX, and Wine replaces read-only files: the mark must hold
// all the same. Every mode without a single write bit is read-only, any write bit is not.
TEST_F(NativePublishTest, AReadOnlyFileIsNeverReplaced) {
  const struct {
    unsigned mode;  // The POSIX mode; on Windows the read-only attribute stands for all.
    bool read_only;
  } cases[] = {
      {0444, true},  {0400, true},  {0, true},     {0555, true},
      {0644, false}, {0200, false}, {0464, false}, {0446, false},
  };
  int n = 0;
  for (const auto& c : cases) {
#ifdef _WIN32
    if (!c.read_only || c.mode != 0444) continue;  // One attribute, one case each way.
#endif
    // A new name for each case, list0.txt, list1.txt and so on, because WriteNewFile refuses a
    // name already taken.
    const std::string path = At("list" + std::to_string(n++) + ".txt");
    // The mode is printed in decimal, so a failure for 0444 shows as mode 292.
    SCOPED_TRACE(path + " mode " + std::to_string(c.mode));
    ASSERT_TRUE(fs_->WriteNewFile(path, kOldList).ok());
    MarkReadOnly(path, c.mode);
    const Status status = fs_->ReplaceWholeFile(path, "new\r\n");
    if (c.read_only) {
      ExpectReadOnlyRefusal(status, path);
      EXPECT_TRUE(IsMarkedReadOnly(path));
      // This has to follow the check of the mark, which it wipes, and precede the read, because an
      // ordinary user cannot open a file of mode 0.
      SetWritable(path);
      EXPECT_EQ(ReadAll(path), kOldList);
    } else {
      EXPECT_TRUE(status.ok()) << status.message();
      SetWritable(path);
      EXPECT_EQ(ReadAll(path), "new\r\n");
    }
  }
#ifdef _WIN32
  // The attribute cleared, the file is an ordinary one again.
  const std::string path = At("list.txt");
  ASSERT_TRUE(fs_->WriteNewFile(path, kOldList).ok());
  ASSERT_TRUE(fs_->ReplaceWholeFile(path, "new\r\n").ok());
  EXPECT_EQ(ReadAll(path), "new\r\n");
#endif
  for (const std::string& name : Names(root_)) {
    EXPECT_FALSE(EndsWith(name, ".tmp")) << "left behind: " << name;
  }
}

// A folder in the way is no read-only file, whatever its own marks say.
TEST_F(NativePublishTest, AFolderInTheWayIsNoReadOnlyFile) {
  const std::string path = At("list.txt");
  ASSERT_TRUE(fs_->MakeFolder(path).ok());
  // Mode 0555 has no write bit, so a backend that looked at the mode alone would wrongly report
  // kReadOnly for this folder.
  MarkReadOnly(path, 0555);
  const Status status = fs_->ReplaceWholeFile(path, "new\r\n");
  EXPECT_FALSE(status.ok());
  EXPECT_NE(status.kind(), ErrorKind::kReadOnly) << status.message();
  // RemoveTree clears the mark on files but not on folders, and Windows will not remove a folder
  // that is still read-only.
  SetWritable(path);
  EXPECT_EQ(Names(root_), std::vector<std::string>{"list.txt"});
}

TEST_F(NativePublishTest, TheBuildKeepsAReadOnlyListAndStillCatalogues) {
  ASSERT_TRUE(fs_->MakeFolder(At("script")).ok());
  ASSERT_TRUE(fs_->WriteNewFile(At("script/a.txt"), testing::TitledScript("A")).ok());
  ASSERT_TRUE(fs_->WriteNewFile(At("list.txt"), kOldList).ok());
  MarkReadOnly(At("list.txt"), 0444);

  MsvcRandom random(3);
  Session session(*fs_, random);
  // Unlike "/game/" in the in-memory test, root_ has no trailing separator. The refusal must still
  // name exactly At("list.txt"), so the session has to join the two properly.
  const StartReport report = session.Start({.program_folder = root_});
  EXPECT_EQ(testing::PathsOf(session.catalogue()), std::vector<std::string>{"script\\a.txt"});
  EXPECT_TRUE(report.output_folder_error.ok()) << report.output_folder_error.message();
  ExpectReadOnlyRefusal(report.list_file_error, At("list.txt"));
  EXPECT_TRUE(IsMarkedReadOnly(At("list.txt")));

  const PressResult press = session.Press(1);
  ASSERT_EQ(press.outcome, PressOutcome::kWritten) << press.status.message();
  EXPECT_NE(ReadAll(press.written_path).find("#ScriptPath[script\\a.txt]"), std::string::npos);
  SetWritable(At("list.txt"));
  EXPECT_EQ(ReadAll(At("list.txt")), kOldList);
  // The plural script lands below script, so the root must hold just these two names; a leftover
  // temporary file beside list.txt would show up here.
  EXPECT_EQ(Names(root_), (std::vector<std::string>{"list.txt", "script"}));
}

}  // namespace
}  // namespace rovanta
