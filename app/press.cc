/*
 * Puts a drawn selection into a new file in the output folder, trying random suffixes until a name
 * is free. The text is formatted once, and each try is a probe followed by an exclusive write.
 * Only an already-exists failure leads to another try; any other ends the press.
 */
#include "app/press.h"

#include <vector>

#include "engine/engine_folder.h"
#include "engine/plural_script.h"

namespace rovanta {

namespace {

// A draw indexes `taken` unchecked, so a source with a larger maximum would run past its end.
static_assert(RandomSource::kMax == kMaxNameSuffix, "a name's suffix is one rand() value");
constexpr int kSuffixes = kMaxNameSuffix + 1;
// The generator reaches every suffix within a few hundred thousand draws; this bound only
// guards against a random source that never does.
constexpr long kMaxNameTries = 64L * 1024 * 1024;

PressResult Ended(PressOutcome outcome, Status status) {
  PressResult result;
  result.outcome = outcome;
  result.status = std::move(status);
  return result;
}

}  // namespace

Status OutputFolderInTheWay(FileSystem& fs, const std::string& output_folder) {
  const std::string folder = WithoutLastSeparator(output_folder);
  // Ok also covers a folder that is missing, so the caller then keeps the failure it already had.
  if (fs.Probe(folder) != ProbeResult::kNonFolder) return Status::Ok();
  return Status(ErrorKind::kNotAFolder, "use the output folder", folder,
                "it is a file, not a folder");
}

Status WriteUnderFreeName(FileSystem& fs, const std::string& path, std::string_view contents) {
  // Any entry takes the name, a folder too; the exclusive write settles a race.
  if (fs.Probe(path) != ProbeResult::kNothing) {
    return Status(ErrorKind::kAlreadyExists, "create", path, "something of that name is there");
  }
  return fs.WriteNewFile(path, contents);
}

PressResult WritePluralScript(FileSystem& fs, const std::string& output_folder,
                              const Catalogue& catalogue, const std::vector<int>& selection,
                              RandomSource& random) {
  const int count = static_cast<int>(selection.size());
  const std::string contents = FormatPluralScript(selection, catalogue);

  std::vector<bool> taken(kSuffixes, false);
  // Counts distinct suffixes, not tries, so the loop stops as soon as every name has proved taken.
  int taken_count = 0;
  std::string name;
  for (long tries = 0; tries < kMaxNameTries && taken_count < kSuffixes; ++tries) {
    const int suffix = random.Next();
    // A repeated suffix costs a draw but no call to the file system.
    if (taken[suffix]) continue;
    // Three scripts and a draw of 41 give "3_41.txt".
    name.assign(output_folder).append(PluralScriptName(count, suffix));
    Status status = WriteUnderFreeName(fs, name, contents);
    if (status.ok()) {
      PressResult result;
      result.outcome = PressOutcome::kWritten;
      result.written_path = name;
      return result;
    }
    if (status.kind() != ErrorKind::kAlreadyExists) {
      // The system only says that the new file's path was not found.
      Status blocked = OutputFolderInTheWay(fs, output_folder);
      return Ended(PressOutcome::kFailed, blocked.ok() ? status : std::move(blocked));
    }
    // Reached only on kAlreadyExists, whether the probe saw the entry or the write lost a race for
    // the name.
    taken[suffix] = true;
    ++taken_count;
  }
  return Ended(PressOutcome::kNoFreeName,
               Status(ErrorKind::kAlreadyExists, "find a free name in", output_folder,
                      "every name from " + PluralScriptName(count, 0) + " to " +
                          PluralScriptName(count, kMaxNameSuffix) +
                          " is taken: remove some of them to make room"));
}

}  // namespace rovanta
