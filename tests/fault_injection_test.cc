// Fails the platform operations of one start and one press, one operation at a time,
// in every way that operation can fail, and holds each run to what a player is promised:
// success, or an error that names the file; list.txt either its old bytes or the whole new
// list; in script/random nothing but the old files, untouched, and at most one new plural
// script, whole, exactly what an unfailed run writes for that catalogue; nothing temporary
// left behind; the cache of what the start learned either as it was, gone, or whole, and
// never anything but what a start without it gives. A short read is no failure at all: it
// must give the very same result.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <set>

#include "app/session.h"
#include "app/settings_file.h"
#include "catalogue/script_cache.h"
#include "engine/engine_folder.h"
#include "engine/plural_script.h"
#include "generator/draw_scripts.h"
#include "generator/pick_random_scripts.h"
#include "tests/catalogue_lists.h"
#include "tests/support/memory_file_system.h"
#include "tests/test_files.h"

namespace rovanta {
namespace {

using Op = MemoryFileSystem::Op;

constexpr std::uint32_t kSeed = 20240601;
constexpr int kCount = 2;
const std::string kOldList = "script\\gone.txt\r\n";
const std::string kOldPlural = std::string(testing::kHeader) +
                               "[Plural]\r\n#Title[old]\r\n#ScriptPathData\r\n"
                               "#ScriptPath[script\\a.txt]\r\n#EndScriptPathData\r\n";
// Every draw setting on, the filter leaving two of the three scripts, so that the sweep also
// goes through the reading of the settings and of the history.
const std::string kSettingsFile = "/game/Rovanta.ini";
const std::string kSettings =
    "[Rovanta]\r\nFresh=on\r\nEvenBy=folder\r\nSpread=on\r\nExclude=script\\stage1\\b.c\r\n";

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
  bool earlier_runs;      // list.txt and script/random with a plural script in it.
  bool settings = false;  // Rovanta.ini with every draw setting on.
  bool cached = false;    // The cache an earlier start wrote, which this start believes.
};

// The user's cache folder, outside the engine folder, missing until a start makes it.
const std::string kCacheFolder = "/cache/rovanta";
const std::string kCacheFile = kCacheFolder + "/" + ScriptCacheFileName("/game");
// Long after the files were made: the cache trusts them all.
constexpr std::int64_t kMinute = 60'000'000'000;

struct Outcome {
  Catalogue catalogue;
  std::vector<std::string> paths, titles;
  StartReport start;
  DrawSettings draw;
  std::vector<int> pool;
  PlayHistory history;
  int count = 0;
  PressResult press;
};
Outcome StartAndPress(MemoryFileSystem& fs, int reader_threads = 0, bool cached = true);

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
  if (engine.settings) fs.AddFile(kSettingsFile, kSettings);
  if (engine.earlier_runs) {
    fs.AddFile("/game/list.txt", kOldList);
    fs.AddFile(taken_name, kOldPlural);
    fs.AddFile(kStalePluralTemporary, "killed");
    fs.SetAge(kStalePluralTemporary, kTwoHours);
    fs.AddFile(kFreshPluralTemporary, "being written");
  } else {
    fs.AddFolder("/game/script");
  }
  if (engine.cached) {
    // What the start before this one, a minute after they were written, learned of these
    // very files.
    fs.SetClock(fs.clock() + kMinute);
    MemoryFileSystem earlier = fs;
    StartAndPress(earlier);
    fs.AddFile(kCacheFile, earlier.Contents(kCacheFile));
    // And one candidate since, so that the start writes its cache anew: a cache that already
    // holds all a start learned is left as it is.
    fs.AddFile("/game/script/stage1/memo.txt", "a memo, not a script\r\n");
  }
}

