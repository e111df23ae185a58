// The cache of what a start learned of each script: a start that believes it gives exactly
// what a start that reads every file gives, whatever changed in between, and opens only what
// changed.
#include "catalogue/script_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <set>

#include "app/session.h"
#include "generator/random_source.h"
#include "tests/cache_shapes.h"
#include "tests/support/memory_file_system.h"
#include "tests/test_files.h"

#ifndef _WIN32
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/native_file_system.h"
#endif

namespace rovanta {
namespace {

using testing::TitledScript;
using Op = MemoryFileSystem::Op;

constexpr std::int64_t kSecond = 1'000'000'000;
constexpr std::uint32_t kSeed = 1234;
const std::string kCacheFolder = "/home/player/.cache/rovanta";

// The scripts of the cases: one of every verdict a cache keeps. Titles of one length, so that
// a file given another's title keeps its size.
constexpr std::size_t kCandidates = 9;
void MakeEngine(MemoryFileSystem& fs) {
  const std::string header(testing::kHeader);
  fs.AddFile("/game/script/a.txt", TitledScript("A1"));
  fs.AddFile("/game/script/b.txt", TitledScript("B1"));
  fs.AddFile("/game/script/stage1/c.c", TitledScript("C1"));
  fs.AddFile("/game/script/stage1/plural.txt", testing::PluralHeaderLine() + "\r\n");
  fs.AddFile("/game/script/notes.txt", "not a script\r\n");
  fs.AddFile("/game/script/utf8.txt", "\xEF\xBB\xBFnot Shift-JIS\r\n");
  fs.AddFile("/game/script/no-version.txt", header + "\r\n#Title[N]\r\n");
  fs.AddFile("/game/script/cr.txt", header + "\r#Title[R]\r#ScriptVersion[2]\r");
  fs.AddFile("/game/script/long.txt", header + "\r\n" + std::string(70000, 'x') + "\r\n");
}

// What a player sees of a start and a press, byte for byte: the catalogue, every problem as
// the front ends get it, the draws and every file written in the engine folder.
struct Outcome {
  StartReport report;
  std::string seen;
};

Outcome StartAndPress(MemoryFileSystem& fs, bool cached, ReaderPolicy readers, StartKind kind,
                      bool press = true) {
  MsvcRandom random(kSeed);
  Session session(fs, random);
  StartRequest request{.program_folder = "/game/", .kind = kind, .use_settings_file = true};
  request.scan.readers = readers;
  request.scan.record_rejections = true;
  if (cached) {
    request.cache_folder = kCacheFolder;
    request.wall_clock = [&fs] { return fs.clock(); };
  }
  Outcome run;
  run.report = session.Start(request);
  std::string& seen = run.seen;
  for (const CatalogueEntry& script : session.catalogue().entries) {
    seen += "script " + script.path + " | " + script.title + "\n";
  }
  for (const ScanProblem& p : run.report.scan.problems) {
    seen += "problem " + p.path + " | " + ScanReasonText(p.reason, p.encoding) + " | " + p.detail +
            " | " + std::to_string(static_cast<int>(p.error)) + "\n";
  }
  seen += "list.txt " + run.report.list_file_error.message() + "\n";
  if (kind == StartKind::kWrite && press) {
    const PressResult pressed = session.Press(std::min(3, session.MaxCount()));
    seen += "press " + pressed.written_path + " | " + pressed.status.message() + "\n";
  }
  for (const std::string& path : fs.PathsBelow("/game")) {
    if (!fs.IsFolder(path)) seen += "file " + path + " | " + fs.Contents(path) + "\n";
  }
  return run;
}

std::string CachePath() { return kCacheFolder + "/" + ScriptCacheFileName("/game"); }

// Bytes made to look right after a change, for the checks behind the checksum.
std::string Resealed(std::string body) {
  const std::uint64_t hash = ScriptCacheChecksum(body);
  for (int i = 0; i < 8; ++i) body.push_back(static_cast<char>(hash >> (8 * i)));
  return body;
}

// The cache the first start wrote, every file in it said to be a script titled "forged":
// what a start that believed it would show, which none may. `reversed`: its entries in the
// other order than the walk's.
std::string Forged(const MemoryFileSystem& fs, std::string_view folder, bool reversed = false) {
  ScriptCache real;
  ScriptCacheProblem problem = ScriptCacheProblem::kNone;
  EXPECT_TRUE(real.Load(fs.Contents(CachePath()), "/game", &problem));
  std::vector<std::pair<std::string, FileFacts>> entries;
  real.ForEach([&](std::string_view path, const CachedJudgement& entry) {
    entries.emplace_back(path, real.FactsOf(entry));
  });
  if (reversed) std::reverse(entries.begin(), entries.end());
  ScriptCacheWriter forged(folder, real.time_ns());
  for (const auto& [path, facts] : entries) {
    forged.Add(path, facts, ScanReason::kAccepted, TextEncoding::kShiftJis, "forged");
  }
  return forged.Bytes();
}

void AdvanceClock(MemoryFileSystem& fs, std::int64_t ns = 10 * kSecond) {
  fs.SetClock(fs.clock() + ns);
}

struct Change {
  const char* what;
  std::function<void(MemoryFileSystem&)> change;
  ScriptCacheProblem load;  // What the second start makes of the cache file.
  std::size_t trusted;      // How many candidates it judges unopened.
  // What is done before the first start, if anything.
  std::function<void(MemoryFileSystem&)> before = [](MemoryFileSystem&) {};
};

const Change kChanges[] = {
    {"nothing", [](MemoryFileSystem& fs) { AdvanceClock(fs); }, ScriptCacheProblem::kNone,
     kCandidates},
    // Written in the very tick the first start began in, and again in it after: its facts are
    // the same, and only its time tells that the first start may have read it before.
    {"same size, same second",
     [](MemoryFileSystem& fs) { fs.AddFile("/game/script/a.txt", TitledScript("A2")); },
     ScriptCacheProblem::kNone, kCandidates - 1,
     [](MemoryFileSystem& fs) { fs.AddFile("/game/script/a.txt", TitledScript("A1")); }},
    {"same size, time set back",
     [](MemoryFileSystem& fs) {
       const std::int64_t was = fs.FactsOf("/game/script/a.txt").last_write_ns;
       AdvanceClock(fs);
       fs.AddFile("/game/script/a.txt", TitledScript("A2"));
       fs.SetLastWrite("/game/script/a.txt", was);
     },
     ScriptCacheProblem::kNone, kCandidates - 1},
    {"renamed",
     [](MemoryFileSystem& fs) {
       AdvanceClock(fs);
       fs.MoveEntry("/game/script/a.txt", "/game/script/d.txt");
     },
     ScriptCacheProblem::kNone, kCandidates - 1},
    {"a copy of another over it, same size and times",
     [](MemoryFileSystem& fs) {
       AdvanceClock(fs);
       fs.AddFile("/game/script/a.txt", fs.Contents("/game/script/b.txt"));
       fs.SetLastWrite("/game/script/a.txt", fs.FactsOf("/game/script/b.txt").last_write_ns);
     },
     ScriptCacheProblem::kNone, kCandidates - 1},
    {"a copy of another renamed over it, same size and times",
     [](MemoryFileSystem& fs) {
       AdvanceClock(fs);
       fs.AddFile("/game/script/a.txt.copy", fs.Contents("/game/script/b.txt"));
       fs.SetLastWrite("/game/script/a.txt.copy", fs.FactsOf("/game/script/a.txt").last_write_ns);
       ASSERT_TRUE(fs.RenameReplacing("/game/script/a.txt.copy", "/game/script/a.txt").ok());
     },
     ScriptCacheProblem::kNone, kCandidates - 1},
    {"folder renamed",
     [](MemoryFileSystem& fs) {
       AdvanceClock(fs);
       fs.MoveEntry("/game/script/stage1", "/game/script/stage2");
     },
     ScriptCacheProblem::kNone, kCandidates - 2},
    {"new file",
     [](MemoryFileSystem& fs) {
       AdvanceClock(fs);
       fs.AddFile("/game/script/stage1/e.txt", TitledScript("E1"));
     },
     ScriptCacheProblem::kNone, kCandidates},
    {"removed file",
     [](MemoryFileSystem& fs) {
       AdvanceClock(fs);
       ASSERT_TRUE(fs.RemoveFile("/game/script/b.txt").ok());
     },
     ScriptCacheProblem::kNone, kCandidates - 1},
    {"made unreadable",
     [](MemoryFileSystem& fs) {
       AdvanceClock(fs);
       fs.SetUnreadable("/game/script/a.txt", true);
     },
     ScriptCacheProblem::kNone, kCandidates - 1},
    {"another engine folder's cache in its place",
     [](MemoryFileSystem& fs) {
       AdvanceClock(fs);
       fs.AddFile(CachePath(), Forged(fs, "/other"));
     },
     ScriptCacheProblem::kOtherFolder, 0},
    {"corrupt",
     [](MemoryFileSystem& fs) {
       AdvanceClock(fs);
       std::string bytes = Forged(fs, "/game");
       bytes[bytes.size() / 2] ^= 0x20;
       fs.AddFile(CachePath(), bytes);
     },
     ScriptCacheProblem::kDamaged, 0},
    {"truncated",
     [](MemoryFileSystem& fs) {
       AdvanceClock(fs);
       const std::string bytes = Forged(fs, "/game");
       fs.AddFile(CachePath(), bytes.substr(0, bytes.size() - 20));
     },
     ScriptCacheProblem::kDamaged, 0},
    {"trailing bytes",
     [](MemoryFileSystem& fs) {
       AdvanceClock(fs);
       const std::string bytes = Forged(fs, "/game");
       fs.AddFile(CachePath(), Resealed(bytes.substr(0, bytes.size() - 8) + "more"));
     },
     ScriptCacheProblem::kDamaged, 0},
    {"another version",
     [](MemoryFileSystem& fs) {
       AdvanceClock(fs);
       std::string bytes = Forged(fs, "/game");
       bytes[8] = static_cast<char>(kScriptCacheVersion + 1);
       fs.AddFile(CachePath(), Resealed(bytes.substr(0, bytes.size() - 8)));
     },
     ScriptCacheProblem::kOtherVersion, 0},
    // As the version before wrote it, every entry's path whole and its facts in 40 bytes: with
    // a.txt said to be a script titled "forged", which a start reading it otherwise might show.
    {"the version before",
     [](MemoryFileSystem& fs) {
       AdvanceClock(fs);
       std::string v2 = "RovantaC";
       auto u32 = [&](std::uint32_t v) {
         for (int i = 0; i < 4; ++i) v2.push_back(static_cast<char>(v >> (8 * i)));
       };
       auto u64 = [&](std::uint64_t v) {
         for (int i = 0; i < 8; ++i) v2.push_back(static_cast<char>(v >> (8 * i)));
       };
       const FileFacts a = fs.FactsOf("/game/script/a.txt");
       u32(2);
       u32(5);
       v2 += "/game";
       u64(static_cast<std::uint64_t>(fs.clock()));
       u32(1);
       u32(5);
       v2 += "a.txt";
       for (const std::uint64_t fact :
            {a.size, static_cast<std::uint64_t>(a.last_write_ns), a.volume, a.identity,
             static_cast<std::uint64_t>(a.changed_ns)}) {
         u64(fact);
       }
       v2 += std::string(2, '\0');
       u32(6);
       v2 += "forged";
       fs.AddFile(CachePath(), Resealed(v2));
     },
     ScriptCacheProblem::kOtherVersion, 0},
    {"not a cache", [](MemoryFileSystem& fs) { fs.AddFile(CachePath(), "[Rovanta]\r\n"); },
     ScriptCacheProblem::kNotACache, 0},
    {"gone", [](MemoryFileSystem& fs) { ASSERT_TRUE(fs.RemoveFile(CachePath()).ok()); },
     ScriptCacheProblem::kMissing, 0},
};

struct Listing {
  const char* name;
  bool facts;  // Windows-like: the listing tells each file's facts.
  ReaderPolicy readers;
};

class ScriptCacheTest : public ::testing::TestWithParam<Listing> {
 protected:
  void SetUp() override {
    fs_.SetListingsCarryFacts(GetParam().facts);
    MakeEngine(fs_);
    // The user's home; the cache's folder, and the one it is in, the first start makes.
    fs_.AddFolder("/home/player");
    AdvanceClock(fs_);
  }
  Outcome Start(MemoryFileSystem& fs, bool cached, StartKind kind = StartKind::kWrite,
                bool press = true) {
    return StartAndPress(fs, cached, GetParam().readers, kind, press);
  }
  MemoryFileSystem fs_;
};

TEST_P(ScriptCacheTest, TheSecondStartGivesWhatAStartWithoutTheCacheGives) {
  for (const Change& change : kChanges) {
    SCOPED_TRACE(change.what);
    MemoryFileSystem fs = fs_;
    change.before(fs);
    const Outcome first = Start(fs, true);
    ASSERT_TRUE(first.report.cache.written) << first.report.cache.write_error.message();
    ASSERT_EQ(first.report.cache.path, CachePath());
    ASSERT_EQ(first.report.cache.written_entries, kCandidates);
    change.change(fs);
    if (HasFatalFailure()) return;
    MemoryFileSystem plain = fs;
    const Outcome second = Start(fs, true);
    const Outcome without = Start(plain, false);
    EXPECT_EQ(second.seen, without.seen);
    EXPECT_EQ(second.report.cache.load, change.load);
    EXPECT_EQ(second.report.cache.trusted, change.trusted);
    EXPECT_FALSE(without.report.cache.used);
    // Whatever it found, the second start leaves a cache the next one believes.
    ASSERT_TRUE(second.report.cache.written) << second.report.cache.write_error.message();
    ScriptCache next;
    ScriptCacheProblem problem = ScriptCacheProblem::kNone;
    EXPECT_TRUE(next.Load(fs.Contents(CachePath()), "/game", &problem));
    const bool unreadable = std::string(change.what) == "made unreadable";
    EXPECT_EQ(next.size(), second.report.scan.candidates_seen - (unreadable ? 1 : 0));
  }
}

TEST_P(ScriptCacheTest, ASecondStartWithNothingChangedOpensNoScript) {
  // The operations of a start on the scripts, by kind; no press, whose plural script, new in
  // the output folder, would be read by the next start.
  std::map<Op, std::size_t> on_scripts;
  fs_.SetHook([&](Op op, const std::string& path) {
    if (path.starts_with("/game/script/")) ++on_scripts[op];
  });
  auto start = [&](bool cached, StartKind kind = StartKind::kWrite) {
    on_scripts.clear();
    return Start(fs_, cached, kind, false);
  };
  const Outcome plain = start(false);
  EXPECT_EQ(on_scripts[Op::kQueryFileFacts], 0u) << "a start without a cache asks for no facts";
  EXPECT_EQ(on_scripts[Op::kReaderFacts], 0u);
  EXPECT_EQ(plain.report.scan.candidates_seen, kCandidates);
  // The first one learns the facts from the listing, or from the files it opens anyway.
  const Outcome first = start(true);
  ASSERT_TRUE(first.report.cache.written);
  const std::size_t candidates = first.report.scan.candidates_seen;
  EXPECT_EQ(on_scripts[Op::kQueryFileFacts], 0u);
  EXPECT_EQ(on_scripts[Op::kReaderFacts], GetParam().facts ? 0 : candidates);
  EXPECT_EQ(on_scripts[Op::kOpenForReading], candidates);

  AdvanceClock(fs_);
  const std::string learned = fs_.Contents(CachePath());
  std::size_t cache_writes = 0;
  fs_.SetHook([&](Op op, const std::string& path) {
    if (path.starts_with("/game/script/")) ++on_scripts[op];
    if (path.starts_with(CachePath()) && op != Op::kOpenForReading && op != Op::kRead &&
        op != Op::kReaderFacts) {
      ++cache_writes;
    }
  });
  const Outcome second = start(true);
  EXPECT_EQ(on_scripts[Op::kOpenForReading], 0u);
  EXPECT_EQ(second.report.cache.trusted, candidates);
  EXPECT_EQ(on_scripts[Op::kQueryFileFacts], GetParam().facts ? 0 : candidates);
  EXPECT_EQ(on_scripts[Op::kReaderFacts], 0u);
  // What it learned is what the file holds: the file stays as it was, unwritten.
  EXPECT_TRUE(second.report.cache.unchanged);
  EXPECT_FALSE(second.report.cache.written);
  EXPECT_EQ(cache_writes, 0u);
  EXPECT_EQ(fs_.Contents(CachePath()), learned);

  // Looking (`list`) believes it too, and writes nothing.
  AdvanceClock(fs_);
  const std::string cache = fs_.Contents(CachePath());
  const std::uint64_t creates = fs_.CountOf(Op::kCreateNewFile);
  const Outcome look = start(true, StartKind::kLookOnly);
  EXPECT_EQ(on_scripts[Op::kOpenForReading], 0u);
  EXPECT_EQ(look.report.cache.trusted, look.report.scan.candidates_seen);
  EXPECT_FALSE(look.report.cache.written);
  EXPECT_EQ(fs_.CountOf(Op::kCreateNewFile), creates);
  EXPECT_EQ(fs_.Contents(CachePath()), cache);
  fs_.SetHook(nullptr);
}

TEST_P(ScriptCacheTest, CacheOffReadsAndWritesNothingThere) {
  ASSERT_TRUE(Start(fs_, true).report.cache.written);
  const std::string cache = fs_.Contents(CachePath());
  AdvanceClock(fs_);
  for (const char* settings : {"[Rovanta]\r\nCache=off\r\n", "[rovanta]\r\ncache = OFF\r\n"}) {
    fs_.AddFile("/game/Rovanta.ini", settings);
    std::vector<std::string> touched;
    fs_.SetHook([&](Op, const std::string& path) {
      if (path.starts_with("/home/")) touched.push_back(path);
    });
    const Outcome off = Start(fs_, true);
    fs_.SetHook(nullptr);
    EXPECT_TRUE(touched.empty()) << touched.front();
    EXPECT_FALSE(off.report.cache.used);
    EXPECT_EQ(off.report.cache.trusted, 0u);
    EXPECT_TRUE(off.report.settings_problems.empty());
    EXPECT_EQ(fs_.Contents(CachePath()), cache);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Listings, ScriptCacheTest,
    ::testing::Values(Listing{"PosixLike", false, ReaderPolicy::Never()},
                      Listing{"WindowsLike", true, ReaderPolicy::Never()},
                      Listing{"PosixLikeReaders", false, ReaderPolicy::Always(4)},
                      Listing{"WindowsLikeReaders", true, ReaderPolicy::Always(4)}),
    [](const ::testing::TestParamInfo<Listing>& info) { return info.param.name; });

// A check reads every file, and where the cache held what a start would believe and the files
// no longer say, tells which files and writes it anew: the next start is true again. With a
// true cache it writes nothing.
TEST(ScriptCacheRepairTest, ACheckMendsAStaleCache) {
  MemoryFileSystem fs;
  MakeEngine(fs);
  fs.AddFolder("/home/player");
  AdvanceClock(fs);
  auto check = [](MemoryFileSystem& on) {
    MsvcRandom random(kSeed);
    Session session(on, random);
    StartRequest request{
        .program_folder = "/game/", .kind = StartKind::kLookOnly, .use_settings_file = true};
    request.cache_folder = kCacheFolder;
    request.wall_clock = [&on] { return on.clock(); };
    request.check_cache = true;
    return session.Start(request);
  };
  ASSERT_TRUE(StartAndPress(fs, true, ReaderPolicy::Never(), StartKind::kWrite, false)
                  .report.cache.written);
  const std::string written = fs.Contents(CachePath());
  AdvanceClock(fs);
  const StartReport true_cache = check(fs);
  EXPECT_TRUE(true_cache.cache.stale.empty());
  EXPECT_FALSE(true_cache.cache.written);
  EXPECT_EQ(fs.Contents(CachePath()), written);

  // Every candidate said to be a script titled "forged", and a.txt no longer to be opened,
  // its facts the same: a start would believe all of it. In the other order than the walk's,
  // so that a check finds each entry wherever it is.
  fs.AddFile(CachePath(), Forged(fs, "/game", true));
  ScriptCache forged;
  ScriptCacheProblem problem = ScriptCacheProblem::kNone;
  ASSERT_TRUE(forged.Load(fs.Contents(CachePath()), "/game", &problem));
  fs.FailOn(Op::kOpenForReading, "/game/script/a.txt", ErrorKind::kAccessDenied);
  MemoryFileSystem plain = fs;
  const Outcome truth =
      StartAndPress(plain, false, ReaderPolicy::Never(), StartKind::kWrite, false);
  const Outcome believed = StartAndPress(fs, true, ReaderPolicy::Never(), StartKind::kLookOnly);
  EXPECT_NE(believed.seen.find("forged"), std::string::npos);
  const StartReport checked = check(fs);
  const std::set<std::string> stale(checked.cache.stale.begin(), checked.cache.stale.end());
  // Each once, a.txt for what it read of it, the others for their verdicts or titles.
  EXPECT_EQ(checked.cache.stale.size(), kCandidates);
  EXPECT_EQ(stale.size(), kCandidates);
  EXPECT_TRUE(stale.count("/game/script/a.txt"));
  EXPECT_TRUE(stale.count("/game/script/notes.txt"));
  EXPECT_TRUE(checked.cache.written) << checked.cache.write_error.message();
  EXPECT_EQ(checked.cache.trusted, 0u);
  // With the time of the start whose list.txt stamped it, not the check's own clock.
  ScriptCache mended;
  ASSERT_TRUE(mended.Load(fs.Contents(CachePath()), "/game", &problem));
  EXPECT_EQ(mended.time_ns(), forged.time_ns());
  EXPECT_LT(forged.time_ns(), fs.clock());
  AdvanceClock(fs);
  const Outcome after = StartAndPress(fs, true, ReaderPolicy::Never(), StartKind::kWrite, false);
  EXPECT_EQ(after.seen, truth.seen);
  EXPECT_GT(after.report.cache.trusted, 0u);
}

TEST(ScriptCacheSettingsTest, ABadCacheValueIsToldAndLeavesTheCacheOn) {
  DrawSettings settings;
  std::vector<SettingsProblem> problems;
  bool cache = true;
  ApplySettingsText("[Rovanta]\r\nCache=off\r\nCache=maybe\r\n", &settings, &problems, &cache);
  EXPECT_FALSE(cache);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].line, 3);
  EXPECT_EQ(problems[0].key, "Cache");
  EXPECT_EQ(problems[0].value, "maybe");
  EXPECT_EQ(problems[0].allowed, "on, off");
  EXPECT_EQ(problems[0].kind, SettingsProblemKind::kBadValue);
  EXPECT_EQ(settings, DrawSettings());
}

// A cache of a few entries of every kind, written and read back.
ScriptCacheWriter SmallCache() {
  ScriptCacheWriter writer("/game", 100 * kSecond);
  writer.Add("a.txt", {10, 1, 2, 3, 4}, ScanReason::kAccepted, TextEncoding::kShiftJis,
             "\x90\xAF\x82\xCC\x89\x4A");
  writer.Add("stage1/b.txt", {11, 2, 2, 4, 5}, ScanReason::kWrongEncoding, TextEncoding::kUtf16,
             "");
  writer.Add("c.c", {12, 3, 2, 5, 6}, ScanReason::kLineTooLong, TextEncoding::kShiftJis, "");
  // Never kept: it is read again at every start.
  writer.Add("d.txt", {13, 4, 2, 6, 7}, ScanReason::kUnreadable, TextEncoding::kShiftJis, "");
  return writer;
}

TEST(ScriptCacheFileTest, ReadsBackWhatWasWritten) {
  const std::string bytes = SmallCache().Bytes();
  ScriptCache cache;
  ScriptCacheProblem problem = ScriptCacheProblem::kMissing;
  ASSERT_TRUE(cache.Load(bytes, "/game", &problem));
  EXPECT_EQ(problem, ScriptCacheProblem::kNone);
  EXPECT_EQ(cache.time_ns(), 100 * kSecond);
  ASSERT_EQ(cache.size(), 3u);
  // In any order, and for paths it does not hold.
  for (const char* path : {"c.c", "a.txt", "stage1/b.txt", "a.txt", "d.txt", "stage1", "", "c.c"}) {
    SCOPED_TRACE(path);
    const CachedJudgement* entry = cache.Lookup(path);
    if (std::string_view(path) == "d.txt" || std::string_view(path) == "stage1" ||
        std::string_view(path).empty()) {
      EXPECT_EQ(entry, nullptr);
      continue;
    }
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->name(), std::string_view(path).substr(std::string_view(path).rfind('/') + 1));
  }
  const CachedJudgement& a = *cache.Lookup("a.txt");
  EXPECT_EQ(cache.FactsOf(a), (FileFacts{10, 1, 2, 3, 4}));
  EXPECT_EQ(a.verdict, ScanReason::kAccepted);
  EXPECT_EQ(a.title, "\x90\xAF\x82\xCC\x89\x4A");
  EXPECT_EQ(cache.Lookup("stage1/b.txt")->encoding, TextEncoding::kUtf16);
  EXPECT_EQ(cache.Lookup("c.c")->verdict, ScanReason::kLineTooLong);
  ScriptCache other;
  EXPECT_FALSE(other.Load(bytes, "/game/", &problem));
  EXPECT_EQ(problem, ScriptCacheProblem::kOtherFolder);
}

