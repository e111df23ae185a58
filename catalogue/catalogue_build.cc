#include "catalogue/catalogue_build.h"

#include <string_view>

#include "catalogue/exe_folder.h"

namespace rovanta {

namespace {

constexpr std::size_t kListPieceBytes = 64 * 1024;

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
    // link.
    if (entry.kind != EntryKind::kRegularFile || entry.via_link) continue;
    path.assign(folder).append(entry.name);
    std::int64_t age = 0;
    if (!fs.FileAge(path, &age).ok() || age <= kStaleTemporarySeconds) continue;
    fs.RemoveFile(path);
  }
}

}  // namespace

void RemoveStaleTemporaryFiles(FileSystem& fs, const ProgramPaths& paths) {
  RemoveStaleTemporaryFilesIn(fs, paths.program_folder, IsListTemporary);
  RemoveStaleTemporaryFilesIn(fs, paths.output_folder, IsPluralTemporary);
}

StartOutcome BuildCatalogue(FileSystem& fs, const ProgramPaths& paths,
                            const StartSettings& settings, Catalogue* catalogue,
                            BuildReport* report) {
  report->fatal = ProgramFolderFits(fs, paths);
  if (!report->fatal.ok()) return StartOutcome::kFolderTooLong;
  if (settings.require_script_folder && !HasScriptFolder(fs, paths)) {
    return StartOutcome::kNoScriptFolder;
  }
  const bool build = settings.kind == StartKind::kBuild;
  if (build) {
    if (!PathProbe(fs, paths.output_folder, true)) {
      Status made = fs.MakeFolder(WithoutLastSeparator(paths.output_folder));
      if (!made.ok() && made.kind() != ErrorKind::kAlreadyExists) {
        report->write_errors.push_back(made);
      }
    }
    RemoveStaleTemporaryFiles(fs, paths);
  }

  // The scan gives each path in the engine's form, relative to the program folder, straight
  // away: the program folder's own bytes, whatever they are, never enter a catalogued path.
  SearchScripts(fs, paths.script_folder, paths.engine_script_folder, catalogue, settings.scan,
                &report->scan);
  if (!build) return StartOutcome::kStarted;

  // Written in pieces: a copy of a large catalogue would double what the build holds.
  Status written = fs.ReplaceWholeFile(paths.list_file, [&](FileWriter& writer) {
    std::string piece;
    piece.reserve(kListPieceBytes + 512);
    for (const CatalogueEntry& entry : catalogue->entries) {
      piece.append(entry.path).append("\r\n");
      if (piece.size() < kListPieceBytes) continue;
      Status status = writer.Write(piece);
      if (!status.ok()) return status;
      piece.clear();
    }
    return writer.Write(piece);
  });
  if (!written.ok()) report->write_errors.push_back(written);
  return StartOutcome::kStarted;
}

}  // namespace rovanta
