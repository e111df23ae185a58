#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/catalogue.h"

namespace rovanta {

/// Whether `path`, a catalogue path as list.txt holds it (code page 932 bytes, backslashes),
/// matches `pattern` (code page 932 bytes): `*` stands for any run of characters, backslashes
/// too, `?` for one character (a double-byte character is one), '/' and '\' for either
/// separator, and ASCII letters match without regard to case, as Windows compares names. A
/// trail byte is never folded nor taken for a wildcard or a separator. Takes time
/// proportional to the product of the lengths at worst, never more.
bool MatchPathPattern(std::string_view pattern, std::string_view path);

/// The catalogue indices, ascending, of the paths matching any of `only` (every path when it
/// is empty) and none of `exclude`.
std::vector<int> FilterPool(const Catalogue& catalogue, const std::vector<std::string>& only,
                            const std::vector<std::string>& exclude);

}  // namespace rovanta
