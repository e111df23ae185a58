#include "engine/engine_folder.h"

#include <algorithm>

#include "engine/engine_name.h"
#include "platform/path_probe.h"

namespace rovanta {

namespace {

constexpr std::string_view kScriptFolderName = "script";
constexpr std::string_view kOutputFolderName = "random";
constexpr std::string_view kListFileName = "list.txt";

bool IsDecimal(std::string_view digits) {
  return !digits.empty() && digits.size() <= 10 &&
         std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string PluralScriptName(int count, int suffix) {
  return std::to_string(count) + "_" + std::to_string(suffix) + ".txt";
}

bool IsPluralScriptName(std::string_view name) {
  if (!name.ends_with(".txt")) return false;
  name.remove_suffix(4);
  const std::size_t underscore = name.find('_');
  return underscore != std::string_view::npos && IsDecimal(name.substr(0, underscore)) &&
         IsDecimal(name.substr(underscore + 1));
}

ProgramPaths MakeProgramPaths(const FileSystem& fs, std::string program_folder) {
  const char sep = fs.Separator();
  // "表" ends in the byte of a backslash, and is no folder with a separator after it.
  if (program_folder.empty() || !fs.EndsInSeparator(program_folder)) program_folder.push_back(sep);
  ProgramPaths paths;
  paths.script_folder.assign(program_folder).append(kScriptFolderName).push_back(sep);
  paths.output_folder.assign(paths.script_folder).append(kOutputFolderName).push_back(sep);
  paths.list_file.assign(program_folder).append(kListFileName);
  paths.engine_script_folder.assign(kScriptFolderName).push_back('\\');
  paths.program_folder = std::move(program_folder);
  return paths;
}

std::string WithoutLastSeparator(const std::string& folder) {
  return folder.substr(0, folder.empty() ? 0 : folder.size() - 1);
}

std::size_t LongestPathBelowProgramFolder() {
  // The output folder adds its two names and their separators to the program folder.
  const std::size_t output = kScriptFolderName.size() + 1 + kOutputFolderName.size() + 1 +
                             PluralScriptName(kMaxRequestCount, kMaxNameSuffix).size();
  return std::max(output, kListFileName.size()) + LongestTemporarySuffix();
}

std::string FullProgramFolder(FileSystem& fs, const ProgramPaths& paths) {
  std::string full;
  if (fs.FullPath(paths.program_folder, &full).ok()) return full;
  // Without the current folder the relative path names nothing, and the start goes on to
  // find no script folder there.
  return fs.EndsInSeparator(paths.program_folder) && paths.program_folder.size() > 1 &&
                 paths.program_folder[paths.program_folder.size() - 2] != ':'
             ? WithoutLastSeparator(paths.program_folder)
             : paths.program_folder;
}

std::size_t ProgramFolderRoom(const FileSystem& fs) {
  const std::size_t below = 1 + LongestPathBelowProgramFolder();
  return fs.MaxPathBytes() > below ? fs.MaxPathBytes() - below : 0;
}

Status ProgramFolderFits(const FileSystem& fs, const ProgramPaths& paths, const std::string& full) {
  const std::size_t room = ProgramFolderRoom(fs);
  if (full.size() <= room) return Status::Ok();
  const std::string as_given = WithoutLastSeparator(paths.program_folder);
  const std::string which =
      full == as_given || full == paths.program_folder ? "it" : "its full path " + full;
  return Status(ErrorKind::kInvalidArgument, "use the program folder", paths.program_folder,
                which + " is " + std::to_string(full.size()) +
                    " bytes long, but the file functions of this system take at most " +
                    std::to_string(room) +
                    " bytes for it: move the engine to a folder with a shorter path");
}

std::size_t EngineFolderBytes(const FileSystem& fs, const std::string& full) {
  const char separator = fs.Separator();
  const NameEncoding encoding = fs.NativeNameEncoding();
  const LeadByteTable& lead = NameLeadBytes(encoding);
  std::size_t bytes = separator == '/' ? 2 : 0;
  std::string engine_name;
  for (std::size_t at = 0; at < full.size();) {
    std::size_t end = at;
    while (end < full.size() && !IsPathSeparator(full[end], separator)) {
      end += lead.IsLead(full[end]) && end + 1 < full.size() ? 2 : 1;
    }
    if (end > at) {
      // A name the engine could not open ("C:" among them) still takes its bytes.
      const std::string name = full.substr(at, end - at);
      bytes += EngineName(encoding, name, &engine_name) == NameVerdict::kOk ? engine_name.size()
                                                                            : name.size();
    }
    if (end < full.size()) ++bytes;  // The separator.
    at = end + 1;
  }
  // The separator after the folder, which a root has already.
  return fs.EndsInSeparator(full) ? bytes : bytes + 1;
}

bool HasScriptFolder(FileSystem& fs, const ProgramPaths& paths) {
  // A path that ends in the separator names nothing to the probe.
  return PathProbe(fs, WithoutLastSeparator(paths.script_folder), true);
}

}  // namespace rovanta
