// The line reader over arbitrary bytes, delivered in arbitrary pieces. The input is unpacked
// first, so that a small input can make lines around the 64 KiB bound: 0xFF, a count and a
// byte stand for that byte count * 521 times (up to about three such lines in all). The first
// byte picks the sizes of the pieces reads return.
//   No line is longer than the bound; the lines and the line ends they lost are the input,
//   in order, up to where the reading stopped; a stop for a long line is at a line that is
//   too long; how the bytes arrive changes nothing; a reader used before reads the same.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/line_reader.h"

namespace {

using rovanta::LineReader;

void Fail(const char* what, std::size_t at) {
  std::fprintf(stderr, "invariant broken: %s (at byte %zu)\n", what, at);
  std::abort();
}

// Gives `bytes` in pieces whose sizes cycle through `pieces` (0 meaning all that is asked).
class PieceReader final : public rovanta::FileReader {
 public:
  PieceReader(std::string_view bytes, std::vector<std::size_t> pieces)
      : bytes_(bytes), pieces_(std::move(pieces)) {}

  rovanta::Status Read(char* buffer, std::size_t capacity, std::size_t* got) override {
    std::size_t piece = pieces_[next_++ % pieces_.size()];
    if (piece == 0) piece = capacity;
    *got = std::min({capacity, piece, bytes_.size() - offset_});
    bytes_.copy(buffer, *got, offset_);
    offset_ += *got;
    return rovanta::Status::Ok();
  }

 private:
  std::string_view bytes_;
  std::vector<std::size_t> pieces_;
  std::size_t next_ = 0;
  std::size_t offset_ = 0;
};

struct Reading {
  std::vector<std::string> lines;
  LineReader::Result last;
};

Reading ReadAll(LineReader& reader, std::string_view bytes, std::vector<std::size_t> pieces) {
  PieceReader file(bytes, std::move(pieces));
  reader.Reset(&file);
  Reading reading;
  std::string_view line;
  while ((reading.last = reader.Next(&line)) == LineReader::Result::kLine) {
    if (line.size() > LineReader::kMaxLineBytes) Fail("line longer than the bound", line.size());
    reading.lines.emplace_back(line);
  }
  return reading;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // A few lines of the bound's size at most: more would only slow the fuzzing down.
  constexpr std::size_t kMostBytes = 3 * LineReader::kMaxLineBytes;
  std::string bytes;
  for (std::size_t i = 1; i < size && bytes.size() < kMostBytes; ++i) {
    if (data[i] == 0xFF && i + 2 < size) {
      bytes.append(std::size_t{data[i + 1]} * 521, static_cast<char>(data[i + 2]));
      i += 2;
    } else {
      bytes.push_back(static_cast<char>(data[i]));
    }
  }
  // Reads of a byte or two make a long input slow to fuzz; near the bound, pieces are larger.
  static const std::vector<std::size_t> kSmall[] = {{0}, {1}, {3, 1, 4096}, {7}, {65536, 1}};
  static const std::vector<std::size_t> kLarge[] = {{0}, {4093}, {3, 1, 4096}, {65536, 1}};
  const bool large = bytes.size() > 16384;
  const std::vector<std::size_t>& pieces = large ? kLarge[data[0] % 4] : kSmall[data[0] % 5];

  LineReader reader;
  const Reading reading = ReadAll(reader, bytes, pieces);
  if (reading.last == LineReader::Result::kError) Fail("an error without a failed read", 0);

  // The lines are the input: each is followed by LF or CR LF, or ends the input.
  std::size_t at = 0;
  for (const std::string& line : reading.lines) {
    if (bytes.compare(at, line.size(), line) != 0) Fail("line is not the input", at);
    at += line.size();
    if (at == bytes.size()) continue;
    if (bytes[at] == '\n') {
      if (!line.empty() && line.back() == '\r') Fail("kept the CR of a CR LF", at);
      at += 1;
    } else if (bytes.compare(at, 2, "\r\n") == 0) {
      at += 2;
    } else {
      Fail("a line ends without a line end", at);
    }
  }
  if (reading.last == LineReader::Result::kEnd && at != bytes.size()) Fail("ended early", at);
  if (reading.last == LineReader::Result::kLineTooLong) {
    const std::size_t lf = bytes.find('\n', at);
    std::size_t length = (lf == std::string::npos ? bytes.size() : lf) - at;
    if (lf != std::string::npos && length > 0 && bytes[lf - 1] == '\r') --length;
    if (length <= LineReader::kMaxLineBytes) Fail("stopped at a line that fits", at);
  }

  // Whole reads and a reader that has read before give the same.
  LineReader fresh;
  const Reading whole = ReadAll(fresh, bytes, {0});
  const Reading again = ReadAll(
      reader, bytes, large ? std::vector<std::size_t>{4099, 2} : std::vector<std::size_t>{1, 2});
  if (whole.lines != reading.lines || whole.last != reading.last) Fail("pieces changed it", 0);
  if (again.lines != reading.lines || again.last != reading.last) Fail("reuse changed it", 0);
  return 0;
}
