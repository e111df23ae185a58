// The cache of a second start on real folders through the Win32 backend: what a start that
// believes it gives is what a start that reads every file gives, byte for byte, whatever
// changed in between, with the facts Windows (or Wine) tells in its listings. Names are code
// page 932 on every system code page, as the program's are.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/session.h"
#include "catalogue/script_cache.h"
#include "generator/random_source.h"
#include "platform/win32_file_system.h"
#include "tests/cache_shapes.h"
#include "tests/test_files.h"
#include "tests/win32_test_tree.h"

namespace rovanta {
namespace {

using testing::TitledScript;
using testing::Wide932;

constexpr char kHyou[] = "\x95\x5C";                      // 表, whose trail byte is the backslash.
constexpr char kMen[] = "\x96\xCA";                       // 面
constexpr char kHoshi[] = "\x90\xAF";                     // 星
constexpr std::uint64_t kUnixEpoch = 116444736000000000;  // 1970 in 100 ns since 1601.
// When the fixture's files were written, in 2023, unless a case writes them now.
constexpr std::uint64_t kWritten = kUnixEpoch + 16800000001234567;

// Every start is as if a minute after now, so that no file written by the test is too new
// to be believed.
std::int64_t AMinuteFromNow() {
  const FILETIME now = testing::SecondsAgo(-60);
  const std::uint64_t ticks = (std::uint64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime;
  return static_cast<std::int64_t>(ticks - kUnixEpoch) * 100;
}

// The candidates of the fixture; titles of one length, so that a file given another title
// keeps its size.
constexpr std::size_t kCandidates = 7;

struct Change;

class Win32ScriptCacheTest : public ::testing::Test {
 public:
  void SetUp() override {
    root_ = testing::NewTestFolder("cache");
    ASSERT_FALSE(root_.empty()) << GetLastError();
  }
  void TearDown() override { testing::RemoveTree(Wide932(root_)); }

  // A folder of its own for each case, below the test's.
  void NewCase() {
    here_ = root_ + "\\" + std::to_string(++cases_);
    ASSERT_TRUE(CreateDirectoryW(Wide932(here_).c_str(), nullptr)) << here_;
  }
  std::string At(const std::string& relative) const { return here_ + "\\" + relative; }

  void MakeDir(const std::string& relative) {
    ASSERT_TRUE(CreateDirectoryW(Wide932(At(relative)).c_str(), nullptr)) << relative;
  }

  // Writes the whole of `relative`, anew or in place over what it held, with both its times
  // set to kWritten, as a tool that copies a file with its times leaves it, or else as written
  // a moment ago.
  void Put(const std::string& relative, const std::string& contents, bool set_back = true) {
    const HANDLE h = CreateFileW(Wide932(At(relative)).c_str(), GENERIC_WRITE, 0, nullptr,
                                 OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << relative << " " << GetLastError();
    DWORD written = 0;
    WriteFile(h, contents.data(), static_cast<DWORD>(contents.size()), &written, nullptr);
    SetEndOfFile(h);
    const FILETIME then{static_cast<DWORD>(kWritten), static_cast<DWORD>(kWritten >> 32)};
    if (set_back) {
      EXPECT_TRUE(SetFileTime(h, &then, nullptr, &then)) << relative;
    } else {
      // A little before the start: what was written in the very seconds before one is read
      // again at the next, however its facts stand.
      const FILETIME recently = testing::SecondsAgo(10);
      EXPECT_TRUE(SetFileTime(h, nullptr, nullptr, &recently)) << relative;
    }
    CloseHandle(h);
    ASSERT_EQ(written, contents.size());
  }

  void Move(const std::string& from, const std::string& to) {
    ASSERT_TRUE(MoveFileExW(Wide932(At(from)).c_str(), Wide932(At(to)).c_str(), 0))
        << from << " " << GetLastError();
  }

  // An engine folder at `game` under the test's folder, with a candidate of every kind.
  void MakeEngine(const std::string& game) {
    MakeDir(game);
    MakeDir(game + "\\script");
    MakeDir(game + "\\script\\stage1");
    MakeDir(game + "\\script\\" + kMen);
    Put(game + "\\script\\a.txt", TitledScript("A1"));
    Put(game + "\\script\\b.txt", TitledScript("B1"));
    Put(game + "\\script\\notes.txt", "not a script\r\n");
    Put(game + "\\script\\" + kHyou + ".txt", TitledScript(kHoshi));
    Put(game + "\\script\\stage1\\c.c", TitledScript("C1"));
    Put(game + "\\script\\stage1\\plural.txt", testing::PluralHeaderLine() + "\r\n");
    Put(game + "\\script\\" + kMen + "\\" + kHyou + ".txt", TitledScript("M1"));
  }

  struct Outcome {
    StartReport report;
    std::string seen;  // The catalogue, every problem and list.txt's bytes.
  };

  Outcome Start(const std::string& game, bool cached) {
    MsvcRandom random(1234);
    Session session(fs_, random);
    StartRequest request{.program_folder = At(game)};
    request.scan.record_rejections = true;
    if (cached) request.cache_folder = At("cache\\Rovanta");
    request.wall_clock = AMinuteFromNow;
    Outcome run;
    run.report = session.Start(request);
    for (const CatalogueEntry& script : session.catalogue().entries) {
      run.seen += "script " + script.path + " | " + script.title + "\n";
    }
    for (const ScanProblem& p : run.report.scan.problems) {
      run.seen += "problem " + p.path + " | " + ScanReasonText(p.reason, p.encoding) + " | " +
                  p.detail + "\n";
    }
    run.seen += "list.txt " + testing::ReadWholeFile(Wide932(At(game + "\\list.txt")));
    return run;
  }

  // For every change of the table: a first start with the cache, then the change, then a
  // second start with it and one without, then a third with it.
  void CheckAll();

  // Files written or changed (their change time too) within a few seconds before a start
  // are read again at the next, whatever their times say.
  static void WaitPastTheRacyWindow() { Sleep(4500); }

  Win32FileSystem fs_;
  std::string root_;
  std::string here_;
  int cases_ = 0;
};

void Overwrite(const std::string& path, const std::string& bytes) {
  const HANDLE h = CreateFileW(Wide932(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << path << " " << GetLastError();
  DWORD written = 0;
  WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(h);
  ASSERT_EQ(written, bytes.size());
}

using Outcome = Win32ScriptCacheTest::Outcome;

struct Change {
  const char* what;
  // Done between the two starts, with what the first one reported.
  std::function<void(Win32ScriptCacheTest&, const Outcome& first)> change;
  ScriptCacheProblem load;  // What the second start makes of the cache file.
  std::size_t trusted;      // How many candidates it judges unopened.
};

const Change kChanges[] = {
    {"nothing", [](Win32ScriptCacheTest&, const Outcome&) {}, ScriptCacheProblem::kNone,
     kCandidates},
    // In place, so that it stays the same file, and its times set back as a copy of an older
    // version of it with its times would leave it: only its change time tells.
    {"rewritten in place with the same size and its times set back",
     [](Win32ScriptCacheTest& t, const Outcome&) {
       t.Put("game\\script\\a.txt", TitledScript("A2"));
     },
     ScriptCacheProblem::kNone, kCandidates - 1},
    // Another file, of the same size and times, renamed into its place: only its id tells.
    {"a copy of another, same size and times, put in its place",
     [](Win32ScriptCacheTest& t, const Outcome&) {
       t.Put("game\\script\\copy.tmp", TitledScript("B1"));
       ASSERT_TRUE(MoveFileExW(Wide932(t.At("game\\script\\copy.tmp")).c_str(),
                               Wide932(t.At("game\\script\\a.txt")).c_str(),
                               MOVEFILE_REPLACE_EXISTING));
     },
     ScriptCacheProblem::kNone, kCandidates - 1},
    // As files unpacked from one archive may: the same size and times, each under the other's
    // name.
    {"two files of one size and time swapping names",
     [](Win32ScriptCacheTest& t, const Outcome&) {
       t.Move("game\\script\\a.txt", "game\\script\\swap.tmp");
       t.Move("game\\script\\b.txt", "game\\script\\a.txt");
       t.Move("game\\script\\swap.tmp", "game\\script\\b.txt");
     },
     ScriptCacheProblem::kNone, kCandidates - 2},
    {"rewritten with the same size",
     [](Win32ScriptCacheTest& t, const Outcome&) {
       t.Put("game\\script\\a.txt", TitledScript("A2"), false);
     },
     ScriptCacheProblem::kNone, kCandidates - 1},
    {"rewritten with another size, in the name with a trail byte of a backslash",
     [](Win32ScriptCacheTest& t, const Outcome&) {
       t.Put(std::string("game\\script\\") + kHyou + ".txt", TitledScript("longer"), false);
     },
     ScriptCacheProblem::kNone, kCandidates - 1},
    {"renamed",
     [](Win32ScriptCacheTest& t, const Outcome&) {
       t.Move("game\\script\\a.txt", "game\\script\\d.txt");
     },
     ScriptCacheProblem::kNone, kCandidates - 1},
    {"folder renamed",
     [](Win32ScriptCacheTest& t, const Outcome&) {
       t.Move("game\\script\\stage1", "game\\script\\stage2");
     },
     ScriptCacheProblem::kNone, kCandidates - 2},
    {"Japanese folder renamed",
     [](Win32ScriptCacheTest& t, const Outcome&) {
       t.Move(std::string("game\\script\\") + kMen, std::string("game\\script\\") + kHoshi);
     },
     ScriptCacheProblem::kNone, kCandidates - 1},
    {"new file",
     [](Win32ScriptCacheTest& t, const Outcome&) {
       t.Put(std::string("game\\script\\") + kMen + "\\e.txt", TitledScript("E1"), false);
     },
     ScriptCacheProblem::kNone, kCandidates},
    {"removed file",
     [](Win32ScriptCacheTest& t, const Outcome&) {
       ASSERT_TRUE(DeleteFileW(Wide932(t.At("game\\script\\b.txt")).c_str()));
     },
     ScriptCacheProblem::kNone, kCandidates - 1},
    // Another engine's, of the same files, copied over this one's under this one's name:
    // every fact of its files but their folder is this one's.
    {"another engine folder's cache in its place",
     [](Win32ScriptCacheTest& t, const Outcome& first) {
       t.MakeEngine("other");
       // Titled otherwise, with this one's size and times: believed, it would show.
       t.Put("other\\script\\a.txt", TitledScript("X1"));
       const Outcome other = t.Start("other", true);
       ASSERT_TRUE(other.report.cache.written);
       ASSERT_NE(other.report.cache.path, first.report.cache.path);
       Overwrite(first.report.cache.path, testing::ReadWholeFile(Wide932(other.report.cache.path)));
     },
     ScriptCacheProblem::kOtherFolder, 0},
    {"damaged",
     [](Win32ScriptCacheTest&, const Outcome& first) {
       std::string bytes = testing::ReadWholeFile(Wide932(first.report.cache.path));
       bytes[bytes.size() / 2] ^= 0x20;
       Overwrite(first.report.cache.path, bytes);
     },
     ScriptCacheProblem::kDamaged, 0},
};

// Each change in an engine folder of its own, every start of one kind made for all of them
// before the next: what was written or changed in the few seconds before a start is read again
// at the next one, so that each step waits that long once for all the cases.
void Win32ScriptCacheTest::CheckAll() {
  std::vector<std::string> folders;
  for (std::size_t i = 0; i < std::size(kChanges); ++i) {
    NewCase();
    if (HasFatalFailure()) return;
    MakeEngine("game");
    folders.push_back(here_);
  }
  auto each = [&](const std::function<void(const Change&)>& step) {
    for (std::size_t i = 0; i < folders.size() && !HasFatalFailure(); ++i) {
      SCOPED_TRACE(kChanges[i].what);
      here_ = folders[i];
      step(kChanges[i]);
    }
  };
  std::vector<Outcome> firsts;
  WaitPastTheRacyWindow();
  each([&](const Change&) {
    firsts.push_back(Start("game", true));
    const Outcome& first = firsts.back();
    ASSERT_TRUE(first.report.cache.written) << first.report.cache.write_error.message();
    EXPECT_EQ(first.report.cache.load, ScriptCacheProblem::kMissing);
    EXPECT_EQ(first.report.cache.written_entries, kCandidates);
    // Named by the full program folder, in the folder asked for.
    EXPECT_EQ(first.report.cache.path,
              At("cache\\Rovanta\\" + ScriptCacheFileName(first.report.full_program_folder)));
  });
  std::size_t at = 0;
  each([&](const Change& change) { change.change(*this, firsts[at++]); });
  WaitPastTheRacyWindow();
  std::vector<std::string> truths;
  each([&](const Change& change) {
    const Outcome second = Start("game", true);
    const Outcome without = Start("game", false);
    truths.push_back(without.seen);
    EXPECT_EQ(second.seen, without.seen);
    EXPECT_EQ(second.report.cache.load, change.load);
    EXPECT_EQ(second.report.cache.trusted, change.trusted);
    // What it learned is in the cache file: written anew, or already there when nothing
    // changed.
    if (second.report.cache.unchanged) {
      EXPECT_EQ(second.report.cache.trusted, second.report.scan.candidates_seen);
      EXPECT_FALSE(second.report.cache.written);
    } else {
      EXPECT_EQ(second.report.cache.written_entries, second.report.scan.candidates_seen);
    }
    EXPECT_FALSE(without.report.cache.used);
  });
  WaitPastTheRacyWindow();
  at = 0;
  // The next start believes what the second wrote, all of it.
  each([&](const Change&) {
    const Outcome third = Start("game", true);
    EXPECT_EQ(third.seen, truths[at++]);
    EXPECT_EQ(third.report.cache.trusted, third.report.scan.candidates_seen);
  });
}

TEST_F(Win32ScriptCacheTest, TheSecondStartGivesWhatAStartWithoutTheCacheGives) { CheckAll(); }

// A cache file takes at most 48 bytes a candidate beside its name and title, and each
// folder's name once, whatever the shape of the folders, with the facts Windows tells (its
// change time and file id among them); a start that believes it is true, and every candidate
// is found in it, a name whose trail byte is a backslash too.
TEST_F(Win32ScriptCacheTest, ACandidateTakesAtMost48BytesBesideItsNameAndTitle) {
  for (const testing::CacheShape& shape :
       testing::CacheShapes('\\', std::string(kMen) + kHoshi, kHyou)) {
    SCOPED_TRACE(shape.what);
    NewCase();
    MakeDir("game");
    MakeDir("game\\script");
    for (const testing::CacheShape::Folder& folder : shape.folders) {
      MakeDir("game\\script\\" + folder.path);
    }
    for (const testing::CacheShape::File& file : shape.files) {
      Put("game\\script\\" + file.path, file.contents);
    }
    const Outcome first = Start("game", true);
    ASSERT_TRUE(first.report.cache.written) << first.report.cache.write_error.message();
    const std::string bytes = testing::ReadWholeFile(Wide932(first.report.cache.path));
    testing::ExpectCacheOfShape(bytes, first.report.full_program_folder, shape,
                                [](const ScriptCache& cache, const CachedJudgement& entry) {
                                  EXPECT_NE(cache.FactsOf(entry).identity, 0u);
                                  EXPECT_NE(cache.FactsOf(entry).changed_ns, 0);
                                });
    ASSERT_FALSE(HasFatalFailure());
    const Outcome second = Start("game", true);
    EXPECT_EQ(second.report.cache.load, ScriptCacheProblem::kNone);
    EXPECT_EQ(second.seen, Start("game", false).seen);
  }
}

// A file larger than any start writes in the cache's place (one of 256 MiB once took the
// whole of a 32-bit process's memory at every start) is never read: the start is what one
// without the cache is, and leaves a true cache file in its place.
TEST_F(Win32ScriptCacheTest, AHugeFileInTheCachesPlaceStopsNoStart) {
  NewCase();
  MakeEngine("game");
  const Outcome first = Start("game", true);
  ASSERT_TRUE(first.report.cache.written) << first.report.cache.write_error.message();
  const HANDLE h = CreateFileW(Wide932(first.report.cache.path).c_str(), GENERIC_WRITE, 0, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << GetLastError();
  LARGE_INTEGER size;
  size.QuadPart = std::int64_t{300} << 20;
  EXPECT_TRUE(SetFilePointerEx(h, size, nullptr, FILE_BEGIN) && SetEndOfFile(h)) << GetLastError();
  CloseHandle(h);
  const Outcome second = Start("game", true);
  EXPECT_EQ(second.report.cache.load, ScriptCacheProblem::kTooLarge);
  EXPECT_EQ(second.seen, Start("game", false).seen);
  EXPECT_TRUE(second.report.cache.written) << second.report.cache.write_error.message();
  EXPECT_EQ(Start("game", true).report.cache.load, ScriptCacheProblem::kNone);
}

}  // namespace
}  // namespace rovanta
