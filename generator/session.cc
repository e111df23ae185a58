#include "generator/session.h"

#include "generator/pick_random_scripts.h"

namespace rovanta {

StartOutcome Session::Start(const std::string& program_folder, const StartSettings& settings,
                            BuildReport* report) {
  paths_ = MakeProgramPaths(fs_, program_folder);
  catalogue_ = Catalogue();
  return BuildCatalogue(fs_, paths_, settings, &catalogue_, report);
}

// A start that failed leaves the catalogue empty, so that it offers no count at all.
int Session::MaxCount() const { return MaxRequestCount(catalogue_.size()); }

PressResult Session::Press(int count) {
  if (count == 0) return PressResult();
  // The generator refuses, before drawing, any count from which MaxCount keeps the player.
  return CreatePluralScript(fs_, paths_.output_folder, catalogue_, count, random_);
}

}  // namespace rovanta
