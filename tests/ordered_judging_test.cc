// The ordered stage on its own, with no file system: a judge that sleeps for random spells
// makes the readers finish in any order, and the results must still come in the order given,
// on the giving thread, each judged once, and once the readers run none on the giving thread;
// on Windows on the system's slim locks and on the fallback for systems without them.

#include "concurrency/ordered_judging.h"

#include "concurrency/thread_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace rovanta {
namespace {

struct Item {
  int index = -1;
  bool judged = false;  // Passed items are delivered as given.
  bool kept = false;    // Filled to wait for a reader.
  int result = 0;
};

struct Sleeper {
  std::mt19937 random{std::random_device{}()};
};

int Answer(int index) { return index * 7 + 1; }

struct Delivery {
  std::vector<Item> delivered;
  std::vector<std::thread::id> delivered_on;
  std::size_t threads = 0;
  int judged_by_giver = 0;  // Before Finish.
};

// Sets which locks the stages made in its scope use, and puts back the default after.
class LockKind {
 public:
  explicit LockKind(bool system) { UseSystemThreadLocks(system); }
  ~LockKind() { UseSystemThreadLocks(true); }
};

std::string LockName(bool system) {
  return system && SystemThreadLocksExist() ? "the system's locks" : "the portable locks";
}

// `count` items, every fifth passed rather than judged.
Delivery Feed(ReaderPolicy policy, std::size_t window, int count,
              std::vector<std::atomic<int>>* judged) {
  Delivery run;
  const std::thread::id giver = std::this_thread::get_id();
  bool giving = true;  // The giver's alone.
  auto judge = [&](Item& item, Sleeper& sleeper) {
    if (std::this_thread::get_id() == giver && giving) ++run.judged_by_giver;
    std::uniform_int_distribution<int> spell(0, 300);
    std::this_thread::sleep_for(std::chrono::microseconds(spell(sleeper.random)));
    item.result = Answer(item.index);
    ++(*judged)[static_cast<std::size_t>(item.index)];
  };
  auto deliver = [&](Item& item) {
    run.delivered.push_back(item);
    run.delivered_on.push_back(std::this_thread::get_id());
  };
  OrderedJudging<Item, Sleeper> stage(policy, judge, deliver, {}, window);
  for (int i = 0; i < count; ++i) {
    if (i % 5 == 4) {
      stage.Pass([&](Item& item, bool) {
        item.index = i;
        item.judged = false;
        item.result = -i;
      });
    } else {
      stage.Judge([&](Item& item, bool) {
        item.index = i;
        item.judged = true;
        item.result = 0;
      });
    }
    // However slow the readers, no more than the window waits once Judge or Pass returns.
    const std::size_t waiting = static_cast<std::size_t>(i) + 1 - run.delivered.size();
    if (waiting >= window) ADD_FAILURE() << waiting << " wait after item " << i;
  }
  giving = false;
  stage.Finish();
  run.threads = stage.threads();
  return run;
}

TEST(OrderedJudging, DeliversInTheOrderGivenWhateverTheThreads) {
  struct Case {
    ReaderPolicy policy;
    std::size_t window;
  };
  const Case cases[] = {
      {ReaderPolicy::Never(), OrderedJudging<Item, Sleeper>::kWindow},
      {ReaderPolicy::Always(1), 1024},
      {ReaderPolicy::Always(3), 1024},
      {ReaderPolicy::Always(8), 1024},
      {ReaderPolicy::Always(8), 512},
      // A full window: the giving thread waits for the readers, and may judge an item no
      // reader has taken.
      {ReaderPolicy::Always(8), 1},
      {ReaderPolicy::Always(4), 5},
      {ReaderPolicy::Always(2), 40},
  };
  constexpr int kCount = 300;
  for (const bool system : {true, false}) {
    const LockKind kind(system);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.policy.threads) + " readers, window " +
                   std::to_string(c.window) + ", " + LockName(system));
      std::vector<std::atomic<int>> judged(kCount);
      const Delivery run = Feed(c.policy, c.window, kCount, &judged);
      EXPECT_EQ(run.threads, c.policy.threads);
      // Given with room to spare, the giver never waits, and so judges nothing once readers
      // run.
      if (run.threads > 0 && c.window > static_cast<std::size_t>(kCount)) {
        EXPECT_EQ(run.judged_by_giver, 0);
      }
      ASSERT_EQ(run.delivered.size(), static_cast<std::size_t>(kCount));
      for (int i = 0; i < kCount; ++i) {
        const Item& item = run.delivered[static_cast<std::size_t>(i)];
        ASSERT_EQ(item.index, i);
        EXPECT_EQ(item.result, item.judged ? Answer(i) : -i) << i;
        EXPECT_EQ(judged[static_cast<std::size_t>(i)].load(), item.judged ? 1 : 0) << i;
        EXPECT_EQ(run.delivered_on[static_cast<std::size_t>(i)], std::this_thread::get_id()) << i;
      }
    }
  }
}

// The system's slim locks wherever the system has them, and the fallback when told: both
// kinds run the tests above on Windows.
TEST(OrderedJudging, LocksAreTheSystemsWhereItHasThem) {
#ifdef _WIN32
  EXPECT_TRUE(SystemThreadLocksExist());
#else
  EXPECT_FALSE(SystemThreadLocksExist());
#endif
  {
    const LockKind kind(false);
    EXPECT_FALSE(ThreadLock().uses_system());
  }
  EXPECT_EQ(ThreadLock().uses_system(), SystemThreadLocksExist());
}

