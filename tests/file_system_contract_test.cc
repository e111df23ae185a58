// What every file system backend promises the core, held to the same few cases on each: the
// in-memory one the core's tests run on and the real one of this platform (POSIX, or Win32
// under Wine). A fake that keeps a promise the real systems break, or the other way round,
// would let the core's tests pass for a program that fails.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/script_search.h"
#include "platform/file_system.h"
#include "platform/native_file_system.h"
#include "tests/catalogue_lists.h"
#include "tests/support/memory_file_system.h"
#include "tests/test_files.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>

#include <unistd.h>
#endif

namespace rovanta {
namespace {

#ifdef _WIN32
std::wstring WideOf(const std::string& path) {
  std::wstring wide(path.size() + 1, L'\0');
  const int n =
      MultiByteToWideChar(932, 0, path.c_str(), -1, wide.data(), static_cast<int>(wide.size()));
  wide.resize(n > 0 ? n - 1 : 0);
  return wide;
}

bool IsFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The Unix name Wine gives a path, or "" where this is no Wine.
std::string UnixNameOf(const std::string& path) {
  using UnixName = char*(CDECL*)(LPCWSTR);
  const auto unix_name = reinterpret_cast<UnixName>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name"));
  if (unix_name == nullptr) return "";
  char* name = unix_name(WideOf(path).c_str());
  std::string result = name != nullptr ? name : "";
  HeapFree(GetProcessHeap(), 0, name);
  return result;
}

// Runs a Unix program under Wine, then waits up to 20 s for `done` to hold: Wine gives no
// handle to wait on for a Unix program, nor its exit status, so what counts is its work.
bool RunUnix(const std::string& command, const std::function<bool()>& done) {
  std::wstring wide_command(command.begin(), command.end());
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(nullptr, wide_command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return false;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  for (int waited = 0; waited < 20000; waited += 10) {
    if (done()) return true;
    Sleep(10);
  }
  return false;
}

// Under Wine the link a player meets is a Unix one, which no Win32 call makes (Wine's
// CreateSymbolicLinkW says yes and makes nothing), and Wine starts Unix programs: ln makes
// it. On Windows it is a symbolic link, which needs a privilege or developer mode.
std::string MakeWin32FolderLink(const std::string& link, const std::string& target) {
  const std::wstring wide_link = WideOf(link), wide_target = WideOf(target);
  const std::string unix_link = UnixNameOf(link), unix_target = UnixNameOf(target);
  if (!unix_link.empty() && !unix_target.empty()) {
    // Wine can always make one: a failure here is the test's, not a reason to skip.
    if (!RunUnix("/bin/ln -s \"" + unix_target + "\" \"" + unix_link + "\"",
                 [&] { return IsFolder(wide_link); })) {
      ADD_FAILURE() << "/bin/ln made no link at " << unix_link << " within 20 s";
      return "no link";
    }
    return "";
  }
  // Looked up: the program is built for Windows versions older than the call.
  using MakeLink = BOOLEAN(WINAPI*)(LPCWSTR, LPCWSTR, DWORD);
  const auto make_link = reinterpret_cast<MakeLink>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "CreateSymbolicLinkW"));
  constexpr DWORD kFolder = 0x1, kUnprivileged = 0x2;
  if (make_link != nullptr &&
      make_link(wide_link.c_str(), wide_target.c_str(), kFolder | kUnprivileged) &&
      IsFolder(wide_link)) {
    return "";
  }
  return "making a folder link needs the symbolic-link privilege or developer mode, which this "
         "account lacks (error " +
         std::to_string(GetLastError()) + ")";
}
#endif

class MemoryBackend {
 public:
  MemoryBackend() { fs_.AddFolder(root_); }
  FileSystem& fs() { return fs_; }
  const std::string& root() const { return root_; }
  std::string MakeFolderLink(const std::string& link, const std::string& target) {
    fs_.AddLink(link, target);
    return "";
  }

