#pragma once

#include <cstddef>
#include <string>

#include "platform/file_system.h"

namespace rovanta {

/// Reads at most `limit` bytes of the file at `path` into `*bytes` (whose storage is reused
/// between files). `*cut` tells that the limit was reached: the file may go on.
Status ReadFileFront(FileSystem& fs, const std::string& path, std::size_t limit, std::string* bytes,
                     bool* cut);

}  // namespace rovanta
