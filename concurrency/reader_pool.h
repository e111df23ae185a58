#pragma once

#include <atomic>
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
/// machine, an interrupt to another processor too), paid by the thread that hands the work
/// out. So Wake wakes a thread only when none is awake to find the work; a worker that
/// leaves work behind wakes the next itself (WakeAnother), off the giver's path; and where
/// the process has processors to spare, the last thread to run out stays awake a moment for
/// the next work, which on a warm cache comes within tens of microseconds.
class ReaderPool {
 public:
  /// Starts up to `threads` threads; fewer when the system gives no more (see size()).
  ReaderPool(std::size_t threads, std::function<bool(std::size_t worker)> work);
  /// Stops the threads once each has finished the work in hand.
  ~ReaderPool();
  ReaderPool(const ReaderPool&) = delete;
  ReaderPool& operator=(const ReaderPool&) = delete;

  /// There is new work. Wakes a sleeping thread when every thread sleeps, or with
  /// `piling_up` (the threads awake are not keeping up); otherwise costs no call.
  void Wake(bool piling_up = false);

  /// From a worker that leaves work for others: wakes one more thread if one sleeps.
  void WakeAnother();

  /// How many threads run.
  std::size_t size() const { return threads_.size(); }

  /// How many times a sleeping thread was woken so far (by Wake or WakeAnother).
  std::size_t woken() const { return woken_.load(); }

  /// How many threads sleep now, waiting for Wake.
  std::size_t asleep() const { return sleeping_.load(); }

 private:
  void Run(std::size_t worker);
  void WakeOne();
  bool StayedAwakeFor(std::uint64_t seen);

  std::function<bool(std::size_t)> work_;
  ThreadLock mutex_;
  ThreadSignal wake_;
  // Both read without the lock: Wake counts first and then looks for sleepers, a thread counts
  // itself asleep and then looks at the count, so that one of the two always sees the other.
  std::atomic<std::uint64_t> wakes_{0};
  std::atomic<std::size_t> sleeping_{0};
  std::atomic<bool> staying_awake_{false};  // A thread waits, awake, for the next work.
  std::atomic<std::size_t> woken_{0};
  const bool may_stay_awake_;
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace rovanta