TEST(ScriptCacheFileTest, ThousandsOfPathsAreFoundInAnyOrder) {
  ScriptCacheWriter writer("/game", 0);
  constexpr int kPaths = 5000;
  const auto name = [](int i) { return std::to_string(i).append(".txt"); };
  for (int i = 0; i < kPaths; ++i) {
    writer.Add(name(i), {static_cast<std::uint64_t>(i), 0, 0, 0, 0}, ScanReason::kNoHeader,
               TextEncoding::kShiftJis, "");
  }
  ScriptCache cache;
  ScriptCacheProblem problem;
  ASSERT_TRUE(cache.Load(writer.Bytes(), "/game", &problem));
  for (int i = kPaths - 1; i >= 0; i -= 7) {
    const CachedJudgement* entry = cache.Lookup(name(i));
    ASSERT_NE(entry, nullptr) << i;
    EXPECT_EQ(cache.FactsOf(*entry).size, static_cast<std::uint64_t>(i));
  }
  EXPECT_EQ(cache.Lookup(name(kPaths)), nullptr);
}

// What a cache file holds of one candidate, for comparing caches entry by entry.
struct Kept {
  std::string path;
  FileFacts facts;
  ScanReason verdict;
  TextEncoding encoding;
  std::string title;
  bool operator==(const Kept&) const = default;
};

