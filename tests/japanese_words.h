#pragma once

// Whether a message for the player is Japanese throughout, shared by the tests of the words and
// the GUI test that reads them off the screen.

#include <algorithm>
#include <string>
#include <vector>

namespace rovanta::testing {

inline std::size_t Occurrences(const std::wstring& text, const std::wstring& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::wstring::npos; at = text.find(part, at + 1)) {
    ++n;
  }
  return n;
}

inline bool Contains(const std::wstring& text, const std::wstring& part) {
  return text.find(part) != std::wstring::npos;
}

/// The ASCII words of `text` that are not Japanese by right: not a path, a file or program
/// name, the check command, a script directive, the name of an encoding or of a line end, or
/// a key of Rovanta.ini. `paths` are the
/// full paths the text names; a path below the program folder, a file name and an extension
/// are known by their backslash or dot, a path shortened in the middle by its "…".
inline std::vector<std::wstring> StrayAsciiWords(std::wstring text,
                                                 const std::vector<std::wstring>& paths) {
  auto blank = [&text](const std::wstring& part) {
    for (std::size_t at = text.find(part); at != std::wstring::npos; at = text.find(part)) {
      text.replace(at, part.size(), L" ");
    }
  };
  for (const std::wstring& path : paths) blank(path);
  for (const wchar_t* allowed :
       {L"rovanta-cli check", L"#ScriptVersion[2]", L"Rovanta.exe", L"Shift-JIS", L"UTF-16",
        L"UTF-8", L"BOM", L"list.txt", L"script", L"CR LF", L"CR", L"Only=", L"Exclude="}) {
    blank(allowed);
  }
  std::vector<std::wstring> stray;
  std::wstring word;
  bool shortened = false;  // Next to the "…" of a path shortened in the middle.
  auto flush = [&](bool next_shortened) {
    const bool letters =
        word.find_first_of(L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") !=
        std::wstring::npos;
    const bool name = word.find_first_of(L"\\.") != std::wstring::npos;
    if (letters && !name && !shortened && !next_shortened) stray.push_back(word);
    word.clear();
    shortened = next_shortened;
  };
  for (wchar_t ch : text) {
    if (ch < 0x80 && ch != L' ' && ch != L'\n' && ch != L'\r') {
      word += ch;
    } else {
      flush(ch == L'\u2026');
    }
  }
  flush(false);
  return stray;
}

/// The lines of an English message that hold what no English font may show: a character past
/// ASCII outside `paths` (the full paths it names), the engine's header keyword, the "…" of a
/// path shortened, and the lines of paths below a kind (indented), which show as the player
/// sees them.
inline std::vector<std::wstring> NotEnglishLines(std::wstring text,
                                                 const std::vector<std::wstring>& paths) {
  auto blank = [&text](const std::wstring& part) {
    for (std::size_t at = text.find(part); at != std::wstring::npos; at = text.find(part)) {
      text.replace(at, part.size(), L" ");
    }
  };
  for (const std::wstring& path : paths) blank(path);
  blank(L"#\u6771\u65B9\u5F3E\u5E55\u98A8");
  blank(L"\u2026");
  std::vector<std::wstring> lines;
  std::size_t from = 0;
  while (from <= text.size()) {
    std::size_t end = text.find(L'\n', from);
    if (end == std::wstring::npos) end = text.size();
    const std::wstring line = text.substr(from, end - from);
    const bool path_line = line.starts_with(L"    ");
    const bool ascii = std::all_of(line.begin(), line.end(), [](wchar_t c) { return c < 0x80; });
    if (!ascii && !path_line) lines.push_back(line);
    from = end + 1;
  }
  return lines;
}

inline std::wstring Joined(const std::vector<std::wstring>& words) {
  std::wstring out;
  for (const std::wstring& w : words) out += L"[" + w + L"]";
  return out;
}

}  // namespace rovanta::testing
