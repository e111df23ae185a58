#include "platform/multibyte.h"
#include "platform/native_file_system.h"
#include "platform/win32_file_system.h"

namespace rovanta {

std::unique_ptr<FileSystem> MakeNativeFileSystem() { return std::make_unique<Win32FileSystem>(); }

// On Windows the engine reads its scripts in the ANSI code page of the machine it runs on.
const LeadByteTable& ScriptTextLeadBytes() { return AnsiCodePageLeadBytes(); }

}  // namespace rovanta