// A few items, fewer than the readers are woken for at once, reach them on Flush while the
// giver goes on with other work (a folder's listing), and are not left until it gives more.
TEST(OrderedJudging, FlushHandsTheItemsGivenToTheReaders) {
  for (const bool system : {true, false}) {
    SCOPED_TRACE(LockName(system));
    const LockKind kind(system);
    std::atomic<int> judged{0};
    OrderedJudging<Item, Sleeper> stage(
        ReaderPolicy::Always(2), [&](Item&, Sleeper&) { ++judged; }, [](Item&) {});
    for (int i = 0; i < 3; ++i) stage.Judge([&](Item& item, bool) { item.index = i; });
    stage.Flush();
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (judged.load() < 3 && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(judged.load(), 3);
    stage.Finish();
  }
}

// Waking the readers is a call into the system, which on a warm cache costs more than a
// reader takes to judge an item: they are woken once for 32 items given, not for each, and
// not left asleep past 32 either, nor past a Flush. Passed items need no reader.
TEST(OrderedJudging, WakesTheReadersOnceEvery32Items) {
  struct Case {
    int judged;
    bool passes_between;  // A passed item after each judged one.
    std::size_t wakes;    // Once they are given.
    std::size_t after_flush;
  };
  const Case cases[] = {
      {1, false, 0, 1},  {31, false, 0, 1},  {32, false, 1, 1},     {33, false, 1, 2},
      {64, false, 2, 2}, {100, false, 3, 4}, {1000, false, 31, 32}, {31, true, 0, 1},
      {32, true, 1, 1},  {96, true, 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.judged) + " judged" +
                 (c.passes_between ? ", passes between" : ""));
    std::atomic<int> judged{0};
    OrderedJudging<Item, Sleeper> stage(
        ReaderPolicy::Always(2), [&](Item&, Sleeper&) { ++judged; }, [](Item&) {});
    for (int i = 0; i < c.judged; ++i) {
      stage.Judge([&](Item& item, bool) { item.index = i; });
      if (c.passes_between) stage.Pass([&](Item& item, bool) { item.index = -1; });
    }
    EXPECT_EQ(stage.wakes(), c.wakes);
    stage.Flush();
    EXPECT_EQ(stage.wakes(), c.after_flush);
    stage.Finish();
    EXPECT_EQ(judged.load(), c.judged);
  }
}

// Left without Finish, the stage still delivers all it was given before its readers stop.
TEST(OrderedJudging, DeliversEverythingBeforeItGoes) {
  std::vector<int> delivered;
  {
    OrderedJudging<Item, Sleeper> stage(
        ReaderPolicy::Always(4),
        [](Item& item, Sleeper&) {
          std::this_thread::sleep_for(std::chrono::microseconds(50));
          item.result = Answer(item.index);
        },
        [&](Item& item) { delivered.push_back(item.result); });
    for (int i = 0; i < 50; ++i) stage.Judge([&](Item& item, bool) { item.index = i; });
  }
  ASSERT_EQ(delivered.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(delivered[static_cast<std::size_t>(i)], Answer(i)) << i;
}

// kWhenWorthIt on a clock the test moves: the readers start right after the item at which
// the times judged so far first show they pay, or where there are processors to spare, a
// few dozen items in, and never on a few quick items. Until then each item is judged and
// delivered on the giving thread before Judge returns.
TEST(OrderedJudging, StartsReadersOnceTheyPay) {
  using std::chrono::microseconds;
  struct Case {
    std::chrono::nanoseconds per_item;
    int count;
    int start_after;  // -1: never.
  };
  const bool warm = UsableProcessors() > 1;
  const Case cases[] = {
      {std::chrono::milliseconds(1), 200, 2},
      {microseconds(25), 200, warm ? 32 : 80},  // 2 ms at 25 us each.
      {microseconds(24), 200, warm ? 32 : -1},  // Quicker than a disk.
      {microseconds(1), 200, warm ? 32 : -1},
      {microseconds(1), 32, -1},  // A few, however many processors.
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.per_item.count()) + " ns each, " + std::to_string(c.count));
    const int kCount = c.count;
    std::chrono::nanoseconds now{};
    std::vector<int> delivered;
    std::vector<bool> kept;
    std::atomic<int> off_thread{0};
    const std::thread::id giver = std::this_thread::get_id();
    OrderedJudging<Item, Sleeper> stage(
        ReaderPolicy::WhenWorthIt(2),
        [&](Item& item, Sleeper&) {
          if (std::this_thread::get_id() != giver) ++off_thread;
          item.result = Answer(item.index);
        },
        [&](Item& item) {
          delivered.push_back(item.index);
          kept.push_back(item.kept);
        },
        [&] { return now += c.per_item; });
    const int inline_items = c.start_after < 0 ? kCount : c.start_after;
    for (int i = 0; i < kCount; ++i) {
      stage.Judge([&](Item& item, bool keep) {
        item.index = i;
        item.kept = keep;
      });
      if (i < inline_items) {
        ASSERT_EQ(stage.threads(), 0u) << "after item " << i;
        ASSERT_EQ(delivered.size(), static_cast<std::size_t>(i) + 1);
      } else {
        ASSERT_EQ(stage.threads(), 2u) << "after item " << i;
      }
    }
    stage.Finish();
    ASSERT_EQ(delivered.size(), static_cast<std::size_t>(kCount));
    for (int i = 0; i < kCount; ++i) {
      EXPECT_EQ(delivered[static_cast<std::size_t>(i)], i);
      // Only an item that waits for a reader must hold its own copies.
      EXPECT_EQ(kept[static_cast<std::size_t>(i)], i >= inline_items) << i;
    }
    if (c.start_after < 0) {
      EXPECT_EQ(off_thread.load(), 0);
    }
  }
}

}  // namespace
}  // namespace rovanta
