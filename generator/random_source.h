#pragma once

#include <cstdint>

namespace rovanta {

/// A source of rand() values, 0..32767; the generator takes one so tests can script draws.
class RandomSource {
 public:
  static constexpr int kMax = 0x7FFF;
  virtual ~RandomSource() = default;
  virtual int Next() = 0;
};

/// The pseudo-random generator of the engine platform's C runtime, reproduced exactly so that
/// one seed gives the same draws, and so the same file names and selections, everywhere.
class MsvcRandom final : public RandomSource {
 public:
  explicit MsvcRandom(std::uint32_t seed = 1) : state_(seed) {}

  /// srand(seed).
  void Seed(std::uint32_t seed) { state_ = seed; }

  /// rand(): 0..kMax.
  int Next() override {
    state_ = state_ * 214013u + 2531011u;
    return static_cast<int>((state_ >> 16) & 0x7FFF);
  }

 private:
  std::uint32_t state_;
};

}  // namespace rovanta
