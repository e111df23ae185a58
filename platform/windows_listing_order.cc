#include "platform/windows_listing_order.h"

#include <algorithm>

#include "platform/utf8.h"
#include "platform/windows_names.h"

namespace rovanta {

namespace {

// The character of the well-formed three-byte sequence of `s` that byte `i` is part of, when
// it is a character without case of the kinds Japanese names are made of (kana and the CJK
// ideographs), and where that sequence starts; 0 otherwise.
std::uint32_t CaselessAt(std::string_view s, std::size_t i, std::size_t* start) {
  std::size_t at = i;
  while (at > 0 && i - at < 2 && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80) --at;
  std::uint32_t c;
  if (at + 3 > s.size() || NextUtf8Character(s.substr(at, 3), &c) != 3) return 0;
  *start = at;
  const bool caseless =
      (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF);
  return caseless ? c : 0;
}

}  // namespace

// WindowsNameOrder, quicker where it can be. That order compares UTF-16 code units after
// simple uppercasing, which folds a-z and no other ASCII byte, and leaves characters without
// case alone. In UTF-8 an ASCII byte always stands for itself, and a lead byte can never be
// taken into the character before it. So where two names agree (a-z folded) up to a first
// difference, what comes before the character holding it decodes alike, and the difference
// decides: between two ASCII bytes, by their folded values; between two characters without
// case that start at the same byte, by their code points. The other differences go to
// WindowsNameOrder itself.
bool ListingOrder(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x == y) continue;
    if ((x | y) >= 0x80) {
      // Only two characters that start at the same byte, after the same bytes, line up.
      std::size_t at_x = 0, at_y = 1;
      const std::uint32_t cx = CaselessAt(a, i, &at_x), cy = CaselessAt(b, i, &at_y);
      if (cx != 0 && cy != 0 && at_x == at_y) return cx < cy;
      break;
    }
    if (x >= 'a' && x <= 'z') x -= 'a' - 'A';
    if (y >= 'a' && y <= 'z') y -= 'a' - 'A';
    if (x != y) return x < y;
  }
  return WindowsNameOrder(a, b);
}

// Bytes compared with a-z folded, ties broken by the raw bytes. For names of ASCII and of
// characters without case below U+10000 (all the names of a usual engine folder) this is
// WindowsNameOrder, at a fraction of its cost; a listing checks that it was.
bool FoldedBytesBefore(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x == y) continue;
    if (x >= 'a' && x <= 'z') x -= 'a' - 'A';
    if (y >= 'a' && y <= 'z') y -= 'a' - 'A';
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

// Whether two names whose FoldedPrefix values are `a` < `b` first differ, a-z folded, in two
// ASCII bytes: then ListingOrder puts them in that order too, without a look at the names.
bool AsciiDecides(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t differ = a ^ b;
  if (differ == 0) return false;
  const int shift = 56 - (__builtin_clzll(differ) & ~7);
  const unsigned x = (a >> shift) & 0xFF, y = (b >> shift) & 0xFF;
  return x != 0 && x < 0x80 && y < 0x80;
}

// The first eight bytes of a name, a-z folded, as one number that orders as they do under
// FoldedBytesBefore; a shorter name is padded with zeros, which no name holds. Most names of
// a folder differ there, and then one comparison of numbers orders them.
std::uint64_t FoldedPrefix(std::string_view name) {
  std::uint64_t prefix = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    unsigned char c = i < name.size() ? static_cast<unsigned char>(name[i]) : 0;
    if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
    prefix = prefix << 8 | c;
  }
  return prefix;
}

}  // namespace rovanta
