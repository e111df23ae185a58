#include <windows.h>

#include <cstdint>
#include <cstdio>

#include "cli/console_text.h"
#include "platform/multibyte.h"
#include "platform/utf8.h"

namespace rovanta {

namespace {

// The engine's code page, in which paths, titles and messages are.
constexpr UINT kCodePage = 932;

// Appends the one character of code page 932 that `bytes` are; false when they are none.
bool AppendCharacter(const char* bytes, int length, std::wstring* out) {
  wchar_t wide[2];
  const int n = MultiByteToWideChar(kCodePage, MB_ERR_INVALID_CHARS, bytes, length, wide, 2);
  if (n <= 0) return false;
  out->append(wide, static_cast<std::size_t>(n));
  return true;
}

}  // namespace

std::wstring ConsoleTextFrom932(std::string_view cp932) {
  std::wstring out;
  if (cp932.empty()) return out;
  // Text of whole characters, as nearly all is, goes in one call.
  const int length = static_cast<int>(cp932.size());
  std::wstring wide(cp932.size(), L'\0');
  const int n = MultiByteToWideChar(kCodePage, MB_ERR_INVALID_CHARS, cp932.data(), length,
                                    wide.data(), length);
  if (n > 0) {
    out.reserve(static_cast<std::size_t>(n) + static_cast<std::size_t>(n) / 16);
    for (int k = 0; k < n; ++k) {
      if (wide[k] == L'\n') out.push_back(L'\r');
      out.push_back(wide[k]);
    }
    return out;
  }
  out.reserve(cp932.size() + cp932.size() / 16);
  const LeadByteTable& lead = LeadByteTable::CodePage932();
  std::size_t i = 0;
  while (i < cp932.size()) {
    const char c = cp932[i];
    if (static_cast<unsigned char>(c) < 0x80) {
      if (c == '\n') {
        out.append(L"\r\n");
      } else {
        out.push_back(static_cast<wchar_t>(c));
      }
      ++i;
      continue;
    }
    const std::size_t size = lead.IsLead(c) ? 2 : 1;
    if (i + size <= cp932.size() &&
        AppendCharacter(cp932.data() + i, static_cast<int>(size), &out)) {
      i += size;
    } else {
      // As the Linux build shows it: the byte is a '?' and the next is read again.
      out.push_back(L'?');
      ++i;
    }
  }
  return out;
}

std::string NameFor932Text(std::string_view utf8) {
  const std::wstring wide = WideFromUtf8(utf8);
  std::string out;
  for (std::size_t i = 0; i < wide.size();) {
    const bool pair = i + 1 < wide.size() && wide[i] >= 0xD800 && wide[i] <= 0xDBFF &&
                      wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF;
    const int length = pair ? 2 : 1;
    char bytes[8];
    BOOL lost = FALSE;
    const int size = WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, wide.data() + i, length,
                                         bytes, sizeof(bytes), nullptr, &lost);
    wchar_t back[2];
    // The wave dash goes to the full-width tilde and comes back as that: no exact spelling.
    if (size > 0 && !lost && MultiByteToWideChar(kCodePage, 0, bytes, size, back, 2) == length &&
        std::wstring_view(back, static_cast<std::size_t>(length)) ==
            std::wstring_view(wide.data() + i, static_cast<std::size_t>(length))) {
      out.append(bytes, static_cast<std::size_t>(size));
    } else {
      const std::uint32_t code = pair ? 0x10000 +
                                            ((static_cast<std::uint32_t>(wide[i]) - 0xD800) << 10) +
                                            (static_cast<std::uint32_t>(wide[i + 1]) - 0xDC00)
                                      : static_cast<std::uint32_t>(wide[i]);
      char escape[16];
      std::snprintf(escape, sizeof(escape), "<U+%04X>", static_cast<unsigned>(code));
      out += escape;
    }
    i += static_cast<std::size_t>(length);
  }
  return out;
}

void ConsoleText::Add(int stream, std::string_view cp932) {
  AddWide(stream, ConsoleTextFrom932(cp932));
}

void ConsoleText::AddWide(int stream, std::wstring_view wide) {
  if (stream != stream_) {
    Flush();
    stream_ = stream;
  }
  held_ += wide;
  // Whole pieces only: the rest waits for more.
  std::size_t written = 0;
  while (held_.size() - written >= kPiece) {
    if (!sink_(stream_, std::wstring_view(held_).substr(written, kPiece))) {
      held_.clear();
      return;
    }
    written += kPiece;
  }
  held_.erase(0, written);
}

void ConsoleText::Write(int stream, std::string_view cp932) {
  Add(stream, cp932);
  Wrote(stream);
}

void ConsoleText::WriteWithName(int stream, std::string_view before, std::string_view name,
                                std::string_view after) {
  Add(stream, before);
  AddWide(stream, WideFromUtf8(name));
  Add(stream, after);
  Wrote(stream);
}

void ConsoleText::Wrote(int stream) {
  // What a user waits on: a warning, or how far the walk got.
  if (stream == 2) Flush();
}

void ConsoleText::Flush() {
  std::wstring_view rest = held_;
  while (!rest.empty()) {
    const std::wstring_view piece = rest.substr(0, kPiece);
    if (!sink_(stream_, piece)) break;
    rest.remove_prefix(piece.size());
  }
  held_.clear();
}

}  // namespace rovanta
