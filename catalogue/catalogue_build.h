#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "catalogue/script_search.h"
#include "platform/file_system.h"

namespace rovanta {

/// The top of the number box's 16-bit range: no press asks for more scripts than this.
inline constexpr int kMaxRequestCount = 32767;

/// The name a press gives its plural script: the count, "_", the suffix and ".txt".
std::string PluralScriptName(int count, int suffix);

/// Whether `name` is one that PluralScriptName gives (for some count and suffix).
bool IsPluralScriptName(std::string_view name);

/// `path` without its first `prefix.size()` bytes (which are not compared); empty when the
/// path is shorter.
void MakeRelativePath(const std::string& path, const std::string& prefix, std::string* out);

/// What the start-up build met besides the catalogue itself.
struct BuildReport {
  ScanReport scan;
  /// Failures to write: the output folder, list.txt. The catalogue is usable all the same.
  std::vector<Status> write_errors;
  /// Set when nothing could be built at all (a program folder too long for the platform).
  Status fatal;
};

/// The folder's own parts, formed once from the program folder.
struct ProgramPaths {
  std::string program_folder;  ///< Ends in the separator.
  std::string script_folder;
  std::string output_folder;  ///< Ends in the separator.
  std::string list_file;
};
ProgramPaths MakeProgramPaths(const FileSystem& fs, std::string program_folder);

/// The longest path any write of a run reaches below the program folder: the output folder,
/// the longest plural script name and the longest temporary name beside it.
std::size_t LongestPathBelowProgramFolder();

/// An error when the program folder leaves no room for LongestPathBelowProgramFolder within
/// the platform's longest path: then some press could never succeed, and nothing is written.
Status ProgramFolderFits(const FileSystem& fs, const ProgramPaths& paths);

/// Whether the program folder holds a script folder (a link to one counts). Without one the
/// folder is no engine's: the catalogue would be empty and the output folder could not be made.
bool HasScriptFolder(FileSystem& fs, const ProgramPaths& paths);

/// Removes what runs that were killed mid-write left: this program's temporary files beside
/// list.txt and in the output folder that were last written more than an hour ago (so that
/// no run still writing loses one). Never any other file; a file that cannot be looked at or
/// removed stays, and the run goes on.
void RemoveStaleTemporaryFiles(FileSystem& fs, const ProgramPaths& paths);

/// The catalogue alone, writing nothing: walks the script folder and gives the paths relative
/// to the program folder. `script_paths` and `script_titles` must be empty; they come back
/// paired. Gives the catalogue size.
int ScanCatalogue(FileSystem& fs, const ProgramPaths& paths, std::vector<std::string>& script_paths,
                  std::vector<std::string>& script_titles, const ScanOptions& options,
                  ScanReport* report);

/// The start-up build: makes sure the output folder exists, removes stale temporary files
/// (RemoveStaleTemporaryFiles), walks the script folder, turns
/// every catalogued path into one relative to the program folder (the bytes the engine reads:
/// code page 932, backslashes) and replaces list.txt with them, one per line, each ending in
/// CR LF. `script_paths` and `script_titles` must be empty; they come back paired. Gives the
/// catalogue size.
int BuildCatalogue(FileSystem& fs, const std::string& program_folder,
                   std::vector<std::string>& script_paths, std::vector<std::string>& script_titles,
                   const ScanOptions& options, BuildReport* report);

}  // namespace rovanta
