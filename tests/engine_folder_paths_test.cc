// Engine folders whose names end in the byte of a backslash, at every depth, catalogued and
// pressed on every file system the core runs on: the real one of this platform (UTF-8 names
// on POSIX, code page 932 bytes on Windows) and the in-memory one with either separator.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/press.h"
#include "generator/random_source.h"
#include "app/session.h"
#include "platform/native_file_system.h"
#include "tests/catalogue_lists.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/scripted_random.h"
#include "tests/test_files.h"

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

namespace rovanta {
namespace {

// Code page 932 names whose last byte is 0x5C.
constexpr std::string_view kHyou = "\x95\x5C";             // 表
constexpr std::string_view kSo = "\x83\x5C";               // ソ
constexpr std::string_view kDaihyou = "\x91\xE3\x95\x5C";  // 代表
constexpr std::string_view kKinou = "\x8B\x40\x94\x5C";    // 機能
constexpr std::string_view kYo = "\x97\x5C";               // 予
constexpr std::string_view kShin = "\x90\x5C";             // 申
constexpr std::string_view kDaiju = "\x91\xE6\x8F\x5C";    // 第十
constexpr std::string_view kNou = "\x94\x5C";              // 能

std::string Cat(std::initializer_list<std::string_view> parts) {
  std::string all;
  for (std::string_view p : parts) all.append(p);
  return all;
}

TEST(PathSeparatorTest, ATrailByte5CIsNoSeparator) {
  const LeadByteTable& sjis = LeadByteTable::CodePage932();
  const struct {
    std::string path;
    bool ends;
    std::size_t last;  // npos: no separator.
  } cases[] = {
      {"", false, std::string::npos},
      {"C:\\game\\", true, 7},
      {"C:\\game", false, 2},
      {"C:/game/", true, 7},
      {Cat({"C:\\", kHyou}), false, 2},
      {Cat({"C:\\", kHyou, "\\"}), true, 5},
      {Cat({"C:\\", kDaihyou}), false, 2},
      {Cat({kSo, kSo}), false, std::string::npos},
      {Cat({"\x81\x81", "\\"}), true, 2},  // A character of two lead bytes, then '\\'.
      {Cat({"a\x81", "\\"}), false, std::string::npos},
      {"\x81", false, std::string::npos},
      {"\\\x81", false, 0},  // A lead byte with nothing after it is a character by itself.
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EndsInSeparator(c.path, '\\', sjis), c.ends) << c.path;
    EXPECT_EQ(FindLastSeparator(c.path, '\\', sjis), c.last) << c.path;
  }
  // Without lead bytes, and with '/' alone as the separator, a backslash is a name's byte.
  EXPECT_TRUE(EndsInSeparator(Cat({"C:\\", kHyou}), '\\', LeadByteTable::SingleByte()));
  EXPECT_FALSE(EndsInSeparator("/game\\", '/', LeadByteTable::SingleByte()));
  EXPECT_TRUE(EndsInSeparator("/game/", '/', LeadByteTable::SingleByte()));
}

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
  /// Makes the file last written `seconds` ago.
  virtual void SetAge(const std::string& path, std::int64_t seconds) = 0;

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
  ~NativePlace() override { RemoveTree(root_); }
  const char* what() const override { return "on the Win32 file system"; }
  FileSystem& fs() override { return *fs_; }
  std::string root() const override { return root_; }
  char separator() const override { return '\\'; }
  std::string Native(std::string_view cp932) const override { return std::string(cp932); }
  void MakeFolder(const std::string& path) override {
    EXPECT_TRUE(CreateDirectoryW(testing::Wide932(path).c_str(), nullptr))
        << path << " " << GetLastError();
  }
  void MakeFile(const std::string& path, const std::string& contents) override {
    const HANDLE h = CreateFileW(testing::Wide932(path).c_str(), GENERIC_WRITE, 0, nullptr,
                                 CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << path << " " << GetLastError();
    DWORD written = 0;
    WriteFile(h, contents.data(), static_cast<DWORD>(contents.size()), &written, nullptr);
    CloseHandle(h);
    ASSERT_EQ(written, contents.size());
  }
  bool Exists(const std::string& path) override {
    return GetFileAttributesW(testing::Wide932(path).c_str()) != INVALID_FILE_ATTRIBUTES;
  }
  std::string Read(const std::string& path) override {
    return testing::ReadWholeFile(testing::Wide932(path));
  }
  std::vector<std::string> Names(const std::string& folder) override {
    std::vector<std::string> names;
    WIN32_FIND_DATAW data;
    // The test's folders never end in a separator of their own.
    const HANDLE find = FindFirstFileW(testing::Wide932(folder + "\\*").c_str(), &data);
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
    const HANDLE h = CreateFileW(testing::Wide932(path).c_str(), FILE_WRITE_ATTRIBUTES,
                                 FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER t;
    t.LowPart = now.dwLowDateTime;
    t.HighPart = now.dwHighDateTime;
    t.QuadPart -= static_cast<ULONGLONG>(seconds) * 10000000;
    FILETIME then{t.LowPart, t.HighPart};
    EXPECT_TRUE(SetFileTime(h, nullptr, nullptr, &then)) << path;
    CloseHandle(h);
  }

 private:
  void RemoveTree(const std::string& folder) {
    for (const std::string& name : Names(folder)) {
      const std::string path = folder + "\\" + name;
      if (GetFileAttributesW(testing::Wide932(path).c_str()) & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(path);
      } else {
        DeleteFileW(testing::Wide932(path).c_str());
      }
    }
    RemoveDirectoryW(testing::Wide932(folder).c_str());
  }

  std::unique_ptr<FileSystem> fs_;
  std::string root_;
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
    EXPECT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
  }

 private:
  std::unique_ptr<FileSystem> fs_;
  std::string root_;
};

#endif

using PlaceMaker = std::function<std::unique_ptr<Place>()>;
struct Backend {
  const char* name;
  PlaceMaker make;
};

void PrintTo(const Backend& backend, std::ostream* os) { *os << backend.name; }

std::vector<std::string> Lines(const std::string& list) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < list.size()) {
    const std::size_t end = list.find("\r\n", at);
    if (end == std::string::npos) {
      lines.push_back("<no CR LF>" + list.substr(at));
      break;
    }
    lines.push_back(list.substr(at, end - at));
    at = end + 2;
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

class EngineFolderPathsTest : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override { place_ = GetParam().make(); }
  std::unique_ptr<Place> place_;
};

