#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "concurrency/reader_pool.h"
#include "concurrency/thread_lock.h"

namespace rovanta {

/// When judging moves from the caller's thread to reader threads. Whatever it says, the
/// results are the same and come in the same order; only who works them out differs.
struct ReaderPolicy {
  enum class Start : std::uint8_t {
    kNever,        ///< The caller judges everything itself.
    kAlways,       ///< `threads` readers from the first item on.
    kWhenWorthIt,  ///< `threads` readers once the caller's own judging shows they pay
                   ///< (ReadersPay); a small folder starts none.
  };
  static constexpr std::size_t kDefaultThreads = 8;

  Start start = Start::kWhenWorthIt;
  std::size_t threads = kDefaultThreads;

  static constexpr ReaderPolicy Never() { return {Start::kNever, 0}; }
  static constexpr ReaderPolicy Always(std::size_t threads) { return {Start::kAlways, threads}; }
  static constexpr ReaderPolicy WhenWorthIt(std::size_t threads = kDefaultThreads) {
    return {Start::kWhenWorthIt, threads};
  }
};

/// The rule behind ReaderPolicy::kWhenWorthIt: whether `judged` items that took `judged_for`
/// in all, on the caller's thread, show enough work for reader threads to pay: reads that
/// wait on the disk, or, on a warm cache with more than one of `processors` (those the
/// process may run on), a folder that has shown itself large. From then on
/// the caller only walks, and the files are opened and read on several processors at once.
/// What they cost is their start, which a folder of a few hundred files judged on a warm
/// cache never makes up for.
bool ReadersPay(std::chrono::nanoseconds judged_for, std::size_t judged, std::size_t processors);

/// Judges a stream of items and hands each to `deliver` in the order they came, on the
/// caller's thread, whether the caller judged it or a reader thread did. `Item` holds what
/// judging needs and what it found; `Worker` is what one judge keeps from one item to the
/// next (buffers), one per reader thread and one for the caller.
///
/// Judge, Pass, Flush and Finish are for one thread, the caller's; `judge` runs on it or on a
/// reader, never on two at once for one item, and `deliver` runs on the caller's thread only.
/// Once the readers run, the caller judges nothing more: it only gives and delivers, so that
/// whatever it does between items (walking folders) goes on while the readers read. An item
/// stays where `fill` wrote it until it is delivered, so it may point into itself. At most
/// `window` items wait to be delivered: past that the caller waits for the oldest.
template <typename Item, typename Worker>
class OrderedJudging {
 public:
  using JudgeFn = std::function<void(Item& item, Worker& worker)>;
  using DeliverFn = std::function<void(Item& item)>;
  /// The time, for telling how long the caller's own judging took (kWhenWorthIt only); the
  /// steady clock when empty.
  using Clock = std::function<std::chrono::nanoseconds()>;

  // Enough for the walk to list well ahead of reads that wait on a disk; an item is a few
  // hundred bytes.
  static constexpr std::size_t kWindow = 4096;

  OrderedJudging(ReaderPolicy policy, JudgeFn judge, DeliverFn deliver, Clock now = {},
                 std::size_t window = kWindow)
      : policy_(policy),
        judge_(std::move(judge)),
        deliver_(std::move(deliver)),
        now_(now ? std::move(now) : Clock(SteadyNow)),
        window_limit_(window == 0 ? 1 : window) {}

  /// Delivers what is left; the readers stop before what they use goes.
  ~OrderedJudging() {
    Finish();
    pool_.reset();
  }
  OrderedJudging(const OrderedJudging&) = delete;
  OrderedJudging& operator=(const OrderedJudging&) = delete;

