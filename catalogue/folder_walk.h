#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "catalogue/script_check.h"
#include "engine/engine_access.h"
#include "platform/file_system.h"

namespace rovanta {

/// What the walk met that it could not take, as it met it. The words for the player are
/// made where the other words of `check` are (WalkProblemReason, WalkProblemDetail); the
/// strings it points to live only for the call to WalkVisitor::Problem.
struct WalkProblem {
  enum class What : std::uint8_t {
    kFolderLoop,        ///< A folder already being walked, reached again: `ancestor`.
    kFolderUnlistable,  ///< A folder whose listing failed: `listing`.
    kFolderTooDeep,     ///< A folder below which no script's path would fit: `access`.
    kNameLeftOut,       ///< A name the engine could not open: `access.name`, `shown_name`.
    kNotRegularFile,    ///< A FIFO, socket or device named like a script.
    kBrokenLink,        ///< A link named like a script whose target is missing.
    kFileTooLong,       ///< A script whose path would be too long: `access`'s byte counts.
  };
  What what = What::kFolderUnlistable;
  std::string_view path;  ///< Native path of the entry.
  /// How many folders below the walked one the entry is (0: the walked folder itself).
  std::size_t depth = 0;
  std::string_view ancestor;        ///< kFolderLoop: the folder on the walk's path it is again.
  const Status* listing = nullptr;  ///< kFolderUnlistable: the listing's failure.
  /// The engine's verdict on the entry, for the kinds after kFolderUnlistable.
  EntryAccess access;
  /// For kNameLeftOut: the entry's FolderEntry::shown_name, the name `path` ends in from
  /// byte `name_start` on.
  std::string_view shown_name;
  std::size_t name_start = 0;
};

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
  /// link, a path too long), or a folder it could not list, that loops or is too deep.
  virtual void Problem(const WalkProblem& problem) = 0;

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
