#include "catalogue/ordered_judging.h"

namespace rovanta {

bool ReadersPay(std::chrono::nanoseconds judged_for, std::size_t judged) {
  // Starting the threads costs about a millisecond on a busy system; the judging seen so far
  // tells how much more is likely to come. A read that waits on the disk pays sooner still:
  // a few of them are as long as a warm folder of hundreds.
  constexpr std::chrono::nanoseconds kWorthIt = std::chrono::milliseconds(2);
  constexpr std::chrono::nanoseconds kSlowItem = std::chrono::microseconds(250);
  constexpr std::size_t kFewSlowItems = 4;
  if (judged_for >= kWorthIt) return true;
  return judged >= kFewSlowItems && judged_for >= kSlowItem * judged;
}

}  // namespace rovanta
