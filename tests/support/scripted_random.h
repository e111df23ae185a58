#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "generator/random_source.h"

namespace rovanta::testing {

/// The tests' RandomSource: gives the values it was told in turn, then what comes after them
/// for ever, and counts every value it gave, so that a test can tell a draw that asked for
/// too many, or any at all.
class ScriptedRandom final : public RandomSource {
 public:
  /// What comes after the told values.
  enum class Then {
    kZero,        // 0 for ever.
    kCycle,       // 0, 1, 2, ... kMax, 0, 1, ...: never runs dry, never repeats soon.
    kCountToMax,  // 0, 1, 2, ... kMax, then kMax for ever.
  };

  explicit ScriptedRandom(std::vector<int> values = {}, Then then = Then::kCycle)
      : values_(std::move(values)), then_(then) {}

  /// The runtime's sequence after srand(seed), counted.
  static ScriptedRandom Seeded(std::uint32_t seed) {
    ScriptedRandom random;
    random.runtime_.emplace(seed);
    return random;
  }

  int Next() override {
    ++calls;
    if (runtime_) return runtime_->Next();
    if (next_value_ < values_.size()) return values_[next_value_++];
    switch (then_) {
      case Then::kZero:
        return 0;
      case Then::kCycle:
        return static_cast<int>(after_++ % (kMax + 1u));
      case Then::kCountToMax:
        return after_ < static_cast<unsigned>(kMax) ? static_cast<int>(after_++) : kMax;
    }
    return 0;
  }

  /// The values given so far.
  int calls = 0;

 private:
  std::vector<int> values_;
  std::size_t next_value_ = 0;
  Then then_;
  unsigned after_ = 0;
  std::optional<MsvcRandom> runtime_;
};

}  // namespace rovanta::testing
