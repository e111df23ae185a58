#include "platform/posix_name_conversion.h"

#include <iconv.h>

#include <array>
#include <memory>

#include "platform/cp932_text.h"
#include "platform/utf8.h"

namespace rovanta {

namespace {

// Runs `cd` over all of `in`; false when iconv refuses any of it.
bool Convert(iconv_t cd, std::string_view in, std::string* out) {
  out->assign(in.size() * 3 + 4, '\0');
  char* src = const_cast<char*>(in.data());
  std::size_t src_left = in.size();
  char* dst = out->data();
  std::size_t dst_left = out->size();
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &src, &src_left, &dst, &dst_left) == static_cast<std::size_t>(-1)) return false;
  if (iconv(cd, nullptr, nullptr, &dst, &dst_left) == static_cast<std::size_t>(-1)) return false;
  out->resize(out->size() - dst_left);
  return true;
}

}  // namespace

// Converting a name with iconv costs far more than the rest of a file's share of a scan, and
// it took two conversions, there and back. Code page 932 keeps no state from one character to
// the next, so a name converts as its characters do one by one: what iconv does with each
// character is asked once, the first time it is met, and kept in a table.
struct Utf8NameConverter::Tables {
  // What a character becomes. A code page 932 form is kept only when it comes back as the
  // same character, and only when it is one whole character of the code page by itself (a
  // single byte that is no lead byte, or a lead byte and one more): then a name's bytes
  // split back into the same characters, and the name comes back whole exactly when each of
  // its characters does.
  enum : std::uint32_t {
    kUnknown = 0,
    kRefused = 1,  // No form, or one that comes back as another character: no name with it.
    kUnusual = 2,  // Not vouched for by the table: the whole name goes to iconv.
    kOneByte = 1u << 16,
    kTwoBytes = 2u << 16,
  };

  iconv_t to_cp932 = iconv_open("CP932", "UTF-8");
  iconv_t from_cp932 = iconv_open("UTF-8", "CP932");
  std::string round_trip;  // Reused, so that checking a name allocates nothing once grown.
  std::string form;
  // One page of 256 characters at a time, made when a character of it is first met.
  std::array<std::unique_ptr<std::uint32_t[]>, 256> pages;

  ~Tables() {
    if (to_cp932 != reinterpret_cast<iconv_t>(-1)) iconv_close(to_cp932);
    if (from_cp932 != reinterpret_cast<iconv_t>(-1)) iconv_close(from_cp932);
  }

  std::uint32_t Form(std::uint32_t c, std::string_view utf8) {
    const std::unique_ptr<std::uint32_t[]>& page = pages[c >> 8];
    if (page != nullptr && page[c & 0xFF] != kUnknown) return page[c & 0xFF];
    return FirstForm(c, utf8);
  }

  [[gnu::noinline]] std::uint32_t FirstForm(std::uint32_t c, std::string_view utf8) {
    std::unique_ptr<std::uint32_t[]>& page = pages[c >> 8];
    if (page == nullptr) page = std::make_unique<std::uint32_t[]>(256);
    return page[c & 0xFF] = Learn(utf8);
  }

  std::uint32_t Learn(std::string_view utf8) {
    if (!Convert(to_cp932, utf8, &form)) return kRefused;
    const unsigned char b0 = static_cast<unsigned char>(form.empty() ? 0 : form[0]);
    std::uint32_t entry;
    if (form.size() == 1 && (b0 < 0x80 || (b0 >= 0xA1 && b0 <= 0xDF))) {
      entry = kOneByte | b0;
    } else if (form.size() == 2 && IsLeadByte932(b0)) {
      entry = kTwoBytes | b0 << 8 | static_cast<unsigned char>(form[1]);
    } else {
      return kUnusual;
    }
    if (!Convert(from_cp932, form, &round_trip)) return kRefused;
    if (round_trip == utf8) return entry;
    // Another single character: the name's bytes would differ there, so it can never match.
    std::uint32_t other;
    const bool one_character =
        !round_trip.empty() && NextUtf8Character(round_trip, &other) == round_trip.size();
    return one_character ? kRefused : kUnusual;
  }
};

Utf8NameConverter::Utf8NameConverter() : tables_(std::make_unique<Tables>()) {}
Utf8NameConverter::~Utf8NameConverter() = default;

bool Utf8NameConverter::ToCodePage932(std::string_view utf8, std::string* cp932) {
  Tables& c = *tables_;
  if (c.to_cp932 == reinterpret_cast<iconv_t>(-1) ||
      c.from_cp932 == reinterpret_cast<iconv_t>(-1)) {
    return false;
  }
  // No character takes more than two bytes in code page 932, nor less than one in UTF-8.
  cp932->resize(utf8.size() * 2);
  char* out = cp932->data();
  const std::uint32_t* ascii_forms = c.pages[0].get();
  for (std::size_t i = 0; i < utf8.size();) {
    // The ASCII runs between the other characters, looked up straight away.
    const unsigned char b = static_cast<unsigned char>(utf8[i]);
    if (b < 0x80 && ascii_forms != nullptr && ascii_forms[b] & Tables::kOneByte) {
      *out++ = static_cast<char>(ascii_forms[b]);
      ++i;
      continue;
    }
    std::uint32_t character;
    const std::size_t length = NextUtf8Character(utf8.substr(i), &character);
    if (length == 0) return Whole(utf8, cp932);
    const std::uint32_t form = c.Form(character, utf8.substr(i, length));
    ascii_forms = c.pages[0].get();
    if (form == Tables::kRefused) return false;
    if (form == Tables::kUnusual) return Whole(utf8, cp932);
    if (form & Tables::kTwoBytes) *out++ = static_cast<char>(form >> 8);
    *out++ = static_cast<char>(form);
    i += length;
  }
  cp932->resize(static_cast<std::size_t>(out - cp932->data()));
  return true;
}

bool Utf8NameConverter::Whole(std::string_view utf8, std::string* cp932) {
  Tables& c = *tables_;
  // Some characters map into code page 932 one way only (the wave dash becomes the
  // full-width tilde); the engine could never open such a name, so it must come back intact.
  return Convert(c.to_cp932, utf8, cp932) && Convert(c.from_cp932, *cp932, &c.round_trip) &&
         c.round_trip == utf8;
}

}  // namespace rovanta
