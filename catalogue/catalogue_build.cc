#include "catalogue/catalogue_build.h"

#include "catalogue/exe_folder.h"

namespace rovanta {

namespace {

// What the output folder adds to the program folder; the whole must fit the platform's paths.
constexpr std::size_t kOutputFolderTail = sizeof("script\\random\\") - 1;

constexpr std::size_t kListPieceBytes = 64 * 1024;

}  // namespace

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
  paths.list_file = program_folder + "list.txt";
  paths.program_folder = std::move(program_folder);
  return paths;
}

Status ProgramFolderFits(const FileSystem& fs, const ProgramPaths& paths) {
  if (paths.program_folder.size() + kOutputFolderTail <= fs.MaxPathBytes()) return Status::Ok();
  return Status(ErrorKind::kInvalidArgument, "use the program folder", paths.program_folder,
                "it is " + std::to_string(paths.program_folder.size()) +
                    " bytes long, but the file functions of this system take at most " +
                    std::to_string(fs.MaxPathBytes() - kOutputFolderTail) +
                    " bytes for it: move the engine to a folder with a shorter path");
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
