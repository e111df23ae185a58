#pragma once

#include <cstdint>
#include <string>

#include "platform/file_system.h"

namespace rovanta {

/// A run that writes for longer than this without finishing is no longer running.
inline constexpr std::int64_t kStaleTemporarySeconds = 60 * 60;

/// Removes the file `entry` of a listing names, at `path`, when it is a regular file (no
/// folder, no link) last written more than kStaleTemporarySeconds ago; a file that cannot be
/// looked at or removed stays.
void RemoveIfStale(FileSystem& fs, const FolderEntry& entry, const std::string& path);

/// Removes the regular files directly in `folder` (which ends in the separator) whose names
/// pass `ours` and that were last written more than kStaleTemporarySeconds ago. Never a folder
/// or a link so named; a file that cannot be looked at or removed stays.
void RemoveStaleTemporaryFilesIn(FileSystem& fs, const std::string& folder,
                                 FileSystem::NameFilter ours);

}  // namespace rovanta
