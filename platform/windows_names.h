#pragma once

#include <string_view>

namespace rovanta {

/// Orders UTF-8 names as Windows lists them on NTFS, and as Wine lists them on Linux: by
/// UTF-16 code units after simple uppercasing (not only a-z: full-width Latin, Greek,
/// Cyrillic and the Roman numerals fold too), ties broken by the names as they are.
bool WindowsNameOrder(std::string_view a, std::string_view b);

/// Whether a byte can stand in no Windows name: control bytes and \ / : * ? " < > |. In a
/// double-byte code page only a character's first byte may be tested: a trail byte can be
/// 0x5C or 0x7C.
bool IsForbiddenNameByte(char byte);

}  // namespace rovanta
