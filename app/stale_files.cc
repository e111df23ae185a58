#include "app/stale_files.h"

#include <vector>

namespace rovanta {

void RemoveIfStale(FileSystem& fs, const FolderEntry& entry, const std::string& path) {
  // A folder named like one of ours is not ours, nor is a link. Where the listing cannot tell
  // a link to a file from the file (Wine), the removal refuses to go through one.
  if (entry.kind != EntryKind::kRegularFile || entry.via_link) return;
  std::int64_t age = 0;
  if (!fs.FileAge(path, &age).ok() || age <= kStaleTemporarySeconds) return;
  fs.RemoveFile(path);
}

void RemoveStaleTemporaryFilesIn(FileSystem& fs, const std::string& folder,
                                 FileSystem::NameFilter ours) {
  std::vector<FolderEntry> entries;
  std::size_t left_out = 0;
  // A folder that cannot be listed has nothing to clean that we could reach; what a listing
  // that broke off gave is still good. The listing keeps every folder.
  fs.ListFolderFiltered(folder, ours, &entries, &left_out);
  std::string path;
  for (const FolderEntry& entry : entries) {
    path.assign(folder).append(entry.name);
    RemoveIfStale(fs, entry, path);
  }
}

}  // namespace rovanta
