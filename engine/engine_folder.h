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

/// The output folder as the engine names it, below the program folder: where the plural
/// scripts it plays and the history of what it played lie.
inline constexpr std::string_view kEngineOutputFolder = "script\\random\\";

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

/// The program folder as the player knows it: its full path (the system's answer for a
/// relative one such as "."), without the separator MakeProgramPaths put at its end; a root
/// such as "C:\" keeps its own. The folder as given when the system cannot tell.
std::string FullProgramFolder(FileSystem& fs, const ProgramPaths& paths);

/// The most bytes the full program folder may take on this file system: what the platform's
/// longest path leaves beside the separator after it and LongestPathBelowProgramFolder.
std::size_t ProgramFolderRoom(const FileSystem& fs);

/// An error when `full`, the program folder's full path (FullProgramFolder), is longer than
/// ProgramFolderRoom: then some press could never succeed, and nothing is written. It names
/// the folder as given, and its full path too when that is another.
Status ProgramFolderFits(const FileSystem& fs, const ProgramPaths& paths, const std::string& full);

/// The longest path the engine opens: it opens scripts with the system's ANSI calls, whose
/// paths hold MAX_PATH less the terminating NUL in bytes of code page 932.
inline constexpr std::size_t kEngineMaxPathBytes = 259;

/// The bytes the engine's path of every script starts with: the full program folder `full`,
/// as the engine names it (code page 932), and the separator after it. A folder of a file
/// system that starts its paths with '/' is one the engine sees through Wine, below the drive
/// "Z:" that Wine gives the whole Unix tree, which takes two bytes more.
std::size_t EngineFolderBytes(const FileSystem& fs, const std::string& full);

/// Whether the program folder holds a script folder (a link to one counts). Without one the
/// folder is no engine's: the catalogue would be empty and the output folder could not be made.
bool HasScriptFolder(FileSystem& fs, const ProgramPaths& paths);

}  // namespace rovanta
