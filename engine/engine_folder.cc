#include "engine/engine_folder.h"

#include <algorithm>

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

std::size_t ProgramFolderRoom(const FileSystem& fs) {
  const std::size_t below = LongestPathBelowProgramFolder();
  return fs.MaxPathBytes() > below ? fs.MaxPathBytes() - below : 0;
}

Status ProgramFolderFits(const FileSystem& fs, const ProgramPaths& paths) {
  const std::size_t room = ProgramFolderRoom(fs);
  if (paths.program_folder.size() <= room) return Status::Ok();
  return Status(ErrorKind::kInvalidArgument, "use the program folder", paths.program_folder,
                "it is " + std::to_string(paths.program_folder.size()) +
                    " bytes long, but the file functions of this system take at most " +
                    std::to_string(room) +
                    " bytes for it: move the engine to a folder with a shorter path");
}

bool HasScriptFolder(FileSystem& fs, const ProgramPaths& paths) {
  // A path that ends in the separator names nothing to the probe.
  return PathProbe(fs, WithoutLastSeparator(paths.script_folder), true);
}

}  // namespace rovanta
