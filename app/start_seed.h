#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>

namespace rovanta {

namespace start_seed_detail {

// A bijective scramble of 64 bits: inputs one apart come out unrelated in every bit.
constexpr std::uint64_t Scramble(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15u;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
  return x ^ (x >> 31);
}

}  // namespace start_seed_detail

/// The 32-bit seed of a run's draws when none is given. The time in seconds alone gave two
/// copies started in the same second the same draws, so the process id and a fine clock go
/// in too; each is scrambled in turn, so a difference in any one of them changes the seed.
constexpr std::uint32_t MixStartSeed(std::uint64_t seconds, std::uint64_t process_id,
                                     std::uint64_t fine_clock) {
  using start_seed_detail::Scramble;
  const std::uint64_t mixed = Scramble(Scramble(Scramble(seconds) ^ process_id) ^ fine_clock);
  return static_cast<std::uint32_t>(mixed ^ (mixed >> 32));
}

/// The seed of this moment and of the process `process_id` (the file system knows it).
inline std::uint32_t StartSeed(std::uint32_t process_id) {
  // The wall clock's sub-second ticks and the steady clock's: either alone may be coarse.
  const auto wall =
      static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  const auto steady =
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  return MixStartSeed(static_cast<std::uint64_t>(std::time(nullptr)), process_id,
                      start_seed_detail::Scramble(wall) ^ steady);
}

}  // namespace rovanta
