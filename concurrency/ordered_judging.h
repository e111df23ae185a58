#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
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
/// process may run on), a few dozen files. From then on the caller only walks, and the files
/// are opened and read on several processors at once. What they cost is their start, which
/// a folder of a few files never makes up for.
bool ReadersPay(std::chrono::nanoseconds judged_for, std::size_t judged, std::size_t processors);

/// Judges a stream of items and hands each to `deliver` in the order they came, on the
/// caller's thread, whether the caller judged it or a reader thread did. `Item` holds what
/// judging needs and what it found; `Worker` is what one judge keeps from one item to the
/// next (buffers), one per reader thread and one for the caller.
///
/// Judge, Pass, Flush and Finish are for one thread, the caller's; `judge` runs on it or on a
/// reader, never on two at once for one item, and `deliver` runs on the caller's thread only.
/// Once the readers run, the caller only gives and delivers, so that whatever it does between
/// items (walking folders) goes on while the readers read. Only when it has to wait, with the
/// window full or in Finish, does it judge: the oldest item when no reader has taken it yet,
/// and in Finish whatever else is left, beside the readers. An item stays where `fill` wrote
/// it until it is delivered, so it may point into itself. At most `window` items wait to be
/// delivered: past that the caller waits for the oldest.
///
/// Handing items over takes no lock: the items wait in a ring the readers take them from in
/// small batches, each item tagged with its place in the stream and whether it is judged, and
/// the readers are woken for a batch of items, never for one (see ReaderPool).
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
  // Readers are woken for this many items at once: waking one is a call into the system,
  // and on a warm cache a reader judges an item in less time than that call takes.
  static constexpr std::size_t kPublishEvery = 32;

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
    Slot& slot = RoomForNext();
    fill(slot.item, true);
    // Released by the hand-over, which the readers take before they look at the slot.
    slot.tag.store(Tag(added_, kQueued), std::memory_order_relaxed);
    ++added_;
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
    Slot& slot = RoomForNext();
    fill(slot.item, true);
    // Done as it is: a reader that takes its place in the stream leaves it alone.
    slot.tag.store(Tag(added_, kDone), std::memory_order_relaxed);
    ++added_;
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

  /// How many times items were handed to the readers so far: once every kPublishEvery
  /// judged items, and on Flush or a wait for them with items they were not yet given.
  std::size_t wakes() const { return wakes_; }

 private:
  // A slot's tag: the item's place in the stream, times 4, and where it is. Places wrap
  // around 2^30, far more than a ring holds: a tag left from an earlier turn never matches.
  enum State : std::uint32_t { kQueued = 1, kTaken = 2, kDone = 3 };
  static constexpr std::uint32_t Tag(std::size_t place, State state) {
    return static_cast<std::uint32_t>(place << 2) | state;
  }
  struct Slot {
    std::atomic<std::uint32_t> tag{0};
    Item item;
  };

  // How many items a reader takes at once at most.
  static constexpr std::size_t kBatch = 8;
  // A cache line, on the processors this runs on.
  static constexpr std::size_t kLine = 64;
  // Items handed over and not taken past which one more reader is woken, awake ones or not.
  static constexpr std::size_t kPileUp = 8 * kBatch;
  // How many slots are made at a time, as more items wait than there are slots.
  static constexpr std::size_t kPart = 64;
  // How long the caller looks at an item it waits for before it sleeps: about what a reader
  // takes to judge one on a warm cache, less than a sleep and a wake cost.
  static constexpr std::chrono::microseconds kLookAwake{20};
  // How long the caller sleeps at a time while it waits.
  static constexpr std::chrono::milliseconds kDoze{1};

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
    std::size_t room = 1;
    while (room < window_limit_) room *= 2;
    mask_ = room - 1;
    ring_ = std::make_unique<std::atomic<Slot*>[]>(room);
    workers_.resize(policy_.threads);
    pool_ = std::make_unique<ReaderPool>(
        policy_.threads, [this](std::size_t worker) { return JudgeNext(workers_[worker]); });
    if (!pool_->any()) pool_.reset();
    readers_ = pool_.get();
    return pool_ != nullptr;
  }

  // Lets the readers take every item given so far. The readers awake find them; one is woken
  // when none is, or when more wait untaken than the ones awake keep up with (reads that
  // wait on a disk).
  void Publish() {
    published_.store(added_, std::memory_order_release);
    unpublished_ = 0;
    ++wakes_;
    pool_->Wake(added_ - next_.load(std::memory_order_relaxed) >= kPileUp);
  }

  // A reader's turn: judges the first few items no one has taken; false when there is none.
  bool JudgeNext(Worker& worker) {
    std::size_t first = next_.load(std::memory_order_relaxed);
    std::size_t end = 0, published = 0;
    do {
      published = published_.load(std::memory_order_acquire);
      if (first >= published) return false;
      end = first + (published - first < kBatch ? published - first : kBatch);
    } while (!next_.compare_exchange_weak(first, end, std::memory_order_acq_rel,
                                          std::memory_order_relaxed));
    // More than a batch left behind: one more reader takes it, woken here rather than by
    // the caller.
    if (published - end >= kBatch) readers_->WakeAnother();
    for (std::size_t place = first; place < end; ++place) {
      // A passed item, one the caller took over, or one already delivered whose room holds a
      // later one, is not this reader's.
      Slot& slot = At(place);
      if (!Take(slot, place)) continue;
      judge_(slot.item, worker);
      Judged(slot, place);
    }
    return true;
  }

  // Whether the item at `place`, in `slot`, waits for a judge and is now this thread's.
  static bool Take(Slot& slot, std::size_t place) {
    std::uint32_t queued = Tag(place, kQueued);
    return slot.tag.compare_exchange_strong(queued, Tag(place, kTaken), std::memory_order_acquire,
                                            std::memory_order_relaxed);
  }

  // Tells that the item at `place` is judged; the slot is the caller's from here on.
  void Judged(Slot& slot, std::size_t place) {
    // The caller says which item it waits for before it looks at it and sleeps, so that of
    // the two one always sees the other.
    slot.tag.store(Tag(place, kDone));
    if (awaited_.load() == place + 1) {
      // Taken and let go, so that a caller between looking and sleeping sleeps by now.
      { std::lock_guard<ThreadLock> lock(mutex_); }
      done_.notify_one();
    }
  }

  // The slot of the item at `place`, while it waits; for a reader, possibly one that holds a
  // later item by now, which its tag tells.
  Slot& At(std::size_t place) const {
    return *ring_[place & mask_].load(std::memory_order_acquire);
  }

  // A slot for the next item given, one a delivered item left when there is one.
  Slot& RoomForNext() {
    if (free_.empty()) {
      made_.push_back(std::make_unique<Slot[]>(kPart));
      for (std::size_t i = kPart; i-- > 0;) free_.push_back(&made_.back()[i]);
    }
    Slot* slot = free_.back();
    free_.pop_back();
    // Released with the hand-over, as the item is.
    ring_[added_ & mask_].store(slot, std::memory_order_relaxed);
    return *slot;
  }

  bool FrontDone(std::memory_order order) const {
    return At(delivered_).tag.load(order) == Tag(delivered_, kDone);
  }

  // Delivers what is done at the front of the window, in order; with `all`, waits for
  // everything, and otherwise only while the window is full.
  void Deliver(bool all) {
    if (pool_ == nullptr) return;
    for (;;) {
      // Only this thread gives and delivers: a done item is delivered where it lies, and its
      // room is not used again before it is.
      while (delivered_ != added_ && FrontDone(std::memory_order_acquire)) {
        Slot& done = At(delivered_);
        deliver_(done.item);
        free_.push_back(&done);
        ++delivered_;
      }
      const std::size_t waiting = added_ - delivered_;
      if (waiting == 0 || (!all && waiting < window_limit_)) return;
      // What is left must be judged before anything more can be delivered.
      Flush();
      AwaitFront(all);
    }
  }

  // Waits until the oldest item is judged: judges it when no reader has taken it yet, and with
  // `all`, anything else no reader has taken, since the caller has nothing else left to do.
  void AwaitFront(bool all) {
    using Steady = std::chrono::steady_clock;
    for (;;) {
      if (FrontDone(std::memory_order_acquire)) return;
      Slot& front = At(delivered_);
      if (Take(front, delivered_)) {
        judge_(front.item, own_);
        front.tag.store(Tag(delivered_, kDone), std::memory_order_release);
        return;
      }
      if (!all || !JudgeNext(own_)) break;
    }
    // A reader has it, and on a warm cache is done within microseconds.
    const Steady::time_point since = Steady::now();
    for (unsigned turn = 1; !FrontDone(std::memory_order_acquire); ++turn) {
      if (turn % 64 == 0 && Steady::now() - since > kLookAwake) break;
      PauseWhileWaiting();
    }
    while (!FrontDone(std::memory_order_acquire)) {
      std::unique_lock<ThreadLock> lock(mutex_);
      awaited_.store(delivered_ + 1);
      // The reader tells when it is done; were that lost, the look after the doze finds it.
      if (!FrontDone(std::memory_order_seq_cst)) done_.wait_for(lock, kDoze);
      awaited_.store(0);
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
  // Apart, each group on cache lines of its own: what the caller changes with every item,
  // what the readers only read, and each counter both sides use. Sharing a line, the caller's
  // every change would take it from the readers' processors, and their next look bring it back.
  //
  // The caller's alone: items given, delivered, given since the last hand-over, hand-overs,
  // and the slots. Slots are made as more items wait at once than there are slots, and kept
  // until the end: on a warm cache a few hundred items wait at most, and slots for the whole
  // window would cost megabytes. A slot a delivered item leaves serves the next, with the
  // room its strings have.
  alignas(kLine) std::size_t added_ = 0;
  std::size_t delivered_ = 0;
  std::size_t unpublished_ = 0;
  std::size_t wakes_ = 0;
  std::vector<std::unique_ptr<Slot[]>> made_;
  std::vector<Slot*> free_;
  // Item `place` waits in the slot ring_[place & mask_] points to; both are set before the
  // readers start.
  alignas(kLine) std::unique_ptr<std::atomic<Slot*>[]> ring_;
  std::size_t mask_ = 0;
  std::vector<Worker> workers_;
  // What the readers wake each other through: pool_, set before they are given anything, and
  // kept while pool_ goes, which empties pool_ before its readers are stopped.
  ReaderPool* readers_ = nullptr;
  alignas(kLine) std::atomic<std::size_t> published_{0};  // The readers take items before this.
  alignas(kLine) std::atomic<std::size_t> next_{0};       // The first place no reader took yet.
  // One past the place of the item the caller sleeps on done_ for; 0 when it does not.
  alignas(kLine) std::atomic<std::size_t> awaited_{0};
  ThreadLock mutex_;  // Only for the caller's wait on done_.
  ThreadSignal done_;
  std::unique_ptr<ReaderPool> pool_;  // Last: its threads stop before the rest goes.
};

}  // namespace rovanta