  /// An item to judge, written by `fill(item, kept)`. Unless `kept`, the item is judged and
  /// delivered before Judge returns, so it may point at the caller's data rather than copy
  /// it; it is then the one used before and keeps its room: `fill` sets every field that
  /// judging and delivering read. A kept item waits for a reader and must hold its own.
  template <typename Fill>
  void Judge(Fill&& fill) {
    if (pool_ == nullptr && !StartReaders()) {
      fill(inline_, false);
      if (policy_.start == ReaderPolicy::Start::kWhenWorthIt) {
        const std::chrono::nanoseconds start = now_();
        judge_(inline_, own_);
        judged_for_ += now_() - start;
        ++judged_;
      } else {
        judge_(inline_, own_);
      }
      deliver_(inline_);
      return;
    }
    Slot& slot = Add();
    fill(slot.item, true);
    if (++unpublished_ >= kPublishEvery) Publish();
    Deliver(false);
  }

  /// An item delivered as `fill(item, kept)` writes it, once everything before it is.
  template <typename Fill>
  void Pass(Fill&& fill) {
    if (pool_ == nullptr) {
      fill(inline_, false);
      deliver_(inline_);
      return;
    }
    Slot& slot = Add();
    slot.state.store(Slot::kDone, std::memory_order_relaxed);
    fill(slot.item, true);
    // A passed item counts against the window too: a long run of them behind a slow read
    // must not pile up.
    Deliver(false);
  }

  /// Lets the readers have every item given so far, rather than wait for a few more to be
  /// worth waking them for: for when the caller will give none for a while.
  void Flush() {
    if (pool_ != nullptr && unpublished_ > 0) Publish();
  }

  /// Delivers everything given so far.
  void Finish() { Deliver(true); }

  /// How many reader threads run (0: the caller judged everything).
  std::size_t threads() const { return pool_ != nullptr ? pool_->size() : 0; }

  /// How many times the readers were woken so far for items given: once every kPublishEvery
  /// judged items, and on Flush or a wait for them with items they were not yet given.
  std::size_t wakes() const { return wakes_; }

 private:
  struct Slot {
    // kQueued until a reader takes it, under mutex_; kDone when judged, which the reader tells
    // without the lock.
    enum State : std::uint8_t { kQueued, kTaken, kDone };
    std::atomic<std::uint8_t> state{kQueued};
    Item item;
  };

  // Readers are woken for this many items at once: waking one is a call into the system,
  // and on a warm cache a reader judges an item in less time than that call takes.
  static constexpr std::size_t kPublishEvery = 32;
  // How many items a reader takes at once at most.
  static constexpr std::size_t kBatch = 8;

  static std::chrono::nanoseconds SteadyNow() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
  }

  // Whether the readers run from here on. They start at most once.
  bool StartReaders() {
    if (started_) return false;
    switch (policy_.start) {
      case ReaderPolicy::Start::kNever:
        return false;
      case ReaderPolicy::Start::kWhenWorthIt:
        if (processors_ == 0) processors_ = UsableProcessors();
        if (!ReadersPay(judged_for_, judged_, processors_)) return false;
        break;
      case ReaderPolicy::Start::kAlways:
        break;
    }
    started_ = true;
    if (policy_.threads == 0) return false;
    workers_.resize(policy_.threads);
    pool_ = std::make_unique<ReaderPool>(
        policy_.threads, [this](std::size_t worker) { return JudgeNext(workers_[worker]); });
    if (pool_->size() == 0) pool_.reset();
    return pool_ != nullptr;
  }

  // A new slot at the window's end, not yet for the readers (see Publish).
  Slot& Add() {
    std::lock_guard<ThreadLock> lock(mutex_);
    return window_.emplace_back();
  }

  // Lets the readers take every slot added so far, and wakes them for it.
  void Publish() {
    {
      std::lock_guard<ThreadLock> lock(mutex_);
      published_ = delivered_ + window_.size();
    }
    unpublished_ = 0;
    ++wakes_;
    pool_->Wake();
  }

