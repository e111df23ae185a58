/*
 * Judges bytes as code page 932 text by a pairing scan or by their opening mark, words an encoding
 * for reports and trims blanks, keeping no state.
 */
#include "platform/cp932_text.h"

namespace rovanta {

std::size_t FindNonShiftJis(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (IsLeadByte932(byte)) {
      if (i + 1 >= text.size() || !IsTrailByte932(static_cast<unsigned char>(text[i + 1]))) {
        return i;
      }
      // Skips the trail byte, which may be a value refused on its own: in 83 80 the 80 would
      // otherwise be reported.
      ++i;
    } else if (byte == 0x80 || byte == 0xA0 || byte >= 0xFD) {
      return i;
    }
  }
  return std::string_view::npos;
}

const char* WrongEncodingWords(TextEncoding encoding, SayNotShiftJis say) {
  const bool say_not = say == SayNotShiftJis::kYes;
  switch (encoding) {
    case TextEncoding::kUtf8:
      return say_not ? "saved as UTF-8, not Shift-JIS" : "saved as UTF-8";
    case TextEncoding::kUtf16:
      return say_not ? "saved as UTF-16, not Shift-JIS" : "saved as UTF-16";
    case TextEncoding::kShiftJis:
    case TextEncoding::kNotShiftJis:
      break;
  }
  return "not Shift-JIS text";
}

TextEncoding SniffByteOrderMark(std::string_view bytes) {
  // FindNonShiftJis passes this mark, EF BB being a valid pair and BF a single byte, so only this
  // test tells it.
  if (bytes.starts_with("\xEF\xBB\xBF")) return TextEncoding::kUtf8;
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) return TextEncoding::kUtf16;
  return TextEncoding::kShiftJis;
}

std::string_view TrimBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  // A non-blank exists here, so the second search cannot fail: " ab " gives 1 and 2, hence length
  // 2.
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace rovanta
