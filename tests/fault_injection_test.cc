// Fails the platform operations of one start-up build and one press, one operation at a time,
// in every way that operation can fail, and holds each run to what a player is promised:
// success, or an error that names the file; list.txt either its old bytes or the whole new
// list; in script/random nothing but the old files, untouched, and at most one new plural
// script, whole, exactly what an unfailed run writes for that catalogue; nothing temporary
// left behind. A short read is no failure at all: it must give the very same result.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <set>

#include "catalogue/catalogue_build.h"
#include "generator/create_plural_script.h"
#include "generator/pick_random_scripts.h"
#include "generator/plural_script.h"
#include "platform/memory_file_system.h"
#include "tests/test_files.h"

namespace rovanta {
namespace {

using Op = MemoryFileSystem::Op;

constexpr std::uint32_t kSeed = 20240601;
constexpr int kCount = 2;
const std::string kOldList = "script\\gone.txt\r\n";
const std::string kOldPlural = std::string(testing::kHeader) + "[Plural]\r\n#Title[old]\r\n";

// What killed runs left: temporary files of ours, stale (which a run removes) and fresh (which
// may still be being written), and a player's file that only looks like one.
const std::string kStaleListTemporary = "/game/list.txt.~1.tmp";
const std::string kStalePluralTemporary = "/game/script/random/2_7.txt.rovanta-99-0.tmp";
const std::string kFreshPluralTemporary = "/game/script/random/2_8.txt.rovanta-99-0.tmp";
const std::string kPlayersLookAlike = "/game/notes.txt.~1.tmp";
constexpr std::int64_t kTwoHours = 2 * 60 * 60;

// One engine folder as a player has it after earlier runs, or as a fresh install.
struct Engine {
  const char* what;
  bool earlier_runs;  // list.txt and script/random with a plural script in it.
};

void MakeEngine(MemoryFileSystem& fs, const Engine& engine, const std::string& taken_name) {
  fs.AddFile("/game/script/a.txt", testing::TitledScript("A"));
  fs.AddFile("/game/script/stage1/b.c", testing::TitledScript("B"));
  fs.AddFile("/game/script/stage1/" + std::string(testing::kStarRain) + ".txt",
             testing::TitledScript(testing::kStarRain));
  fs.AddFile("/game/script/notes.txt", "notes, not a script\r\n");
  fs.AddFile(kStaleListTemporary, "killed");
  fs.SetAge(kStaleListTemporary, kTwoHours);
  fs.AddFile(kPlayersLookAlike, "the player's");
  fs.SetAge(kPlayersLookAlike, kTwoHours);
  if (engine.earlier_runs) {
    fs.AddFile("/game/list.txt", kOldList);
    fs.AddFile(taken_name, kOldPlural);
    fs.AddFile(kStalePluralTemporary, "killed");
    fs.SetAge(kStalePluralTemporary, kTwoHours);
    fs.AddFile(kFreshPluralTemporary, "being written");
  } else {
    fs.AddFolder("/game/script");
  }
}

struct Outcome {
  std::vector<std::string> paths, titles;
  BuildReport build;
  int count = 0;
  PressResult press;
};

// The build judges the files on the walking thread alone (0), or hands each to a reader
// thread (8): the two must never differ.
Outcome StartAndPress(MemoryFileSystem& fs, int reader_threads = 0) {
  Outcome run;
  ScanOptions options;
  options.reader_threads = reader_threads;
  BuildCatalogue(fs, "/game/", run.paths, run.titles, options, &run.build);
  // The number box lets the player ask for no more scripts than were found.
  run.count = std::min(kCount, static_cast<int>(run.paths.size()));
  MsvcRandom random(kSeed);
  run.press = CreatePluralScript(fs, "/game/", run.paths, run.titles, run.count, random);
  return run;
}

// What an unfailed press writes for this catalogue: the same draws give the same selection.
std::string ExpectedPlural(const Outcome& run) {
  MsvcRandom random(kSeed);
  std::vector<int> selection;
  EXPECT_TRUE(
      PickRandomScripts(run.count, static_cast<int>(run.paths.size()), random, &selection).ok());
  return FormatPluralScript(selection, run.paths, run.titles);
}

std::string ListOf(const std::vector<std::string>& paths) {
  std::string list;
  for (const std::string& path : paths) list += path + "\r\n";
  return list;
}

std::map<std::string, std::string> Files(const MemoryFileSystem& fs) {
  std::map<std::string, std::string> files;
  for (const std::string& path : fs.PathsBelow("/")) {
    if (!fs.IsFolder(path)) files[path] = fs.Contents(path);
  }
  return files;
}

// The ways each operation fails on a real system. A short read is listed with the failures
// because it is swept the same way, though it is none.
struct Fault {
  const char* what;
  ErrorKind kind;  // kNone for the short read.
};
constexpr Fault kNotFound{"not found", ErrorKind::kNotFound};
constexpr Fault kDenied{"denied", ErrorKind::kAccessDenied};
constexpr Fault kDiskFull{"disk full", ErrorKind::kDiskFull};
constexpr Fault kIoError{"I/O error", ErrorKind::kOther};
constexpr Fault kTaken{"taken meanwhile", ErrorKind::kAlreadyExists};
constexpr Fault kReadOnly{"read-only", ErrorKind::kReadOnly};
constexpr Fault kShortRead{"short read", ErrorKind::kNone};

std::vector<Fault> FaultsOf(Op op) {
  switch (op) {
    case Op::kRead:
      return {kDenied, kIoError, kShortRead};
    case Op::kWrite:
      return {kDenied, kDiskFull, kIoError};
    case Op::kClose:
      return {kDiskFull, kIoError};
    case Op::kCreateNewFile:
    case Op::kRenameNoReplace:
      return {kNotFound, kDenied, kDiskFull, kTaken};
    case Op::kRenameReplacing:
      return {kNotFound, kDenied, kReadOnly, kDiskFull};
    case Op::kMakeFolder:
      return {kNotFound, kDenied, kDiskFull};
    default:
      return {kNotFound, kDenied};
  }
}

class FaultInjectionTest : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override {
    // The old plural script takes the very name the press tries first, so that the sweep
    // also goes through a name that is in use.
    MemoryFileSystem first;
    MakeEngine(first, GetParam(), "/game/script/random/unused");
    if (!GetParam().earlier_runs) first.AddFolder("/game/script/random");
    const Outcome dry = StartAndPress(first);
    ASSERT_TRUE(dry.press.status.ok()) << dry.press.status.message();
    taken_name_ = dry.press.written_path;

