/*
 * Turns one Probe result into a yes or no.
 */
#include "platform/path_probe.h"

namespace rovanta {

bool PathProbe(FileSystem& fs, const std::string& path, bool want_folder) {
  const ProbeResult found = fs.Probe(path);
  // Without this, kNothing would equal "not a folder" and answer true when want_folder is false.
  if (found == ProbeResult::kNothing) return false;
  return (found == ProbeResult::kFolder) == want_folder;
}

}  // namespace rovanta