  // A reader's turn: judges the first few items no one has taken; false when there is none.
  bool JudgeNext(Worker& worker) {
    Slot* taken[kBatch];
    std::size_t count = 0;
    {
      std::lock_guard<ThreadLock> lock(mutex_);
      if (next_queued_ < delivered_) next_queued_ = delivered_;
      // A share of what waits, so that the others find some too; one lock for several.
      const std::size_t share =
          static_cast<std::size_t>(published_ - next_queued_) / workers_.size() + 1;
      while (count < kBatch && count < share && next_queued_ < published_) {
        Slot& slot = window_[next_queued_ - delivered_];
        ++next_queued_;
        if (slot.state.load(std::memory_order_relaxed) != Slot::kQueued) continue;
        slot.state.store(Slot::kTaken, std::memory_order_relaxed);
        taken[count++] = &slot;
      }
    }
    if (count == 0) return false;
    for (std::size_t i = 0; i < count; ++i) {
      judge_(taken[i]->item, worker);
      // Told without the lock: the caller looks at its oldest item before it decides to wait,
      // and says it waits before it looks, so that of the two one always sees the other.
      taken[i]->state.store(Slot::kDone);
      if (caller_waits_.load()) {
        // Taken and let go, so that a caller between looking and sleeping sleeps by now.
        { std::lock_guard<ThreadLock> lock(mutex_); }
        done_.notify_one();
      }
    }
    return true;
  }

  // Delivers what is done at the front of the window, in order; with `all`, waits for
  // everything, and otherwise only while the window is full. The readers judge every item
  // given since they started: the caller judging one would only stop walking while readers
  // wait for work.
  void Deliver(bool all) {
    if (pool_ == nullptr) return;
    for (;;) {
      // Only this thread adds or removes slots: it looks at its own window without the lock,
      // and delivers a done slot where it lies, which the readers leave alone.
      std::size_t done = 0;
      for (auto slot = window_.begin(); slot != window_.end(); ++slot, ++done) {
        if (slot->state.load(std::memory_order_acquire) != Slot::kDone) break;
        deliver_(slot->item);
      }
      if (done > 0) {
        std::lock_guard<ThreadLock> lock(mutex_);
        for (std::size_t i = 0; i < done; ++i) window_.pop_front();
        delivered_ += done;
      }
      if (window_.empty() || (!all && window_.size() < window_limit_)) return;
      // What is left must be judged before anything more can be delivered.
      Flush();
      std::unique_lock<ThreadLock> lock(mutex_);
      caller_waits_.store(true);
      done_.wait(lock, [&] { return window_.front().state.load() == Slot::kDone; });
      caller_waits_.store(false);
    }
  }

  const ReaderPolicy policy_;
  const JudgeFn judge_;
  const DeliverFn deliver_;
  const Clock now_;
  const std::size_t window_limit_;
  Item inline_;  // The item being judged while no reader runs.
  Worker own_;   // The caller's.
  std::chrono::nanoseconds judged_for_{};
  std::size_t judged_ = 0;
  std::size_t processors_ = 0;  // Asked of the system only for kWhenWorthIt, once.
  bool started_ = false;
  std::size_t unpublished_ = 0;  // Added since the last Publish; the caller's alone.
  std::size_t wakes_ = 0;        // Publish calls so far; the caller's alone.
  ThreadLock mutex_;
  ThreadSignal done_;
  std::atomic<bool> caller_waits_{false};  // The caller sleeps on done_ for its oldest item.
  std::deque<Slot> window_;                // Given and not yet delivered, in order.
  std::uint64_t delivered_ = 0;            // Slots taken off the window's front so far.
  std::uint64_t published_ = 0;    // The readers take slots before this, counted as delivered_ is.
  std::uint64_t next_queued_ = 0;  // Where the readers look first, counted as delivered_ is.
  std::vector<Worker> workers_;
  std::unique_ptr<ReaderPool> pool_;  // Last: its threads stop before the rest goes.
};

}  // namespace rovanta
