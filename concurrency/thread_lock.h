#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace rovanta {

/// A mutex for the judging's hand-off between threads, usable with std::lock_guard and
/// std::unique_lock. On Windows it is a slim reader/writer lock where the system has one
/// (Vista on), looked up when the program runs so that it still starts on XP, where it falls
/// back to the C++ library's mutex: under Wine every wait on that one goes through the Wine
/// server, and the judging waits and wakes thousands of times a second.
class ThreadLock {
 public:
  ThreadLock();
  ThreadLock(const ThreadLock&) = delete;
  ThreadLock& operator=(const ThreadLock&) = delete;

  void lock();
  void unlock();

  /// Whether this is the system's slim lock.
  bool uses_system() const { return system_; }

 private:
  friend class ThreadSignal;
  bool system_;           // The system's lock, in `slim_`; else `portable_`.
  void* slim_ = nullptr;  // An SRWLOCK, all zero when free.
  std::mutex portable_;
};

/// A condition variable over ThreadLock, the system's where ThreadLock uses the system's.
/// Woken without cause now and then, as any condition variable: wait in a loop.
class ThreadSignal {
 public:
  ThreadSignal();
  ThreadSignal(const ThreadSignal&) = delete;
  ThreadSignal& operator=(const ThreadSignal&) = delete;

  /// Lets go of `lock`, which the caller holds, until woken, and takes it again.
  void wait(std::unique_lock<ThreadLock>& lock);
  template <typename Predicate>
  void wait(std::unique_lock<ThreadLock>& lock, Predicate done) {
    while (!done()) wait(lock);
  }
  /// As wait, but woken after `most` at the latest, for a waiter that looks again then
  /// whatever happened: a wake that went astray costs it that long, never the rest of the run.
  void wait_for(std::unique_lock<ThreadLock>& lock, std::chrono::milliseconds most);
  void notify_one();
  void notify_all();

 private:
  bool system_;           // As ThreadLock's, made under the same setting.
  void* slim_ = nullptr;  // A CONDITION_VARIABLE, all zero when new.
  std::condition_variable portable_;
};

/// Whether the ThreadLocks and ThreadSignals made from now on use the system's where there
/// are some: for the tests, which run the judging on both kinds. Only while no judging runs:
/// a signal waits only with a lock made under the same setting.
void UseSystemThreadLocks(bool use);

/// Whether this system has the slim locks at all (never but on Windows Vista on).
bool SystemThreadLocksExist();

}  // namespace rovanta
