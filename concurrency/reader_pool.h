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
class ReaderPool {
 public:
  /// Starts up to `threads` threads; fewer when the system gives no more (see size()).
  ReaderPool(std::size_t threads, std::function<bool(std::size_t worker)> work);
  /// Stops the threads once each has finished the work in hand.
  ~ReaderPool();
  ReaderPool(const ReaderPool&) = delete;
  ReaderPool& operator=(const ReaderPool&) = delete;

  /// There is new work. Costs no lock while every thread is awake.
  void Wake();

  /// How many threads run.
  std::size_t size() const { return threads_.size(); }

 private:
  void Run(std::size_t worker);

  std::function<bool(std::size_t)> work_;
  ThreadLock mutex_;
  ThreadSignal wake_;
  // Both read without the lock: Wake counts first and then looks for sleepers, a thread counts
  // itself asleep and then looks at the count, so that one of the two always sees the other.
  std::atomic<std::uint64_t> wakes_{0};
  std::atomic<std::size_t> sleeping_{0};
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace rovanta
