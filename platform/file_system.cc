#include "platform/file_system.h"

#include <algorithm>

#include "platform/windows_names.h"

namespace rovanta {

namespace {

// The temporary file is ours, not the player's: every failure names the file they asked for.

// Enough for every other run that may be writing beside us, and for leftovers of runs that
// were killed mid-write; past this, something else is wrong and we say so.
constexpr int kTemporaryNameAttempts = 64;

}  // namespace

NameVerdict WholeNameVerdict(std::string_view name) {
  if (IsReservedDeviceName(name)) return NameVerdict::kReservedDeviceName;
  if (EndsInDotOrSpace(name)) return NameVerdict::kTrailingDotOrSpace;
  return NameVerdict::kOk;
}

Status FileSystem::WriteTemporary(const std::string& path, const ContentWriter& write,
                                  std::string* temp) {
  std::unique_ptr<FileWriter> writer;
  Status status;
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    // Ends in ".tmp" so that the catalogue never takes a leftover for a script.
    *temp = path + ".~" + std::to_string(attempt) + ".tmp";
    status = CreateNewFile(*temp, &writer);
    if (status.kind() != ErrorKind::kAlreadyExists) break;
  }
  if (status.kind() == ErrorKind::kAlreadyExists) {
    // Not the target being taken: the caller must not read it so.
    return Status(ErrorKind::kOther, "create", path,
                  std::to_string(kTemporaryNameAttempts) +
                      " temporary files left beside it by earlier runs are in the way");
  }
  if (!status.ok()) return status.ForPath(*temp, path);
  status = write(*writer);
  Status closed = writer->Close();
  if (status.ok()) status = closed;
  if (!status.ok()) {
    RemoveFile(*temp);
    return status.ForPath(*temp, path);
  }
  return status;
}

Status FileSystem::ListFolderFiltered(const std::string& path, NameFilter keep,
                                      std::vector<FolderEntry>* entries, std::size_t* left_out) {
  Status status = ListFolder(path, entries);
  const LeadByteTable& lead = NameLeadBytes();
  const auto kept = std::remove_if(entries->begin(), entries->end(), [&](const FolderEntry& e) {
    return e.kind != EntryKind::kFolder && !keep(e.name, lead);
  });
  *left_out = static_cast<std::size_t>(entries->end() - kept);
  entries->erase(kept, entries->end());
  return status;
}

Status FileSystem::WriteNewFile(const std::string& path, std::string_view contents) {
  std::string temp;
  Status status = WriteTemporary(
      path, [contents](FileWriter& writer) { return writer.Write(contents); }, &temp);
  if (!status.ok()) return status;
  status = RenameNoReplace(temp, path);
  if (!status.ok()) RemoveFile(temp);
  return status.ForPath(temp, path);
}

Status FileSystem::ReplaceWholeFile(const std::string& path, std::string_view contents) {
  return ReplaceWholeFile(path, [contents](FileWriter& writer) { return writer.Write(contents); });
}

Status FileSystem::ReplaceWholeFile(const std::string& path, const ContentWriter& write) {
  std::string temp;
  Status status = WriteTemporary(path, write, &temp);
  if (!status.ok()) return status;
  status = RenameReplacing(temp, path);
  if (!status.ok()) RemoveFile(temp);
  return status.ForPath(temp, path);
}

}  // namespace rovanta
