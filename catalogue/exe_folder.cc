/*
 * Takes the program folder from the running executable's path, and tells folders from other
 * entries.
 */
#include "catalogue/exe_folder.h"

namespace rovanta {

Status GetExeFolder(FileSystem& fs, std::string* folder_out) {
  std::string executable;
  Status status = fs.ExecutablePath(&executable);
  // On failure `folder_out` keeps what it held.
  if (!status.ok()) return status;
  const SplitPathParts parts = SplitPath(executable, fs.NameLeadBytes());
  folder_out->assign(parts.drive).append(parts.folder);
  return Status::Ok();
}

bool PathProbe(FileSystem& fs, const std::string& path, bool want_folder) {
  const ProbeResult found = fs.Probe(path);
  // Ruled out first: with `want_folder` false, the comparison below would answer true for
  // kNothing.
  if (found == ProbeResult::kNothing) return false;
  return (found == ProbeResult::kFolder) == want_folder;
}

}  // namespace rovanta