// A program folder below the test's folder, as the player names it: the last names of each
// end in the byte 0x5C.
struct ProgramFolderCase {
  const char* what;
  std::vector<std::string_view> names;
  bool trailing_separator;
};

const ProgramFolderCase kProgramFolders[] = {
    {"表", {kHyou}, false},
    {"表 with a separator", {kHyou}, true},
    {"ソ/代表", {kSo, kDaihyou}, false},
    {"第十/ソ with a separator", {kDaiju, kSo}, true},
};

// Scripts in folders named with 0x5C trail bytes at every depth, and a file so named too; the
// catalogue must hold every one, with the engine's bytes and backslashes.
struct ScriptCase {
  std::vector<std::string> below_script;
  std::string engine_path;
};

const std::vector<ScriptCase>& Scripts() {
  static const std::vector<ScriptCase> scripts = {
      {{std::string(kDaihyou), "a.txt"}, Cat({"script\\", kDaihyou, "\\a.txt"})},
      {{std::string(kKinou), std::string(kSo), "b.c"},
       Cat({"script\\", kKinou, "\\", kSo, "\\b.c"})},
      {{std::string(kShin), std::string(kDaiju), std::string(kNou), "c.txt"},
       Cat({"script\\", kShin, "\\", kDaiju, "\\", kNou, "\\c.txt"})},
      {{Cat({kYo, ".txt"})}, Cat({"script\\", kYo, ".txt"})},
      {{"plain.txt"}, "script\\plain.txt"},
  };
  return scripts;
}

