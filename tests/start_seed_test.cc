#include "app/start_seed.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <set>
#include <thread>

namespace rovanta {
namespace {

// Two copies started in the same second differ in their process id or in the fine clock, or
// both; either alone must give another seed, and so must another second.
TEST(StartSeedTest, EachIngredientChangesTheSeed) {
  constexpr std::uint64_t kSecond = 1700000000, kPid = 4242, kClock = 123456789012345;
  const std::uint32_t base = MixStartSeed(kSecond, kPid, kClock);
  struct Case {
    const char* what;
    std::uint64_t seconds, pid, clock;
  } cases[] = {
      {"the next process id", kSecond, kPid + 1, kClock},
      {"a process id far off", kSecond, kPid + 4096, kClock},
      {"the next tick", kSecond, kPid, kClock + 1},
      {"a tick in the high bits only", kSecond, kPid, kClock + (std::uint64_t{1} << 40)},
      {"the next second", kSecond + 1, kPid, kClock},
  };
  for (const Case& c : cases) {
    EXPECT_NE(MixStartSeed(c.seconds, c.pid, c.clock), base) << c.what;
  }
}

// Copies started one after another draw from ticks close together: none of those seeds may
// meet another.
TEST(StartSeedTest, NeighbouringTicksAndProcessesGiveDistinctSeeds) {
  std::set<std::uint32_t> seeds;
  for (std::uint64_t pid = 100; pid < 110; ++pid) {
    for (std::uint64_t tick = 0; tick < 500; ++tick) {
      seeds.insert(MixStartSeed(1700000000, pid, 5000000 + tick));
    }
  }
  EXPECT_EQ(seeds.size(), 10u * 500u);
}

TEST(StartSeedTest, TwoSeedsTakenInTheSameSecondDiffer) {
  // A second may turn between the two: then the pair proves nothing, and is taken again.
  for (int attempt = 0; attempt < 5; ++attempt) {
    const std::time_t before = std::time(nullptr);
    const std::uint32_t first = StartSeed(4242);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const std::uint32_t second = StartSeed(4242);
    if (std::time(nullptr) != before) continue;
    EXPECT_NE(first, second);
    return;
  }
  FAIL() << "no two seeds could be taken within one second";
}

}  // namespace
}  // namespace rovanta
