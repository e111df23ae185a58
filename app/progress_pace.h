#pragma once

#include <chrono>

namespace rovanta {

/// How long a start runs before it shows its progress: a quick one shows nothing at all.
inline constexpr std::chrono::milliseconds kProgressDelay{500};

/// When a start shows its progress: once it has run for kProgressDelay, and from then on at
/// most once an interval, so that showing it takes nothing from the start.
class ProgressPace {
 public:
  using Clock = std::chrono::steady_clock;

  ProgressPace(Clock::time_point start, Clock::duration interval)
      : start_(start), interval_(interval) {}

  /// Whether to show the progress, or show it again, at `now`.
  bool Due(Clock::time_point now) {
    if (now - start_ < kProgressDelay) return false;
    if (shown_ && now - last_ < interval_) return false;
    shown_ = true;
    last_ = now;
    return true;
  }

  /// Whether it was shown at all.
  bool shown() const { return shown_; }

 private:
  Clock::time_point start_;
  Clock::duration interval_;
  Clock::time_point last_{};
  bool shown_ = false;
};

}  // namespace rovanta