TEST_P(EngineFolderPathsTest, CataloguesAndPressesBelowFoldersEndingInTheByteOfABackslash) {
  for (const ProgramFolderCase& c : kProgramFolders) {
    SCOPED_TRACE(std::string(place_->what()) + ", program folder " + c.what);
    place_ = GetParam().make();
    Place& p = *place_;
    std::string parent = p.root();
    for (std::size_t i = 0; i + 1 < c.names.size(); ++i) {
      parent = p.At(parent, {c.names[i]});
      p.MakeFolder(parent);
    }
    const std::string last = p.Native(c.names.back());
    const std::string program = p.At(parent, {c.names.back()});
    p.MakeFolder(program);
    // A player's file beside the program folder, named as list.txt would be if the folder's
    // last byte were taken for a separator.
    const std::string look_alike = parent + p.separator() + last + "list.txt";
    p.MakeFile(look_alike, "the player's own\r\n");
    std::vector<std::string> expected;
    int k = 0;
    for (const ScriptCase& s : Scripts()) {
      std::vector<std::string> names = {"script"};
      names.insert(names.end(), s.below_script.begin(), s.below_script.end());
      const std::string title = "T" + std::to_string(k++);
      std::string path = program;
      for (std::size_t i = 0; i < names.size(); ++i) {
        path.append(1, p.separator()).append(p.Native(names[i]));
        if (i + 1 < names.size() && !p.Exists(path)) p.MakeFolder(path);
      }
      p.MakeFile(path, testing::TitledScript(title));
      expected.push_back(s.engine_path);
    }
    // An empty folder named so, and one holding only a note: nothing in them to catalogue.
    p.MakeFolder(p.At(program, {"script", kNou}));
    std::sort(expected.begin(), expected.end());

    const std::string given = c.trailing_separator ? program + p.separator() : program;
    MsvcRandom random(2024);
    Session session(p.fs(), random);
    BuildReport report;
    session.Start(given, StartSettings(), &report);
    const std::vector<std::string> paths = testing::PathsOf(session.catalogue());
    ASSERT_TRUE(report.fatal.ok()) << report.fatal.message();
    for (const Status& e : report.write_errors) ADD_FAILURE() << e.message();
    for (const ScanProblem& problem : report.scan.problems) {
      ADD_FAILURE() << problem.path << ": " << ScanReasonText(problem.reason) << " "
                    << problem.detail;
    }
    std::vector<std::string> sorted = paths;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, expected);
    EXPECT_EQ(Lines(p.Read(p.At(program, {"list.txt"}))), expected);
    // What the walk reports names the entry by its native path.
    p.MakeFile(p.At(program, {"script", kDaihyou, "notes.txt"}), "not a script\r\n");
    StartSettings checking;
    checking.kind = StartKind::kScanOnly;
    checking.scan.record_rejections = true;
    Session checker(p.fs(), random);
    BuildReport checked;
    checker.Start(given, checking, &checked);
    ASSERT_EQ(checked.scan.problems.size(), 1u);
    EXPECT_EQ(checked.scan.problems[0].path, p.At(program, {"script", kDaihyou, "notes.txt"}));
    EXPECT_EQ(checked.scan.problems[0].reason, ScanReason::kNoHeader);
    EXPECT_EQ(p.Read(look_alike), "the player's own\r\n");
    // Nothing written beside the program folder: only it and the player's file are there.
    EXPECT_EQ(p.Names(parent), (std::vector<std::string>{last, last + "list.txt"}));

    // Every catalogued script in one press, into the program folder's own output folder.
    const int count = static_cast<int>(paths.size());
    const PressResult press = session.Press(count);
    ASSERT_EQ(press.outcome, PressOutcome::kWritten) << press.status.message();
    const std::string output = p.At(program, {"script", "random"});
    ASSERT_EQ(press.written_path.rfind(output + p.separator(), 0), 0u) << press.written_path;
    const std::string name = press.written_path.substr(output.size() + 1);
    EXPECT_EQ(name.rfind(std::to_string(count) + "_", 0), 0u) << name;
    EXPECT_EQ(p.Names(output), std::vector<std::string>{name});
    const std::string plural = p.Read(press.written_path);
    for (const std::string& path : expected) {
      EXPECT_NE(plural.find("#ScriptPath[" + path + "]\r\n"), std::string::npos) << path;
    }
  }
}

