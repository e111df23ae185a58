#include "app/session.h"

#include "app/exe_folder.h"
#include "app/output_folder.h"
#include "catalogue/list_file.h"
#include "generator/draw_scripts.h"
#include "generator/path_pattern.h"
#include "generator/pick_random_scripts.h"

namespace rovanta {

StartReport Session::Start(const StartRequest& request) {
  StartReport report;
  output_folder_.clear();
  catalogue_ = Catalogue();
  settings_ = DrawSettings();
  pool_.clear();
  history_ = PlayHistory();

  std::string folder = request.program_folder;
  if (request.executable_of != nullptr) {
    report.refusal = GetExeFolder(*request.executable_of, fs_, &folder);
    if (!report.refusal.ok()) {
      report.outcome = report.refusal.kind() == ErrorKind::kNotRepresentable
                           ? StartOutcome::kNotSpellable
                           : StartOutcome::kProgramFolderUnknown;
      return report;
    }
  }
  const ProgramPaths paths = MakeProgramPaths(fs_, std::move(folder));
  report.program_folder = paths.program_folder;

  // The settings are read before anything is checked, so that what the file holds is told
  // whatever else the start meets.
  bool cache_on = true;
  if (request.use_settings_file) {
    report.settings_file = SettingsFilePath(paths);
    bool present = false;
    LoadSettingsFile(fs_, report.settings_file, &settings_, &report.settings_problems, &present,
                     &cache_on);
  }
  request.overrides.ApplyTo(&settings_);

  // The system's calls and the engine count the full path, whatever was typed ("." too).
  report.full_program_folder = FullProgramFolder(fs_, paths);
  report.refusal = ProgramFolderFits(fs_, paths, report.full_program_folder);
  if (!report.refusal.ok()) {
    report.outcome = StartOutcome::kFolderTooLong;
    report.folder_bytes = report.full_program_folder.size();
    report.folder_room = ProgramFolderRoom(fs_);
    return report;
  }
  const bool has_script_folder = HasScriptFolder(fs_, paths);
  if (!has_script_folder && request.require_script_folder) {
    report.outcome = StartOutcome::kNoScriptFolder;
    return report;
  }

  const bool write = request.kind == StartKind::kWrite;
  if (write) {
    report.output_folder_error = MakeOutputFolder(fs_, paths);
    RemoveStaleTemporaryFiles(fs_, paths);
  }
  // The scan gives each path in the engine's form, relative to the program folder, straight
  // away: the program folder's own bytes, whatever they are, never enter a catalogued path.
  ScanOptions scan = request.scan;
  // One verdict on what the engine can open, for the scripts and the history alike.
  const EngineAccess engine = EngineAccess::ForProgramFolder(fs_, report.full_program_folder);
  scan.engine = &engine;
  StartCache cache(fs_,
                   {.folder = cache_on ? request.cache_folder : std::string(),
                    .writing_start = write,
                    .check = request.check_cache,
                    .wall_clock = request.wall_clock},
                   report.full_program_folder, &report.cache);
  cache.BeforeWalk(&scan);
  SearchScripts(fs_, paths.script_folder, paths.engine_script_folder, &catalogue_, scan,
                &report.scan);
  if (write) report.list_file_error = WriteListFile(fs_, paths.list_file, catalogue_);
  cache.AfterWalk(report.scan, paths, report.list_file_error);

  output_folder_ = paths.output_folder;
  pool_ = FilterPool(catalogue_, settings_.only, settings_.exclude);
  if (settings_.fresh || request.read_history) {
    history_ = ReadPlayHistory(fs_, engine, paths.output_folder, catalogue_);
    report.history = history_;
  }
  // Only the fresh draws go by the history.
  if (!settings_.fresh) history_ = PlayHistory();
  report.catalogue_size = catalogue_.size();
  report.pool = pool_;
  report.settings = settings_;
  report.outcome = has_script_folder ? StartOutcome::kStarted : StartOutcome::kNoScriptFolder;
  return report;
}

// A start that failed leaves the pool empty, so that it offers no count at all.
int Session::MaxCount() const { return MaxRequestCount(static_cast<int>(pool_.size())); }

PressResult Session::Press(int count) {
  if (count == 0) return PressResult();
  std::vector<int> selection;
  // The draw refuses, before drawing, any count from which MaxCount keeps the player; without
  // settings it draws exactly as the plain draw does.
  Status drawn = DrawScripts(catalogue_, settings_.fresh ? &history_.play_counts : nullptr, pool_,
                             settings_, count, random_, &selection);
  if (!drawn.ok()) {
    PressResult refused;
    refused.outcome = PressOutcome::kRefused;
    refused.status = std::move(drawn);
    return refused;
  }
  PressResult press = WritePluralScript(fs_, output_folder_, catalogue_, selection, random_);
  if (press.outcome == PressOutcome::kWritten && settings_.fresh) {
    CountPlayed(selection, &history_.play_counts);
    ++history_.files_counted;
  }
  return press;
}

}  // namespace rovanta
