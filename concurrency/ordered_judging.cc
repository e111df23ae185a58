#include "concurrency/ordered_judging.h"

namespace rovanta {

bool ReadersPay(std::chrono::nanoseconds judged_for, std::size_t judged, std::size_t processors) {
  // Where each file waited about as long as a disk makes it, the threads pay once the judging
  // seen so far took longer than starting them does on a busy system. On a warm cache they
  // pay once the folder has shown a few dozen files to judge, and only where they have
  // processors of their own to judge on: their start costs the walk one thread made, less
  // than judging a few files itself, and each file the walk judges itself meanwhile is one
  // it does not list.
  constexpr std::chrono::nanoseconds kWorthIt = std::chrono::milliseconds(2);
  constexpr std::chrono::nanoseconds kSlowItem = std::chrono::microseconds(25);
  constexpr std::size_t kLargeEnough = 32;
  if (judged_for >= kWorthIt && judged_for >= kSlowItem * judged) return true;
  return judged >= kLargeEnough && processors > 1;
}

}  // namespace rovanta
