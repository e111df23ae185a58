#include "app/session.h"

#include <chrono>
#include <optional>

#include "app/exe_folder.h"
#include "app/output_folder.h"
#include "catalogue/list_file.h"
#include "generator/draw_scripts.h"
#include "generator/path_pattern.h"
#include "generator/pick_random_scripts.h"

namespace rovanta {

namespace {

std::int64_t SystemWallClock() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Makes `folder` and the one it is in, where missing: the user's cache folder may be new.
void MakeCacheFolder(FileSystem& fs, const std::string& folder) {
  const LeadByteTable& lead = fs.NameLeadBytes();
  std::string path = folder;
  if (path.size() > 1 && fs.EndsInSeparator(path)) path.pop_back();
  const std::size_t last = FindLastSeparator(path, fs.Separator(), lead);
  if (last != std::string::npos && last > 0 &&
      fs.Probe(path.substr(0, last)) == ProbeResult::kNothing) {
    fs.MakeFolder(path.substr(0, last));
  }
  if (fs.Probe(path) == ProbeResult::kNothing) fs.MakeFolder(path);
}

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
                     &cache_on);
  }
  request.overrides.ApplyTo(settings);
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

// The request's scan options, with the engine's form of the paths it gives.
ScanOptions ScanOptionsFor(FileSystem& fs, const StartRequest& request,
                           const std::string& full_program_folder) {
  // The scan gives each path in the engine's form, relative to the program folder, straight
  // away: the program folder's own bytes, whatever they are, never enter a catalogued path.
  ScanOptions scan = request.scan;
  scan.engine_path = {EngineFolderBytes(fs, full_program_folder), kEngineMaxPathBytes};
  return scan;
}

// The cache as the scan reads it and as it is written after: the scan holds pointers into
// it, so it lives as long as the start.
struct CacheRun {
  ScriptCache previous;
  std::optional<ScriptCacheWriter> next;
};

// Loads the cache file of this program folder, when one is asked for and not switched off,
// and points the scan at it; a writing start also has the scan fill a new one.
void OpenCache(FileSystem& fs, const StartRequest& request, bool cache_on,
               const std::string& full_program_folder, CacheRun* run, StartCacheReport* cache,
               ScanOptions* scan) {
  cache->used = cache_on && !request.cache_folder.empty();
  if (!cache->used) return;
  // The cache is one file per program folder, named by its full path, so that engines in
  // several folders each keep their own and none is ever taken for another's.
  cache->path = request.cache_folder;
  if (!fs.EndsInSeparator(cache->path)) cache->path.push_back(fs.Separator());
  cache->path.append(ScriptCacheFileName(full_program_folder));
  cache->load =
      LoadScriptCache(fs, cache->path, full_program_folder, &run->previous, &cache->load_error);
  cache->loaded_entries = run->previous.size();
  if (cache->load == ScriptCacheProblem::kNone) scan->previous_cache = &run->previous;
  // Taken before the walk: a file written after this may have been read before its last
  // write, and the next start must not believe what this one saw of it.
  if (request.kind == StartKind::kWrite) {
    run->next.emplace(full_program_folder,
                      request.wall_clock ? request.wall_clock() : SystemWallClock());
    scan->next_cache = &*run->next;
  }
}

// Writes the cache the scan filled, unless the file already holds what it would.
void SaveCache(FileSystem& fs, const std::string& cache_folder, const CacheRun& run,
               StartCacheReport* cache) {
  if (!run.next) return;
  // Where every file was judged by the cache and no file came or went, the cache file holds
  // what a new one would, its time included (nothing in it was racy by it): it stays.
  if (cache->load == ScriptCacheProblem::kNone && cache->trusted == run.previous.size() &&
      run.next->size() == run.previous.size()) {
    cache->unchanged = true;
    return;
  }
  MakeCacheFolder(fs, cache_folder);
  cache->write_error = fs.ReplaceWholeFile(
      cache->path, [&](FileWriter& writer) { return run.next->WriteTo(writer); });
  cache->written = cache->write_error.ok();
  if (cache->written) cache->written_entries = run.next->size();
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
  ScanOptions scan = ScanOptionsFor(fs_, request, report.full_program_folder);
  CacheRun cache;
  OpenCache(fs_, request, cache_on, report.full_program_folder, &cache, &report.cache, &scan);
  Scan(paths, scan, &report);
  if (write) report.list_file_error = WriteListFile(fs_, paths.list_file, catalogue_);
  SaveCache(fs_, request.cache_folder, cache, &report.cache);
  PrepareDraws(request, paths, &report);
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
  report->cache.trusted = report->scan.cache_trusted;
}

void Session::PrepareDraws(const StartRequest& request, const ProgramPaths& paths,
                           StartReport* report) {
  output_folder_ = paths.output_folder;
  pool_ = FilterPool(catalogue_, settings_.only, settings_.exclude);
  if (settings_.fresh || request.read_history) {
    history_ = ReadPlayHistory(fs_, paths.output_folder, catalogue_);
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