 private:
  MemoryFileSystem fs_;
  std::string root_ = "/work";
};

// A fresh folder of the test's own in the system's temporary folder.
class NativeBackend {
 public:
  NativeBackend() : fs_(MakeNativeFileSystem()) {
    static int made = 0;
    const auto tick = std::chrono::steady_clock::now().time_since_epoch().count();
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("rovanta-contract-" + std::to_string(fs_->temporary_name_id()) + "-" +
         std::to_string(tick) + "-" + std::to_string(++made));
    std::filesystem::create_directory(folder);
    root_ = folder.string();
  }
  ~NativeBackend() {
#ifdef _WIN32
    // The C++ library's removal follows links on Windows (it has no lstat there), and would
    // go round the loop: the links go first, by the program that made them.
    for (const auto& [link, unix_link] : unix_links_) {
      RunUnix("/bin/rm \"" + unix_link + "\"",
              [&] { return GetFileAttributesW(WideOf(link).c_str()) == INVALID_FILE_ATTRIBUTES; });
    }
#endif
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  FileSystem& fs() { return *fs_; }
  const std::string& root() const { return root_; }
  // Empty when made; else why this system cannot make one.
  std::string MakeFolderLink(const std::string& link, const std::string& target) {
#ifdef _WIN32
    std::string why_not = MakeWin32FolderLink(link, target);
    if (const std::string unix_link = UnixNameOf(link); !unix_link.empty()) {
      unix_links_.emplace_back(link, unix_link);
    }
    return why_not;
#else
    if (symlink(target.c_str(), link.c_str()) == 0) return "";
    return "symlink failed: errno " + std::to_string(errno);
#endif
  }

 private:
  std::unique_ptr<FileSystem> fs_;
  std::string root_;
#ifdef _WIN32
  std::vector<std::pair<std::string, std::string>> unix_links_;  // Windows and Unix names.
#endif
};

template <typename Backend>
class FileSystemContractTest : public ::testing::Test {
 protected:
  FileSystem& fs() { return backend_.fs(); }
  std::string At(const std::string& name) {
    return backend_.root() + backend_.fs().Separator() + name;
  }
  std::string Read(const std::string& path) {
    std::unique_ptr<FileReader> reader;
    if (!fs().OpenForReading(path, &reader).ok()) return "<cannot open>";
    std::string all;
    char buffer[256];
    std::size_t got = 0;
    do {
      if (!reader->Read(buffer, sizeof buffer, &got).ok()) return "<cannot read>";
      all.append(buffer, got);
    } while (got != 0);
    return all;
  }

