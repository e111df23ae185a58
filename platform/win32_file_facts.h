#pragma once

#include <windows.h>

#include <cstdint>

#include "platform/file_system.h"

namespace rovanta {

/// A time as Windows tells it (100 ns since 1601) in ns since 1970, clamped to what 64 bits of
/// nanoseconds hold.
std::int64_t Win32TimeNs(std::uint64_t ticks);

/// A file's facts from what Windows tells of it, the same whichever call told them (a listing
/// by handle, an open handle): the size, the last write and the last change of the file or its
/// attributes in 100 ns since 1601, and its id on its volume. The change time is kept by the
/// file system, and no program sets it back. The volume is not told: asking it is one more call
/// per folder, under Wine as dear as the listing, and no two files of two volumes share an id,
/// a size and both times to 100 ns.
FileFacts Win32FileFacts(std::uint64_t size, std::uint64_t last_write, std::uint64_t changed,
                         std::uint64_t file_id);

/// The facts where Windows tells neither change time nor id (XP): the size, the last write,
/// and the creation time for an identity.
FileFacts Win32FileFactsWithoutId(std::uint64_t size, std::uint64_t creation,
                                  std::uint64_t last_write);

/// Whether a listing's entry tells the facts of a regular file, and then `*facts`: from find
/// data (Win32FileFactsWithoutId), or from an entry of a listing by handle (the system's
/// FILE_ID_BOTH_DIR_INFO, at `entry`). Folders, devices and reparse
/// points tell none: a link's entry tells the link's own facts, not its target's. NTFS may
/// bring a folder's entry up to date later than the file itself (while another program still
/// holds it open for writing, say), so a listing can tell former facts where an open handle
/// tells the new ones.
bool ListedFileFacts(const WIN32_FIND_DATAW& data, FileFacts* facts);
bool ListedFileFacts(const unsigned char* entry, FileFacts* facts);

}  // namespace rovanta
