#pragma once

#include <memory>

#include "platform/file_system.h"

namespace rovanta {

/// The real file system of the platform this program was built for.
std::unique_ptr<FileSystem> MakeNativeFileSystem();

}  // namespace rovanta
