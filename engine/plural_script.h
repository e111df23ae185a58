#pragma once

#include <string>
#include <vector>

#include "engine/catalogue.h"

namespace rovanta {

/// The bytes of a plural script that plays the scripts at `selection` (catalogue indices) in
/// that order: fixed texts in code page 932, titles and paths byte for byte, every line
/// ending in CR LF. `selection` must not be empty.
std::string FormatPluralScript(const std::vector<int>& selection, const Catalogue& catalogue);

}  // namespace rovanta
