#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#include <stdio.h>

#include "cli/terminal.h"

namespace rovanta {

namespace {

// The engine's code page, in which paths, titles and messages are, whatever the system's is.
constexpr UINT kCodePage = 932;

// Text in code page 932, re-encoded for the console when its code page differs.
std::string ForConsole(std::string_view text) {
  const UINT console = GetConsoleOutputCP();
  if (text.empty() || console == 0 || console == kCodePage) return std::string(text);
  const int wide_size =
      MultiByteToWideChar(kCodePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (wide_size <= 0) return std::string(text);
  std::wstring wide(static_cast<std::size_t>(wide_size), L'\0');
  MultiByteToWideChar(kCodePage, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                      wide_size);
  const int size =
      WideCharToMultiByte(console, 0, wide.data(), wide_size, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return std::string(text);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(console, 0, wide.data(), wide_size, out.data(), size, nullptr, nullptr);
  return out;
}

}  // namespace

std::string EngineTextForTerminal(std::string_view text) { return ForConsole(text); }

std::string NativeTextForTerminal(std::string_view text) { return ForConsole(text); }

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) {
    std::string& bytes = arguments.emplace_back();
    const int length = static_cast<int>(wcslen(wide[i]));
    // No best fit: a character 932 lacks stays a '?' that names nothing, rather than
    // becoming a look-alike that names another folder.
    const int size = WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, wide[i], length, nullptr,
                                         0, "?", nullptr);
    if (size <= 0) continue;
    bytes.resize(static_cast<std::size_t>(size));
    WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, wide[i], length, bytes.data(), size, "?",
                        nullptr);
  }
  LocalFree(wide);
  return arguments;
}

void WriteText(std::FILE* stream, std::string_view text) {
  // The C library's text mode asks whether the stream is a console once for every byte it
  // writes, which Wine answers by a call to its server each time: for a long listing into a
  // file or a pipe that took longer than the scan. A console keeps text mode; elsewhere the
  // line ends are put in here, the same bytes in one write.
  static bool binary[3] = {false, false, false};
  const int fd = _fileno(stream);
  DWORD mode = 0;
  if (fd < 1 || fd > 2 ||
      (!binary[fd] && GetConsoleMode(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), &mode))) {
    std::fwrite(text.data(), 1, text.size(), stream);
    return;
  }
  if (!binary[fd]) {
    std::fflush(stream);
    _setmode(fd, _O_BINARY);
    binary[fd] = true;
  }
  std::string bytes;
  bytes.reserve(text.size() + 16);
  for (char c : text) {
    if (c == '\n') bytes.push_back('\r');
    bytes.push_back(c);
  }
  std::fwrite(bytes.data(), 1, bytes.size(), stream);
}

bool EngineTextFromArgument(std::string_view argument, std::string* cp932) {
  cp932->assign(argument);
  return true;
}

bool StandardErrorIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

}  // namespace rovanta
