/*
 * Cuts the running executable's path down to its drive and folder; when the path cannot be had,
 * that failure is returned and `folder_out` stays untouched.
 */
#include "app/exe_folder.h"

namespace rovanta {

Status GetExeFolder(const Process& process, const FileSystem& fs, std::string* folder_out) {
  std::string executable;
  Status status = process.ExecutablePath(&executable);
  if (!status.ok()) return status;
  const SplitPathParts parts = SplitPath(executable, NameLeadBytes(fs.NativeNameEncoding()));
  folder_out->assign(parts.drive).append(parts.folder);
  return Status::Ok();
}

}  // namespace rovanta
