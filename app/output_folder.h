#pragma once

#include "engine/engine_folder.h"
#include "platform/file_system.h"

namespace rovanta {

/// Makes the output folder when it is missing; a folder already there is no failure, a file
/// in its place is (OutputFolderInTheWay).
Status MakeOutputFolder(FileSystem& fs, const ProgramPaths& paths);

/// Removes what runs that were killed mid-write left: this program's temporary files beside
/// list.txt and in the output folder that were last written more than an hour ago (so that
/// no run still writing loses one). Never any other file; a file that cannot be looked at or
/// removed stays, and the run goes on.
void RemoveStaleTemporaryFiles(FileSystem& fs, const ProgramPaths& paths);

}  // namespace rovanta
