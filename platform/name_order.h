#pragma once

#include <string_view>

namespace rovanta {

/// Orders UTF-8 names as Windows lists them on NTFS, and as Wine lists them on Linux: by
/// UTF-16 code units after simple uppercasing (not only a-z: full-width Latin, Greek,
/// Cyrillic and the Roman numerals fold too), ties broken by the names as they are.
bool WindowsNameOrder(std::string_view a, std::string_view b);

}  // namespace rovanta