std::vector<Kept> EntriesOf(const std::string& bytes) {
  ScriptCache cache;
  ScriptCacheProblem problem = ScriptCacheProblem::kNone;
  EXPECT_TRUE(cache.Load(bytes, "/game", &problem)) << static_cast<int>(problem);
  std::vector<Kept> entries;
  cache.ForEach([&](std::string_view path, const CachedJudgement& entry) {
    entries.push_back({std::string(path), cache.FactsOf(entry), entry.verdict, entry.encoding,
                       std::string(entry.title.view())});
  });
  return entries;
}

ScriptCacheWriter WriterOf(const std::vector<Kept>& entries,
                           const ScriptCache* previous = nullptr) {
  ScriptCacheWriter writer("/game", 100 * kSecond);
  writer.Reuse(previous);
  for (const Kept& e : entries) writer.Add(e.path, e.facts, e.verdict, e.encoding, e.title);
  return writer;
}

// Every verdict a cache keeps, every encoding, facts far from the first entry's and at the
// ends of their ranges (a change time before the last write, a volume of its own), in folders
// of either separator and below a name whose code page 932 trail byte is a backslash.
TEST(ScriptCacheFileTest, EveryVerdictEncodingAndFactComesBackAsWritten) {
  constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kLeast = std::numeric_limits<std::int64_t>::min();
  constexpr std::uint64_t kAll = std::numeric_limits<std::uint64_t>::max();
  const FileFacts facts[] = {{10, 1000 * kSecond, 7, 3, 1000 * kSecond},
                             {0, 0, 0, 0, 0},
                             {kAll, kLeast, kAll, kAll, kMost},
                             {1, kMost, 7, 1, kLeast},
                             {5, -5, 8, 9, 1000 * kSecond + 1},
                             {6, 1000 * kSecond - 1, 7, std::uint64_t{1} << 40, 3 * kSecond}};
  std::vector<std::pair<ScanReason, TextEncoding>> kinds;
  for (const ScanReason verdict :
       {ScanReason::kAccepted, ScanReason::kNoHeader, ScanReason::kPlural,
        ScanReason::kNoVersionLine, ScanReason::kCrOnlyLineEnds, ScanReason::kLineTooLong}) {
    kinds.emplace_back(verdict, TextEncoding::kShiftJis);
  }
  for (const TextEncoding encoding : {TextEncoding::kShiftJis, TextEncoding::kUtf8,
                                      TextEncoding::kUtf16, TextEncoding::kNotShiftJis}) {
    kinds.emplace_back(ScanReason::kWrongEncoding, encoding);
  }
  std::vector<Kept> written;
  int n = 0;
  for (const char* folder : {"", "s/", "s/t/", "s\\u\\", "\x95\x5C/", "s/"}) {
    for (const auto& [verdict, encoding] : kinds) {
      for (const FileFacts& f : facts) {
        const std::string title = verdict == ScanReason::kAccepted
                                      ? "\x90\xAF" + std::to_string(n) + std::string(n % 3, 'x')
                                      : "";
        written.push_back(
            {folder + std::to_string(n++) + "\x95\x5C.txt", f, verdict, encoding, title});
      }
    }
  }
  const std::string bytes = WriterOf(written).Bytes();
  EXPECT_EQ(EntriesOf(bytes), written);
  ScriptCache cache;
  ScriptCacheProblem problem = ScriptCacheProblem::kNone;
  ASSERT_TRUE(cache.Load(bytes, "/game", &problem));
  EXPECT_EQ(cache.scripts(), written.size() / kinds.size());
  for (auto e = written.rbegin(); e != written.rend(); ++e) {
    const CachedJudgement* entry = cache.Lookup(e->path);
    ASSERT_NE(entry, nullptr) << e->path;
    EXPECT_EQ(cache.FactsOf(*entry), e->facts);
    EXPECT_EQ(entry->title.view(), e->title);
  }
}

