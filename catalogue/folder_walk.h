#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "catalogue/script_check.h"
#include "engine/engine_access.h"
#include "platform/file_system.h"

namespace rovanta {

/// What makes a name one the engine could not open, in the words `check` shows after a
/// reason; for any verdict but kOk.
const char* NameVerdictText(NameVerdict verdict);

/// Why `check` leaves out an entry the engine could not open (for any refusal but kNone).
ScanReason EntryAccessReason(const EntryAccess& access);

/// What makes an entry one the engine could not open, in the words `check` shows after the
/// reason: the name's (NameVerdictText), the kind's, or the byte counts of a path too long.
std::string EntryAccessDetail(const EntryAccess& access);

/// What a walk has seen so far.
struct WalkCounts {
  std::size_t folders = 0;
  std::size_t files = 0;  ///< Every entry that is no folder.
  /// The files among them named like scripts (".txt", ".c").
  std::size_t candidates = 0;
};

/// What a walk meets, told in the order it meets it. The strings given live only for the
/// call.
class WalkVisitor {
 public:
  virtual ~WalkVisitor() = default;

  /// A regular file named like a script, at native `path`; the catalogue's path for it is
  /// `engine_folder` followed by `engine_name`. `facts` are the file's, when the listing
  /// told them (FolderEntry::has_facts); null otherwise.
  virtual void Candidate(const std::string& path, const std::string& engine_folder,
                         const std::string& engine_name, const FileFacts* facts) = 0;

  /// An entry the walk could not take (a name the engine could not open, a FIFO, a broken
  /// link), or a folder it could not list or that loops. `shown_name` is the entry's
  /// FolderEntry::shown_name, the name `path` ends in from byte `name_start` on.
  virtual void Problem(const std::string& path, ScanReason reason, std::string detail,
                       NameVerdict name, std::string_view shown_name, std::size_t name_start) = 0;

  /// Now and then, with what was seen so far: at least every few hundred files and at the
  /// end of every folder.
  virtual void Progress(const WalkCounts& counts) = 0;

  /// The walk is about to list a folder, which may wait on the disk: whatever was given to
  /// be done meanwhile is best started now.
  virtual void Listing() {}
};

/// Walks `folder` (native path) and every folder below it, in the order the platform lists
/// them, depth first, telling `visitor` of each candidate and each problem. `engine_folder`
/// is the engine's path of `folder`, ending in a backslash. `counts` goes on from what it
/// holds.
///
/// A bad entry never ends the walk. Entries that are neither folders nor regular files are
/// never opened, and a folder already on the walk's current path (reached again through a
/// link) is not entered again. What `engine` refuses is a problem, never a candidate: a file
/// whose path is longer than the engine opens, and a folder below which even the shortest
/// script name would be, which is not listed: nothing below it could be catalogued whatever
/// it holds, and on Windows its paths soon pass what the system's calls take. The walk makes
/// every walk-only call of `fs` (see FileSystem) on the calling thread.
void WalkFolder(FileSystem& fs, const std::string& folder, const std::string& engine_folder,
                const EngineAccess& engine, WalkVisitor& visitor, WalkCounts* counts);

}  // namespace rovanta
