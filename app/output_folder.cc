#include "app/output_folder.h"

#include <string_view>
#include <vector>

#include "app/press.h"
#include "app/stale_files.h"
#include "platform/path_probe.h"

namespace rovanta {

namespace {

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
