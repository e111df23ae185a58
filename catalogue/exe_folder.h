#pragma once

#include <string>

#include "platform/file_system.h"

namespace rovanta {

/// The program folder (drive and folder of the running executable, ending in a separator)
/// and the executable's own name with its extension.
Status GetExeFolder(FileSystem& fs, std::string* folder_out, std::string* name_out);

/// 1 when `path` names a folder (`want_folder` nonzero) or an entry that is not a folder
/// (`want_folder` zero), else 0. Every failure to look answers 0.
int PathProbe(FileSystem& fs, const std::string& path, int want_folder);

}  // namespace rovanta
