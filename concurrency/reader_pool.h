#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace rovanta {

/// How many processors this process may run on (at least 1): those of its affinity where the
/// system tells it, so that a process pinned to one processor counts one.
std::size_t UsableProcessors();

/// Tells the processor this thread only waits in a loop, so that it spends less on it.
inline void PauseWhileWaiting() {
#if defined(__i386__) || defined(__x86_64__)
  __builtin_ia32_pause();
#endif
}

/// A few threads for reads that wait on the disk rather than on the processor: each runs
/// `work` with its own number (0 up) for as long as it finds something to do (`work` gives
/// false when it found nothing), then sleeps until Wake. What the work is, how it is handed
/// out and where its results go is the caller's.
///
/// Every wake of a sleeping thread is a call into the system (under Wine, and on a virtual
/// machine, an interrupt to another processor too), and so is every thread made or ended:
/// the giver pays for as few as it can. It makes the first thread only, which makes the
/// others; Wake wakes a thread only when none is awake to find the work, or the work piles
/// up; a worker that leaves work behind wakes the next itself (WakeAnother); where the
/// process has processors to spare, the last thread to run out stays awake a moment for the
/// next work, which on a warm cache comes within tens of microseconds; and the pool goes
/// without waiting for its threads to end, once none runs `work` any more (but on Windows,
/// where it waits for them). A sleeping thread
/// also looks for work now and then unwoken, so that a wake lost anywhere costs a few
/// milliseconds, never the run.
class ReaderPool {
 public:
  /// Starts the first of up to `threads` threads, which starts the others; fewer when the
  /// system gives no more (see size()).
  ReaderPool(std::size_t threads, std::function<bool(std::size_t worker)> work);
  /// Once no thread runs `work` and none will again, and, but on Windows, before they end:
  /// `work` may use what goes after this, the threads' own state stays theirs until the last
  /// one ends.
  ~ReaderPool();
  ReaderPool(const ReaderPool&) = delete;
  ReaderPool& operator=(const ReaderPool&) = delete;

  /// There is new work. Wakes a sleeping thread when no thread is awake to find it, or with
  /// `piling_up` (the threads awake are not keeping up); otherwise costs no call.
  void Wake(bool piling_up = false);

  /// From a worker that leaves work for others: wakes one more thread if one sleeps.
  void WakeAnother();

  /// Whether the first thread runs (the others may still be starting): without it, nothing
  /// is ever worked.
  bool any() const { return any_; }

  /// How many threads run, once every thread that could be made is: 0 when not even the first
  /// could be.
  std::size_t size() const;

  /// How many times a sleeping thread was woken so far (by Wake or WakeAnother).
  std::size_t woken() const;

  /// How long a sleeping thread sleeps at most before it looks for work unwoken.
  static constexpr std::chrono::milliseconds kNap{10};

  /// What the threads share with the pool, and keep after it until the last one ends.
  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
  bool any_ = false;
};

}  // namespace rovanta