    MemoryFileSystem fs;
    MakeEngine(fs, GetParam(), taken_name_);
    before_ = Files(fs);
    // Each operation is told by its kind, its path and how many of that kind on that path came
    // before it: which thread does it, and what runs beside it, changes none of that.
    std::map<std::pair<Op, std::string>, std::uint64_t> seen;
    fs.SetHook([&](Op op, const std::string& path) {
      ops_.push_back({op, path, seen[{op, path}]++});
    });
    clean_ = StartAndPress(fs);
    fs.SetHook(nullptr);
    clean_files_ = Files(fs);
    ASSERT_TRUE(clean_.build.write_errors.empty());
    ASSERT_TRUE(clean_.build.scan.problems.empty());
    ASSERT_TRUE(clean_.press.status.ok()) << clean_.press.status.message();
    ASSERT_EQ(clean_.paths.size(), 3u);
    ASSERT_EQ(clean_.count, kCount);
    // The unfailed run cleaned up after the killed ones, and only after them.
    ASSERT_FALSE(clean_files_.count(kStaleListTemporary));
    ASSERT_FALSE(clean_files_.count(kStalePluralTemporary));
    ASSERT_EQ(clean_files_.count(kPlayersLookAlike), 1u);
    ASSERT_EQ(clean_files_.count(kFreshPluralTemporary), before_.count(kFreshPluralTemporary));
  }

