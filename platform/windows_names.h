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

/// Whether Windows takes a name for a device wherever it stands: CON, PRN, AUX, NUL, COM1 to
/// COM9, LPT1 to LPT9, CONIN$ and CONOUT$, in any case, alone or before an extension (from
/// the first dot on), trailing spaces ignored. Opening such a name opens the device.
bool IsReservedDeviceName(std::string_view name);

/// Whether a name ends in a dot or a space, which Windows drops from a name it opens, so that
/// it opens another entry or none.
bool EndsInDotOrSpace(std::string_view name);

}  // namespace rovanta
