// The pool on its own: it goes only once none of its threads is working, and a thread looks
// for work now and then unwoken, so that a wake lost anywhere costs a nap, never the run.

#include "concurrency/reader_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace rovanta {
namespace {

using std::chrono::milliseconds;
using Steady = std::chrono::steady_clock;

// Waits up to a generous time for `done`, for a loaded machine.
template <typename Done>
bool Within(std::chrono::seconds most, Done done) {
  const Steady::time_point until = Steady::now() + most;
  while (!done()) {
    if (Steady::now() > until) return false;
    std::this_thread::sleep_for(milliseconds(1));
  }
  return true;
}

// The work a pool's threads run may use what its owner destroys right after the pool: the
// pool waits for the work in hand and never starts any after.
TEST(ReaderPool, GoesOnlyOnceNoThreadWorks) {
  std::atomic<bool> inside{false};
  std::atomic<int> calls{0};
  std::atomic<bool> slow{true};
  auto pool = std::make_unique<ReaderPool>(4, [&](std::size_t) {
    ++calls;
    if (!slow.exchange(false)) return false;
    inside = true;
    std::this_thread::sleep_for(milliseconds(50));
    inside = false;
    return false;
  });
  ASSERT_TRUE(Within(std::chrono::seconds(20), [&] { return inside.load(); }));
  pool.reset();
  EXPECT_FALSE(inside.load());
  const int after = calls.load();
  std::this_thread::sleep_for(ReaderPool::kNap * 3);
  EXPECT_EQ(calls.load(), after);
}

// Work that appears with no Wake (a wake gone astray) is found by a sleeping thread after a
// nap at most.
TEST(ReaderPool, WorkGivenWithoutAWakeIsFoundAfterANap) {
  std::atomic<bool> given{false};
  std::atomic<bool> done{false};
  std::atomic<int> calls{0};
  ReaderPool pool(1, [&](std::size_t) {
    ++calls;
    if (!given.exchange(false)) return false;
    done = true;
    return true;
  });
  ASSERT_EQ(pool.size(), 1u);
  // Past its moment awake: asleep by now.
  ASSERT_TRUE(Within(std::chrono::seconds(20), [&] { return calls.load() > 0; }));
  std::this_thread::sleep_for(milliseconds(20));
  given = true;
  EXPECT_TRUE(Within(std::chrono::seconds(5), [&] { return done.load(); }));
  EXPECT_EQ(pool.woken(), 0u);
}

}  // namespace
}  // namespace rovanta
