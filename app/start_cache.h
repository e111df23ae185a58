#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/script_cache.h"
#include "catalogue/script_search.h"
#include "engine/engine_folder.h"
#include "platform/file_system.h"

namespace rovanta {

/// What the cache did at a start: for tests and measurements, never shown to the player.
struct StartCacheReport {
  /// Whether a cache was asked for and not switched off; the rest is empty otherwise.
  bool used = false;
  std::string path;  ///< The cache file.
  /// Why no cache file was believed (kNone: one was, or none was asked for), and for
  /// kUnreadable the failure.
  ScriptCacheProblem load = ScriptCacheProblem::kNone;
  Status load_error;
  std::size_t loaded_entries = 0;
  /// The candidates judged by it, unopened (ScanReport::cache_trusted).
  std::size_t trusted = 0;
  /// Whether the cache file already held what this start learned, every candidate having
  /// been judged by it and none come or gone, and was left as it was.
  bool unchanged = false;
  /// Whether a new cache file was written, with how many entries, or why not.
  bool written = false;
  std::size_t written_entries = 0;
  Status write_error;
  /// For a check (StartCache::Options::check): the files, by their native paths, of which the
  /// cache held what a start would have believed and the files no longer say.
  std::vector<std::string> stale;
};

/// What a start does with the cache of the last one: loads it before the walk, has the walk
/// believe it and learn a new one, and after the walk writes that one where it is worth it,
/// keeping the cache folder small. Also, for a start that reads every file to look (check),
/// finds out where the cache held what the files no longer say, and then writes it anew.
class StartCache {
 public:
  struct Options {
    std::string folder;          ///< The user's cache folder; no cache when empty.
    bool writing_start = false;  ///< A start that writes list.txt (StartKind::kWrite).
    bool check = false;          ///< Read every file, and repair what the cache got wrong.
    std::function<std::int64_t()> wall_clock;  ///< The system's when empty.
  };

  /// For the program folder whose full path is `full_program_folder`; `report` is filled in
  /// as the start goes on, and must outlive this.
  StartCache(FileSystem& fs, Options options, const std::string& full_program_folder,
             StartCacheReport* report);

  /// Loads the cache, just before the walk; tells `scan` what to believe and where to learn.
  void BeforeWalk(ScanOptions* scan);

  /// The scripts the cache loaded holds (0 without one): about what the walk will find.
  std::size_t ExpectedScripts() const { return previous_.scripts(); }

  /// Once the walk is done and list.txt written (or not: `list_file_error`): keeps what it
  /// learned, as the start asked.
  void AfterWalk(const ScanReport& scan, const ProgramPaths& paths, const Status& list_file_error);

 private:
  // Where the file the start read disagrees with what a start believing the cache would
  // have made of it.
  void FindStale(const ScanReport& scan, const ProgramPaths& paths);
  void Write();

  FileSystem& fs_;
  const Options options_;
  const std::string full_program_folder_;
  StartCacheReport& report_;
  ScriptCache previous_;
  std::optional<ScriptCacheWriter> next_;
  std::int64_t walk_began_ = 0;
};

}  // namespace rovanta
