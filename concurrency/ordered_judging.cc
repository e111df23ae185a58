#include "concurrency/ordered_judging.h"

namespace rovanta {

bool ReadersPay(std::chrono::nanoseconds judged_for, std::size_t judged, std::size_t processors) {
  // Starting the threads costs about a millisecond on a busy system, so they wait until the
  // judging seen so far took more than that. Then they pay at once where each file waited
  // about as long as a disk makes it. On a warm cache they pay once the folder has shown
  // itself large, a millisecond's judging in and only where they have processors of their
  // own to judge on: one of a couple of hundred files is done before they would have made up
  // for their start, and at 5,000 files read, waiting for twice as many cost a tenth of the
  // start.
  constexpr std::chrono::nanoseconds kWorthIt = std::chrono::milliseconds(2);
  constexpr std::chrono::nanoseconds kSlowItem = std::chrono::microseconds(25);
  constexpr std::chrono::nanoseconds kWorthItWarm = std::chrono::milliseconds(1);
  constexpr std::size_t kLargeFolder = 256;
  if (judged_for >= kWorthIt && judged_for >= kSlowItem * judged) return true;
  return judged_for >= kWorthItWarm && judged >= kLargeFolder && processors > 1;
}

}  // namespace rovanta
