#pragma once

#include <string>

#include "platform/file_system.h"
#include "platform/process.h"

namespace rovanta {

/// The program folder: drive and folder of the running executable, ending in a separator,
/// split by the lead bytes of `fs`'s names.
Status GetExeFolder(const Process& process, const FileSystem& fs, std::string* folder_out);

}  // namespace rovanta
