#pragma once

#include <string>

#include "platform/file_system.h"

namespace rovanta {

/// The program folder: drive and folder of the running executable, ending in a separator.
Status GetExeFolder(FileSystem& fs, std::string* folder_out);

/// Whether `path` names a folder (`want_folder`) or an entry that is not a folder (not
/// `want_folder`). Every failure to look answers false.
bool PathProbe(FileSystem& fs, const std::string& path, bool want_folder);

}  // namespace rovanta
