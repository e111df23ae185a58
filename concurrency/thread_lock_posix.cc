#include "concurrency/thread_lock.h"

namespace rovanta {

// The C++ library's mutex is the system's here already: no ThreadLock is ever made slim.
bool SystemThreadLocksExist() { return false; }

void ThreadLock::lock() { portable_.lock(); }

void ThreadLock::unlock() { portable_.unlock(); }

void ThreadSignal::wait(std::unique_lock<ThreadLock>& lock) {
  // The portable mutex waited on as std::condition_variable wants it, and left held.
  std::unique_lock<std::mutex> portable(lock.mutex()->portable_, std::adopt_lock);
  portable_.wait(portable);
  portable.release();
}

void ThreadSignal::wait_for(std::unique_lock<ThreadLock>& lock, std::chrono::milliseconds most) {
  std::unique_lock<std::mutex> portable(lock.mutex()->portable_, std::adopt_lock);
  portable_.wait_for(portable, most);
  portable.release();
}

void ThreadSignal::notify_one() { portable_.notify_one(); }

void ThreadSignal::notify_all() { portable_.notify_all(); }

}  // namespace rovanta
