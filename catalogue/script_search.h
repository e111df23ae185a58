#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "catalogue/folder_walk.h"
#include "catalogue/script_cache.h"
#include "catalogue/script_check.h"
#include "concurrency/ordered_judging.h"
#include "engine/catalogue.h"
#include "platform/file_system.h"

namespace rovanta {

/// The words `check` shows for a reason; `encoding` tells kWrongEncoding's.
const char* ScanReasonText(ScanReason reason, TextEncoding encoding);

/// What makes a name one the engine could not open, in the words `check` shows after a
/// reason; for any verdict but kOk.
const char* NameVerdictText(NameVerdict verdict);

/// Why `check` leaves out an entry the engine could not open (for any refusal but kNone).
ScanReason EntryAccessReason(const EntryAccess& access);

/// What makes an entry one the engine could not open, in the words `check` shows after the
/// reason: the name's (NameVerdictText), the kind's, or the byte counts of a path too long.
/// The history's notes say the same of its files.
std::string EntryAccessDetail(const EntryAccess& access);

/// Why `check` leaves out what the walk could not take, and what it shows after that.
ScanReason WalkProblemReason(const WalkProblem& problem);
std::string WalkProblemDetail(const WalkProblem& problem);

/// A warning is a problem the player should hear of even when not asking (a file that could
/// not be read, a name left out); the rest only say why a file is not a usable script.
bool IsWarning(ScanReason reason);

struct ScanProblem {
  std::string path;  ///< Native path of the entry.
  ScanReason reason;
  std::string detail;  ///< The failure behind it, when there is one.
  /// What is wrong with the name, for kNameNotRepresentable.
  NameVerdict name = NameVerdict::kOk;
  /// What the bytes are, for kWrongEncoding.
  TextEncoding encoding = TextEncoding::kShiftJis;
  /// The kind of the read failure behind kUnreadable, so that the words for the player need
  /// not guess it from `detail`.
  ErrorKind error = ErrorKind::kNone;
  /// The entry's own name in UTF-8 (FolderEntry::shown_name), where the native bytes of `path`
  /// could not carry it and hold a '?' in its place: front ends show this one, or names that
  /// differ only there would look alike. Empty otherwise.
  std::string shown_name = {};
  /// Where in `path` the entry's own name starts, when shown_name is set.
  std::size_t name_start = 0;
};

struct ScanOptions {
  /// Also record the candidates that are simply not usable scripts (for `check`).
  bool record_rejections = false;
  /// Also record the candidates saved as UTF-8 or UTF-16: the player saved them so and can
  /// save them again in Shift-JIS, so the dialog tells of them though they are no warning.
  bool record_encodings = false;
  /// Also record the candidates that have the header but no version line among lines 2 to
  /// 11, or whose lines end in CR alone: they were meant as scripts, so the dialog tells of
  /// them too.
  bool record_meant_as_scripts = false;
  /// What the engine can open (the start's, made from the program folder): the entries it
  /// refuses are left out, the scripts whose paths are too long, and the folders below which
  /// every script would be, as kPathTooLong. When null, the names of the file system are
  /// judged and no path is too long.
  const EngineAccess* engine = nullptr;
  /// Whether, and when, threads judge files while the walk goes on (the results are the
  /// same, in the same order, whatever it says). By default a few start once the files judged
  /// show enough work for them (ReadersPay), and none on a small folder.
  ReaderPolicy readers = ReaderPolicy::WhenWorthIt();
  /// What the time the walk takes to judge files is measured by, for ReaderPolicy's
  /// kWhenWorthIt; the steady clock when empty.
  std::function<std::chrono::nanoseconds()> clock;
  /// Called now and then with the folders and files seen so far and the usable scripts found
  /// among them, on the walking thread: at least every few hundred files and at the end of
  /// every folder.
  std::function<void(std::size_t folders, std::size_t files, std::size_t scripts)> progress;
  /// What the previous start learned of each candidate, or null. A candidate whose facts are
  /// those it keeps, and which it trusts (ScriptCache::Trusts), is judged by it and never
  /// opened; the facts are the listing's, or else asked for (FileSystem::QueryFileFacts) only
  /// of the files it has an entry for.
  const ScriptCache* previous_cache = nullptr;
  /// Where what this scan judges is kept for the next start, or null. Each candidate's facts
  /// are then the listing's, or those of the file opened to judge it; one whose facts could
  /// not be had is left out. Without a cache either way, judging costs nothing more.
  ScriptCacheWriter* next_cache = nullptr;
};

struct ScanReport {
  std::vector<ScanProblem> problems;
  std::size_t folders_seen = 0;
  std::size_t files_seen = 0;
  /// How many threads judged files beside the walk (0: the walk judged them all).
  std::size_t reader_threads = 0;
  /// The files among them named like scripts (".txt", ".c"), each of which was looked at.
  std::size_t candidates_seen = 0;
  /// The candidates judged by ScanOptions::previous_cache, unopened.
  std::size_t cache_trusted = 0;
};

/// Scans `folder` (native path) and every folder below it, in the order the platform lists
/// them, depth first. Each usable script is appended to `catalogue`, its path being
/// `engine_folder` followed by the engine's names of the folders below `folder` and of the
/// file, joined by backslashes.
///
/// A bad entry never ends the walk: it is recorded in `report` and the walk goes on. Entries
/// that are neither folders nor regular files are never opened, and a folder already on the
/// walk's current path (reached again through a link) is not entered again.
void SearchScripts(FileSystem& fs, const std::string& folder, const std::string& engine_folder,
                   Catalogue* catalogue, const ScanOptions& options, ScanReport* report);

}  // namespace rovanta
