#include "catalogue/exe_folder.h"

namespace rovanta {

Status GetExeFolder(FileSystem& fs, std::string* folder_out, std::string* name_out) {
  std::string executable;
  Status status = fs.ExecutablePath(&executable);
  if (!status.ok()) return status;
  const SplitPathParts parts = SplitPath(executable, fs.NameLeadBytes());
  folder_out->assign(parts.drive).append(parts.folder);
  name_out->assign(parts.name).append(parts.extension);
  return Status::Ok();
}

int PathProbe(FileSystem& fs, const std::string& path, int want_folder) {
  const ProbeResult found = fs.Probe(path);
  if (found == ProbeResult::kNothing) return 0;
  return (found == ProbeResult::kFolder) == (want_folder != 0) ? 1 : 0;
}

}  // namespace rovanta
