#include <errno.h>
#include <unistd.h>

#include "cli/engine_text_posix.h"
#include "cli/terminal.h"
#include "platform/posix_name_conversion.h"

namespace rovanta {

namespace {

EngineTextToUtf8& Converter() {
  static EngineTextToUtf8 converter;
  return converter;
}

}  // namespace

std::string EngineTextForTerminal(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  Converter().Append(text, &out);
  return out;
}

void AppendEngineTextForTerminal(std::string_view text, std::string* out) {
  Converter().Append(text, out);
}

std::string NativeTextForTerminal(std::string_view text) { return std::string(text); }

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

void WriteText(std::FILE* stream, std::string_view text) {
  // A large piece (a listing's) goes to the system whole, once what the stream holds has gone
  // before it: through the stream's buffer, each piece took a write to top the buffer up and
  // another for the rest. The stream's own errors are not told, and neither are these.
  constexpr std::size_t kWholeWrite = 16 * 1024;
  if (text.size() < kWholeWrite || std::fflush(stream) != 0) {
    std::fwrite(text.data(), 1, text.size(), stream);
    return;
  }
  const int fd = fileno(stream);
  while (!text.empty()) {
    const ssize_t n = write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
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
