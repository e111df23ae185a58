#include "app/session.h"

#include "app/exe_folder.h"
#include "app/output_folder.h"
#include "catalogue/list_file.h"
#include "generator/draw_scripts.h"
#include "generator/path_pattern.h"
#include "generator/pick_random_scripts.h"

namespace rovanta {

namespace {

// The folder the start is for: the request's, or the one its executable is in. False, with
// the report telling why, where that cannot be found.
bool FindProgramFolder(FileSystem& fs, const StartRequest& request, std::string* folder,
                       StartReport* report) {
  *folder = request.program_folder;
  if (request.executable_of == nullptr) return true;
  report->refusal = GetExeFolder(*request.executable_of, fs, folder);
  if (report->refusal.ok()) return true;
  report->outcome = report->refusal.kind() == ErrorKind::kNotRepresentable
                        ? StartOutcome::kNotSpellable
                        : StartOutcome::kProgramFolderUnknown;
  return false;
}

// Rovanta.ini's settings when asked for, with the request's overrides over them. Gives
// whether the file leaves the cache on.
bool ReadSettings(FileSystem& fs, const StartRequest& request, const ProgramPaths& paths,
                  DrawSettings* settings, StartReport* report) {
  bool cache_on = true;
  if (request.use_settings_file) {
    report->settings_file = SettingsFilePath(paths);
    bool present = false;
    LoadSettingsFile(fs, report->settings_file, settings, &report->settings_problems, &present,
                     &cache_on, &report->language);
  }
  request.overrides.ApplyTo(settings);
  if (request.settings_read) request.settings_read(report->language);
  return cache_on;
}

// Whether the longest write below the program folder fits the engine's paths; where not,
// the report tells by how much.
bool ProgramFolderFitsTheEngine(FileSystem& fs, const ProgramPaths& paths, StartReport* report) {
  // The system's calls and the engine count the full path, whatever was typed ("." too).
  report->full_program_folder = FullProgramFolder(fs, paths);
  report->refusal = ProgramFolderFits(fs, paths, report->full_program_folder);
  if (report->refusal.ok()) return true;
  report->outcome = StartOutcome::kFolderTooLong;
  report->folder_bytes = report->full_program_folder.size();
  report->folder_room = ProgramFolderRoom(fs);
  return false;
}

// What a writing start does before the scan: the output folder made where missing, and
// the temporary files earlier runs left in it removed.
void PrepareOutputFolder(FileSystem& fs, const ProgramPaths& paths, StartReport* report) {
  report->output_folder_error = MakeOutputFolder(fs, paths);
  RemoveStaleTemporaryFiles(fs, paths);
}

// What the start does with the cache of the last one, as the request and Rovanta.ini ask.
StartCache::Options CacheOptions(const StartRequest& request, bool cache_on) {
  return {.folder = cache_on ? request.cache_folder : std::string(),
          .writing_start = request.kind == StartKind::kWrite,
          .check = request.check_cache,
          .wall_clock = request.wall_clock};
}

}  // namespace

StartReport Session::Start(const StartRequest& request) {
  StartReport report;
  Forget();
  std::string folder;
  if (!FindProgramFolder(fs_, request, &folder, &report)) return report;
  const ProgramPaths paths = MakeProgramPaths(fs_, std::move(folder));
  report.program_folder = paths.program_folder;
  // The settings are read before anything is checked, so that what the file holds is told
  // whatever else the start meets.
  const bool cache_on = ReadSettings(fs_, request, paths, &settings_, &report);
  if (!ProgramFolderFitsTheEngine(fs_, paths, &report)) return report;
  const bool has_script_folder = HasScriptFolder(fs_, paths);
  if (!has_script_folder && request.require_script_folder) {
    report.outcome = StartOutcome::kNoScriptFolder;
    return report;
  }

  const bool write = request.kind == StartKind::kWrite;
  if (write) PrepareOutputFolder(fs_, paths, &report);
  // One verdict on what the engine can open, for the scripts and the history alike. The scan
  // gives each path in the engine's form, relative to the program folder, straight away: the
  // program folder's own bytes, whatever they are, never enter a catalogued path.
  const EngineAccess engine = EngineAccess::ForProgramFolder(fs_, report.full_program_folder);
  ScanOptions scan = request.scan;
  scan.engine = &engine;
  StartCache cache(fs_, CacheOptions(request, cache_on), report.full_program_folder, &report.cache);
  cache.BeforeWalk(&scan);
  // A catalogue that grows as it is found holds, for a moment, its room and the room twice as
  // large that it moves into; the last start's count makes the room once (what is not filled
  // costs no memory).
  if (const std::size_t expected = cache.ExpectedScripts(); expected > 0) {
    catalogue_.entries.reserve(expected + expected / 8 + 16);
  }
  Scan(paths, scan, &report);
  if (write) report.list_file_error = WriteListFile(fs_, paths.list_file, catalogue_);
  cache.AfterWalk(report.scan, paths, report.list_file_error);
  PrepareDraws(request, engine, paths, &report);
  report.catalogue_size = catalogue_.size();
  report.outcome = has_script_folder ? StartOutcome::kStarted : StartOutcome::kNoScriptFolder;
  return report;
}

void Session::Forget() {
  output_folder_.clear();
  catalogue_ = Catalogue();
  settings_ = DrawSettings();
  pool_.clear();
  history_ = PlayHistory();
}

void Session::Scan(const ProgramPaths& paths, const ScanOptions& scan, StartReport* report) {
  SearchScripts(fs_, paths.script_folder, paths.engine_script_folder, &catalogue_, scan,
                &report->scan);
}

void Session::PrepareDraws(const StartRequest& request, const EngineAccess& engine,
                           const ProgramPaths& paths, StartReport* report) {
  output_folder_ = paths.output_folder;
  pool_ = FilterPool(catalogue_, settings_.only, settings_.exclude);
  if (settings_.fresh || request.read_history) {
    history_ = ReadPlayHistory(fs_, engine, paths.output_folder, catalogue_);
    report->history = history_;
  }
  // Only the fresh draws go by the history.
  if (!settings_.fresh) history_ = PlayHistory();
  report->pool = pool_;
  report->settings = settings_;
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
