#pragma once

#include <string>

#include "platform/file_system.h"

namespace rovanta {

/// The program folder: drive and folder of the running executable, ending in a separator.
Status GetExeFolder(FileSystem& fs, std::string* folder_out);

}  // namespace rovanta
