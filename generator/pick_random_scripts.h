#pragma once

#include <vector>

#include "generator/random_source.h"
#include "platform/status.h"

namespace rovanta {

/// The largest count a press may ask for with a catalogue of `catalogue_size` scripts.
int MaxRequestCount(int catalogue_size);

/// Whether a press may ask for `count` scripts of a catalogue of `catalogue_size`: from 1 to
/// MaxRequestCount(catalogue_size). The error says which counts it may ask for.
Status CheckRequestCount(int count, int catalogue_size);

/// Draws `count` distinct catalogue indices in 0..catalogue_size-1, in the order drawn, one
/// rand() per draw, accepted or not. A count from 1 to MaxRequestCount(catalogue_size) is
/// drawn; any other is refused with an error before anything is drawn.
///
/// Up to 32767 scripts an index is the integer quotient of r * C by 32767 (r = 32767, which
/// names no script, and repeats are drawn again). A larger catalogue is beyond what one
/// rand() can reach, so there two draws make one value, r1 * 32768 + r2, scaled the same way
/// by 2^30 - 1: every script stays reachable.
Status PickRandomScripts(int count, int catalogue_size, RandomSource& random,
                         std::vector<int>* selection);

}  // namespace rovanta
