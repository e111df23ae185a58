// The upkeep of the cache folder: it never holds more than a few cache files nor a temporary
// older than an hour, and it never removes what is not this program's own.
#include "app/cache_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/session.h"
#include "catalogue/script_cache.h"
#include "generator/random_source.h"
#include "tests/support/memory_file_system.h"
#include "tests/test_files.h"

namespace rovanta {
namespace {

constexpr std::int64_t kDay = 24 * 60 * 60;
const std::string kFolder = "/home/player/.cache/rovanta/";

// A cache file's name for the number `n`, as ScriptCacheFileName makes them.
std::string CacheName(int n) {
  std::string hex = "0123456789abcdef";
  std::string name(16, '0');
  for (int i = 0; i < 16; ++i) name[15 - i] = hex[(n >> (4 * (i % 8))) & 0xF];
  return name + ".cache";
}

std::string ACache() { return ScriptCacheWriter("/game", 0).Bytes(); }

TEST(CacheFolderTest, RemovesOnlyItsOwnOldFiles) {
  MemoryFileSystem fs;
  const std::string own = ScriptCacheFileName("/game");
  struct Planted {
    std::string name;
    std::int64_t age;
    bool stays;
  };
  const std::vector<Planted> files = {
      {own, 400 * kDay, true},                          // The start's own, however old.
      {CacheName(1), 91 * kDay, false},                 // Not started for 90 days.
      {CacheName(2), 89 * kDay, true},                  // Started within them.
      {own + ".rovanta-77-0.tmp", 2 * 60 * 60, false},  // A killed start's.
      {own + ".rovanta-77-1.tmp", 10 * 60, true},       // A start still writing, perhaps.
      {"notes.txt", 900 * kDay, true},                  // None of this program's names.
      {CacheName(3) + ".bak", 900 * kDay, true},
  };
  for (const Planted& f : files) {
    fs.AddFile(kFolder + f.name, ACache());
    fs.SetAge(kFolder + f.name, f.age);
  }
  // Named like cache files, but the player's: a file of other bytes, a link (to a cache file
  // even), a folder.
  fs.AddFile(kFolder + CacheName(4), "the player's own notes");
  fs.SetAge(kFolder + CacheName(4), 900 * kDay);
  fs.AddFile("/home/player/old.cache", ACache());
  fs.SetAge("/home/player/old.cache", 900 * kDay);
  fs.AddLink(kFolder + CacheName(5), "/home/player/old.cache");
  fs.SetAge(kFolder + CacheName(5), 900 * kDay);
  fs.AddFolder(kFolder + CacheName(6));

  TidyCacheFolder(fs, kFolder, own);

  for (const Planted& f : files) {
    EXPECT_EQ(fs.Exists(kFolder + f.name), f.stays) << f.name;
  }
  for (int n : {4, 5, 6}) EXPECT_TRUE(fs.Exists(kFolder + CacheName(n))) << n;
  EXPECT_TRUE(fs.Exists("/home/player/old.cache"));
}

TEST(CacheFolderTest, KeepsTheMostRecentlyStartedUpToItsLimit) {
  MemoryFileSystem fs;
  const std::string own = ScriptCacheFileName("/game");
  fs.AddFile(kFolder + own, ACache());
  fs.SetAge(kFolder + own, 80 * kDay);
  // 70 more, one a day; the oldest of all a player's file that does not count.
  constexpr int kOthers = 70;
  for (int n = 1; n <= kOthers; ++n) {
    fs.AddFile(kFolder + CacheName(n), ACache());
    fs.SetAge(kFolder + CacheName(n), n * kDay);
  }
  fs.AddFile(kFolder + CacheName(1000), "not a cache");
  fs.SetAge(kFolder + CacheName(1000), 85 * kDay);

  TidyCacheFolder(fs, kFolder, own);

  std::size_t left = 0;
  for (int n = 1; n <= kOthers; ++n) {
    const bool kept = fs.Exists(kFolder + CacheName(n));
    left += kept ? 1 : 0;
    EXPECT_EQ(kept, static_cast<std::size_t>(n) < kMostCacheFiles) << n;
  }
  EXPECT_EQ(left + 1, kMostCacheFiles);
  EXPECT_TRUE(fs.Exists(kFolder + own));
  EXPECT_TRUE(fs.Exists(kFolder + CacheName(1000)));
}

// The start does the upkeep, and keeps its own file's last write within a day of its last
// start, even where nothing in it changed, so that it is never taken for an unused one.
// Thousands of files named like cache files, none of them this program's: a start asks the
// age of a bounded number of them, the next start of others, and none is removed; of this
// program's own, the old ones go as the starts come to them, the recent ones stay.
TEST(CacheFolderTest, ThousandsOfFilesNamedLikeCachesCostAStartABoundedLook) {
  MemoryFileSystem fs;
  const std::string own = ScriptCacheFileName("/game");
  fs.AddFile(kFolder + own, ACache());
  constexpr int kPlayers = 3000;
  for (int n = 1; n <= kPlayers; ++n) {
    fs.AddFile(kFolder + CacheName(n), "the player's");
    fs.SetAge(kFolder + CacheName(n), 900 * kDay);
  }
  // Of the program's own, ten not started for 90 days and ten started lately.
  for (int n = kPlayers + 1; n <= kPlayers + 20; ++n) {
    fs.AddFile(kFolder + CacheName(n), ACache());
    fs.SetAge(kFolder + CacheName(n), (n <= kPlayers + 10 ? 100 : 1) * kDay);
  }
  std::size_t looks = 0, opens = 0;
  fs.SetHook([&](MemoryFileSystem::Op op, const std::string& path) {
    if (!path.starts_with(kFolder)) return;
    if (op == MemoryFileSystem::Op::kFileAge) ++looks;
    if (op == MemoryFileSystem::Op::kOpenForReading) ++opens;
  });
  for (std::uint64_t turn = 0; turn < 40; ++turn) {
    looks = opens = 0;
    TidyCacheFolder(fs, kFolder, own, turn * 1234567);
    EXPECT_EQ(looks, kMostCacheFilesLookedAt);
    EXPECT_LE(opens, kMostCacheFilesLookedAt);
  }
  fs.SetHook(nullptr);
  for (int n = 1; n <= kPlayers; ++n) ASSERT_TRUE(fs.Exists(kFolder + CacheName(n))) << n;
  for (int n = kPlayers + 1; n <= kPlayers + 20; ++n) {
    EXPECT_EQ(fs.Exists(kFolder + CacheName(n)), n > kPlayers + 10) << n;
  }
  EXPECT_TRUE(fs.Exists(kFolder + own));
}

TEST(CacheFolderTest, AStartTidiesAndRefreshesItsOwnCacheDaily) {
  MemoryFileSystem fs;
  fs.AddFile("/game/script/a.txt", testing::TitledScript("A"));
  const std::string stale = kFolder + CacheName(9) + ".rovanta-5-0.tmp";
  fs.AddFile(stale, "cut short");
  fs.SetAge(stale, 2 * 60 * 60);
  auto start = [&] {
    MsvcRandom random(1);
    Session session(fs, random);
    StartRequest request{.program_folder = "/game/", .kind = StartKind::kWrite};
    request.cache_folder = kFolder;
    request.wall_clock = [&fs] { return fs.clock(); };
    return session.Start(request).cache;
  };
  fs.SetClock(fs.clock() + 10 * 1'000'000'000LL);
  EXPECT_TRUE(start().written);
  EXPECT_FALSE(fs.Exists(stale));
  fs.SetClock(fs.clock() + 60 * 1'000'000'000LL);
  EXPECT_TRUE(start().unchanged);
  fs.SetClock(fs.clock() + (kDay + 1) * 1'000'000'000LL);
  const StartCacheReport a_day_later = start();
  EXPECT_FALSE(a_day_later.unchanged);
  EXPECT_TRUE(a_day_later.written);
  EXPECT_EQ(a_day_later.trusted, 1u);
}

}  // namespace
}  // namespace rovanta
