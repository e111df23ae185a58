#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/catalogue.h"
#include "generator/random_source.h"
#include "platform/file_system.h"

namespace rovanta {

/// How a press ended.
enum class PressOutcome : std::uint8_t {
  kNothingAsked,  ///< A count of 0: nothing drawn, nothing written, nothing to tell.
  kWritten,       ///< `written_path` is the new plural script.
  kRefused,       ///< A count the pool cannot meet; nothing drawn.
  kNoFreeName,    ///< Every name for the count is taken in the output folder.
  kFailed,        ///< Writing failed; nothing is left behind.
};

struct PressResult {
  PressOutcome outcome = PressOutcome::kNothingAsked;
  Status status;             ///< Why, for kRefused, kNoFreeName and kFailed.
  std::string written_path;  ///< Native path of the file written; empty when none was.
};

/// A kNotAFolder failure about the output folder (native, ending in the separator) when an
/// entry that is not a folder stands in its place, so that no plural script can go into it;
/// Ok when it is a folder or when nothing is there.
Status OutputFolderInTheWay(FileSystem& fs, const std::string& output_folder);

/// Writes `contents` as the new file `path` where no entry, not even a folder, has that name;
/// where one has, a kAlreadyExists failure about `path`, and the entry is left as it was.
Status WriteUnderFreeName(FileSystem& fs, const std::string& path, std::string_view contents);

/// Writes the plural script of `selection` (catalogue indices, in play order, at least one)
/// into `output_folder` (native, ending in the separator), the press's part once it has
/// drawn: finds a free name "N_S.txt", N the selection's size and S one rand() per try, and
/// writes it there, complete or not at all and never over an existing entry. A file standing
/// where the output folder should be is the failure told, not the name that could not be made.
PressResult WritePluralScript(FileSystem& fs, const std::string& output_folder,
                              const Catalogue& catalogue, const std::vector<int>& selection,
                              RandomSource& random);

}  // namespace rovanta
