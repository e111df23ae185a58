#include "catalogue/catalogue_build.h"

#include <algorithm>
#include <cstdint>

#include "catalogue/exe_folder.h"
#include "platform/msvc_random.h"

namespace rovanta {

namespace {

constexpr std::string_view kListFileName = "list.txt";
// What the output folder adds to the program folder.
constexpr std::size_t kOutputFolderTail = sizeof("script\\random\\") - 1;

constexpr std::size_t kListPieceBytes = 64 * 1024;

// A run that writes for longer than this without finishing is no longer running.
constexpr std::int64_t kStaleTemporarySeconds = 60 * 60;

bool IsDecimal(std::string_view digits) {
  return !digits.empty() && digits.size() <= 10 &&
         std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The filters of the listings that look for stale temporary files: only ours, and only of
// the files written there.
bool IsListTemporary(std::string_view name, const LeadByteTable&) {
  std::string_view target;
  return IsTemporaryName(name, &target) && target == kListFileName;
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
    // link.
    if (entry.kind != EntryKind::kRegularFile || entry.via_link) continue;
    path.assign(folder).append(entry.name);
    std::int64_t age = 0;
    if (!fs.FileAge(path, &age).ok() || age <= kStaleTemporarySeconds) continue;
    fs.RemoveFile(path);
  }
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

std::size_t LongestPathBelowProgramFolder() {
  const std::size_t output =
      kOutputFolderTail + PluralScriptName(kMaxRequestCount, RandomSource::kMax).size();
  return std::max(output, kListFileName.size()) + LongestTemporarySuffix();
}

void RemoveStaleTemporaryFiles(FileSystem& fs, const ProgramPaths& paths) {
  RemoveStaleTemporaryFilesIn(fs, paths.program_folder, IsListTemporary);
  RemoveStaleTemporaryFilesIn(fs, paths.output_folder, IsPluralTemporary);
}

void MakeRelativePath(const std::string& path, const std::string& prefix, std::string* out) {
  if (path.size() <= prefix.size()) {
    out->clear();
  } else {
    out->assign(path, prefix.size());
  }
}

ProgramPaths MakeProgramPaths(const FileSystem& fs, std::string program_folder) {
  const char sep = fs.Separator();
  // "表" ends in the byte of a backslash, and is no folder with a separator after it.
  if (program_folder.empty() || !fs.EndsInSeparator(program_folder)) program_folder.push_back(sep);
  ProgramPaths paths;
  paths.script_folder = program_folder + "script" + sep;
  paths.output_folder = paths.script_folder + "random" + sep;
  paths.list_file = program_folder + std::string(kListFileName);
  paths.program_folder = std::move(program_folder);
  return paths;
}

Status ProgramFolderFits(const FileSystem& fs, const ProgramPaths& paths) {
  const std::size_t below = LongestPathBelowProgramFolder();
  const std::size_t room = fs.MaxPathBytes() > below ? fs.MaxPathBytes() - below : 0;
  if (paths.program_folder.size() <= room) return Status::Ok();
  return Status(ErrorKind::kInvalidArgument, "use the program folder", paths.program_folder,
                "it is " + std::to_string(paths.program_folder.size()) +
                    " bytes long, but the file functions of this system take at most " +
                    std::to_string(room) +
                    " bytes for it: move the engine to a folder with a shorter path");
}

bool HasScriptFolder(FileSystem& fs, const ProgramPaths& paths) {
  // A path that ends in the separator names nothing to the probe; the separator is the one
  // byte MakeProgramPaths put there.
  const std::string bare(paths.script_folder, 0, paths.script_folder.size() - 1);
  return PathProbe(fs, bare, 1) == 1;
}

int ScanCatalogue(FileSystem& fs, const ProgramPaths& paths, std::vector<std::string>& script_paths,
                  std::vector<std::string>& script_titles, const ScanOptions& options,
                  ScanReport* report) {
  // The scan's paths start with the program folder's own bytes, whatever they are; only the
  // part below it is in the engine's form, and that is all that is kept.
  SearchScripts(fs, paths.script_folder, paths.program_folder + "script\\", 1, &script_paths,
                &script_titles, options, report);
  std::string relative;
  for (std::string& path : script_paths) {
    MakeRelativePath(path, paths.program_folder, &relative);
    path = std::string(relative);  // A fresh string: the full path's larger buffer goes.
  }
  return static_cast<int>(script_paths.size());
}

int BuildCatalogue(FileSystem& fs, const std::string& program_folder,
                   std::vector<std::string>& script_paths, std::vector<std::string>& script_titles,
                   const ScanOptions& options, BuildReport* report) {
  const ProgramPaths paths = MakeProgramPaths(fs, program_folder);
  report->fatal = ProgramFolderFits(fs, paths);
  if (!report->fatal.ok()) return 0;

  if (!PathProbe(fs, paths.output_folder, 1)) {
    const std::string bare(paths.output_folder, 0, paths.output_folder.size() - 1);
    Status made = fs.MakeFolder(bare);
    if (!made.ok() && made.kind() != ErrorKind::kAlreadyExists) {
      report->write_errors.push_back(made);
    }
  }
  RemoveStaleTemporaryFiles(fs, paths);

  ScanCatalogue(fs, paths, script_paths, script_titles, options, &report->scan);
  // Written in pieces: a copy of a large catalogue would double what the build holds.
  Status written = fs.ReplaceWholeFile(paths.list_file, [&](FileWriter& writer) {
    std::string piece;
    piece.reserve(kListPieceBytes + 512);
    for (const std::string& path : script_paths) {
      piece.append(path).append("\r\n");
      if (piece.size() < kListPieceBytes) continue;
      Status status = writer.Write(piece);
      if (!status.ok()) return status;
      piece.clear();
    }
    return writer.Write(piece);
  });
  if (!written.ok()) report->write_errors.push_back(written);
  return static_cast<int>(script_paths.size());
}

}  // namespace rovanta
