#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#include <stdio.h>

#include <algorithm>

#include "cli/console_text.h"
#include "cli/terminal.h"

namespace rovanta {

namespace {

// The engine's code page, in which paths, titles and messages are, whatever the system's is.
constexpr UINT kCodePage = 932;

// The code page of the console this program was started in; 0 when it has none. It stays
// the same for the run.
UINT ConsoleCodePage() {
  static const UINT code_page = GetConsoleOutputCP();
  return code_page;
}

// Text in code page 932 as a file or a pipe is given it: re-encoded in the console's code
// page when there is a console and its code page differs.
std::string ForFileOrPipe(std::string_view text) {
  const UINT console = ConsoleCodePage();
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

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// Whether standard output (1) or standard error (2) is a console, asked once.
bool IsConsole(int fd) {
  static const bool console[3] = {
      false,
      [] {
        DWORD mode = 0;
        return GetConsoleMode(HandleOf(1), &mode) != 0;
      }(),
      [] {
        DWORD mode = 0;
        return GetConsoleMode(HandleOf(2), &mode) != 0;
      }(),
  };
  return console[fd];
}

bool WriteToConsole(int stream, std::wstring_view text) {
  const HANDLE handle = HandleOf(stream);
  while (!text.empty()) {
    DWORD written = 0;
    if (!WriteConsoleW(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
        written == 0) {
      return false;
    }
    text.remove_prefix(std::min<std::size_t>(written, text.size()));
  }
  return true;
}

// What the console streams are waiting to show; written when much is held, before the
// other stream writes, at each write to standard error, and when the program ends.
ConsoleText& Console() {
  static ConsoleText console(WriteToConsole);
  return console;
}

}  // namespace

// Engine text stays in code page 932 on Windows until WriteText gives it to its stream: the
// console's code page could lose characters that the console shows wide.
std::string EngineTextForTerminal(std::string_view text) { return std::string(text); }

void AppendEngineTextForTerminal(std::string_view text, std::string* out) { out->append(text); }

std::string NativeTextForTerminal(std::string_view text) { return std::string(text); }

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
  const int fd = _fileno(stream);
  if (fd == 1 || fd == 2) {
    if (IsConsole(fd)) {
      Console().Write(fd, text);
      return;
    }
  } else {
    std::fwrite(text.data(), 1, text.size(), stream);
    return;
  }
  // The C library's text mode asks whether the stream is a console once for every byte it
  // writes, which Wine answers by a call to its server each time: for a long listing into a
  // file or a pipe that took longer than the scan. The line ends are put in here instead,
  // the same bytes in one write.
  static bool binary[3] = {false, false, false};
  if (!binary[fd]) {
    std::fflush(stream);
    _setmode(fd, _O_BINARY);
    binary[fd] = true;
  }
  const std::string converted = ForFileOrPipe(text);
  std::string bytes;
  bytes.reserve(converted.size() + 16);
  for (char c : converted) {
    if (c == '\n') bytes.push_back('\r');
    bytes.push_back(c);
  }
  std::fwrite(bytes.data(), 1, bytes.size(), stream);
}

void WriteTextWithName(std::FILE* stream, std::string_view before, std::string_view name,
                       std::string_view after) {
  const int fd = _fileno(stream);
  if ((fd == 1 || fd == 2) && IsConsole(fd)) {
    Console().WriteWithName(fd, before, name, after);
    return;
  }
  std::string line;
  line.append(before).append(NameFor932Text(name)).append(after);
  WriteText(stream, line);
}

bool EngineTextFromArgument(std::string_view argument, std::string* cp932) {
  cp932->assign(argument);
  return true;
}

bool StandardErrorIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

}  // namespace rovanta
