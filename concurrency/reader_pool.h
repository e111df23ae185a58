#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "concurrency/thread_lock.h"

namespace rovanta {

/// How many processors this process may run on (at least 1): those of its affinity where the
/// system tells it, so that a process pinned to one processor counts one.
std::size_t UsableProcessors();

/// A few threads for reads that wait on the disk rather than on the processor: each runs
/// `work` with its own number (0 up) for as long as it finds something to do (`work` gives
/// false when it found nothing), then sleeps until Wake. What the work is, how it is handed
/// out and where its results go is the caller's.
///
/// Every wake of a sleeping thread is a call into the system (under Wine, and on a virtual
/// machine, an interrupt to another processor too), and so is every thread made: the giver
/// pays for neither where it can be helped. It makes the first thread only, and each thread
/// makes the next before it works. Wake wakes a thread only when none is awake to find the
/// work, or the work piles up; a worker that leaves work behind wakes the next itself
/// (WakeAnother); and where the process has processors to spare, the last thread to run out
/// stays awake a moment for the next work, which on a warm cache comes within tens of
/// microseconds. A sleeping thread also looks for work now and then unwoken, so that a wake
/// lost anywhere costs a few milliseconds, never the run.
class ReaderPool {
 public:
  /// Starts the first of up to `threads` threads, which start the others; fewer when the
  /// system gives no more (see size()).
  ReaderPool(std::size_t threads, std::function<bool(std::size_t worker)> work);
  /// Stops the threads once each has finished the work in hand.
  ~ReaderPool();
  ReaderPool(const ReaderPool&) = delete;
  ReaderPool& operator=(const ReaderPool&) = delete;

  /// There is new work. Wakes a sleeping thread when no thread is awake to find it, or with
  /// `piling_up` (the threads awake are not keeping up); otherwise costs no call.
  void Wake(bool piling_up = false);

  /// From a worker that leaves work for others: wakes one more thread if one sleeps.
  void WakeAnother();

  /// How many threads run, once every thread that could be made is: 0 when not even the first
  /// could be.
  std::size_t size() const;

  /// Whether the first thread runs (the others may still be starting): without it, nothing
  /// is ever worked.
  bool any() const { return threads_.empty() ? false : threads_.front().joinable(); }

  /// How many times a sleeping thread was woken so far (by Wake or WakeAnother).
  std::size_t woken() const { return woken_.load(); }

  /// How long a sleeping thread sleeps at most before it looks for work unwoken.
  static constexpr std::chrono::milliseconds kNap{10};

 private:
  void Run(std::size_t worker);
  void StartNext(std::size_t worker);
  void WakeOne();
  bool StayedAwakeFor(std::uint64_t seen);

  std::function<bool(std::size_t)> work_;
  const bool may_stay_awake_;
  mutable ThreadLock mutex_;
  ThreadSignal wake_;
  mutable ThreadSignal started_all_;  // Once every thread that could be made is.
  // Read without the lock: Wake counts first and then looks for sleepers, a thread counts
  // itself asleep and then looks at the count, so that one of the two always sees the other.
  std::atomic<std::uint64_t> wakes_{0};
  std::atomic<std::size_t> sleeping_{0};
  std::atomic<std::size_t> running_{0};     // Threads made so far.
  std::atomic<bool> staying_awake_{false};  // A thread waits, awake, for the next work.
  std::atomic<std::size_t> woken_{0};
  bool stop_ = false;      // Under mutex_.
  bool all_made_ = false;  // Under mutex_.
  // One per thread wanted, each made by the one before; those the system refused stay empty.
  std::vector<std::thread> threads_;
};

}  // namespace rovanta
