/*
 * Turns code page 932 text into UTF-8 for the terminal and pattern arguments the other way, while
 * native paths, arguments and line ends pass through unchanged.
 */
#include <errno.h>
#include <iconv.h>
#include <unistd.h>

#include "cli/terminal.h"
#include "platform/posix_name_conversion.h"

namespace rovanta {

std::string EngineTextForTerminal(std::string_view text) {
  // Opened once and kept for the run; it carries conversion state, so one thread at a time may use
  // it.
  static iconv_t cd = iconv_open("UTF-8", "CP932");
  std::string out;
  // Without a converter the bytes are shown unconverted.
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(text);
  out.reserve(text.size() * 2);
  char* src = const_cast<char*>(text.data());
  std::size_t src_left = text.size();
  char chunk[256];
  // Clears any state an earlier call left behind.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  while (src_left > 0) {
    char* dst = chunk;
    std::size_t dst_left = sizeof(chunk);
    const std::size_t done = iconv(cd, &src, &src_left, &dst, &dst_left);
    // Kept before the error test, so "A" and a lone lead byte give "A?". A full chunk (E2BIG) just
    // goes round again.
    out.append(chunk, dst - chunk);
    if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
      // A lone lead byte (a title cut inside a character) or a byte the code page lacks.
      out.push_back('?');
      ++src;
      --src_left;
    }
  }
  return out;
}

std::string NativeTextForTerminal(std::string_view text) { return std::string(text); }

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

void WriteText(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

void WriteTextWithName(std::FILE* stream, std::string_view before, std::string_view name,
                       std::string_view after) {
  std::string line;
  line.append(before).append(name).append(after);
  WriteText(stream, line);
}

bool EngineTextFromArgument(std::string_view argument, std::string* cp932) {
  Utf8NameConverter converter;
  return converter.ToCodePage932(argument, cp932);
}

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) != 0; }

}  // namespace rovanta