// A start that believed the last cache writes the new one from that cache's bytes where they
// hold what it learned: the same entries as written afresh, with nothing held twice.
TEST(ScriptCacheFileTest, AStartKeepsWhatIsUnchangedFromTheBytesItRead) {
  std::vector<Kept> before;
  for (const char* folder : {"a/", "a/b/", "a/", "c/"}) {
    for (int i = 0; i < 4; ++i) {
      const auto k = static_cast<std::uint64_t>(before.size());
      before.push_back({folder + std::to_string(k) + ".txt",
                        {k, 90 * kSecond + static_cast<std::int64_t>(k), 1, 1000 + k, 95 * kSecond},
                        i == 0 ? ScanReason::kNoHeader : ScanReason::kAccepted,
                        TextEncoding::kShiftJis,
                        i == 0 ? "" : "T" + std::to_string(k)});
    }
  }
  ScriptCache was;
  ScriptCacheProblem problem = ScriptCacheProblem::kNone;
  ASSERT_TRUE(was.Load(WriterOf(before).Bytes(), "/game", &problem));
  const struct {
    const char* what;
    std::function<void(std::vector<Kept>&)> change;
    std::size_t most_held;  // Bytes beside the last cache's.
  } kCases[] = {
      {"nothing", [](std::vector<Kept>&) {}, 0},
      {"a title", [](std::vector<Kept>& e) { e[5].title = "U5"; }, 30},
      {"a size", [](std::vector<Kept>& e) { e[9].facts.size = 99; }, 30},
      {"the first and the last",
       [](std::vector<Kept>& e) {
         e.front().facts.identity = 7;
         e.back().facts.last_write_ns = 1;
       },
       60},
      {"one gone", [](std::vector<Kept>& e) { e.erase(e.begin() + 6); }, 0},
      {"the first folder's first gone", [](std::vector<Kept>& e) { e.erase(e.begin()); }, 8},
      {"one come",
       [](std::vector<Kept>& e) {
         e.insert(
             e.begin() + 6,
             {"a/b/new.txt", {1, 2, 1, 3, 4}, ScanReason::kPlural, TextEncoding::kShiftJis, ""});
       },
       30},
      {"a folder renamed",
       [](std::vector<Kept>& e) {
         for (Kept& k : e) {
           if (k.path.starts_with("c/")) k.path.replace(0, 1, "d");
         }
       },
       200},
      {"every one the other way round",
       [](std::vector<Kept>& e) { std::reverse(e.begin(), e.end()); }, 200},
      {"a folder gone",
       [](std::vector<Kept>& e) {
         std::erase_if(e, [](const Kept& k) { return k.path.starts_with("a/b/"); });
       },
       8},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    std::vector<Kept> after = before;
    c.change(after);
    const ScriptCacheWriter reused = WriterOf(after, &was);
    EXPECT_EQ(EntriesOf(reused.Bytes()), after);
    EXPECT_EQ(EntriesOf(WriterOf(after).Bytes()), after);
    EXPECT_LE(reused.held_bytes(), c.most_held);
    // Written in pieces, as it is held, the same bytes.
    std::string streamed;
    class Collect final : public FileWriter {
     public:
      explicit Collect(std::string* to) : to_(to) {}
      Status Write(std::string_view bytes) override {
        to_->append(bytes);
        return Status::Ok();
      }
      Status Close() override { return Status::Ok(); }

     private:
      std::string* to_;
    } collect(&streamed);
    ASSERT_TRUE(reused.WriteTo(collect).ok());
    EXPECT_EQ(streamed, reused.Bytes());
  }
}

