#include "concurrency/reader_pool.h"

#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "concurrency/thread_lock.h"

#ifdef _WIN32
#include <windows.h>
#elif defined(__linux__)
#include <pthread.h>
#include <sched.h>
#include <unistd.h>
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

#ifdef __linux__
// Linux starts a new thread on the processor of the thread that made it, and there it waits
// while that one keeps working, until the scheduler next balances its processors: as much as
// a tick (4 ms) later, most of the walk of a small folder. So each reader is put on another
// of the processors the process may use from the start, and once it runs it may use all of
// them again (FreeToMove). The processor the giver ran on when the pool was made (`giver`) is
// left to it.
int ThisProcessor() { return sched_getcpu(); }

void PlaceAway(std::thread& thread, std::size_t worker, int giver) {
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
  for (const int busy : {sched_getcpu(), giver}) {
    if (busy >= 0 && busy < CPU_SETSIZE) CPU_CLR(busy, &allowed);
  }
  const int others = CPU_COUNT(&allowed);
  if (others == 0) return;
  int pick = static_cast<int>(worker % static_cast<std::size_t>(others));
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (!CPU_ISSET(cpu, &allowed) || pick-- > 0) continue;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    pthread_setaffinity_np(thread.native_handle(), sizeof one, &one);
    return;
  }
}

// Lets the calling reader run on any processor the process's first thread may.
void FreeToMove() {
  cpu_set_t allowed;
  if (sched_getaffinity(getpid(), sizeof allowed, &allowed) == 0) {
    sched_setaffinity(0, sizeof allowed, &allowed);
  }
}
#else
int ThisProcessor() { return -1; }
void PlaceAway(std::thread&, std::size_t, int) {}
void FreeToMove() {}
#endif

}  // namespace

struct ReaderPool::Shared {
  Shared(std::size_t threads, std::function<bool(std::size_t)> work)
      : work(std::move(work)),
        wanted(threads),
        may_stay_awake(UsableProcessors() > 1),
        giver_processor(ThisProcessor()) {}

  // Makes thread `worker`, which keeps `self`; false when the system gives no more.
  static bool Make(const std::shared_ptr<Shared>& self, std::size_t worker) {
    // Counted before it runs, so that the count is whole once the last is made, and a thread
    // not yet running counts as one that will look for work.
    self->running.fetch_add(1);
    try {
      std::thread thread([self, worker] { self->Run(worker, self); });
      PlaceAway(thread, worker, self->giver_processor);
#ifdef _WIN32
      // Waited for as the pool goes (Join): Windows ends the threads still running when the
      // process ends, wherever they are, and one stopped inside the C runtime's own end of a
      // thread could keep the process from ending.
      std::lock_guard<ThreadLock> lock(self->mutex);
      self->threads.push_back(std::move(thread));
#else
      // Never waited for: the pool ends without it (see Stop), and the thread with its work.
      thread.detach();
#endif
      return true;
    } catch (const std::system_error&) {
      self->running.fetch_sub(1);
      return false;
    }
  }

  void MakeTheOthers(const std::shared_ptr<Shared>& self) {
    for (std::size_t worker = 1; worker < wanted && Make(self, worker); ++worker) {
    }
    AllMade();
  }

  void AllMade() {
    {
      std::lock_guard<ThreadLock> lock(mutex);
      all_made = true;
    }
    made.notify_all();
  }

  void Run(std::size_t worker, const std::shared_ptr<Shared>& self) {
    FreeToMove();
    if (worker == 0) MakeTheOthers(self);
    std::unique_lock<ThreadLock> lock(mutex);
    for (;;) {
      const std::uint64_t seen = wakes.load();
      lock.unlock();
      // Counted in before it looks at `stopped`, which Stop sets before it counts: either
      // this thread sees it, or Stop waits for it to leave the work.
      working.fetch_add(1);
      if (stopped.load()) {
        working.fetch_sub(1);
        return;
      }
      while (work(worker)) {
      }
      working.fetch_sub(1);
      const bool more = StayedAwakeFor(seen);
      lock.lock();
      if (more || stopped.load()) continue;
      sleeping.fetch_add(1);
      // Woken, or not: either way it looks for work again.
      if (wakes.load() == seen) wake.wait_for(lock, kNap);
      sleeping.fetch_sub(1);
    }
  }

