#pragma once

#include <windows.h>

#include "platform/file_system.h"

namespace rovanta {

/// A file's facts from what Windows tells in its own units, the same whichever call told
/// them (a listing's find data, an open handle's information): the size in two halves, and
/// the creation and last write times in 100 ns since 1601, the last write moved to 1970 and
/// clamped to what 64 bits of nanoseconds hold.
FileFacts Win32FileFacts(DWORD size_high, DWORD size_low, const FILETIME& creation,
                         const FILETIME& last_write);

/// Whether a listing's entry tells the facts of a regular file, and then `*facts`. Folders,
/// devices and reparse points tell none: a link's find data are the link's own, not its
/// target's. NTFS may bring a folder's entry up to date later than the file itself (while
/// another program still holds it open for writing, say), so a listing can tell a former size
/// and last write where an open handle tells the new ones.
bool ListedFileFacts(const WIN32_FIND_DATAW& data, FileFacts* facts);

}  // namespace rovanta
