#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace rovanta {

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

  /// There is new work.
  void Wake();

  /// How many threads run.
  std::size_t size() const { return threads_.size(); }

 private:
  void Run(std::size_t worker);

  std::function<bool(std::size_t)> work_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::uint64_t wakes_ = 0;
  std::size_t sleeping_ = 0;
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace rovanta
