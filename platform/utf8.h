#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace rovanta {

// Splits a UTF-8 name into its characters: the length of the well-formed sequence at the
// front of `s` and the character it encodes, or 0 for anything else (which the caller judges
// otherwise). Characters beyond the Basic Multilingual Plane count as anything else: code page 932
// has none, and the callers' tables have no room for them.
inline std::size_t NextUtf8Character(std::string_view s, std::uint32_t* c) {
  const unsigned char b0 = static_cast<unsigned char>(s[0]);
  if (b0 < 0x80) {
    *c = b0;
    return 1;
  }
  auto trail = [&](std::size_t i, unsigned char low, unsigned char high) {
    if (i >= s.size()) return false;
    const unsigned char b = static_cast<unsigned char>(s[i]);
    return b >= low && b <= high;
  };
  if (b0 >= 0xC2 && b0 <= 0xDF && trail(1, 0x80, 0xBF)) {
    *c = (b0 & 0x1Fu) << 6 | (static_cast<unsigned char>(s[1]) & 0x3Fu);
    return 2;
  }
  if (b0 >= 0xE0 && b0 <= 0xEF && trail(1, b0 == 0xE0 ? 0xA0 : 0x80, b0 == 0xED ? 0x9F : 0xBF) &&
      trail(2, 0x80, 0xBF)) {
    *c = (b0 & 0x0Fu) << 12 | (static_cast<unsigned char>(s[1]) & 0x3Fu) << 6 |
         (static_cast<unsigned char>(s[2]) & 0x3Fu);
    return 3;
  }
  return 0;
}

/// The length of the well-formed UTF-8 sequence at the front of `s`, from 1 to 4 bytes, any
/// character at all; 0 for anything else and for empty `s`.
inline std::size_t Utf8SequenceLength(std::string_view s) {
  if (s.empty()) return 0;
  std::uint32_t c;
  if (const std::size_t length = NextUtf8Character(s, &c); length != 0) return length;
  const unsigned char b0 = static_cast<unsigned char>(s[0]);
  if (b0 < 0xF0 || b0 > 0xF4 || s.size() < 4) return 0;
  const unsigned char b1 = static_cast<unsigned char>(s[1]);
  if (b1 < (b0 == 0xF0 ? 0x90 : 0x80) || b1 > (b0 == 0xF4 ? 0x8F : 0xBF)) return 0;
  for (std::size_t i = 2; i < 4; ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0;
  }
  return 4;
}

/// UTF-8 text as wide text, for showing it: a character beyond the Basic Multilingual Plane
/// as a surrogate pair where wchar_t has 16 bits (Windows), and each byte that starts no
/// well-formed character as U+FFFD.
inline std::wstring WideFromUtf8(std::string_view s) {
  std::wstring out;
  out.reserve(s.size());
  while (!s.empty()) {
    const std::size_t size = Utf8SequenceLength(s);
    if (size == 0) {
      out.push_back(static_cast<wchar_t>(0xFFFD));
      s.remove_prefix(1);
      continue;
    }
    std::uint32_t c = 0;
    if (NextUtf8Character(s, &c) == 0) {
      // Four bytes, which NextUtf8Character leaves to its callers.
      c = (static_cast<unsigned char>(s[0]) & 0x07u) << 18 |
          (static_cast<unsigned char>(s[1]) & 0x3Fu) << 12 |
          (static_cast<unsigned char>(s[2]) & 0x3Fu) << 6 |
          (static_cast<unsigned char>(s[3]) & 0x3Fu);
    }
    if (c >= 0x10000 && sizeof(wchar_t) == 2) {
      out.push_back(static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<wchar_t>(c));
    }
    s.remove_prefix(size);
  }
  return out;
}

}  // namespace rovanta
