#include "concurrency/thread_lock.h"

#include <windows.h>

namespace rovanta {

namespace {

// Kernel32's slim locks and condition variables, none of which XP has. Each is one pointer,
// all zero when new; the headers for XP declare neither type.
struct SlimCalls {
  using Lock = VOID(WINAPI*)(void** lock);
  using Sleep = BOOL(WINAPI*)(void** condition, void** lock, DWORD milliseconds, ULONG flags);
  using Wake = VOID(WINAPI*)(void** condition);
  Lock acquire = nullptr;
  Lock release = nullptr;
  Sleep sleep = nullptr;
  Wake wake_one = nullptr;
  Wake wake_all = nullptr;
  bool complete = false;
};

const SlimCalls& Slim() {
  static const SlimCalls calls = [] {
    SlimCalls found;
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    if (kernel == nullptr) return found;
    // Through void*: each has the type looked up, not the FARPROC the look-up gives.
    auto look = [&](const char* name) {
      return reinterpret_cast<void*>(GetProcAddress(kernel, name));
    };
    found.acquire = reinterpret_cast<SlimCalls::Lock>(look("AcquireSRWLockExclusive"));
    found.release = reinterpret_cast<SlimCalls::Lock>(look("ReleaseSRWLockExclusive"));
    found.sleep = reinterpret_cast<SlimCalls::Sleep>(look("SleepConditionVariableSRW"));
    found.wake_one = reinterpret_cast<SlimCalls::Wake>(look("WakeConditionVariable"));
    found.wake_all = reinterpret_cast<SlimCalls::Wake>(look("WakeAllConditionVariable"));
    found.complete = found.acquire != nullptr && found.release != nullptr &&
                     found.sleep != nullptr && found.wake_one != nullptr &&
                     found.wake_all != nullptr;
    return found;
  }();
  return calls;
}

}  // namespace

bool SystemThreadLocksExist() { return Slim().complete; }

void ThreadLock::lock() {
  if (system_) {
    Slim().acquire(&slim_);
    return;
  }
  portable_.lock();
}

void ThreadLock::unlock() {
  if (system_) {
    Slim().release(&slim_);
    return;
  }
  portable_.unlock();
}

void ThreadSignal::wait(std::unique_lock<ThreadLock>& lock) {
  if (system_) {
    Slim().sleep(&slim_, &lock.mutex()->slim_, INFINITE, 0);
    return;
  }
  // The portable mutex waited on as std::condition_variable wants it, and left held.
  std::unique_lock<std::mutex> portable(lock.mutex()->portable_, std::adopt_lock);
  portable_.wait(portable);
  portable.release();
}

void ThreadSignal::wait_for(std::unique_lock<ThreadLock>& lock, std::chrono::milliseconds most) {
  if (system_) {
    // Woken or timed out alike: the caller looks again either way.
    Slim().sleep(&slim_, &lock.mutex()->slim_, static_cast<DWORD>(most.count()), 0);
    return;
  }
  std::unique_lock<std::mutex> portable(lock.mutex()->portable_, std::adopt_lock);
  portable_.wait_for(portable, most);
  portable.release();
}

void ThreadSignal::notify_one() {
  if (system_) {
    Slim().wake_one(&slim_);
    return;
  }
  portable_.notify_one();
}

void ThreadSignal::notify_all() {
  if (system_) {
    Slim().wake_all(&slim_);
    return;
  }
  portable_.notify_all();
}

}  // namespace rovanta
