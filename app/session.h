#pragma once

#include <string>
#include <vector>

#include "engine/catalogue.h"
#include "app/catalogue_build.h"
#include "engine/engine_folder.h"
#include "app/press.h"
#include "generator/draw_settings.h"
#include "generator/play_history.h"
#include "generator/random_source.h"
#include "platform/file_system.h"

namespace rovanta {

/// One run of the program on one engine folder: the start-up, which builds the catalogue
/// once, and the presses, which draw from it. Every front end (the dialog, the companion)
/// goes through it, so that what a start writes and what a press decides is said once.
///
/// The file system and the random source belong to the caller and must outlive the session;
/// the random source is the run's one sequence, drawn by every press.
class Session {
 public:
  Session(FileSystem& fs, RandomSource& random) : fs_(fs), random_(random) {}
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  /// Starts on the engine folder `program_folder` (native; a separator at its end is not
  /// needed): with StartKind::kBuild the output folder, list.txt and the clean-up of stale
  /// temporary files, as BuildCatalogue does them; with kScanOnly the catalogue alone, writing
  /// nothing. What went wrong on the way is in `report`. Runs once per session.
  StartOutcome Start(const std::string& program_folder, const StartSettings& settings,
                     BuildReport* report) {
    return Start(program_folder, settings, DrawSettings(), report);
  }

  /// Starts as above, and has every press draw as `draw` says: from the pool its filters
  /// leave, and with `draw.fresh` by the play counts of the plural scripts in the output
  /// folder, read here once (what the reading met is in history()) and brought up to date
  /// by each press with the file it wrote. The default settings are the plain draw exactly.
  StartOutcome Start(const std::string& program_folder, const StartSettings& settings,
                     const DrawSettings& draw, BuildReport* report);

  /// The catalogue the start built; empty before it, and after a start that failed.
  const Catalogue& catalogue() const { return catalogue_; }
  /// The engine folder's layout; valid once Start has run.
  const ProgramPaths& paths() const { return paths_; }

  /// The catalogue indices a press draws from, ascending: those the filters leave.
  const std::vector<int>& pool() const { return pool_; }
  /// What the output folder's plural scripts say was played; empty unless the draws are fresh.
  const PlayHistory& history() const { return history_; }
  const DrawSettings& draw_settings() const { return draw_; }

  /// The largest count a press may ask for: 0 before a start and after one that failed.
  int MaxCount() const;

  /// One press of "作成" asking for `count` scripts. A count of 0 asks for nothing; a count
  /// above MaxCount is refused before anything is drawn; otherwise the plural script is
  /// written into the output folder, or the result tells why not. A fresh draw counts what
  /// it wrote, so that the next press of the run goes on through the least played.
  PressResult Press(int count);

 private:
  FileSystem& fs_;
  RandomSource& random_;
  ProgramPaths paths_;
  Catalogue catalogue_;
  DrawSettings draw_;
  std::vector<int> pool_;
  PlayHistory history_;
};

}  // namespace rovanta
