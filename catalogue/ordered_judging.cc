#include "catalogue/ordered_judging.h"

namespace rovanta {

bool ReadsWait(std::chrono::nanoseconds judged_for, std::size_t judged) {
  // Worth it only once the waits add up to more than starting the threads costs, and only
  // when each item took about what a read from the disk takes: a warm cache answers in a
  // few microseconds.
  constexpr std::chrono::nanoseconds kWorthIt = std::chrono::milliseconds(2);
  constexpr std::chrono::nanoseconds kSlowItem = std::chrono::microseconds(25);
  return judged_for >= kWorthIt && judged_for >= kSlowItem * judged;
}

}  // namespace rovanta