  bool StayedAwakeFor(std::uint64_t seen) {
    bool expected = false;
    if (!may_stay_awake || !staying_awake.compare_exchange_strong(expected, true)) return false;
    const auto until = std::chrono::steady_clock::now() + kStayAwake;
    bool came = false;
    for (unsigned turn = 1;; ++turn) {
      if (wakes.load() != seen) {
        came = true;
        break;
      }
      PauseWhileWaiting();
      if (turn % 64 == 0 && std::chrono::steady_clock::now() > until) break;
    }
    staying_awake.store(false);
    return came;
  }

  void WakeOne() {
    ++woken;
    // Taken and let go so that a thread between counting itself asleep and sleeping is asleep
    // by the time it is woken.
    { std::lock_guard<ThreadLock> lock(mutex); }
    wake.notify_one();
  }

  // Waits for the threads kept to end, once every one that could be made is (Windows only).
  void Join() {
    std::vector<std::thread> ended;
    {
      std::unique_lock<ThreadLock> lock(mutex);
      made.wait(lock, [&] { return all_made; });
      ended.swap(threads);
    }
    for (std::thread& thread : ended) thread.join();
  }

  // No thread runs `work` once this returns, nor will again.
  void Stop() {
    stopped.store(true);
    // Seen by a thread that waits awake, too; the sleepers end without waiting out a nap.
    wakes.fetch_add(1);
    { std::lock_guard<ThreadLock> lock(mutex); }
    wake.notify_all();
    // A thread still in `work` finds nothing and leaves it within microseconds.
    while (working.load() != 0) std::this_thread::yield();
  }

  const std::function<bool(std::size_t)> work;
  const std::size_t wanted;
  // A thread that waits awake on the only processor would keep the giver from giving.
  const bool may_stay_awake;
  const int giver_processor;  // Where the pool was made from, -1 when not known.
  ThreadLock mutex;
  ThreadSignal wake;
  ThreadSignal made;                 // Once every thread that could be made is.
  bool all_made = false;             // Under mutex.
  std::vector<std::thread> threads;  // Under mutex: those to wait for as the pool goes.
  // Read without the lock: Wake counts first and then looks for sleepers, a thread counts
  // itself asleep and then looks at the count, so that one of the two always sees the other.
  std::atomic<std::uint64_t> wakes{0};
  std::atomic<std::size_t> sleeping{0};
  std::atomic<std::size_t> running{0};  // Threads made so far.
  std::atomic<std::size_t> working{0};  // Threads that may be in `work` now.
  std::atomic<bool> stopped{false};
  std::atomic<bool> staying_awake{false};  // A thread waits, awake, for the next work.
  std::atomic<std::size_t> woken{0};
};

ReaderPool::ReaderPool(std::size_t threads, std::function<bool(std::size_t)> work)
    : shared_(std::make_shared<Shared>(threads, std::move(work))) {
  any_ = threads > 0 && Shared::Make(shared_, 0);
  if (!any_) shared_->AllMade();
}

ReaderPool::~ReaderPool() {
  shared_->Stop();
  shared_->Join();
}

std::size_t ReaderPool::size() const {
  std::unique_lock<ThreadLock> lock(shared_->mutex);
  shared_->made.wait(lock, [&] { return shared_->all_made; });
  return shared_->running.load();
}

std::size_t ReaderPool::woken() const { return shared_->woken.load(); }

void ReaderPool::Wake(bool piling_up) {
  Shared& s = *shared_;
  s.wakes.fetch_add(1);
  // A thread that is awake, or waits awake, looks for work again before it sleeps.
  const std::size_t sleeping = s.sleeping.load();
  if (sleeping == 0) return;
  if (!piling_up && (sleeping < s.running.load() || s.staying_awake.load())) return;
  s.WakeOne();
}

void ReaderPool::WakeAnother() {
  Shared& s = *shared_;
  if (s.sleeping.load() == 0) return;
  // Counted, or the thread woken would find nothing new and sleep again.
  s.wakes.fetch_add(1);
  s.WakeOne();
}

}  // namespace rovanta
