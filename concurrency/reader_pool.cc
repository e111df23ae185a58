#include "concurrency/reader_pool.h"

#include <system_error>

#ifdef _WIN32
#include <windows.h>
#elif defined(__linux__)
#include <sched.h>
#endif

namespace rovanta {

std::size_t UsableProcessors() {
#ifdef _WIN32
  DWORD_PTR process = 0, system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
    std::size_t count = 0;
    for (; process != 0; process &= process - 1) ++count;
    return count;
  }
#elif defined(__linux__)
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
    return static_cast<std::size_t>(CPU_COUNT(&set));
  }
#endif
  const unsigned count = std::thread::hardware_concurrency();
  return count == 0 ? 1 : count;
}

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
