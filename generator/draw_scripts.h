#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/catalogue.h"
#include "generator/draw_settings.h"
#include "generator/random_source.h"
#include "platform/status.h"

namespace rovanta {

/// A whole number in 0..n-1 (n >= 1), every one equally likely: as many rand() values as
/// make a range of at least n are joined (15 bits each), and a value in the incomplete top
/// of that range is drawn again instead of being folded onto the low numbers.
int UniformBelow(RandomSource& random, int n);

/// The group of the catalogue path `path` (`script\stage1\a.txt`): with kFolder its first
/// two components (`script\stage1`), or the first one alone for a script directly in the
/// script folder (`script`); with kParent everything before the last separator. Backslashes
/// separate, a trail byte 0x5C never does. A view into `path`.
std::string_view GroupOf(std::string_view path, GroupBy by);

/// Draws `count` distinct catalogue indices from `pool` (distinct catalogue indices, in
/// catalogue order as the filters give them) as `settings` say, in play order; the filters
/// of `settings` are not applied here. A count from 1 to MaxRequestCount(pool.size()) is
/// drawn; any other is refused before anything is drawn.
///
/// - Plain: PickRandomScripts over the pool, so that with the whole catalogue as the pool the
///   selection and the rand() values used are exactly those of PickRandomScripts.
/// - `fresh`: the pool in groups of equal play count (`play_counts`, per catalogue index; all
///   0 when it is null or not of the catalogue's size), lowest first: a group that fits whole is
///   taken whole in random order, the next drawn from as PickRandomScripts draws, until `count` are
///   chosen.
/// - `even`: each pick chooses uniformly a group (GroupOf by `even_by`) that still has a
///   script left, then a script uniformly within it. With `fresh`, the same within each
///   play count in turn, lowest first.
/// - `spread`: the selection then reordered by SpreadByFolder; no rand() value is used.
Status DrawScripts(const Catalogue& catalogue, const std::vector<int>* play_counts,
                   const std::vector<int>& pool, const DrawSettings& settings, int count,
                   RandomSource& random, std::vector<int>* selection);

/// Reorders `selection` so that as few neighbours as possible share their own folder
/// (GroupOf by kParent): none whenever the largest folder holds at most one script more than
/// all the others together, and otherwise just as many as that folder's excess forces. The
/// scripts of one folder keep their order, and the earliest drawn script that may come next
/// does.
void SpreadByFolder(const Catalogue& catalogue, std::vector<int>* selection);

/// How many neighbours in `selection` share their folder (GroupOf by `by`).
int NeighboursSharingGroup(const Catalogue& catalogue, const std::vector<int>& selection,
                           GroupBy by);

}  // namespace rovanta
