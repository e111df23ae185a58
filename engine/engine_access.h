#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/engine_name.h"
#include "platform/file_system.h"

namespace rovanta {

/// How long a path the engine opens: `folder_bytes` of the program folder (EngineFolderBytes)
/// and then a catalogued path (`script\a.txt`) must keep within `most` bytes. No limit by
/// default.
struct EnginePathLimit {
  std::size_t folder_bytes = 0;
  std::size_t most = static_cast<std::size_t>(-1);
  /// Whether the engine opens a file whose catalogued path takes `catalogued` bytes.
  bool Fits(std::size_t catalogued) const {
    return folder_bytes <= most && catalogued <= most - folder_bytes;
  }
};

/// Why the engine could not open a listed entry; kNone when it could.
enum class EngineRefusal : std::uint8_t {
  kNone,
  kName,            ///< The name (EntryAccess::name says what of it).
  kNotRegularFile,  ///< A FIFO, socket or device.
  kBrokenLink,      ///< A link whose target is missing.
  kPathTooLong,     ///< A file whose path would be longer than the engine opens.
  /// A folder below which not even a script named ".c" would have a path the engine opens.
  kNoScriptFits,
};

/// The engine's answer for one entry.
struct EntryAccess {
  EngineRefusal refusal = EngineRefusal::kNone;
  NameVerdict name = NameVerdict::kOk;  ///< For kName.
  /// For kPathTooLong, the bytes of the path the engine would open the file by; for
  /// kNoScriptFits, those of the shortest script's below the folder. `most` is the limit.
  std::size_t path_bytes = 0;
  std::size_t most = 0;
  bool ok() const { return refusal == EngineRefusal::kNone; }
};

/// What a failed open of an entry the listing took for a regular file says of it: one that
/// opened as no file (Wine lists a FIFO or a link to a device as a file) is one the engine
/// could not open, as the listing tells it where the system lists it for what it is; any other
/// failure (kNone) is a failure to read.
EntryAccess OpenedAccess(const Status& opened);

/// What the engine can open, decided in this one place for every part of the program that
/// looks at files the engine reads (the walk of the script folder, the history in the output
/// folder): the entry's kind, its name and the length of its path. Made once per start; it
/// may be asked from any thread.
class EngineAccess {
 public:
  /// For the names of `fs` (its NativeNameEncoding), with the paths limited as `limit` says
  /// (by default not at all).
  explicit EngineAccess(const FileSystem& fs, EnginePathLimit limit = {});

  /// For a start in the program folder whose full path is `full` (FullProgramFolder): the
  /// engine opens its files by that folder's path, with the system's ANSI calls.
  static EngineAccess ForProgramFolder(const FileSystem& fs, const std::string& full);

  /// A listed entry that is no folder, in the folder the engine names `engine_folder` (a
  /// catalogued path ending in a backslash, "script\random\"). When it is a regular file the
  /// engine could open, `*engine_name` holds the engine's bytes of its name (EngineEntryName).
  EntryAccess File(const FolderEntry& entry, std::string_view engine_folder,
                   std::string* engine_name) const;

  /// A listed folder in the folder the engine names `engine_folder`: when the engine could
  /// open scripts below it, `*engine_child` is its own engine path, ending in a backslash.
  EntryAccess Folder(const FolderEntry& entry, std::string_view engine_folder,
                     std::string* engine_child) const;

  /// Whether any script below the folder the engine names `engine_folder` would have a path
  /// the engine opens (kNoScriptFits when none would).
  EntryAccess Below(std::string_view engine_folder) const;

 private:
  NameEncoding encoding_;
  EnginePathLimit limit_;
};

}  // namespace rovanta
