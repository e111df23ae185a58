#include "generator/draw_scripts.h"

#include <algorithm>
#include <cstdint>
#include <queue>
#include <set>
#include <unordered_map>
#include <utility>

#include "generator/pick_random_scripts.h"
#include "platform/multibyte.h"

namespace rovanta {

namespace {

constexpr std::int64_t kDrawValues = std::int64_t{RandomSource::kMax} + 1;  // 2^15

bool IsSeparator(char byte) { return byte == '\\' || byte == '/'; }

// Groups of `members` (catalogue indices) by GroupOf, in the order each group first appears.
std::vector<std::vector<int>> GroupMembers(const Catalogue& catalogue,
                                           const std::vector<int>& members, GroupBy by) {
  std::vector<std::vector<int>> groups;
  std::unordered_map<std::string_view, std::size_t> group_of;
  for (int index : members) {
    const std::string_view key = GroupOf(catalogue[static_cast<std::size_t>(index)].path, by);
    const auto [found, added] = group_of.emplace(key, groups.size());
    if (added) groups.emplace_back();
    groups[found->second].push_back(index);
  }
  return groups;
}

// Appends up to `wanted` of `members` to `selection` by the even draw: a group uniformly among
// those with a script left, then a script uniformly within it. Groups and their scripts are
// taken out by moving the last one into the gap, which keeps every pick O(1).
void DrawEvenly(const Catalogue& catalogue, const std::vector<int>& members, GroupBy by, int wanted,
                RandomSource& random, std::vector<int>* selection) {
  std::vector<std::vector<int>> groups = GroupMembers(catalogue, members, by);
  for (int picked = 0; picked < wanted && !groups.empty(); ++picked) {
    const auto g = static_cast<std::size_t>(UniformBelow(random, static_cast<int>(groups.size())));
    std::vector<int>& group = groups[g];
    const auto s = static_cast<std::size_t>(UniformBelow(random, static_cast<int>(group.size())));
    selection->push_back(group[s]);
    group[s] = group.back();
    group.pop_back();
    if (group.empty()) {
      groups[g] = std::move(groups.back());
      groups.pop_back();
    }
  }
}

// Appends `wanted` of `members` (at most all of them) in the order PickRandomScripts draws.
void DrawPlainly(const std::vector<int>& members, int wanted, RandomSource& random,
                 std::vector<int>* selection) {
  std::vector<int> picked;
  // The count is within 1..MaxRequestCount(members.size()): the call cannot fail.
  PickRandomScripts(wanted, static_cast<int>(members.size()), random, &picked);
  for (int k : picked) selection->push_back(members[static_cast<std::size_t>(k)]);
}

}  // namespace

int UniformBelow(RandomSource& random, int n) {
  if (n <= 1) return 0;
  std::int64_t range = kDrawValues;
  int draws = 1;
  while (range < n) {
    range *= kDrawValues;
    ++draws;
  }
  // The largest multiple of n within the range: values at or above it would favour the
  // low numbers, so they are drawn again (less than half of the time in the worst case).
  const std::int64_t limit = range - range % n;
  while (true) {
    std::int64_t value = 0;
    for (int k = 0; k < draws; ++k) value = value * kDrawValues + random.Next();
    if (value < limit) return static_cast<int>(value % n);
  }
}

std::string_view GroupOf(std::string_view path, GroupBy by) {
  const LeadByteTable& lead = LeadByteTable::CodePage932();
  std::size_t first = std::string_view::npos, second = std::string_view::npos;
  std::size_t last = std::string_view::npos;
  for (std::size_t i = 0; i < path.size(); i += lead.IsLead(path[i]) ? 2 : 1) {
    if (!IsSeparator(path[i])) continue;
    if (first == std::string_view::npos) {
      first = i;
    } else if (second == std::string_view::npos) {
      second = i;
    }
    last = i;
  }
  if (last == std::string_view::npos) return path.substr(0, 0);
  if (by == GroupBy::kParent) return path.substr(0, last);
  return path.substr(0, second != std::string_view::npos ? second : first);
}

Status DrawScripts(const Catalogue& catalogue, const std::vector<int>* play_counts,
                   const std::vector<int>& pool, const DrawSettings& settings, int count,
                   RandomSource& random, std::vector<int>* selection) {
  selection->clear();
  const int pool_size = static_cast<int>(pool.size());
  const int max = MaxRequestCount(pool_size);
  // With the whole catalogue as the pool, a refusal reads as the plain draw's does.
  if (pool.size() == catalogue.entries.size()) {
    Status valid = CheckRequestCount(count, pool_size);
    if (!valid.ok()) return valid;
  } else if (max == 0) {
    return Status(ErrorKind::kInvalidArgument,
                  "no catalogued script is left by the filters, so there is nothing to choose "
                  "from");
  } else if (count < 1 || count > max) {
    return Status(ErrorKind::kInvalidArgument,
                  "the count " + std::to_string(count) + " is out of range: the filters leave " +
                      std::to_string(pool_size) + " of the " +
                      std::to_string(catalogue.entries.size()) +
                      " scripts, so it must be a whole number from 1 to " + std::to_string(max));
  }
  selection->reserve(static_cast<std::size_t>(count));

  // The pool by play count, lowest first; one level holding all of it without `fresh`.
  std::vector<std::vector<int>> levels;
  const bool counted =
      settings.fresh && play_counts != nullptr && play_counts->size() == catalogue.entries.size();
  if (counted) {
    std::vector<int> order = pool;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
      return (*play_counts)[static_cast<std::size_t>(a)] <
             (*play_counts)[static_cast<std::size_t>(b)];
    });
    for (std::size_t k = 0; k < order.size(); ++k) {
      const int plays = (*play_counts)[static_cast<std::size_t>(order[k])];
      if (k == 0 || plays != (*play_counts)[static_cast<std::size_t>(order[k - 1])]) {
        levels.emplace_back();
      }
      levels.back().push_back(order[k]);
    }
  } else {
    levels.push_back(pool);
  }

  for (const std::vector<int>& level : levels) {
    const int wanted =
        std::min(count - static_cast<int>(selection->size()), static_cast<int>(level.size()));
    if (wanted == 0) break;
    if (settings.even) {
      DrawEvenly(catalogue, level, settings.even_by, wanted, random, selection);
    } else {
      DrawPlainly(level, wanted, random, selection);
    }
  }
  if (settings.spread) SpreadByFolder(catalogue, selection);
  return Status::Ok();
}