// Leftovers of killed runs, in a program folder ending in 表: the start-up build removes its
// own stale temporary files there and in the output folder, reading their ages from the file
// system itself, and leaves everything else alone.
TEST_P(EngineFolderPathsTest, TheBuildRemovesItsOwnStaleTemporaryFilesAndNothingElse) {
  Place& p = *place_;
  const std::string program = p.At(p.root(), {kHyou});
  p.MakeFolder(program);
  p.MakeFolder(p.At(program, {"script"}));
  p.MakeFolder(p.At(program, {"script", "random"}));
  p.MakeFile(p.At(program, {"script", "a.txt"}), testing::TitledScript("A"));
  const std::string output = p.At(program, {"script", "random"});
  const std::string beside_parent = p.At(p.root(), {Cat({kHyou, "list.txt.~0.tmp"})});
  const struct {
    std::string path;
    std::int64_t age;
    bool removed;
  } files[] = {
      {p.At(program, {"list.txt.~0.tmp"}), 2 * 3600, true},
      {p.At(program, {"list.txt.rovanta-12-0.tmp"}), 2 * 3600, true},
      {p.At(output, {"3_4711.txt.~1.tmp"}), 2 * 3600, true},
      {p.At(output, {"3_4711.txt.rovanta-12-0.tmp"}), 2 * 3600, true},
      {p.At(output, {"3_4711.txt.rovanta-12-1.tmp"}), 60, false},
      {p.At(output, {"3_4711.txt"}), 2 * 3600, false},
      {p.At(output, {"3_4711.txt.~1.tmp.txt"}), 2 * 3600, false},
      {p.At(output, {"my.txt.~1.tmp"}), 2 * 3600, false},
      {p.At(program, {"notes.txt.~0.tmp"}), 2 * 3600, false},
      {beside_parent, 2 * 3600, false},
  };
  for (const auto& f : files) {
    p.MakeFile(f.path, "left");
    p.SetAge(f.path, f.age);
  }
  MsvcRandom random;
  Session session(p.fs(), random);
  BuildReport report;
  session.Start(program, StartSettings(), &report);
  ASSERT_TRUE(report.fatal.ok()) << report.fatal.message();
  EXPECT_TRUE(report.write_errors.empty());
  for (const auto& f : files) {
    EXPECT_EQ(p.Exists(f.path), !f.removed) << f.path;
    if (!f.removed) {
      EXPECT_EQ(p.Read(f.path), "left") << f.path;
    }
  }
}

