#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace rovanta {

/// The top of the number box's 16-bit range: no press asks for more scripts than this.
inline constexpr int kMaxRequestCount = 32767;

/// The highest suffix of a plural script's name: one rand() value, 0..32767.
inline constexpr int kMaxNameSuffix = 32767;

/// The name a press gives its plural script: the count, "_", the suffix and ".txt".
std::string PluralScriptName(int count, int suffix);

/// Whether `name` is one that PluralScriptName gives (for some count and suffix).
bool IsPluralScriptName(std::string_view name);

/// The engine folder's layout, formed once from the program folder: every folder and file
/// name the program uses is fixed relative to it.
struct ProgramPaths {
  std::string program_folder;  ///< Native; ends in the separator.
  std::string script_folder;   ///< Native; ends in the separator.
  std::string output_folder;   ///< Native; ends in the separator.
  std::string list_file;       ///< Native.
  /// The script folder as the engine names it in list.txt and plural scripts: the part of
  /// every catalogued path above the script's own folders.
  std::string engine_script_folder;
};
ProgramPaths MakeProgramPaths(const FileSystem& fs, std::string program_folder);

/// `folder` without the one separator MakeProgramPaths put at its end, as the probe and the
/// folder calls want it.
std::string WithoutLastSeparator(const std::string& folder);

/// The longest path any write of a run reaches below the program folder: the output folder,
/// the longest plural script name and the longest temporary name beside it.
std::size_t LongestPathBelowProgramFolder();

/// The most bytes the program folder (with its separator) may take on this file system:
/// what the platform's longest path leaves beside LongestPathBelowProgramFolder.
std::size_t ProgramFolderRoom(const FileSystem& fs);

/// An error when the program folder is longer than ProgramFolderRoom: then some press could
/// never succeed, and nothing is written.
Status ProgramFolderFits(const FileSystem& fs, const ProgramPaths& paths);

/// Whether the program folder holds a script folder (a link to one counts). Without one the
/// folder is no engine's: the catalogue would be empty and the output folder could not be made.
bool HasScriptFolder(FileSystem& fs, const ProgramPaths& paths);

}  // namespace rovanta
