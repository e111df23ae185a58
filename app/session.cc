#include "app/session.h"

#include "generator/draw_scripts.h"
#include "generator/path_pattern.h"
#include "generator/pick_random_scripts.h"

namespace rovanta {

StartOutcome Session::Start(const std::string& program_folder, const StartSettings& settings,
                            const DrawSettings& draw, BuildReport* report) {
  paths_ = MakeProgramPaths(fs_, program_folder);
  catalogue_ = Catalogue();
  draw_ = draw;
  pool_.clear();
  history_ = PlayHistory();
  const StartOutcome outcome = BuildCatalogue(fs_, paths_, settings, &catalogue_, report);
  if (outcome != StartOutcome::kStarted) return outcome;
  pool_ = FilterPool(catalogue_, draw_.only, draw_.exclude);
  if (draw_.fresh) history_ = ReadPlayHistory(fs_, paths_.output_folder, catalogue_);
  return outcome;
}

// A start that failed leaves the pool empty, so that it offers no count at all.
int Session::MaxCount() const { return MaxRequestCount(static_cast<int>(pool_.size())); }

PressResult Session::Press(int count) {
  if (count == 0) return PressResult();
  std::vector<int> selection;
  // The draw refuses, before drawing, any count from which MaxCount keeps the player; without
  // settings it draws exactly as the plain draw does.
  Status drawn = DrawScripts(catalogue_, draw_.fresh ? &history_.play_counts : nullptr, pool_,
                             draw_, count, random_, &selection);
  if (!drawn.ok()) {
    PressResult refused;
    refused.outcome = PressOutcome::kRefused;
    refused.status = std::move(drawn);
    return refused;
  }
  PressResult press = WritePluralScript(fs_, paths_.output_folder, catalogue_, selection, random_);
  if (press.outcome == PressOutcome::kWritten && draw_.fresh) {
    CountPlayed(selection, &history_.play_counts);
    ++history_.files_counted;
  }
  return press;
}

}  // namespace rovanta