TEST_P(EngineFolderPathsTest, AProgramFolderThatPassesTheCheckLeavesRoomForTheLongestPress) {
  Place& p = *place_;
  if (auto* memory = dynamic_cast<MemoryPlace*>(&p)) {
    memory->memory().SetMaxPathBytes(259);
    memory->memory().SetProcessId(0xFFFFFFFF);  // The longest temporary name there is.
  }
  const std::size_t max = p.fs().MaxPathBytes();
  if (max > 4096) GTEST_SKIP() << "paths have no practical limit " << p.what();
  // The longest program folder the check lets through: it and everything below it fill the
  // longest path exactly. It ends in 表, whose last byte is that of a backslash.
  const std::size_t room = max - LongestPathBelowProgramFolder();
  const std::size_t padding = room - p.root().size() - 1 - kHyou.size() - 1;
  const std::string program =
      p.root() + p.separator() + std::string(padding, 'x') + p.Native(kHyou);
  ASSERT_EQ(program.size() + 1, room);
  const std::string one_more =
      p.root() + p.separator() + std::string(padding + 1, 'x') + p.Native(kHyou);
  for (const std::string& folder : {program, one_more}) {
    p.MakeFolder(folder);
    p.MakeFolder(p.At(folder, {"script"}));
    p.MakeFile(p.At(folder, {"script", "a.txt"}), testing::TitledScript("A"));
  }

  // One byte more is refused at start, and nothing is written.
  // Draws every script of a catalogue of 32767 in 32767 draws, then the highest suffix: the
  // press with the longest name there is.
  testing::ScriptedRandom random({}, testing::ScriptedRandom::Then::kCountToMax);
  Session too_long(p.fs(), random);
  BuildReport refused;
  EXPECT_EQ(too_long.Start(one_more, StartSettings(), &refused), StartOutcome::kFolderTooLong);
  EXPECT_FALSE(refused.fatal.ok());
  EXPECT_NE(refused.fatal.message().find(std::to_string(room + 1) + " bytes long"),
            std::string::npos)
      << refused.fatal.message();
  EXPECT_EQ(p.Names(one_more), std::vector<std::string>{"script"});
  EXPECT_EQ(p.Names(p.At(one_more, {"script"})), std::vector<std::string>{"a.txt"});

  Session session(p.fs(), random);
  BuildReport report;
  session.Start(program, StartSettings(), &report);
  ASSERT_TRUE(report.fatal.ok()) << report.fatal.message();
  ASSERT_TRUE(report.write_errors.empty()) << report.write_errors[0].message();
  EXPECT_EQ(testing::PathsOf(session.catalogue()), std::vector<std::string>{"script\\a.txt"});

  // Earlier runs of this process id left temporary files under the first names tried, so
  // that the press must write under the longest temporary name too.
  const std::string output = p.At(program, {"script", "random"});
  const std::string name = PluralScriptName(kMaxRequestCount, kMaxNameSuffix);
  for (int k = 0; k + 1 < kTemporaryNameAttempts; ++k) {
    p.MakeFile(TemporaryPathFor(output + p.separator() + name, p.fs().ProcessId(), k), "");
  }
  std::size_t longest = 0;
  if (auto* memory = dynamic_cast<MemoryPlace*>(&p)) {
    memory->memory().SetHook([&](MemoryFileSystem::Op, const std::string& path) {
      longest = std::max(longest, path.size());
    });
  }
  // The longest press needs the largest catalogue, which a session on this folder lacks.
  Catalogue catalogue;
  catalogue.entries.assign(kMaxRequestCount, {"script\\a.txt", "A"});
  const PressResult press = CreatePluralScript(p.fs(), session.paths().output_folder, catalogue,
                                               kMaxRequestCount, random);
  ASSERT_EQ(press.outcome, PressOutcome::kWritten) << press.status.message();
  EXPECT_EQ(press.written_path, output + p.separator() + name);
  EXPECT_NE(p.Read(press.written_path).find("#Title[random - 32767]"), std::string::npos);
  EXPECT_EQ(p.Names(output).size(), static_cast<std::size_t>(kTemporaryNameAttempts));
  if (dynamic_cast<MemoryPlace*>(&p) != nullptr) {
    EXPECT_EQ(longest, max);
  }
}

std::vector<Backend> Backends() {
  return {
      {"Native", [] { return std::unique_ptr<Place>(std::make_unique<NativePlace>()); }},
      {"MemorySlashes", [] { return std::unique_ptr<Place>(std::make_unique<MemoryPlace>('/')); }},
      {"MemoryBackslashes",
       [] { return std::unique_ptr<Place>(std::make_unique<MemoryPlace>('\\')); }},
  };
}

INSTANTIATE_TEST_SUITE_P(Backends, EngineFolderPathsTest, ::testing::ValuesIn(Backends()),
                         [](const ::testing::TestParamInfo<Backend>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace rovanta