// The start judges the files on the walking thread alone (0), or hands each to a reader
// thread (8): the two must never differ.
Outcome StartAndPress(MemoryFileSystem& fs, int reader_threads, bool cached) {
  Outcome run;
  MsvcRandom random(kSeed);
  Session session(fs, random);
  StartRequest request{.program_folder = "/game/", .use_settings_file = true};
  if (cached) {
    request.cache_folder = kCacheFolder;
    request.wall_clock = [&fs] { return fs.clock() + kMinute; };
  }
  request.scan.readers =
      reader_threads == 0 ? ReaderPolicy::Never() : ReaderPolicy::Always(reader_threads);
  run.start = session.Start(request);
  run.draw = session.settings();
  run.pool = run.start.pool;
  run.history = run.start.history;
  run.catalogue = session.catalogue();
  run.paths = testing::PathsOf(run.catalogue);
  run.titles = testing::TitlesOf(run.catalogue);
  // The number box lets the player ask for no more scripts than were found.
  run.count = std::min(kCount, session.MaxCount());
  run.press = session.Press(run.count);
  return run;
}

// What an unfailed press writes for this catalogue, these settings and this history: the
// same draws give the same selection. Without settings, that of the plain draw.
std::string ExpectedPlural(const Outcome& run) {
  MsvcRandom random(kSeed);
  std::vector<int> selection;
  if (run.draw == DrawSettings()) {
    EXPECT_TRUE(
        PickRandomScripts(run.count, static_cast<int>(run.paths.size()), random, &selection).ok());
  } else {
    EXPECT_TRUE(DrawScripts(run.catalogue, &run.history.play_counts, run.pool, run.draw, run.count,
                            random, &selection)
                    .ok());
  }
  return FormatPluralScript(selection, run.catalogue);
}

// Whether the start met nothing worth telling: no failure, no problem, no file of the history
// left out or read in part.
bool Quiet(const Outcome& run) {
  const StartReport& start = run.start;
  return start.outcome == StartOutcome::kStarted && start.output_folder_error.ok() &&
         start.list_file_error.ok() && start.scan.problems.empty() &&
         start.settings_problems.empty() && run.history.notes.empty() &&
         run.history.listing_error.ok();
}

// Whether `path` is the file or folder a player knows by that name: never a temporary file.
bool NamesNoTemporary(const std::string& path) {
  std::string_view target;
  const std::string_view name = std::string_view(path).substr(path.rfind('/') + 1);
  return !IsTemporaryName(name, &target) && path.find(".tmp") == std::string::npos;
}

std::string ListOf(const std::vector<std::string>& paths) {
  std::string list;
  for (const std::string& path : paths) list += path + "\r\n";
  return list;
}

