#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace rovanta {

/// Cache files of engine folders not started for this long are removed.
inline constexpr std::int64_t kUnusedCacheSeconds = std::int64_t{90} * 24 * 60 * 60;

/// The most cache files the cache folder keeps, the start's own among them.
inline constexpr std::size_t kMostCacheFiles = 64;

/// The most files named like cache files whose age one start asks: a folder of thousands of
/// such files, none of them this program's, costs no start thousands of calls.
inline constexpr std::size_t kMostCacheFilesLookedAt = 4 * kMostCacheFiles;

/// A cache file left as it was by the starts that found nothing to change in it is still
/// written anew once it is this old, so that its last write tells when its folder was last
/// started, as the upkeep below needs.
inline constexpr std::int64_t kCacheRefreshNs = std::int64_t{24} * 60 * 60 * 1'000'000'000;

/// Makes `folder` and the one it is in, where missing: the user's cache folder may be new.
void MakeCacheFolder(FileSystem& fs, const std::string& folder);

/// Keeps the cache folder small, for a start that has just written the cache file
/// named `own`: removes this program's temporary files there that were last written more than
/// an hour ago, the cache files of other engine folders not started for kUnusedCacheSeconds,
/// and then, beyond kMostCacheFiles, the least recently started. Only this program's own
/// files: a cache file by its name and its first bytes, never a folder or a link, never
/// `own`. A file that cannot be looked at or removed stays, and the start goes on. Where more
/// than kMostCacheFilesLookedAt are named like cache files, it looks at that many of them,
/// those from the place `turn` (any number that changes from start to start) gives on, and
/// keeps at most kMostCacheFiles among those: each start looks at others, and none removes one
/// of the kMostCacheFiles started last.
void TidyCacheFolder(FileSystem& fs, const std::string& folder, std::string_view own,
                     std::uint64_t turn = 0);

}  // namespace rovanta
