#include "concurrency/ordered_judging.h"

namespace rovanta {

bool ReadersPay(std::chrono::nanoseconds judged_for, std::size_t judged, std::size_t processors) {
  // Starting the threads costs about a millisecond on a busy system, so they wait until the
  // judging seen so far took more than that. Then they pay at once where each file waited
  // about as long as a disk makes it; on a warm cache, once the folder has shown itself
  // large (one of a few hundred files is done before they would have made up for their
  // start), and only where they have processors of their own to judge on.
  constexpr std::chrono::nanoseconds kWorthIt = std::chrono::milliseconds(2);
  constexpr std::chrono::nanoseconds kSlowItem = std::chrono::microseconds(25);
  constexpr std::size_t kLargeFolder = 512;
  if (judged_for < kWorthIt) return false;
  return (judged >= kLargeFolder && processors > 1) || judged_for >= kSlowItem * judged;
}

}  // namespace rovanta
