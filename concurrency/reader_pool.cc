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

namespace {

// How long the last thread to run out of work waits for more, awake: about the time a walk
// on a warm cache takes to give the next batch, and a small part of a start.
constexpr std::chrono::microseconds kStayAwake{200};

// Tells the processor this thread only waits, so that it spends less on the loop.
inline void Pause() {
#if defined(__i386__) || defined(__x86_64__)
  __builtin_ia32_pause();
#endif
}

}  // namespace

ReaderPool::ReaderPool(std::size_t threads, std::function<bool(std::size_t)> work)
    // A thread that waits awake on the only processor would keep the giver from giving.
    : work_(std::move(work)), may_stay_awake_(UsableProcessors() > 1), threads_(threads) {
  if (threads == 0) {
    all_made_ = true;
    return;
  }
  StartNext(0);
}

ReaderPool::~ReaderPool() {
  {
    std::lock_guard<ThreadLock> lock(mutex_);
    stop_ = true;
  }
  // Seen by a thread that waits awake, too.
  wakes_.fetch_add(1);
  wake_.notify_all();
  // In the order they were made: each thread is made before the one that made it ends.
  for (std::thread& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
}

void ReaderPool::StartNext(std::size_t worker) {
  if (worker < threads_.size()) {
    // A system that gives no more threads leaves the work to those there are, and to the
    // caller.
    try {
      threads_[worker] = std::thread([this, worker] { Run(worker); });
      return;
    } catch (const std::system_error&) {
    }
  }
  {
    std::lock_guard<ThreadLock> lock(mutex_);
    all_made_ = true;
  }
  started_all_.notify_all();
}

std::size_t ReaderPool::size() const {
  std::unique_lock<ThreadLock> lock(mutex_);
  started_all_.wait(lock, [&] { return all_made_; });
  return running_.load();
}

void ReaderPool::Wake(bool piling_up) {
  wakes_.fetch_add(1);
  // A thread that is awake, or waits awake, looks for work again before it sleeps.
  const std::size_t sleeping = sleeping_.load();
  if (sleeping == 0) return;
  if (!piling_up && (sleeping < running_.load() || staying_awake_.load())) return;
  WakeOne();
}

void ReaderPool::WakeAnother() {
  if (sleeping_.load() == 0) return;
  // Counted, or the thread woken would find nothing new and sleep again.
  wakes_.fetch_add(1);
  WakeOne();
}

void ReaderPool::WakeOne() {
  ++woken_;
  // Taken and let go so that a thread between counting itself asleep and sleeping is asleep
  // by the time it is woken.
  { std::lock_guard<ThreadLock> lock(mutex_); }
  wake_.notify_one();
}

bool ReaderPool::StayedAwakeFor(std::uint64_t seen) {
  bool expected = false;
  if (!may_stay_awake_ || !staying_awake_.compare_exchange_strong(expected, true)) return false;
  const auto until = std::chrono::steady_clock::now() + kStayAwake;
  bool came = false;
  for (unsigned turn = 1;; ++turn) {
    if (wakes_.load() != seen) {
      came = true;
      break;
    }
    Pause();
    if (turn % 64 == 0 && std::chrono::steady_clock::now() > until) break;
  }
  staying_awake_.store(false);
  return came;
}

void ReaderPool::Run(std::size_t worker) {
  // Counted before it makes the next, so that the count is whole once the last is made.
  running_.fetch_add(1);
  StartNext(worker + 1);
  std::unique_lock<ThreadLock> lock(mutex_);
  while (!stop_) {
    const std::uint64_t seen = wakes_.load();
    lock.unlock();
    while (work_(worker)) {
    }
    const bool more = StayedAwakeFor(seen);
    lock.lock();
    if (more || stop_) continue;
    sleeping_.fetch_add(1);
    // Woken, or not: either way it looks for work again.
    if (wakes_.load() == seen) wake_.wait_for(lock, kNap);
    sleeping_.fetch_sub(1);
  }
}

}  // namespace rovanta