// The walk's lookups follow the cache's order over files removed and added since; a path far
// from where the walk is costs no index until several in a row are, and is read meanwhile.
TEST(ScriptCacheFileTest, TheWalksLookupsFollowTheCache) {
  std::vector<Kept> entries;
  for (int i = 0; i < 60; ++i) {
    entries.push_back({(i < 30 ? "a/" : "b/") + std::to_string(i) + ".txt",
                       {static_cast<std::uint64_t>(i), 1, 1, 1, 1},
                       ScanReason::kNoHeader,
                       TextEncoding::kShiftJis,
                       ""});
  }
  const std::string bytes = WriterOf(entries).Bytes();
  ScriptCache cache;
  ScriptCacheProblem problem = ScriptCacheProblem::kNone;
  ASSERT_TRUE(cache.Load(bytes, "/game", &problem));
  // Five gone, the last of a folder among them, and seven new in a row.
  std::vector<std::string> walk;
  for (int i = 0; i < 60; ++i) {
    if (i >= 27 && i < 32) continue;
    walk.push_back(entries[i].path);
    if (i == 40) {
      for (int n = 0; n < 7; ++n) walk.push_back("b/new" + std::to_string(n) + ".txt");
    }
  }
  for (const std::string& path : walk) {
    SCOPED_TRACE(path);
    const CachedJudgement* entry = cache.Find(path);
    EXPECT_EQ(entry != nullptr, path.find("new") == std::string::npos);
  }
  // The same walk again, as from the start.
  for (const std::string& path : walk) {
    EXPECT_EQ(cache.Find(path) != nullptr, path.find("new") == std::string::npos) << path;
  }
  // The other way round, the walk follows it no longer: a few are read, then the index tells.
  ASSERT_TRUE(cache.Load(bytes, "/game", &problem));
  for (int i = 59; i >= 0; --i) {
    const CachedJudgement* entry = cache.Find(entries[i].path);
    EXPECT_EQ(entry != nullptr, i < 53) << i;
    if (entry != nullptr) EXPECT_EQ(cache.FactsOf(*entry).size, static_cast<std::uint64_t>(i));
  }
}

