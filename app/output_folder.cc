#include "app/output_folder.h"

#include <string_view>
#include <vector>

#include "app/press.h"
#include "platform/path_probe.h"

namespace rovanta {

namespace {

// A run that writes for longer than this without finishing is no longer running.
constexpr std::int64_t kStaleTemporarySeconds = 60 * 60;

// The filters of the listings that look for stale temporary files: only ours, and only of
// the files written there.
bool IsListTemporary(std::string_view name, const LeadByteTable&) {
  std::string_view target;
  return IsTemporaryName(name, &target) && target == "list.txt";
}

bool IsPluralTemporary(std::string_view name, const LeadByteTable&) {
  std::string_view target;
  return IsTemporaryName(name, &target) && IsPluralScriptName(target);
}

void RemoveStaleTemporaryFilesIn(FileSystem& fs, const std::string& folder,
                                 FileSystem::NameFilter ours) {
  std::vector<FolderEntry> entries;
  std::size_t left_out = 0;
  // A folder that cannot be listed has nothing to clean that we could reach; what a listing
  // that broke off gave is still good.
  fs.ListFolderFiltered(folder, ours, &entries, &left_out);
  std::string path;
  for (const FolderEntry& entry : entries) {
    // The listing keeps every folder. A folder named like one of ours is not ours, nor is a
    // link. Where the listing cannot tell a link to a file from the file (Wine), the removal
    // refuses to go through one.
    if (entry.kind != EntryKind::kRegularFile || entry.via_link) continue;
    path.assign(folder).append(entry.name);
    std::int64_t age = 0;
    if (!fs.FileAge(path, &age).ok() || age <= kStaleTemporarySeconds) continue;
    fs.RemoveFile(path);
  }
}

}  // namespace

Status MakeOutputFolder(FileSystem& fs, const ProgramPaths& paths) {
  if (PathProbe(fs, paths.output_folder, true)) return Status::Ok();
  Status made = fs.MakeFolder(WithoutLastSeparator(paths.output_folder));
  if (made.kind() == ErrorKind::kAlreadyExists)
    return OutputFolderInTheWay(fs, paths.output_folder);
  return made;
}

void RemoveStaleTemporaryFiles(FileSystem& fs, const ProgramPaths& paths) {
  RemoveStaleTemporaryFilesIn(fs, paths.program_folder, IsListTemporary);
  RemoveStaleTemporaryFilesIn(fs, paths.output_folder, IsPluralTemporary);
}

}  // namespace rovanta