void SpreadByFolder(const Catalogue& catalogue, std::vector<int>* selection) {
  const std::size_t n = selection->size();
  if (n < 3) return;
  // Per folder, the positions of its scripts in draw order.
  std::vector<std::vector<int>> positions;
  std::unordered_map<std::string_view, int> group_of;
  std::vector<int> group_at(n);
  for (std::size_t k = 0; k < n; ++k) {
    const std::string_view key =
        GroupOf(catalogue[static_cast<std::size_t>((*selection)[k])].path, GroupBy::kParent);
    const auto [found, added] = group_of.emplace(key, static_cast<int>(positions.size()));
    if (added) positions.emplace_back();
    positions[static_cast<std::size_t>(found->second)].push_back(static_cast<int>(k));
    group_at[k] = found->second;
  }
  const std::size_t groups = positions.size();
  if (groups == 1) return;

  std::vector<int> left(groups);  // Scripts of each folder not yet placed.
  std::vector<std::size_t> next(groups, 0);
  std::priority_queue<std::pair<int, int>> largest;  // (left, folder); stale entries skipped.
  std::set<std::pair<int, int>> fronts;              // (position of next script, folder).
  for (std::size_t g = 0; g < groups; ++g) {
    left[g] = static_cast<int>(positions[g].size());
    largest.emplace(left[g], static_cast<int>(g));
    fronts.emplace(positions[g][0], static_cast<int>(g));
  }

  std::vector<int> spread;
  spread.reserve(n);
  int previous = -1;
  for (std::size_t remaining = n; remaining > 0; --remaining) {
    while (largest.top().first != left[static_cast<std::size_t>(largest.top().second)]) {
      largest.pop();
    }
    // A folder holding more than half of what is left must come now, or its scripts could
    // not all be kept apart. Otherwise the earliest drawn script of another folder than the
    // one just placed comes next; only when no other folder is left do two meet.
    int g = -1;
    const auto [most, biggest] = largest.top();
    if (biggest != previous && 2 * static_cast<std::size_t>(most) >= remaining + 1) {
      g = biggest;
    } else {
      auto it = fronts.begin();
      if (it->second == previous && std::next(it) != fronts.end()) ++it;
      g = it->second;
    }
    const auto group = static_cast<std::size_t>(g);
    const int position = positions[group][next[group]];
    fronts.erase({position, g});
    spread.push_back((*selection)[static_cast<std::size_t>(position)]);
    ++next[group];
    if (--left[group] > 0) {
      largest.emplace(left[group], g);
      fronts.emplace(positions[group][next[group]], g);
    }
    previous = g;
  }
  *selection = std::move(spread);
}

int NeighboursSharingGroup(const Catalogue& catalogue, const std::vector<int>& selection,
                           GroupBy by) {
  int sharing = 0;
  for (std::size_t k = 1; k < selection.size(); ++k) {
    sharing += GroupOf(catalogue[static_cast<std::size_t>(selection[k - 1])].path, by) ==
               GroupOf(catalogue[static_cast<std::size_t>(selection[k])].path, by);
  }
  return sharing;
}

}  // namespace rovanta
