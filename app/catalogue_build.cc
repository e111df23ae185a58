#include "app/catalogue_build.h"

#include "app/output_folder.h"
#include "catalogue/list_file.h"

namespace rovanta {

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
    Status made = MakeOutputFolder(fs, paths);
    if (!made.ok()) report->write_errors.push_back(made);
    RemoveStaleTemporaryFiles(fs, paths);
  }

  // The scan gives each path in the engine's form, relative to the program folder, straight
  // away: the program folder's own bytes, whatever they are, never enter a catalogued path.
  SearchScripts(fs, paths.script_folder, paths.engine_script_folder, catalogue, settings.scan,
                &report->scan);
  if (!build) return StartOutcome::kStarted;

  Status written = WriteListFile(fs, paths.list_file, *catalogue);
  if (!written.ok()) report->write_errors.push_back(written);
  return StartOutcome::kStarted;
}

}  // namespace rovanta
