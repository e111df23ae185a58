// An engine folder's surroundings on every file system the core runs on: the real one of
// this platform (UTF-8 names on POSIX, code page 932 bytes on Windows) and the in-memory one
// with either separator, each made and looked at by the test's own means.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/native_file_system.h"
#include "tests/support/memory_file_system.h"

#ifdef _WIN32
#include <windows.h>

#include "tests/win32_test_tree.h"
#else
#include <dirent.h>
#include <fcntl.h>
#include <iconv.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#endif

namespace rovanta::testing {

// An engine folder's surroundings on one file system, reached by the test's own means so
// that a fault of the code under test cannot hide in the set-up.
class Place {
 public:
  virtual ~Place() = default;
  virtual const char* what() const = 0;
  virtual FileSystem& fs() = 0;
  /// A folder of the test's own, without a trailing separator.
  virtual std::string root() const = 0;
  virtual char separator() const = 0;
  /// The native spelling of a name given in code page 932.
  virtual std::string Native(std::string_view cp932) const = 0;
  virtual void MakeFolder(const std::string& path) = 0;
  virtual void MakeFile(const std::string& path, const std::string& contents) = 0;
  virtual bool Exists(const std::string& path) = 0;
  virtual std::string Read(const std::string& path) = 0;
  /// The names in a folder, sorted.
  virtual std::vector<std::string> Names(const std::string& folder) = 0;
  /// Makes the entry last written `seconds` ago; a link itself, not what it leads to.
  virtual void SetAge(const std::string& path, std::int64_t seconds) = 0;
  /// Makes `path` a symbolic link to `target` (a whole path); false when this file system
  /// cannot have one made here.
  virtual bool MakeLink(const std::string& path, const std::string& target) = 0;
  /// Makes `folder` the current folder, that relative paths are taken from; the place puts
  /// the old one back when it goes.
  virtual void SetCurrentFolder(const std::string& folder) = 0;

  /// `folder` and the native spellings of `names`, joined by the separator.
  std::string At(std::string folder, std::initializer_list<std::string_view> names) const {
    for (std::string_view name : names) folder.append(1, separator()).append(Native(name));
    return folder;
  }
};

class MemoryPlace final : public Place {
 public:
  explicit MemoryPlace(char separator)
      : fs_(separator), root_(separator == '\\' ? "C:\\work" : "/work") {
    fs_.AddFolder(root_);
  }
  const char* what() const override {
    return fs_.Separator() == '\\' ? "in memory, backslashes" : "in memory, slashes";
  }
  FileSystem& fs() override { return fs_; }
  std::string root() const override { return root_; }
  char separator() const override { return fs_.Separator(); }
  std::string Native(std::string_view cp932) const override { return std::string(cp932); }
  void MakeFolder(const std::string& path) override { fs_.AddFolder(path); }
  void MakeFile(const std::string& path, const std::string& contents) override {
    fs_.AddFile(path, contents);
  }
  bool Exists(const std::string& path) override { return fs_.Exists(path); }
  std::string Read(const std::string& path) override { return fs_.Contents(path); }
  std::vector<std::string> Names(const std::string& folder) override {
    std::vector<std::string> names;
    std::vector<FolderEntry> entries;
    EXPECT_TRUE(fs_.ListFolder(folder, &entries).ok()) << folder;
    for (const FolderEntry& e : entries) names.push_back(e.name);
    std::sort(names.begin(), names.end());
    return names;
  }
  void SetAge(const std::string& path, std::int64_t seconds) override { fs_.SetAge(path, seconds); }
  bool MakeLink(const std::string& path, const std::string& target) override {
    fs_.AddLink(path, target);
    return true;
  }
  void SetCurrentFolder(const std::string& folder) override { fs_.SetCurrentFolder(folder); }
  MemoryFileSystem& memory() { return fs_; }