std::map<std::string, std::string> Files(const MemoryFileSystem& fs, bool with_cache = true) {
  std::map<std::string, std::string> files;
  for (const std::string& path : fs.PathsBelow("/")) {
    if (!fs.IsFolder(path) && (with_cache || path != kCacheFile)) files[path] = fs.Contents(path);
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

// What a "not found" took away that a run may simply do without.
enum class Vanished { kNothing, kScriptFolder, kSettingsFile, kOutputFolder };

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
      // The walk lists the output folder too; the history's listing is the last one.
      if (op == Op::kListFolder && path == "/game/script/random/") history_listing_ = ops_.size();
      ops_.push_back({op, path, seen[{op, path}]++});
    });
    clean_ = StartAndPress(fs);
    fs.SetHook(nullptr);
    clean_files_ = Files(fs);
    ASSERT_TRUE(Quiet(clean_));
    ASSERT_TRUE(clean_.start.cache.written) << clean_.start.cache.write_error.message();
    ASSERT_EQ(clean_.start.cache.trusted,
              GetParam().cached ? clean_.start.scan.candidates_seen - 1 : 0);
    {
      // The clean run gives what one without the cache gives.
      MemoryFileSystem plain;
      MakeEngine(plain, GetParam(), taken_name_);
      const Outcome without = StartAndPress(plain, 0, false);
      ASSERT_EQ(without.paths, clean_.paths);
      ASSERT_EQ(without.titles, clean_.titles);
      ASSERT_EQ(without.press.written_path, clean_.press.written_path);
      ASSERT_EQ(Files(plain, false), Files(fs, false));
    }
    if (GetParam().settings) {
      // The settings were read and the history counted: the sweep goes through both.
      ASSERT_TRUE(clean_.draw.fresh && clean_.draw.even && clean_.draw.spread);
      ASSERT_EQ(clean_.pool, (std::vector<int>{0, 2}));
      ASSERT_EQ(clean_.history.files_counted, 1);
      ASSERT_EQ(clean_.history.play_counts, (std::vector<int>{1, 0, 0}));
    }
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
             Vanished vanished) {
    const bool script_folder_vanished = vanished == Vanished::kScriptFolder;
    const std::map<std::string, std::string> after = Files(fs);
    ASSERT_EQ(run.paths.size(), run.titles.size());

    // Every error names the file or folder it is about, in its path and in its message alike:
    // the player's, never a temporary one.
    const StartReport& start = run.start;
    auto expect_about = [](const Status& error, const std::string& path) {
      EXPECT_EQ(error.path(), path) << error.message();
      EXPECT_NE(error.message().find(path + ":"), std::string::npos) << error.message();
      EXPECT_TRUE(NamesNoTemporary(error.message())) << error.message();
    };
    const bool list_failed = !start.list_file_error.ok();
    if (list_failed) expect_about(start.list_file_error, "/game/list.txt");
    if (!start.output_folder_error.ok()) {
      expect_about(start.output_folder_error, "/game/script/random");
    }
    EXPECT_TRUE(start.refusal.ok()) << start.refusal.message();
    for (const ScanProblem& problem : start.scan.problems) {
      EXPECT_EQ(problem.path.rfind("/game/script/", 0), 0u) << problem.path;
      EXPECT_TRUE(NamesNoTemporary(problem.path)) << problem.path;
      EXPECT_NE(problem.detail.find(problem.path), std::string::npos) << problem.detail;
    }
    for (const SettingsProblem& problem : start.settings_problems) {
      EXPECT_NE(problem.allowed.find(kSettingsFile), std::string::npos) << problem.allowed;
    }
    for (const HistoryNote& note : run.history.notes) {
      EXPECT_EQ(note.path.rfind("/game/script/random/", 0), 0u) << note.path;
      EXPECT_TRUE(NamesNoTemporary(note.path)) << note.path;
      EXPECT_EQ(note.verdict, HistoryVerdict::kUnreadable) << note.path;
      EXPECT_NE(note.detail.find(note.path), std::string::npos) << note.detail;
    }
    if (!run.history.listing_error.ok()) {
      expect_about(run.history.listing_error, "/game/script/random/");
    }
    if (!run.press.status.ok()) {
      const Status& failed = run.press.status;
      if (run.press.outcome == PressOutcome::kNoFreeName) {
        expect_about(failed, "/game/script/random/");
      } else {
        // The plural script the press meant to write, by its own name.
        const std::string& path = failed.path();
        EXPECT_EQ(path.rfind("/game/script/random/", 0), 0u) << failed.message();
        EXPECT_TRUE(IsPluralScriptName(path.substr(path.rfind('/') + 1))) << failed.message();
        expect_about(failed, path);
      }
      EXPECT_TRUE(run.press.written_path.empty());
    }

    // A run that says nothing went wrong did what the unfailed run did. The exceptions are by
    // design: a script folder that is not there means an empty catalogue, a settings file that
    // is not there the plain draw, an output folder that is not there no history.
    const bool quiet = Quiet(run);
    if (quiet && !script_folder_vanished) {
      EXPECT_EQ(run.paths, clean_.paths);
      EXPECT_EQ(run.titles, clean_.titles);
    }
    if (vanished == Vanished::kSettingsFile) {
      EXPECT_EQ(run.draw, DrawSettings());
    }
    if (vanished == Vanished::kOutputFolder) {
      EXPECT_EQ(std::count(run.history.play_counts.begin(), run.history.play_counts.end(), 0),
                static_cast<long>(run.history.play_counts.size()));
    }
    if (quiet && run.press.status.ok() && fault.kind != ErrorKind::kAlreadyExists &&
        run.paths == clean_.paths && (vanished == Vanished::kNothing || !GetParam().settings)) {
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
    // The cache: as it was, or gone, or whole and believed; nothing of it is told the player.
    const auto cache = after.find(kCacheFile);
    if (cache != after.end()) {
      ScriptCache loaded;
      ScriptCacheProblem problem = ScriptCacheProblem::kNone;
      EXPECT_TRUE(loaded.Load(cache->second, "/game", &problem) ||
                  (before_.count(kCacheFile) && before_.at(kCacheFile) == cache->second))
          << static_cast<int>(problem);
    }
    if (!start.cache.write_error.ok()) {
      EXPECT_EQ(cache == after.end(), !before_.count(kCacheFile));
      if (cache != after.end()) {
        EXPECT_EQ(cache->second, before_.at(kCacheFile));
      }
    }
    for (const auto& [path, bytes] : before_) {
      if (path == "/game/list.txt" || path == kCacheFile) continue;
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
      if (before_.count(path) || path == "/game/list.txt" || path == kCacheFile) continue;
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
  std::size_t history_listing_ = 0;
  Outcome clean_;
  std::map<std::string, std::string> clean_files_;

  // What a run that met no failure must give: exactly what the clean run gave.
  void ExpectSameAsClean(const Outcome& run, const MemoryFileSystem& fs) const {
    EXPECT_TRUE(Quiet(run));
    EXPECT_EQ(run.draw, clean_.draw);
    EXPECT_EQ(run.history.play_counts, clean_.history.play_counts);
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
  for (const ScanProblem& p : run.start.scan.problems) {
    text += "problem " + p.path + " | " + ScanReasonText(p.reason, p.encoding) + " | " + p.detail +
            "\n";
  }
  text += "outcome " + std::to_string(static_cast<int>(run.start.outcome)) + "\n";
  text += "output folder " + run.start.output_folder_error.message() + "\n";
  text += "list.txt " + run.start.list_file_error.message() + "\n";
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
      // Told apart by what was failed: the listing of the script folder or of the output
      // folder itself, the opening of the settings file.
      Vanished vanished = Vanished::kNothing;
      if (fault.kind == ErrorKind::kNotFound) {
        if (failed.op == Op::kListFolder && failed.path == "/game/script/") {
          vanished = Vanished::kScriptFolder;
        }
        if (failed.op == Op::kListFolder && n == history_listing_ && GetParam().settings) {
          vanished = Vanished::kOutputFolder;
        }
        if (failed.op == Op::kOpenForReading && failed.path == kSettingsFile) {
          vanished = Vanished::kSettingsFile;
        }
      }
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
        Check(run, fs, fault, vanished);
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
  // And through the cache's: the facts a first start learns, or those a later one checks.
  const Op facts = GetParam().cached ? Op::kQueryFileFacts : Op::kReaderFacts;
  EXPECT_NE(std::find_if(ops_.begin(), ops_.end(),
                         [&](const Operation& o) { return o.op == facts && o.path != kCacheFile; }),
            ops_.end());
}

TEST_P(FaultInjectionTest, ReadsOfOneByteGiveTheSameResult) {
  MemoryFileSystem fs;
  MakeEngine(fs, GetParam(), taken_name_);
  fs.SetReadLimit(1);
  ExpectSameAsClean(StartAndPress(fs), fs);
}

INSTANTIATE_TEST_SUITE_P(
    Engines, FaultInjectionTest,
    ::testing::Values(Engine{"after earlier runs", true}, Engine{"fresh install", false},
                      Engine{"with settings, after earlier runs", true, true},
                      Engine{"with the cache of an earlier start", true, true, true}),
    [](const ::testing::TestParamInfo<Engine>& info) {
      if (info.param.cached) return "WithCache";
      if (info.param.settings) return "WithSettings";
      return info.param.earlier_runs ? "AfterEarlierRuns" : "FreshInstall";
    });

}  // namespace
}  // namespace rovanta
