#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/press.h"
#include "app/settings_file.h"
#include "app/start_cache.h"
#include "catalogue/script_search.h"
#include "engine/catalogue.h"
#include "engine/engine_folder.h"
#include "generator/draw_settings.h"
#include "generator/play_history.h"
#include "generator/random_source.h"
#include "platform/file_system.h"
#include "platform/process.h"

namespace rovanta {

/// Whether a start writes: the program's own start makes the output folder, removes stale
/// temporary files and replaces list.txt; a start for looking (`list`, `check`) writes nothing.
enum class StartKind : std::uint8_t { kWrite, kLookOnly };

/// What a front end asks of a start.
struct StartRequest {
  /// The engine folder (native; a separator at its end is not needed), unless
  /// `executable_of` is given.
  std::string program_folder{};
  /// When given, the engine folder is the one this process's executable is in, as for the
  /// program that sits in it.
  const Process* executable_of = nullptr;
  StartKind kind = StartKind::kWrite;
  /// Whether Rovanta.ini in the engine folder gives the draw settings; `overrides` go over
  /// them all the same.
  bool use_settings_file = false;
  DrawSettingsPatch overrides{};
  /// Refuse a folder without a script folder, before anything is written (a mistyped folder
  /// would otherwise pass for an engine without scripts). Without it, the start goes on.
  bool require_script_folder = false;
  /// Read the history even when the draws are not fresh: for looking at it.
  bool read_history = false;
  ScanOptions scan{};
  /// The folder the cache of what starts learned of the scripts lives in (native, no
  /// separator needed at its end; Process::UserCacheFolder), or empty for no cache. Unless
  /// Rovanta.ini says `Cache=off`, the start judges by the cache file there for this program
  /// folder the scripts that did not change since, and a kWrite start writes it anew.
  std::string cache_folder{};
  /// The wall clock, in ns since 1970, that the cache's time is taken from; the system's
  /// when empty.
  std::function<std::int64_t()> wall_clock{};
  /// Reads every file whatever the cache says, and where the cache held what a start would
  /// have believed and the files no longer say, writes it anew (StartCacheReport::stale).
  bool check_cache = false;
  /// Called on the start's thread once Rovanta.ini is read (or found missing, or not asked
  /// for), before the catalogue is built, with the language it asks for: a front end that
  /// shows the start's progress speaks the right language from its first word. Not called
  /// where the engine folder could not be found.
  std::function<void(LanguageChoice)> settings_read{};
};

/// How a start ended.
enum class StartOutcome : std::uint8_t {
  kStarted,
  /// The executable's folder could not be found; StartReport::refusal says why.
  kProgramFolderUnknown,
  /// The executable's path has a character code page 932 cannot spell, so the engine could
  /// not use the folder either.
  kNotSpellable,
  /// The engine folder's path leaves no room for the longest write below it: StartReport's
  /// folder_bytes and folder_room tell by how much. Nothing was written.
  kFolderTooLong,
  /// The engine folder holds no script folder. With require_script_folder nothing was
  /// written; without, the start went on as in an engine without scripts.
  kNoScriptFolder,
};

/// What a start met, each thing in a field of its own.
struct StartReport {
  StartOutcome outcome = StartOutcome::kStarted;
  /// The engine folder, native and ending in the separator; empty when it is unknown.
  std::string program_folder;
  /// Why the start was refused, in words for the companion; for kProgramFolderUnknown,
  /// kNotSpellable and kFolderTooLong.
  Status refusal;
  /// The engine folder's full path, as the system's calls and the engine count it: no
  /// separator at its end but a root's (FullProgramFolder); empty when it is unknown.
  std::string full_program_folder;
  /// For kFolderTooLong: the length of full_program_folder, and the most it may be.
  std::size_t folder_bytes = 0;
  std::size_t folder_room = 0;

  /// Where Rovanta.ini was looked for, and what in it was not understood.
  std::string settings_file;
  std::vector<SettingsProblem> settings_problems;
  /// The language Rovanta.ini asks for.
  LanguageChoice language = LanguageChoice::kInterface;

  ScanReport scan;
  /// Scripts catalogued (every one, whatever the filters leave).
  int catalogue_size = 0;
  /// The failure to make the output folder; the start went on.
  Status output_folder_error;
  /// The failure to replace list.txt; the old one is intact and the catalogue usable.
  Status list_file_error;
  /// What the output folder's plural scripts say was played, when the draws are fresh or
  /// read_history asked; empty otherwise.
  PlayHistory history;
  /// The catalogue indices the filters leave, ascending: what presses draw from.
  std::vector<int> pool;
  /// The draw settings the presses go by: Rovanta.ini's, with the request's overrides.
  DrawSettings settings;
  StartCacheReport cache;
};

/// One run of the program on one engine folder: the start, which finds the folder, reads
/// the settings, builds the catalogue once and, for the program's own start, writes what a
/// start writes; then the presses, which draw from it. Every front end (the dialog, the
/// companion) goes through it, so that what a start writes and what a press decides is said
/// once.
///
/// The file system and the random source belong to the caller and must outlive the session;
/// the random source is the run's one sequence, drawn by every press.
class Session {
 public:
  Session(FileSystem& fs, RandomSource& random) : fs_(fs), random_(random) {}
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  /// Starts as `request` asks: finds the engine folder and checks that it fits, reads
  /// Rovanta.ini when asked (a missing one is the plain draw), and with StartKind::kWrite
  /// makes the output folder when missing and removes stale temporary files; scans the script
  /// folder; with kWrite replaces list.txt with the catalogue's paths (code page 932,
  /// backslashes, each line ending in CR LF); reads the history when the draws are fresh or
  /// the request asks; loads and writes the cache as StartRequest::cache_folder tells, which
  /// changes nothing the start gives. Runs once per session.
  StartReport Start(const StartRequest& request);

  /// The catalogue the start built; empty before it, and after a start that was refused.
  const Catalogue& catalogue() const { return catalogue_; }
  /// The catalogue indices a press draws from, ascending: those the filters leave.
  const std::vector<int>& pool() const { return pool_; }
  /// The draw settings of the presses: Rovanta.ini's, with the request's overrides over them.
  const DrawSettings& settings() const { return settings_; }
  /// The play counts the fresh draws go by: the start's, and every press's since.
  const PlayHistory& history() const { return history_; }

  /// The largest count a press may ask for: 0 before a start and after one that failed.
  int MaxCount() const;

  /// One press of "作成" asking for `count` scripts. A count of 0 asks for nothing; a count
  /// above MaxCount is refused before anything is drawn; otherwise the plural script is
  /// written into the output folder, or the result tells why not. A fresh draw counts what
  /// it wrote, so that the next press of the run goes on through the least played.
  PressResult Press(int count);

 private:
  // The steps of Start that change the session.
  void Forget();
  void Scan(const ProgramPaths& paths, const ScanOptions& scan, StartReport* report);
  void PrepareDraws(const StartRequest& request, const EngineAccess& engine,
                    const ProgramPaths& paths, StartReport* report);

  FileSystem& fs_;
  RandomSource& random_;
  std::string output_folder_;
  Catalogue catalogue_;
  DrawSettings settings_;
  std::vector<int> pool_;
  PlayHistory history_;
};

}  // namespace rovanta
