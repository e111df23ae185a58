#pragma once

#include "platform/file_system.h"

namespace rovanta {

/// The lead bytes of the ANSI code page in force, read once.
const LeadByteTable& AnsiCodePageLeadBytes();

/// The file system of Windows. Names are bytes in the ANSI code page, the bytes the engine
/// sees when it runs on this machine, and paths go to the ANSI calls. Names the system hands
/// back (listings, the executable's path) are taken wide and spelled in the ANSI code page
/// here, so that a character it lacks shows as '?' instead of a look-alike. Folder entries
/// come in the order the file system gives them.
class Win32FileSystem final : public FileSystem {
 public:
  /// MAX_PATH less the terminating NUL.
  static constexpr std::size_t kMaxPathBytes = 259;

  char Separator() const override { return '\\'; }
  std::size_t MaxPathBytes() const override { return kMaxPathBytes; }
  const LeadByteTable& NameLeadBytes() const override;
  /// On Windows the engine reads its scripts in the ANSI code page of the machine it runs on.
  const LeadByteTable& ScriptTextLeadBytes() const override { return AnsiCodePageLeadBytes(); }
  Status ExecutablePath(std::string* path) override;
  NameVerdict EngineName(std::string_view native_name, std::string* engine_name) const override;
  ProbeResult Probe(const std::string& path) override;
  Status MakeFolder(const std::string& path) override;
  Status ListFolder(const std::string& path, std::vector<FolderEntry>* entries) override;
  Status IdentifyFolder(const std::string& path, FolderIdentity* identity) override;
  Status OpenForReading(const std::string& path, std::unique_ptr<FileReader>* reader) override;
  Status CreateNewFile(const std::string& path, std::unique_ptr<FileWriter>* writer) override;
  Status RenameReplacing(const std::string& from, const std::string& to) override;
  Status RenameNoReplace(const std::string& from, const std::string& to) override;
  Status RemoveFile(const std::string& path) override;
  Status FileAge(const std::string& path, std::int64_t* seconds) override;
  std::uint32_t ProcessId() const override;
};

}  // namespace rovanta
