#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace rovanta {

/// Which byte values start a double-byte character in some code page.
class LeadByteTable {
 public:
  /// A table in which no byte is a lead byte (ASCII, UTF-8 names).
  LeadByteTable() { lead_.fill(false); }

  /// The lead bytes of code page 932 (Shift-JIS), by platform/cp932_bytes.h's rule.
  static const LeadByteTable& CodePage932();
  /// No lead bytes at all.
  static const LeadByteTable& SingleByte();

  void SetRange(unsigned char first, unsigned char last) {
    for (unsigned v = first; v <= last; ++v) lead_[v] = true;
  }
  bool IsLead(char byte) const { return lead_[static_cast<unsigned char>(byte)]; }

 private:
  std::array<bool, 256> lead_;
};

/// Position of the first occurrence of `needle` in `haystack` that starts on a character
/// boundary, a double-byte character counting as one unit; npos when there is none.
std::size_t FindMultibyte(std::string_view haystack, std::string_view needle,
                          const LeadByteTable& lead);

inline bool ContainsMultibyte(std::string_view haystack, std::string_view needle,
                              const LeadByteTable& lead) {
  return FindMultibyte(haystack, needle, lead) != std::string_view::npos;
}

/// Whether a character starts at byte `at` of `text` (at < text.size()), reading from its
/// front: a lead byte takes the byte after it. A lead byte at the very end starts a
/// character too, one that is cut short.
bool StartsCharacter(std::string_view text, std::size_t at, const LeadByteTable& lead);

/// Whether `byte` separates path components on a file system whose separator is `separator`:
/// '/' does on every one this program knows, Windows taking '\\' as well.
inline bool IsPathSeparator(char byte, char separator) { return byte == separator || byte == '/'; }

/// Whether the last character of `path` is a separator. The trail byte of a double-byte
/// character may be 0x5C (表, ソ, 能 ...) without being one.
bool EndsInSeparator(std::string_view path, char separator, const LeadByteTable& lead);

/// Position of the last separator of `path` that is a character of its own; npos when none.
std::size_t FindLastSeparator(std::string_view path, char separator, const LeadByteTable& lead);

/// A path cut into drive, folder, file name and extension. Concatenated, they give the path
/// back.
struct SplitPathParts {
  std::string_view drive;      ///< "C:" when the second byte is a colon, else empty.
  std::string_view folder;     ///< Up to and including the last '\\' or '/'.
  std::string_view name;       ///< The last component without its extension.
  std::string_view extension;  ///< From the last component's last '.', dot included.
};

/// Splits `path`; a trail byte of a double-byte character is never a separator.
SplitPathParts SplitPath(std::string_view path, const LeadByteTable& lead);

}  // namespace rovanta
