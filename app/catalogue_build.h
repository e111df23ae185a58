#pragma once

#include <cstdint>
#include <vector>

#include "engine/catalogue.h"
#include "engine/engine_folder.h"
#include "catalogue/script_search.h"
#include "platform/file_system.h"

namespace rovanta {

/// What the start-up build met besides the catalogue itself.
struct BuildReport {
  ScanReport scan;
  /// Failures to write: the output folder, list.txt. The catalogue is usable all the same.
  std::vector<Status> write_errors;
  /// Set when nothing could be built at all (a program folder too long for the platform).
  Status fatal;
};

/// Whether a start writes: the program's own start makes the output folder, removes stale
/// temporary files and replaces list.txt; a scan-only start (for looking) writes nothing.
enum class StartKind : std::uint8_t { kBuild, kScanOnly };

struct StartSettings {
  StartKind kind = StartKind::kBuild;
  /// Refuse a program folder without a script folder, before anything is written (a mistyped
  /// folder would otherwise pass for an engine without scripts).
  bool require_script_folder = false;
  ScanOptions scan;
};

enum class StartOutcome : std::uint8_t {
  kStarted,
  kFolderTooLong,   ///< BuildReport::fatal says why; nothing was written.
  kNoScriptFolder,  ///< Only with require_script_folder; nothing was written.
};

/// The start-up build: checks the program folder, makes sure the output folder exists,
/// removes stale temporary files (RemoveStaleTemporaryFiles), scans the script folder and
/// replaces list.txt with the catalogue's paths (the bytes the engine reads: code page 932,
/// backslashes), one per line, each ending in CR LF. A scan-only start does the checks and
/// the scan alone. `catalogue` must be empty.
StartOutcome BuildCatalogue(FileSystem& fs, const ProgramPaths& paths,
                            const StartSettings& settings, Catalogue* catalogue,
                            BuildReport* report);

}  // namespace rovanta
