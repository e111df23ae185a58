/*
 * Draws the selection, formats it once in memory, then tries random suffixes until an exclusive
 * write succeeds. Selection and names use the same random source, so the order of the calls
 * decides which scripts and which name a given sequence yields. An error from the draw returns
 * before any name is probed.
 */
#include "generator/create_plural_script.h"

#include "catalogue/catalogue_build.h"
#include "generator/pick_random_scripts.h"
#include "generator/plural_script.h"

namespace rovanta {

namespace {

// One slot for each suffix from 0 to RandomSource::kMax, so a drawn value indexes `taken`
// directly.
constexpr int kSuffixes = RandomSource::kMax + 1;
// The generator reaches every suffix within a few hundred thousand draws; this bound only
// guards against a random source that never does.
constexpr long kMaxNameTries = 64L * 1024 * 1024;

}  // namespace

PressResult CreatePluralScript(FileSystem& fs, const std::string& program_folder,
                               const std::vector<std::string>& script_paths,
                               const std::vector<std::string>& script_titles, int count,
                               RandomSource& random) {
  PressResult result;
  if (count == 0) return result;
  std::vector<int> selection;
  result.status =
      PickRandomScripts(count, static_cast<int>(script_paths.size()), random, &selection);
  if (!result.status.ok()) return result;
  // The text does not depend on the suffix, so every retry writes the same contents.
  const std::string contents = FormatPluralScript(selection, script_paths, script_titles);

  const std::string folder = MakeProgramPaths(fs, program_folder).output_folder;
  std::vector<bool> taken(kSuffixes, false);
  int taken_count = 0;
  std::string name;
  for (long tries = 0; tries < kMaxNameTries && taken_count < kSuffixes; ++tries) {
    const int suffix = random.Next();
    // A repeated suffix uses up a try but does not touch the file system again.
    if (taken[suffix]) continue;
    name.assign(folder).append(PluralScriptName(count, suffix));
    // Any entry takes the name, a folder too; the exclusive write settles a race.
    Status status = fs.Probe(name) != ProbeResult::kNothing
                        ? Status(ErrorKind::kAlreadyExists, name)
                        : fs.WriteNewFile(name, contents);
    if (status.ok()) {
      result.written_path = name;
      return result;
    }
    // Only a taken name is worth another draw; other errors end the press.
    if (status.kind() != ErrorKind::kAlreadyExists) {
      result.status = status;
      return result;
    }
    // Counts distinct suffixes: drawing 7, 7, 9, all taken, gives 2.
    taken[suffix] = true;
    ++taken_count;
  }
  result.status = Status(ErrorKind::kAlreadyExists, "find a free name in", folder,
                         "every name from " + PluralScriptName(count, 0) + " to " +
                             PluralScriptName(count, RandomSource::kMax) +
                             " is taken: remove some of them to make room");
  return result;
}

}  // namespace rovanta