TEST(ScriptCacheFileTest, NoDamagedFileIsBelievedInPart) {
  const std::string bytes = SmallCache().Bytes();
  ScriptCache cache;
  ScriptCacheProblem problem = ScriptCacheProblem::kNone;
  // Cut anywhere, or one bit turned anywhere.
  for (std::size_t size = 0; size < bytes.size(); ++size) {
    EXPECT_FALSE(cache.Load(bytes.substr(0, size), "/game", &problem)) << size;
    EXPECT_NE(problem, ScriptCacheProblem::kNone);
    EXPECT_EQ(cache.size(), 0u);
  }
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    std::string turned = bytes;
    turned[at] ^= 0x01;
    EXPECT_FALSE(cache.Load(turned, "/game", &problem)) << at;
    EXPECT_EQ(cache.size(), 0u);
  }
  // Lengths and counts past the end, with a checksum that holds: told before any room is made.
  const std::string header = ScriptCacheWriter("/game", 0).Bytes();
  const std::string front = header.substr(0, header.size() - 12);
  // A folder (its 0, no bytes shared with the one before, a length and its path) and an entry of
  // the file's form: its kind, its name, the facts (a size, the last write's 8 bytes, the change,
  // identity and volume) and the title of an accepted one.
  const auto folder = [](std::string_view path) {
    return std::string(2, '\0') + static_cast<char>(path.size()) + std::string(path);
  };
  // Its kind: the last write told whole (0x20), 1 + the verdict, or `kind` as it is.
  const auto entry = [](std::string_view name, ScanReason verdict, std::string_view title,
                        int kind = -1) {
    std::string e(1, static_cast<char>(kind >= 0 ? kind : 0x20 + static_cast<int>(verdict) + 1));
    e.push_back(static_cast<char>(name.size()));
    e.append(name).push_back('\x07');
    e.append(8, '\0').append(3, '\0');
    if (verdict == ScanReason::kAccepted)
      e.append(1, static_cast<char>(title.size())).append(title);
    return e;
  };
  const std::string one(std::string("\x01\0\0\0", 4)), two(std::string("\x02\0\0\0", 4));
  for (const std::string& body :
       {front + std::string("\xFF\xFF\xFF\xFF", 4),
        front + one + std::string("\0\0\xFF\xFF\xFF\x7F", 6) + "a.txt",
        front + one + folder("") + std::string("\x80\x05", 2) + "a.txt"}) {
    EXPECT_FALSE(cache.Load(Resealed(body), "/game", &problem));
    EXPECT_EQ(problem, ScriptCacheProblem::kDamaged);
  }
  // What a start writes, read back; then a verdict no cache keeps, a title on a rejection, no
  // name, a name with a separator of either kind in it, a wrong encoding with no encoding, a kind
  // no verdict has, the change time told two ways, an entry with no folder, a folder with no entry,
  // a number not in its least form, a count that is not the entries', one path twice.
  const std::string a = entry("a.txt", ScanReason::kAccepted, "T");
  ASSERT_TRUE(cache.Load(Resealed(front + one + folder("") + a), "/game", &problem));
  EXPECT_EQ(cache.Lookup("a.txt")->title.view(), "T");
  ASSERT_TRUE(
      cache.Load(Resealed(front + two + folder("") + a + folder("s/") + a), "/game", &problem));
  EXPECT_NE(cache.Lookup("s/a.txt"), nullptr);
  std::string long_form = folder("") + a;
  long_form.replace(long_form.size() - 2 - 3, 1, std::string("\x80\x00", 2));
  for (const std::string& body :
       {front + one + folder("") + entry("a.txt", ScanReason::kNotCandidate, ""),
        front + one + folder("") + entry("a.txt", ScanReason::kNoHeader, "") + "\x01T",
        front + one + folder("") + entry("", ScanReason::kAccepted, "T"),
        front + one + folder("") + entry("s/a.txt", ScanReason::kAccepted, "T"),
        front + one + folder("") + entry("s\\a.txt", ScanReason::kAccepted, "T"),
        front + one + folder("") + entry("a.txt", ScanReason::kWrongEncoding, "", 0x27),
        front + one + folder("") + entry("a.txt", ScanReason::kNoHeader, "", 0x2D),
        front + one + folder("") + entry("a.txt", ScanReason::kNoHeader, "", 0xE3), front + one + a,
        front + one + folder("s/") + folder("") + a, front + one + long_form,
        front + two + folder("") + a, front + two + folder("") + a + a,
        front + two + folder("s/") + a + folder("s/") + a}) {
    EXPECT_FALSE(cache.Load(Resealed(body), "/game", &problem));
    EXPECT_EQ(problem, ScriptCacheProblem::kDamaged);
    EXPECT_EQ(cache.size(), 0u);
  }
}