  // Holds one run with one operation failed to the promises; `fault` says what was done.
  void Check(const Outcome& run, const MemoryFileSystem& fs, const Fault& fault,
             bool script_folder_vanished) {
    const std::map<std::string, std::string> after = Files(fs);
    ASSERT_EQ(run.paths.size(), run.titles.size());

    // Every error names the file or folder it is about: the player's, not a temporary one.
    bool list_failed = false;
    for (const Status& error : run.build.write_errors) {
      const bool list = error.message().find("/game/list.txt:") != std::string::npos;
      list_failed |= list;
      EXPECT_TRUE(list || error.message().find("/game/script/random") != std::string::npos)
          << error.message();
      EXPECT_EQ(error.message().find(".tmp"), std::string::npos) << error.message();
    }
    for (const ScanProblem& problem : run.build.scan.problems) {
      EXPECT_EQ(problem.path.rfind("/game/script/", 0), 0u) << problem.path;
      EXPECT_NE(problem.detail.find(problem.path), std::string::npos) << problem.detail;
    }
    if (!run.press.status.ok()) {
      EXPECT_NE(run.press.status.message().find("/game/script/random/"), std::string::npos)
          << run.press.status.message();
      EXPECT_EQ(run.press.status.message().find(".tmp"), std::string::npos)
          << run.press.status.message();
      EXPECT_TRUE(run.press.written_path.empty());
    }

    // A run that says nothing went wrong did what the unfailed run did. The one exception is
    // by design: a script folder that is not there means an empty catalogue.
    const bool quiet = run.build.write_errors.empty() && run.build.scan.problems.empty();
    if (quiet && !script_folder_vanished) {
      EXPECT_EQ(run.paths, clean_.paths);
      EXPECT_EQ(run.titles, clean_.titles);
    }
    if (quiet && run.press.status.ok() && fault.kind != ErrorKind::kAlreadyExists &&
        run.paths == clean_.paths) {
      EXPECT_EQ(run.press.written_path, clean_.press.written_path);
    }

    // list.txt: the old bytes exactly when writing it failed, else the whole new list.
    const auto list = after.find("/game/list.txt");
    if (list_failed) {
      if (GetParam().earlier_runs) {
        ASSERT_NE(list, after.end());
        EXPECT_EQ(list->second, kOldList);
      } else {
        EXPECT_EQ(list, after.end());
      }
    } else {
      ASSERT_NE(list, after.end());
      EXPECT_EQ(list->second, ListOf(run.paths));
    }

    // Nothing that was there is lost or changed, but list.txt and the stale temporary files of
    // killed runs, which may go; nothing new but the one plural script the press reports,
    // whole; nothing temporary but what was there before.
    for (const auto& [path, bytes] : before_) {
      if (path == "/game/list.txt") continue;
      const bool stale = path == kStaleListTemporary || path == kStalePluralTemporary;
      if (stale && !after.count(path)) continue;
      const auto kept = after.find(path);
      ASSERT_NE(kept, after.end()) << "lost: " << path;
      EXPECT_EQ(kept->second, bytes) << "overwritten: " << path;
    }
    for (const std::string& path : fs.PathsBelow("/")) {
      if (before_.count(path)) continue;
      EXPECT_FALSE(path.ends_with(".tmp")) << "left behind: " << path;
    }
    for (const auto& [path, bytes] : after) {
      if (before_.count(path) || path == "/game/list.txt") continue;
      EXPECT_EQ(path, run.press.written_path) << "unexpected file: " << path;
      EXPECT_EQ(bytes, ExpectedPlural(run)) << path;
    }
    if (!run.press.written_path.empty()) {
      EXPECT_TRUE(after.count(run.press.written_path)) << run.press.written_path;
    }
  }

  std::string taken_name_;
  std::map<std::string, std::string> before_;
  struct Operation {
    Op op;
    std::string path;
    std::uint64_t occurrence;
  };
  std::vector<Operation> ops_;
  Outcome clean_;
  std::map<std::string, std::string> clean_files_;

