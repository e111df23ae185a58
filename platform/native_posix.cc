/*
 * Gives each caller its own new PosixFileSystem, seen only as FileSystem.
 */
#include "platform/native_file_system.h"
#include "platform/posix_file_system.h"

namespace rovanta {

std::unique_ptr<FileSystem> MakeNativeFileSystem() { return std::make_unique<PosixFileSystem>(); }

}  // namespace rovanta