// A walk writes its paths each after the one before, by ListingOrder part by part; a cache in
// another order is no less a cache, and a path twice is damage wherever the two stand, next
// to each other, in folders far apart or with others of the same folder between.
TEST(ScriptCacheFileTest, APathTwiceIsDamageInAnyOrderAndNoOtherOrderIs) {
  struct Case {
    std::vector<std::string_view> paths;
    bool loads;
  };
  const Case cases[] = {
      {{"a.txt", "s/a.txt", "s/t/a.txt", "s/u.txt", "t.txt"}, true},
      {{"b.txt", "a.txt"}, true},
      {{"s/a.txt", "a.txt"}, true},
      {{"s/t/a.txt", "s/a.txt", "a.txt"}, true},
      {{"a.txt", "A.txt"}, true},
      {{"A.txt", "a.txt"}, true},
      {{"s/a.txt", "s/t/a.txt", "s/b.txt", "s\\b.txt"}, true},
      {{"\xE6\xA1\x9C.txt", "\xE7\xAB\xB9.txt"}, true},
      {{"a.txt", "a.txt"}, false},
      {{"s/a.txt", "s/a.txt"}, false},
      {{"a.txt", "b.txt", "a.txt"}, false},
      {{"a.txt", "s/x.txt", "a.txt"}, false},
      {{"s/a.txt", "s/t/a.txt", "s/a.txt"}, false},
      {{"s/t/a.txt", "s/u.txt", "s/t/a.txt"}, false},
      {{"\xE6\xA1\x9C.txt", "\xE6\xA1\x9C.txt"}, false},
  };
  for (const Case& c : cases) {
    ScriptCacheWriter writer("/game", 100 * kSecond);
    std::uint64_t identity = 1;
    for (std::string_view path : c.paths) {
      writer.Add(path, {10, 1, 2, identity++, 4}, ScanReason::kAccepted, TextEncoding::kShiftJis,
                 "T");
    }
    ScriptCache cache;
    ScriptCacheProblem problem = ScriptCacheProblem::kNone;
    const std::string label = ::testing::PrintToString(c.paths);
    EXPECT_EQ(cache.Load(writer.Bytes(), "/game", &problem), c.loads) << label;
    if (!c.loads) {
      EXPECT_EQ(problem, ScriptCacheProblem::kDamaged) << label;
      continue;
    }
    EXPECT_EQ(cache.size(), c.paths.size()) << label;
    identity = 1;
    for (std::string_view path : c.paths) {
      const CachedJudgement* found = cache.Lookup(path);
      ASSERT_NE(found, nullptr) << label << " " << path;
      EXPECT_EQ(cache.FactsOf(*found).identity, identity++) << label << " " << path;
    }
  }
}

TEST(ScriptCacheFileTest, RacyEntriesAreNotTrusted) {
  ScriptCacheWriter writer("/game", 100 * kSecond);
  const FileFacts old_enough{1, 98 * kSecond, 1, 1, 1};
  const FileFacts racy{1, 98 * kSecond + 1, 1, 2, 1};
  // Written long ago and its time set back, but its inode changed just before the start.
  const FileFacts changed_late{1, 50 * kSecond, 1, 3, 98 * kSecond + 1};
  writer.Add("old.txt", old_enough, ScanReason::kNoHeader, TextEncoding::kShiftJis, "");
  writer.Add("racy.txt", racy, ScanReason::kNoHeader, TextEncoding::kShiftJis, "");
  writer.Add("changed.txt", changed_late, ScanReason::kNoHeader, TextEncoding::kShiftJis, "");
  ScriptCache cache;
  ScriptCacheProblem problem;
  ASSERT_TRUE(cache.Load(writer.Bytes(), "/game", &problem));
  EXPECT_TRUE(cache.Trusts(*cache.Lookup("old.txt"), old_enough));
  EXPECT_FALSE(cache.Trusts(*cache.Lookup("racy.txt"), racy));
  EXPECT_FALSE(cache.Trusts(*cache.Lookup("changed.txt"), changed_late));
  // Every fact counts.
  for (FileFacts other : {FileFacts{2, 98 * kSecond, 1, 1, 1}, FileFacts{1, 97 * kSecond, 1, 1, 1},
                          FileFacts{1, 98 * kSecond, 2, 1, 1}, FileFacts{1, 98 * kSecond, 1, 2, 1},
                          FileFacts{1, 98 * kSecond, 1, 1, 2}}) {
    EXPECT_FALSE(cache.Trusts(*cache.Lookup("old.txt"), other));
  }
}

// The process's clock and the clock that stamps the files may differ by minutes (a network
// share's runs on another machine): what a start believes goes by the file system's own, for
// either way it is off, and a file from the future by it is never believed.
TEST(ScriptCacheClockTest, TheRacyRuleGoesByTheClockOfTheFileSystem) {
  constexpr std::int64_t kMinutes = 60 * kSecond;
  for (const std::int64_t process_ahead : {5 * kMinutes, -5 * kMinutes}) {
    SCOPED_TRACE(process_ahead > 0 ? "the process's clock ahead" : "the process's clock behind");
    MemoryFileSystem fs;
    fs.AddFolder("/home/player");
    fs.AddFile("/game/script/a.txt", TitledScript("A1"));
    fs.AddFile("/game/script/b.txt", TitledScript("B1"));
    fs.AddFile("/game/script/future.txt", TitledScript("F1"));
    fs.SetLastWrite("/game/script/future.txt", fs.clock() + 60 * kMinutes);
    const std::int64_t written = fs.clock();
    auto start = [&](bool cached) {
      MsvcRandom random(kSeed);
      Session session(fs, random);
      StartRequest request{.program_folder = "/game/"};
      if (cached) request.cache_folder = kCacheFolder;
      request.wall_clock = [&fs, process_ahead] { return fs.clock() + process_ahead; };
      Outcome run;
      run.report = session.Start(request);
      for (const CatalogueEntry& script : session.catalogue().entries) {
        run.seen += script.path + " | " + script.title + "\n";
      }
      return run;
    };
    // Read in the very tick a.txt is then written again in, to the same size: by the file
    // system's clock it is racy, by a process's clock running ahead it would look minutes old.
    ASSERT_TRUE(start(true).report.cache.written);
    fs.AddFile("/game/script/a.txt", TitledScript("A2"));
    const Outcome racy = start(true);
    EXPECT_EQ(racy.seen, start(false).seen);
    EXPECT_EQ(racy.report.cache.trusted, 0u);
    // Once the file system's clock has gone on, what was written before believed, however far
    // behind the process's clock is; never the file from the future.
    fs.SetClock(written + 10 * kSecond);
    ASSERT_TRUE(start(true).report.cache.written);
    const Outcome later = start(true);
    EXPECT_EQ(later.seen, start(false).seen);
    EXPECT_EQ(later.report.cache.trusted, 2u);
  }
}

