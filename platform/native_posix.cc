#include "platform/multibyte.h"
#include "platform/native_file_system.h"
#include "platform/posix_file_system.h"

namespace rovanta {

std::unique_ptr<FileSystem> MakeNativeFileSystem() { return std::make_unique<PosixFileSystem>(); }

// Scripts are written for the engine, which reads them in code page 932 wherever it runs.
const LeadByteTable& ScriptTextLeadBytes() { return LeadByteTable::CodePage932(); }

}  // namespace rovanta
