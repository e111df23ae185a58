/*
 * Turns a requested count into that many distinct random catalogue indices. The count is checked
 * first against a limit set by the catalogue's size, and the draw loop then discards misses and
 * repeats until enough indices are chosen. The limit is a function of its own, so a caller can
 * learn it before asking.
 */
#include "generator/pick_random_scripts.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/engine_folder.h"

namespace rovanta {

namespace {

constexpr std::int64_t kOneDrawTop = RandomSource::kMax;           // 32767
constexpr std::int64_t kTwoDrawTop = (std::int64_t{1} << 30) - 1;  // Two draws: 15 + 15 bits.

}  // namespace

// A size of zero or less gives 0, which CheckRequestCount reports as an empty catalogue.
int MaxRequestCount(int catalogue_size) { return std::clamp(catalogue_size, 0, kMaxRequestCount); }

Status CheckRequestCount(int count, int catalogue_size) {
  const int max = MaxRequestCount(catalogue_size);
  if (max == 0) {
    return Status(ErrorKind::kInvalidArgument,
                  "the catalogue holds no script, so there is nothing to choose from");
  }
  if (count < 1 || count > max) {
    return Status(ErrorKind::kInvalidArgument, "the count " + std::to_string(count) +
                                                   " is out of range: it must be a " +
                                                   "whole number from 1 to " + std::to_string(max));
  }
  return Status::Ok();
}

Status PickRandomScripts(int count, int catalogue_size, RandomSource& random,
                         std::vector<int>* selection) {
  // Cleared before the check, so a refused count leaves no earlier selection behind.
  selection->clear();
  // A count the catalogue cannot meet would never finish drawing.
  Status valid = CheckRequestCount(count, catalogue_size);
  if (!valid.ok()) return valid;
  const std::int64_t c = catalogue_size;
  const bool two_draws = c > kOneDrawTop;
  // One bit per script: telling a repeat takes the same time however many are chosen.
  std::vector<bool> taken(static_cast<std::size_t>(catalogue_size), false);
  selection->reserve(static_cast<std::size_t>(count));
  while (static_cast<int>(selection->size()) < count) {
    std::int64_t index;
    if (two_draws) {
      const std::int64_t r = std::int64_t{random.Next()} * 32768 + random.Next();
      // r is below 2^30 and c below 2^31, so the product fits in 64 bits.
      index = r * c / kTwoDrawTop;
    } else {
      // With c = 100, r = 16384 gives 50, r = 32766 gives 99 and r = 32767 gives 100.
      index = std::int64_t{random.Next()} * c / kOneDrawTop;
    }
    // The test against c must come first: `taken` has no element c.
    if (index == c || taken[static_cast<std::size_t>(index)]) continue;
    taken[static_cast<std::size_t>(index)] = true;
    selection->push_back(static_cast<int>(index));
  }
  return Status::Ok();
}

}  // namespace rovanta
