/*
 * Gives each caller its own new Win32FileSystem, seen only as FileSystem.
 */
#include "platform/native_file_system.h"
#include "platform/win32_file_system.h"

namespace rovanta {

std::unique_ptr<FileSystem> MakeNativeFileSystem() { return std::make_unique<Win32FileSystem>(); }

}  // namespace rovanta
