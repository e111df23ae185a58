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
    std::lock_guard<ThreadLock> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void ReaderPool::Wake() {
  wakes_.fetch_add(1);
  // Nobody asleep: a thread that is awake looks for work again before it sleeps.
  if (sleeping_.load() == 0) return;
  // Taken and let go so that a thread between counting itself asleep and sleeping is asleep
  // by the time it is woken.
  { std::lock_guard<ThreadLock> lock(mutex_); }
  wake_.notify_one();
}

void ReaderPool::Run(std::size_t worker) {
  std::unique_lock<ThreadLock> lock(mutex_);
  while (!stop_) {
    const std::uint64_t seen = wakes_.load();
    lock.unlock();
    while (work_(worker)) {
    }
    lock.lock();
    sleeping_.fetch_add(1);
    wake_.wait(lock, [&] { return stop_ || wakes_.load() != seen; });
    sleeping_.fetch_sub(1);
  }
}

}  // namespace rovanta
