#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/catalogue.h"
#include "generator/random_source.h"
#include "platform/file_system.h"

namespace rovanta {

/// How a press ended.
enum class PressOutcome : std::uint8_t {
  kNothingAsked,  ///< A count of 0: nothing drawn, nothing written, nothing to tell.
  kWritten,       ///< `written_path` is the new plural script.
  kRefused,       ///< A count the catalogue cannot meet; nothing drawn.
  kNoFreeName,    ///< Every name for the count is taken in the output folder.
  kFailed,        ///< Writing failed; nothing is left behind.
};

struct PressResult {
  PressOutcome outcome = PressOutcome::kNothingAsked;
  Status status;             ///< Why, for kRefused, kNoFreeName and kFailed.
  std::string written_path;  ///< Native path of the file written; empty when none was.
};

/// Writes one plural script of `count` scripts of `catalogue` into `output_folder` (native,
/// ending in the separator): draws them, finds a free name "N_S.txt" (S one rand() per try,
/// after the draws) and writes it there, complete or not at all and never over an existing
/// entry. A count the catalogue cannot meet is refused before anything is drawn.
PressResult CreatePluralScript(FileSystem& fs, const std::string& output_folder,
                               const Catalogue& catalogue, int count, RandomSource& random);

/// Writes the plural script of `selection` (catalogue indices, in play order, at least one)
/// into `output_folder` as CreatePluralScript does once it has drawn: the name "N_S.txt" with
/// N the selection's size.
PressResult WritePluralScript(FileSystem& fs, const std::string& output_folder,
                              const Catalogue& catalogue, const std::vector<int>& selection,
                              RandomSource& random);

}  // namespace rovanta