  // What a run that met no failure must give: exactly what the clean run gave.
  void ExpectSameAsClean(const Outcome& run, const MemoryFileSystem& fs) const {
    EXPECT_TRUE(run.build.write_errors.empty());
    EXPECT_TRUE(run.build.scan.problems.empty());
    EXPECT_EQ(run.paths, clean_.paths);
    EXPECT_EQ(run.titles, clean_.titles);
    EXPECT_EQ(run.press.written_path, clean_.press.written_path);
    EXPECT_EQ(Files(fs), clean_files_);
  }
};

// What a player sees of a run: the catalogue, every message, and the files left.
std::string Describe(const Outcome& run, const MemoryFileSystem& fs) {
  std::string text;
  for (std::size_t i = 0; i < run.paths.size(); ++i) {
    text += "script " + run.paths[i] + " | " + run.titles[i] + "\n";
  }
  for (const ScanProblem& p : run.build.scan.problems) {
    text += "problem " + p.path + " | " + ScanReasonText(p.reason) + " | " + p.detail + "\n";
  }
  for (const Status& e : run.build.write_errors) text += "write error " + e.message() + "\n";
  text += "fatal " + run.build.fatal.message() + "\n";
  text += "press " + run.press.status.message() + " | " + run.press.written_path + "\n";
  for (const auto& [path, bytes] : Files(fs)) text += "file " + path + " | " + bytes + "\n";
  return text;
}

TEST_P(FaultInjectionTest, EveryFailedOperationEndsInSuccessOrAClearError) {
  int runs = 0;
  for (std::size_t n = 0; n < ops_.size(); ++n) {
    const Operation& failed = ops_[n];
    for (const Fault& fault : FaultsOf(failed.op)) {
      SCOPED_TRACE("operation " + std::to_string(n) + " (" +
                   std::to_string(static_cast<int>(failed.op)) + " on " + failed.path + ", #" +
                   std::to_string(failed.occurrence) + "): " + fault.what);
      // Told apart by what was failed: the listing of the script folder itself.
      const bool script_folder_vanished = failed.op == Op::kListFolder &&
                                          failed.path == "/game/script/" &&
                                          fault.kind == ErrorKind::kNotFound;
      std::string single;
      for (const int readers : {0, 8}) {
        SCOPED_TRACE(std::to_string(readers) + " reader threads");
        MemoryFileSystem fs;
        MakeEngine(fs, GetParam(), taken_name_);
        if (fault.kind == ErrorKind::kNone) {
          fs.ShortReadOccurrence(failed.path, failed.occurrence, 1);
        } else {
          fs.FailOccurrence(failed.op, failed.path, failed.occurrence, fault.kind);
        }
        const Outcome run = StartAndPress(fs, readers);
        ++runs;
        Check(run, fs, fault, script_folder_vanished);
        if (fault.kind == ErrorKind::kNone) {
          // A short read is no failure: the very same result.
          ExpectSameAsClean(run, fs);
        }
        // A failure met by a reader thread is told, and costs, exactly what it does when
        // the walk meets it itself.
        if (readers == 0) {
          single = Describe(run, fs);
        } else {
          EXPECT_EQ(Describe(run, fs), single);
        }
        if (HasFatalFailure()) return;
      }
    }
  }
  std::cout << "fault injection (" << GetParam().what << "): " << ops_.size()
            << " operations swept, " << runs << " runs\n";
  RecordProperty("operations_swept", static_cast<int>(ops_.size()));
  // The sweep only proves something if the runs go through reading, writing and naming.
  for (Op op :
       {Op::kListFolder, Op::kOpenForReading, Op::kRead, Op::kCreateNewFile, Op::kWrite, Op::kClose,
        Op::kRenameReplacing, Op::kRenameNoReplace, Op::kProbe, Op::kFileAge, Op::kRemoveFile}) {
    EXPECT_NE(
        std::find_if(ops_.begin(), ops_.end(), [op](const Operation& o) { return o.op == op; }),
        ops_.end())
        << static_cast<int>(op);
  }
}

TEST_P(FaultInjectionTest, ReadsOfOneByteGiveTheSameResult) {
  MemoryFileSystem fs;
  MakeEngine(fs, GetParam(), taken_name_);
  fs.SetReadLimit(1);
  ExpectSameAsClean(StartAndPress(fs), fs);
}

INSTANTIATE_TEST_SUITE_P(Engines, FaultInjectionTest,
                         ::testing::Values(Engine{"after earlier runs", true},
                                           Engine{"fresh install", false}),
                         [](const ::testing::TestParamInfo<Engine>& info) {
                           return info.param.earlier_runs ? "AfterEarlierRuns" : "FreshInstall";
                         });

}  // namespace
}  // namespace rovanta
