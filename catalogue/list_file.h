#pragma once

#include <string>

#include "engine/catalogue.h"
#include "platform/file_system.h"

namespace rovanta {

/// Replaces list.txt at `path` with the catalogue's paths (the bytes the engine reads: code
/// page 932, backslashes), one per line, each ending in CR LF; all or nothing, the old file
/// staying whole on any failure.
Status WriteListFile(FileSystem& fs, const std::string& path, const Catalogue& catalogue);

}  // namespace rovanta
