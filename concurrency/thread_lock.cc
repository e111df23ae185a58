/*
 * Picks the kind of each new lock and signal from a process-wide switch and what the system
 * offers.
 */
#include "concurrency/thread_lock.h"

#include <atomic>

namespace rovanta {

namespace {

std::atomic<bool> use_system{true};

bool SystemInUse() {
  return use_system.load(std::memory_order_relaxed) && SystemThreadLocksExist();
}

}  // namespace

// Locks already made keep their kind; relaxed order suffices, as the flag publishes no other data.
void UseSystemThreadLocks(bool use) { use_system.store(use, std::memory_order_relaxed); }

ThreadLock::ThreadLock() : system_(SystemInUse()) {}

ThreadSignal::ThreadSignal() : system_(SystemInUse()) {}

}  // namespace rovanta
