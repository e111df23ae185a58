#pragma once

#include <string>

#include "platform/file_system.h"

namespace rovanta {

/// Whether `path` names a folder (`want_folder`) or an entry that is not a folder (not
/// `want_folder`). Every failure to look answers false.
bool PathProbe(FileSystem& fs, const std::string& path, bool want_folder);

}  // namespace rovanta