 private:
  MemoryFileSystem fs_;
  std::string root_;
};

#ifdef _WIN32

class NativePlace final : public Place {
 public:
  NativePlace() : fs_(MakeNativeFileSystem()) {
    root_ = testing::NewTestFolder("paths");
    EXPECT_FALSE(root_.empty()) << GetLastError();
  }
  ~NativePlace() override {
    // A folder that is the current one cannot be removed.
    if (!old_current_.empty()) SetCurrentDirectoryW(old_current_.c_str());
    RemoveTree(root_);
  }
  const char* what() const override { return "on the Win32 file system"; }
  FileSystem& fs() override { return *fs_; }
  std::string root() const override { return root_; }
  char separator() const override { return '\\'; }
  std::string Native(std::string_view cp932) const override { return std::string(cp932); }
  void MakeFolder(const std::string& path) override {
    EXPECT_TRUE(CreateDirectoryW(Long(path).c_str(), nullptr)) << path << " " << GetLastError();
  }
  void MakeFile(const std::string& path, const std::string& contents) override {
    const HANDLE h = CreateFileW(Long(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << path << " " << GetLastError();
    DWORD written = 0;
    WriteFile(h, contents.data(), static_cast<DWORD>(contents.size()), &written, nullptr);
    CloseHandle(h);
    ASSERT_EQ(written, contents.size());
  }
  bool Exists(const std::string& path) override {
    return GetFileAttributesW(Long(path).c_str()) != INVALID_FILE_ATTRIBUTES;
  }
  std::string Read(const std::string& path) override {
    return testing::ReadWholeFile(testing::Wide932(path));
  }
  std::vector<std::string> Names(const std::string& folder) override {
    std::vector<std::string> names;
    WIN32_FIND_DATAW data;
    // The test's folders never end in a separator of their own.
    const HANDLE find = FindFirstFileW(Long(folder + "\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
      const std::string name = testing::Narrow932(data.cFileName);
      if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileW(find, &data));
    FindClose(find);
    std::sort(names.begin(), names.end());
    return names;
  }
  void SetAge(const std::string& path, std::int64_t seconds) override {
    const HANDLE h =
        CreateFileW(testing::Wide932(path).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
    const FILETIME then = testing::SecondsAgo(seconds);
    EXPECT_TRUE(SetFileTime(h, nullptr, nullptr, &then)) << path;
    CloseHandle(h);
  }
  void SetCurrentFolder(const std::string& folder) override {
    if (old_current_.empty()) {
      old_current_.resize(GetCurrentDirectoryW(0, nullptr));
      old_current_.resize(
          GetCurrentDirectoryW(static_cast<DWORD>(old_current_.size()), old_current_.data()));
    }
    EXPECT_TRUE(SetCurrentDirectoryW(testing::Wide932(folder).c_str()))
        << folder << " " << GetLastError();
  }
  bool MakeLink(const std::string& path, const std::string& target) override {
    // Only Vista and later have links to files, and only for those allowed to make them.
    using MakeLinkFunction = BOOLEAN(WINAPI*)(const wchar_t*, const wchar_t*, DWORD);
    const auto make = reinterpret_cast<MakeLinkFunction>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "CreateSymbolicLinkW")));
    if (make == nullptr ||
        !make(testing::Wide932(path).c_str(), testing::Wide932(target).c_str(), 0)) {
      return false;
    }
    // Wine says it made one and makes nothing.
    const DWORD attributes = GetFileAttributesW(testing::Wide932(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  }

 private:
  // The test's own means reach paths of any length (the code under test keeps to MAX_PATH):
  // a full path with "\\?\" before it is given to the system as it is.
  static std::wstring Long(const std::string& path) { return L"\\\\?\\" + testing::Wide932(path); }

  void RemoveTree(const std::string& folder) {
    for (const std::string& name : Names(folder)) {
      const std::string path = folder + "\\" + name;
      if (GetFileAttributesW(Long(path).c_str()) & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(path);
      } else {
        DeleteFileW(Long(path).c_str());
      }
    }
    RemoveDirectoryW(Long(folder).c_str());
  }

  std::unique_ptr<FileSystem> fs_;
  std::string root_;
  std::wstring old_current_;
};

#else

class NativePlace final : public Place {
 public:
  NativePlace() : fs_(MakeNativeFileSystem()) {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/rovanta-paths-XXXXXX";
    EXPECT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  ~NativePlace() override {
    if (!old_current_.empty()) {
      EXPECT_EQ(chdir(old_current_.c_str()), 0);
    }
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  const char* what() const override { return "on the POSIX file system"; }
  FileSystem& fs() override { return *fs_; }
  std::string root() const override { return root_; }
  char separator() const override { return '/'; }
  std::string Native(std::string_view cp932) const override {
    iconv_t cd = iconv_open("UTF-8", "CP932");
    std::string out(cp932.size() * 3 + 4, '\0');
    char* in = const_cast<char*>(cp932.data());
    std::size_t in_left = cp932.size();
    char* to = out.data();
    std::size_t to_left = out.size();
    const std::size_t done = iconv(cd, &in, &in_left, &to, &to_left);
    iconv_close(cd);
    EXPECT_NE(done, static_cast<std::size_t>(-1)) << "not code page 932: " << cp932;
    out.resize(out.size() - to_left);
    return out;
  }
  void MakeFolder(const std::string& path) override {
    EXPECT_EQ(mkdir(path.c_str(), 0777), 0) << path;
  }
  void MakeFile(const std::string& path, const std::string& contents) override {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    ASSERT_GE(fd, 0) << path;
    const ssize_t written = write(fd, contents.data(), contents.size());
    close(fd);
    ASSERT_EQ(written, static_cast<ssize_t>(contents.size()));
  }
  bool Exists(const std::string& path) override {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
  }
  std::string Read(const std::string& path) override {
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return "<missing>";
    std::string all;
    char buffer[4096];
    ssize_t got;
    while ((got = read(fd, buffer, sizeof buffer)) > 0) all.append(buffer, got);
    close(fd);
    return all;
  }
  std::vector<std::string> Names(const std::string& folder) override {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return names;
    while (const dirent* d = readdir(dir)) {
      const std::string name = d->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
  }
  void SetAge(const std::string& path, std::int64_t seconds) override {
    struct timespec times[2];
    times[0].tv_sec = time(nullptr) - seconds;
    times[0].tv_nsec = 0;
    times[1] = times[0];
    EXPECT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
  }
  bool MakeLink(const std::string& path, const std::string& target) override {
    EXPECT_EQ(symlink(target.c_str(), path.c_str()), 0) << path;
    return true;
  }
  void SetCurrentFolder(const std::string& folder) override {
    if (old_current_.empty()) old_current_ = std::filesystem::current_path().string();
    EXPECT_EQ(chdir(folder.c_str()), 0) << folder;
  }

 private:
  std::unique_ptr<FileSystem> fs_;
  std::string root_;
  std::string old_current_;
};

#endif

using PlaceMaker = std::function<std::unique_ptr<Place>()>;
struct Backend {
  const char* name;
  PlaceMaker make;
};

inline void PrintTo(const Backend& backend, std::ostream* os) { *os << backend.name; }

/// The real file system of this platform and the in-memory one with either separator.
inline std::vector<Backend> Backends() {
  return {
      {"Native", [] { return std::unique_ptr<Place>(std::make_unique<NativePlace>()); }},
      {"MemorySlashes", [] { return std::unique_ptr<Place>(std::make_unique<MemoryPlace>('/')); }},
      {"MemoryBackslashes",
       [] { return std::unique_ptr<Place>(std::make_unique<MemoryPlace>('\\')); }},
  };
}

}  // namespace rovanta::testing
