#include "platform/windows_names.h"

#include <cstdint>

namespace rovanta {

namespace {

// The simple uppercase of the letters a name the engine can open may hold; code page 932
// spells no other cased letters.
std::uint32_t SimpleUpper(std::uint32_t c) {
  if (c < 0x80) return c >= 'a' && c <= 'z' ? c - 0x20 : c;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
  if (c == 0x3C2) return 0x3A3;  // Final sigma.
  if (c >= 0x3B1 && c <= 0x3CB) return c - 0x20;
  if (c >= 0x430 && c <= 0x44F) return c - 0x20;
  if (c >= 0x450 && c <= 0x45F) return c - 0x50;
  if (c >= 0x2170 && c <= 0x217F) return c - 0x10;  // Small Roman numerals.
  if (c >= 0xFF41 && c <= 0xFF5A) return c - 0x20;  // Full-width a-z.
  return c;
}

// Walks a UTF-8 name as UTF-16 code units. A byte that is no part of a valid sequence
// stands for itself, so that every name still has a place in the order.
class Utf16Units {
 public:
  explicit Utf16Units(std::string_view s) : s_(s) {}

  bool Next(std::uint32_t* unit) {
    if (low_surrogate_ != 0) {
      *unit = low_surrogate_;
      low_surrogate_ = 0;
      return true;
    }
    if (i_ >= s_.size()) return false;
    std::uint32_t c = Decode();
    if (c >= 0x10000) {
      c -= 0x10000;
      low_surrogate_ = 0xDC00 + (c & 0x3FF);
      *unit = 0xD800 + (c >> 10);
      return true;
    }
    *unit = SimpleUpper(c);
    return true;
  }

 private:
  std::uint32_t Decode() {
    const unsigned char lead = static_cast<unsigned char>(s_[i_]);
    const int length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length <= 1 || i_ + length > s_.size()) {
      ++i_;
      return lead;
    }
    std::uint32_t c = lead & (0xFF >> (length + 1));
    for (int k = 1; k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(s_[i_ + k]);
      if ((next & 0xC0) != 0x80) {
        ++i_;
        return lead;
      }
      c = (c << 6) | (next & 0x3F);
    }
    i_ += length;
    return c;
  }

  std::string_view s_;
  std::size_t i_ = 0;
  std::uint32_t low_surrogate_ = 0;
};

}  // namespace

bool WindowsNameOrder(std::string_view a, std::string_view b) {
  Utf16Units x(a), y(b);
  std::uint32_t ux = 0, uy = 0;
  for (;;) {
    const bool more_x = x.Next(&ux);
    const bool more_y = y.Next(&uy);
    if (!more_x || !more_y) {
      if (more_x != more_y) return more_y;  // A name before any name it begins.
      return a < b;
    }
    if (ux != uy) return ux < uy;
  }
}

bool IsForbiddenNameByte(char byte) {
  const unsigned char c = static_cast<unsigned char>(byte);
  return c < 0x20 || std::string_view("\\/:*?\"<>|").find(byte) != std::string_view::npos;
}

bool IsReservedDeviceName(std::string_view name) {
  // Every device name is ASCII, and in code page 932 neither a dot nor a space can be a trail
  // byte, so the bytes decide without a look at the characters.
  std::string_view base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  if (base.size() < 3 || base.size() > 7) return false;
  char folded[7];
  for (std::size_t i = 0; i < base.size(); ++i) {
    const char c = base[i];
    folded[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c;
  }
  const std::string_view upper(folded, base.size());
  if (upper.size() == 3)
    return upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL";
  if (upper.size() == 4) {
    return (upper.starts_with("COM") || upper.starts_with("LPT")) && upper[3] >= '1' &&
           upper[3] <= '9';
  }
  return upper == "CONIN$" || upper == "CONOUT$";
}

bool EndsInDotOrSpace(std::string_view name) {
  return !name.empty() && (name.back() == '.' || name.back() == ' ');
}

}  // namespace rovanta
