#include "app/start_cache.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "app/cache_folder.h"

namespace rovanta {

namespace {

std::int64_t SystemWallClock() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// How long the walk took: by a clock that no setting of the time moves, or by the one a test
// gives, so that what a test's start writes is the same at every run.
std::int64_t StopwatchNow(const std::function<std::int64_t()>& given) {
  if (given) return given();
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// When the walk began, by the clock of the file system that stamps the scripts' times, which
// the next start holds them against: the process's clock may run minutes ahead of a network
// share's or behind it. list.txt, just written beside the script folder, carries that file
// system's own time; less `walked`, the time since the walk began, and less what a coarse clock
// may have rounded the stamp up by (FAT keeps 2 s), it is a time no file written since the walk
// began can be older than. Nothing when list.txt's time cannot be had.
std::optional<std::int64_t> FileSystemTimeOfWalk(FileSystem& fs, const std::string& list_file,
                                                 std::int64_t walked) {
  FileFacts facts;
  if (!fs.QueryFileFacts(list_file, &facts).ok()) return std::nullopt;
  return facts.last_write_ns - std::max<std::int64_t>(walked, 0) - kRacyWindowNs;
}

}  // namespace

StartCache::StartCache(FileSystem& fs, Options options, const std::string& full_program_folder,
                       StartCacheReport* report)
    : fs_(fs),
      options_(std::move(options)),
      full_program_folder_(full_program_folder),
      report_(*report) {}

void StartCache::BeforeWalk(ScanOptions* scan) {
  // The cache is one file per program folder, named by its full path, so that engines in
  // several folders each keep their own and none is ever taken for another's.
  report_.used = !options_.folder.empty();
  if (!report_.used) return;
  report_.path = options_.folder;
  if (!fs_.EndsInSeparator(report_.path)) report_.path.push_back(fs_.Separator());
  report_.path.append(ScriptCacheFileName(full_program_folder_));
  report_.load =
      LoadScriptCache(fs_, report_.path, full_program_folder_, &previous_, &report_.load_error);
  report_.loaded_entries = previous_.size();
  // A check reads every file: it is what finds out where the cache is wrong.
  if (report_.load == ScriptCacheProblem::kNone && !options_.check) {
    scan->previous_cache = &previous_;
  }
  // Taken before the walk: a file written after this may have been read before its last
  // write, and the next start must not believe what this one saw of it.
  walk_began_ = StopwatchNow(options_.wall_clock);
  if (options_.writing_start || (options_.check && report_.load == ScriptCacheProblem::kNone)) {
    next_.emplace(full_program_folder_,
                  options_.wall_clock ? options_.wall_clock() : SystemWallClock());
    // What is unchanged is written from the bytes read, never held twice.
    if (report_.load == ScriptCacheProblem::kNone) next_->Reuse(&previous_);
    scan->next_cache = &*next_;
  }
}

void StartCache::AfterWalk(const ScanReport& scan, const ProgramPaths& paths,
                           const Status& list_file_error) {
  report_.trusted = scan.cache_trusted;
  if (!next_) return;
  if (options_.writing_start && list_file_error.ok()) {
    const std::int64_t walked = StopwatchNow(options_.wall_clock) - walk_began_;
    if (const auto stamped = FileSystemTimeOfWalk(fs_, paths.list_file, walked)) {
      next_->SetTime(*stamped);
    }
  }
  if (options_.check) {
    FindStale(scan, paths);
    // A check writes no list.txt to stamp a time by the scripts' own clock: it keeps the
    // time of the start that wrote the cache before, which was so stamped. What changed
    // since is read again by the next start; what did not is believed as before.
    next_->SetTime(std::min(next_->time_ns(), previous_.time_ns()));
    if (!report_.stale.empty()) Write();
    return;
  }
  // Where every file was judged by the cache and no file came or went, the cache file holds
  // what a new one would, its time included (nothing in it was racy by it): it stays, unless
  // it is old enough that its last write no longer tells when this folder was last started.
  if (report_.load == ScriptCacheProblem::kNone && report_.trusted == previous_.size() &&
      next_->size() == previous_.size() &&
      next_->time_ns() - previous_.time_ns() < kCacheRefreshNs) {
    report_.unchanged = true;
    return;
  }
  Write();
  // Only with a cache file written, at least once a day of use: a start that changes nothing
  // there asks nothing of the folder.
  if (report_.written) {
    // Where there are more files to look at than one start does, the next looks at others.
    const std::int64_t now = options_.wall_clock ? options_.wall_clock() : SystemWallClock();
    TidyCacheFolder(fs_, options_.folder, ScriptCacheFileName(full_program_folder_),
                    static_cast<std::uint64_t>(now / 1'000'000'000));
  }
}

void StartCache::FindStale(const ScanReport& scan, const ProgramPaths& paths) {
  ScriptCache read;
  ScriptCacheProblem problem = ScriptCacheProblem::kNone;
  if (!read.Load(next_->Bytes(), full_program_folder_, &problem)) return;
  const std::size_t below = paths.script_folder.size();
  read.ForEach([&](std::string_view path, const CachedJudgement& now) {
    const CachedJudgement* was = previous_.Lookup(path);
    if (was == nullptr || !previous_.Trusts(*was, read.FactsOf(now))) return;
    if (was->verdict != now.verdict || was->encoding != now.encoding ||
        was->title.view() != now.title.view()) {
      report_.stale.push_back(paths.script_folder + std::string(path));
    }
  });
  // A file that can no longer be read keeps no entry, and one the cache held for it would
  // still be believed while the file's facts stay.
  for (const ScanProblem& p : scan.problems) {
    if (p.reason != ScanReason::kUnreadable || p.path.size() <= below) continue;
    const CachedJudgement* was = previous_.Lookup(std::string_view(p.path).substr(below));
    FileFacts facts;
    if (was != nullptr && fs_.QueryFileFacts(p.path, &facts).ok() &&
        previous_.Trusts(*was, facts)) {
      report_.stale.push_back(p.path);
    }
  }
}

void StartCache::Write() {
  MakeCacheFolder(fs_, options_.folder);
  report_.write_error = fs_.ReplaceWholeFile(
      report_.path, [&](FileWriter& writer) { return next_->WriteTo(writer); });
  report_.written = report_.write_error.ok();
  if (report_.written) report_.written_entries = next_->size();
}

}  // namespace rovanta
