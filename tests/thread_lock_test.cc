// ThreadLock on its own: one thread in it at a time, also on coming back from a wait on a
// ThreadSignal, on the system's slim locks where there are some and on the fallback. A lock
// that lets two in (a slim lock taken shared) shows here as two threads counted inside at once;
// one that lets none out again fails here within a bounded time, rather than as a run that
// hangs somewhere else.

#include "concurrency/thread_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace rovanta {
namespace {

constexpr int kThreads = 4;
constexpr int kRounds = 2000;

// What the threads share; held by each of them, so that threads left stuck in a broken lock
// can be let go of without pulling it from under them.
struct Crowd {
  ThreadLock lock;
  ThreadSignal signal;
  std::atomic<int> inside{0};
  std::atomic<int> most_inside{0};
  std::atomic<bool> stop{false};  // Set once two were seen inside: the rest is of no use.
  std::uint64_t ticks = 0;        // Under `lock`.
  int running = kThreads;         // Under `lock`.

  // Outside the lock under test, for the test's own bounded wait.
  std::mutex finished_mutex;
  std::condition_variable finished_signal;
  int finished = 0;

  void Enter() {
    const int now = inside.fetch_add(1) + 1;
    int most = most_inside.load();
    while (now > most && !most_inside.compare_exchange_weak(most, now)) {
    }
    if (now > 1 && !stop.exchange(true)) {
      // The test need wait no longer.
      std::lock_guard<std::mutex> hold(finished_mutex);
      finished_signal.notify_one();
    }
  }
  void Leave() { inside.fetch_sub(1); }
};

void Mingle(const std::shared_ptr<Crowd>& crowd) {
  for (int round = 0; round < kRounds && !crowd->stop.load(); ++round) {
    std::unique_lock<ThreadLock> hold(crowd->lock);
    crowd->Enter();
    const std::uint64_t seen = ++crowd->ticks;
    // Every tick is told, so that a thread waiting for one is never left asleep.
    crowd->signal.notify_all();
    if (round % 8 == 4 && crowd->running > 1) {
      crowd->Leave();
      crowd->signal.wait(
          hold, [&] { return crowd->ticks != seen || crowd->running == 1 || crowd->stop.load(); });
      // Woken, the lock is this thread's again, and only this thread's.
      crowd->Enter();
    }
    // A while inside, for another thread to come in if the lock lets it.
    std::this_thread::yield();
    crowd->Leave();
  }
  {
    std::lock_guard<ThreadLock> hold(crowd->lock);
    --crowd->running;
    crowd->signal.notify_all();
  }
  std::lock_guard<std::mutex> hold(crowd->finished_mutex);
  ++crowd->finished;
  crowd->finished_signal.notify_one();
}

TEST(ThreadLock, LetsOneThreadInAtATime) {
  for (const bool system : {true, false}) {
    UseSystemThreadLocks(system);
    auto crowd = std::make_shared<Crowd>();
    UseSystemThreadLocks(true);
    SCOPED_TRACE(crowd->lock.uses_system() ? "the system's locks" : "the portable locks");
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) threads.emplace_back(Mingle, crowd);

    // Until all are done, or two were seen inside; then a little longer for the rest to
    // leave, if the lock lets them.
    bool finished = false;
    {
      std::unique_lock<std::mutex> hold(crowd->finished_mutex);
      auto all_done = [&] { return crowd->finished == kThreads; };
      crowd->finished_signal.wait_for(hold, std::chrono::seconds(20),
                                      [&] { return all_done() || crowd->stop.load(); });
      finished =
          all_done() || crowd->finished_signal.wait_for(hold, std::chrono::seconds(2), all_done);
    }
    EXPECT_EQ(crowd->most_inside.load(), 1) << "threads in the lock at once";
    if (!finished) {
      ADD_FAILURE() << kThreads - crowd->finished << " of " << kThreads
                    << " threads still in the lock or waiting for it";
      // Stuck for good: they keep what they share, and the process ends them.
      for (std::thread& thread : threads) thread.detach();
      continue;
    }
    for (std::thread& thread : threads) thread.join();
  }
}

}  // namespace
}  // namespace rovanta