#ifndef _WIN32
// An engine folder and a cache folder on a real folder of their own, started through the
// POSIX backend.
class PosixEngine {
 public:
  PosixEngine() {
    char pattern[] = "/tmp/rovanta-cache-test-XXXXXX";
    EXPECT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  ~PosixEngine() { std::filesystem::remove_all(root_); }

  std::string At(const std::string& relative) const { return root_ + "/" + relative; }

  void Write(const std::string& relative, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(At(relative)).parent_path());
    std::ofstream(At(relative), std::ios::binary | std::ios::trunc) << bytes;
  }
  // Written well before the first start, as the racy rule asks of what it is to believe.
  void SetBack(const std::string& relative, std::int64_t seconds_ago) {
    const timespec times[2] = {{0, UTIME_OMIT}, {time(nullptr) - seconds_ago, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, At(relative).c_str(), times, 0), 0);
  }

  Outcome Start(bool cached) {
    MsvcRandom random(kSeed);
    Session session(*fs_, random);
    StartRequest request{.program_folder = At("game/")};
    request.scan.record_rejections = true;
    if (cached) request.cache_folder = At("cache/rovanta");
    Outcome run;
    run.report = session.Start(request);
    for (const CatalogueEntry& script : session.catalogue().entries) {
      run.seen += script.path + " | " + script.title + "\n";
    }
    for (const ScanProblem& p : run.report.scan.problems)
      run.seen += p.path + " " + p.detail + "\n";
    std::ifstream list(At("game/list.txt"), std::ios::binary);
    run.seen += std::string(std::istreambuf_iterator<char>(list), {});
    return run;
  }

  void MakeScripts() {
    Write("game/script/a.txt", TitledScript("A1"));
    Write("game/script/b.txt", TitledScript("B1"));
    Write("game/script/notes.txt", "not a script\r\n");
    for (const char* file : {"game/script/a.txt", "game/script/b.txt", "game/script/notes.txt"}) {
      SetBack(file, 60);
    }
  }

 private:
  std::string root_;
  const std::unique_ptr<FileSystem> fs_ = MakeNativeFileSystem();
};

// Once through the POSIX backend on a real folder: the same promise, with the system's facts.
TEST(ScriptCachePosixTest, TheSecondStartOnARealFolderGivesWhatAStartWithoutTheCacheGives) {
  PosixEngine engine;
  engine.MakeScripts();
  // Their inodes changed as they were made, and what changed less than a few seconds before
  // the start that judged it is read again at the next, whatever its times say.
  std::this_thread::sleep_for(std::chrono::milliseconds(4500));
  const Outcome first = engine.Start(true);
  ASSERT_TRUE(first.report.cache.written) << first.report.cache.write_error.message();
  // The same size and the time set back: only the change of the inode tells.
  engine.Write("game/script/a.txt", TitledScript("A2"));
  engine.SetBack("game/script/a.txt", 60);
  const Outcome second = engine.Start(true);
  const Outcome without = engine.Start(false);
  EXPECT_EQ(second.seen, without.seen);
  EXPECT_NE(second.seen.find("A2"), std::string::npos);
  EXPECT_EQ(second.report.cache.trusted, 2u);
}

// A cache file takes at most 48 bytes a candidate beside its name and title, and each
// folder's name once, whatever the shape of the folders, with the facts the POSIX backend
// tells; a start that believes it is true, and every candidate is found in it.
TEST(ScriptCachePosixTest, ACandidateTakesAtMost48BytesBesideItsNameAndTitle) {
  for (const testing::CacheShape& shape : testing::CacheShapes(
           '/', "\xE3\x82\xB9\xE3\x83\x86\xE3\x83\xBC\xE3\x82\xB8", "\xE8\xA1\xA8")) {
    SCOPED_TRACE(shape.what);
    PosixEngine engine;
    for (const testing::CacheShape::Folder& folder : shape.folders) {
      std::filesystem::create_directories(engine.At("game/script/" + folder.path));
    }
    for (const testing::CacheShape::File& file : shape.files) {
      engine.Write("game/script/" + file.path, file.contents);
    }
    const Outcome first = engine.Start(true);
    ASSERT_TRUE(first.report.cache.written) << first.report.cache.write_error.message();
    std::ifstream in(first.report.cache.path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    testing::ExpectCacheOfShape(bytes, first.report.full_program_folder, shape);
    ASSERT_FALSE(HasFatalFailure());
    const Outcome second = engine.Start(true);
    EXPECT_EQ(second.report.cache.load, ScriptCacheProblem::kNone);
    EXPECT_EQ(second.seen, engine.Start(false).seen);
  }
}

// Whatever stands where the cache file should be, nothing of it is read that could make the
// start fail or wait: a file larger than any start writes (which once took all the memory of
// the Windows build), a link to a device that gives bytes for ever, a pipe. The start is what
// one without the cache is, and leaves a true cache file in its place.
TEST(ScriptCachePosixTest, NoFileInTheCachesPlaceStopsAStart) {
  const struct {
    const char* what;
    std::function<void(const std::string& path)> make;
    ScriptCacheProblem load;
  } kCases[] = {
      {"300 MB",
       [](const std::string& path) {
         std::filesystem::resize_file(path, std::uintmax_t{300} << 20);
       },
       ScriptCacheProblem::kTooLarge},
      {"a link to /dev/zero",
       [](const std::string& path) {
         std::filesystem::remove(path);
         std::filesystem::create_symlink("/dev/zero", path);
       },
       ScriptCacheProblem::kNotAFile},
      {"a pipe",
       [](const std::string& path) {
         std::filesystem::remove(path);
         ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
       },
       ScriptCacheProblem::kNotAFile},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    PosixEngine engine;
    engine.MakeScripts();
    const Outcome first = engine.Start(true);
    ASSERT_TRUE(first.report.cache.written) << first.report.cache.write_error.message();
    c.make(first.report.cache.path);
    const Outcome second = engine.Start(true);
    EXPECT_EQ(second.report.cache.load, c.load);
    EXPECT_EQ(second.seen, engine.Start(false).seen);
    EXPECT_TRUE(second.report.cache.written) << second.report.cache.write_error.message();
    EXPECT_TRUE(std::filesystem::is_regular_file(
        std::filesystem::symlink_status(second.report.cache.path)));
    EXPECT_LT(std::filesystem::file_size(second.report.cache.path), std::uintmax_t{1} << 20);
    EXPECT_EQ(engine.Start(true).report.cache.load, ScriptCacheProblem::kNone);
  }
}
#endif

}  // namespace
}  // namespace rovanta
