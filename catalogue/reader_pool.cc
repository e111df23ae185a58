#include "catalogue/reader_pool.h"

#include <system_error>

namespace rovanta {

ReaderPool::ReaderPool(std::size_t threads, std::function<bool(std::size_t)> work)
    : work_(std::move(work)) {
  threads_.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) {
    // A system that gives no more threads leaves the work to those there are, and to the
    // caller.
    try {
      threads_.emplace_back([this, i] { Run(i); });
    } catch (const std::system_error&) {
      break;
    }
  }
}

ReaderPool::~ReaderPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void ReaderPool::Wake() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++wakes_;
    // Nobody asleep: a thread that is awake looks for work again before it sleeps.
    if (sleeping_ == 0) return;
  }
  wake_.notify_one();
}

void ReaderPool::Run(std::size_t worker) {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stop_) {
    const std::uint64_t seen = wakes_;
    lock.unlock();
    while (work_(worker)) {
    }
    lock.lock();
    ++sleeping_;
    wake_.wait(lock, [&] { return stop_ || wakes_ != seen; });
    --sleeping_;
  }
}

}  // namespace rovanta