  Backend backend_;
};

using Backends = ::testing::Types<MemoryBackend, NativeBackend>;
class BackendNames {
 public:
  template <typename T>
  static std::string GetName(int) {
    return std::is_same_v<T, MemoryBackend> ? "Memory" : "Native";
  }
};
TYPED_TEST_SUITE(FileSystemContractTest, Backends, BackendNames);

TYPED_TEST(FileSystemContractTest, ATakenNameIsRefusedByTheExclusiveCreateAndTheRename) {
  FileSystem& fs = this->fs();
  const std::string taken = this->At("taken.txt");
  const std::string folder = this->At("folder.txt");
  const std::string fresh = this->At("fresh.txt");
  ASSERT_TRUE(fs.WriteNewFile(taken, "mine").ok());
  ASSERT_TRUE(fs.MakeFolder(folder).ok());
  ASSERT_TRUE(fs.WriteNewFile(fresh, "new").ok());

  for (const std::string& name : {taken, folder}) {
    std::unique_ptr<FileWriter> writer;
    Status created = fs.CreateNewFile(name, &writer);
    EXPECT_EQ(created.kind(), ErrorKind::kAlreadyExists) << created.message();
    EXPECT_EQ(created.path(), name);
    Status renamed = fs.RenameNoReplace(fresh, name);
    EXPECT_EQ(renamed.kind(), ErrorKind::kAlreadyExists) << renamed.message();
    EXPECT_EQ(renamed.path(), name);
    Status written = fs.WriteNewFile(name, "theirs");
    EXPECT_EQ(written.kind(), ErrorKind::kAlreadyExists) << written.message();
    EXPECT_EQ(written.path(), name);
  }
  EXPECT_EQ(this->Read(taken), "mine");
  EXPECT_EQ(this->Read(fresh), "new");
  EXPECT_EQ(fs.Probe(folder), ProbeResult::kFolder);
  std::vector<FolderEntry> entries;
  ASSERT_TRUE(fs.ListFolder(this->At(""), &entries).ok());
  EXPECT_EQ(entries.size(), 3u) << "nothing temporary is left";
}

TYPED_TEST(FileSystemContractTest, ListingAFileGivesNotFound) {
  FileSystem& fs = this->fs();
  const std::string file = this->At("a.txt");
  ASSERT_TRUE(fs.WriteNewFile(file, "x").ok());
  for (const std::string& path : {file, this->At("missing")}) {
    std::vector<FolderEntry> entries = {{"stale", EntryKind::kFolder, false}};
    const Status listed = fs.ListFolder(path, &entries);
    EXPECT_EQ(listed.kind(), ErrorKind::kNotFound) << listed.message();
    EXPECT_EQ(listed.path(), path);
    EXPECT_TRUE(entries.empty());
  }
}

TYPED_TEST(FileSystemContractTest, EveryFailureNamesThePathAskedForAndWhy) {
  FileSystem& fs = this->fs();
  const std::string existing = this->At("here");
  ASSERT_TRUE(fs.MakeFolder(existing).ok());
  const std::string missing = this->At("missing");
  const std::string below_missing = missing + fs.Separator() + "x.txt";
  std::unique_ptr<FileReader> reader;
  std::unique_ptr<FileWriter> writer;
  FolderIdentity identity;
  std::int64_t age = 0;
  const struct {
    const char* what;
    Status status;
    std::string path;
    ErrorKind kind;
  } cases[] = {
      {"open", fs.OpenForReading(missing, &reader), missing, ErrorKind::kNotFound},
      {"remove", fs.RemoveFile(missing), missing, ErrorKind::kNotFound},
      {"age", fs.FileAge(missing, &age), missing, ErrorKind::kNotFound},
      {"identify", fs.IdentifyFolder(missing, &identity), missing, ErrorKind::kNotFound},
      {"make below", fs.MakeFolder(below_missing), below_missing, ErrorKind::kNotFound},
      {"make taken", fs.MakeFolder(existing), existing, ErrorKind::kAlreadyExists},
      {"create below", fs.CreateNewFile(below_missing, &writer), below_missing,
       ErrorKind::kNotFound},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.status.kind(), c.kind) << c.what << ": " << c.status.message();
    EXPECT_EQ(c.status.path(), c.path) << c.what;
    EXPECT_FALSE(c.status.reason().empty()) << c.what;
    EXPECT_NE(c.status.message().find(c.path), std::string::npos) << c.what;
  }
}

TYPED_TEST(FileSystemContractTest,
           AFolderLinkBackToAnEnclosingFolderIsReportedAsALoopAndNotEntered) {
  FileSystem& fs = this->fs();
  const char sep = fs.Separator();
  const std::string script = this->At("script");
  const std::string sub = script + sep + "sub";
  ASSERT_TRUE(fs.MakeFolder(script).ok());
  ASSERT_TRUE(fs.MakeFolder(sub).ok());
  ASSERT_TRUE(fs.WriteNewFile(script + sep + "a.txt", testing::TitledScript("A")).ok());
  const std::string loop = sub + sep + "loop";
  const std::string why_not = this->backend_.MakeFolderLink(loop, script);
  if (!why_not.empty()) GTEST_SKIP() << why_not;

  std::vector<FolderEntry> entries;
  ASSERT_TRUE(fs.ListFolder(sub, &entries).ok());
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].kind, EntryKind::kFolder);
  EXPECT_TRUE(entries[0].via_link);

  Catalogue catalogue;
  ScanReport report;
  SearchScripts(fs, script + sep, "script\\", &catalogue, ScanOptions(), &report);
  EXPECT_EQ(testing::PathsOf(catalogue), std::vector<std::string>{"script\\a.txt"});
  ASSERT_EQ(report.problems.size(), 1u);
  EXPECT_EQ(report.problems[0].path, loop);
  EXPECT_EQ(report.problems[0].reason, ScanReason::kFolderLoop);
}

}  // namespace
}  // namespace rovanta
