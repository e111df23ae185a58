#pragma once

#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/msvc_random.h"

namespace rovanta {

struct PressResult {
  Status status;
  std::string written_path;  ///< Native path of the file written; empty when none was.
};

/// One press of "作成": draws `count` scripts, finds a free name "N_S.txt" in the output
/// folder (S one rand() per try, after the draws) and writes the plural script there,
/// complete or not at all and never over an existing entry. A count of 0 does nothing and
/// draws nothing; a count the catalogue cannot meet is refused before anything is drawn.
PressResult CreatePluralScript(FileSystem& fs, const std::string& program_folder,
                               const std::vector<std::string>& script_paths,
                               const std::vector<std::string>& script_titles, int count,
                               RandomSource& random);

}  // namespace rovanta
