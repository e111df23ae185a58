#include <windows.h>

#include "platform/utf8_text.h"

namespace rovanta {

namespace {

constexpr UINT kCodePage = 932;

bool ToWide(UINT code_page, std::string_view bytes, std::wstring* wide) {
  const int length = static_cast<int>(bytes.size());
  const int size =
      MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(), length, nullptr, 0);
  if (size <= 0) return false;
  wide->resize(static_cast<std::size_t>(size));
  return MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(), length, wide->data(),
                             size) == size;
}

}  // namespace

struct Utf8TextConverter::State {
  std::wstring wide;
  std::wstring back;
  std::string form;
};

Utf8TextConverter::Utf8TextConverter() : state_(std::make_unique<State>()) {}
Utf8TextConverter::~Utf8TextConverter() = default;

bool Utf8TextConverter::AppendCodePage932(std::string_view utf8, std::string* cp932) {
  if (utf8.empty()) return true;
  State& s = *state_;
  if (!ToWide(CP_UTF8, utf8, &s.wide)) return false;
  // No best fit and no default character: a character the code page lacks is refused, as a
  // listed name with one is.
  const int length = static_cast<int>(s.wide.size());
  BOOL lost = FALSE;
  const int size = WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, s.wide.data(), length,
                                       nullptr, 0, nullptr, &lost);
  if (size <= 0 || lost) return false;
  s.form.resize(static_cast<std::size_t>(size));
  if (WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, s.wide.data(), length, s.form.data(),
                          size, nullptr, &lost) != size ||
      lost) {
    return false;
  }
  // Some characters map into the code page one way only; reading the bytes back catches those.
  if (!ToWide(kCodePage, s.form, &s.back) || s.back != s.wide) return false;
  cp932->append(s.form);
  return true;
}

}  // namespace rovanta
