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
  const LeadByteTable& lead = NameLeadBytes(fs.NativeNameEncoding());
  std::string path = folder;
  if (path.size() > 1 && fs.EndsInSeparator(path)) path.pop_back();
  const std::size_t last = FindLastSeparator(path, fs.Separator(), lead);
  if (last != std::string::npos && last > 0 &&
      fs.Probe(path.substr(0, last)) == ProbeResult::kNothing) {
    fs.MakeFolder(path.substr(0, last));
  }
  if (fs.Probe(path) == ProbeResult::kNothing) fs.MakeFolder(path);
}

}  // namespace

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
  // The cache is one file per program folder, named by its full path, so that engines in
  // several folders each keep their own and none is ever taken for another's.
  StartCacheReport& cache = report.cache;
  cache.used = cache_on && !request.cache_folder.empty();
  ScriptCache previous;
  std::optional<ScriptCacheWriter> next;
  if (cache.used) {
    cache.path = request.cache_folder;
    if (!fs_.EndsInSeparator(cache.path)) cache.path.push_back(fs_.Separator());
    cache.path.append(ScriptCacheFileName(report.full_program_folder));
    cache.load =
        LoadScriptCache(fs_, cache.path, report.full_program_folder, &previous, &cache.load_error);
    cache.loaded_entries = previous.size();
    if (cache.load == ScriptCacheProblem::kNone) scan.previous_cache = &previous;
    // Taken before the walk: a file written after this may have been read before its last
    // write, and the next start must not believe what this one saw of it.
    if (write) {
      next.emplace(report.full_program_folder,
                   request.wall_clock ? request.wall_clock() : SystemWallClock());
      scan.next_cache = &*next;
    }
  }
  SearchScripts(fs_, paths.script_folder, paths.engine_script_folder, &catalogue_, scan,
                &report.scan);
  cache.trusted = report.scan.cache_trusted;
  if (write) report.list_file_error = WriteListFile(fs_, paths.list_file, catalogue_);
  // Where every file was judged by the cache and no file came or went, the cache file holds
  // what a new one would, its time included (nothing in it was racy by it): it stays.
  if (next && cache.load == ScriptCacheProblem::kNone && cache.trusted == previous.size() &&
      next->size() == previous.size()) {
    cache.unchanged = true;
  } else if (next) {
    MakeCacheFolder(fs_, request.cache_folder);
    cache.write_error =
        fs_.ReplaceWholeFile(cache.path, [&](FileWriter& writer) { return next->WriteTo(writer); });
    cache.written = cache.write_error.ok();
    if (cache.written) cache.written_entries = next->size();
  }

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
