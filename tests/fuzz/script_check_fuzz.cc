// The single-script test and the title on arbitrary file bytes, held to a plain restatement of
// the rules: lines as a text-mode file gives them, the header on line 1 (on a character
// boundary) or else the encoding it was saved in, no plural mark there, a version line among lines
// 2 to 11, the title from the last title line read. The same bytes must also give the same verdict
// when every read returns a few bytes only, and through a reader that has judged another file
// before.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/script_check.h"
#include "platform/line_reader.h"
#include "tests/fuzz/fuzz_model.h"
#include "tests/support/memory_file_system.h"

namespace {

using fuzz_model::Fail;
using fuzz_model::kChained;
using fuzz_model::kHeader;
using fuzz_model::OnBoundary;

using rovanta::LeadByteTable;
using rovanta::LineReader;
using rovanta::MemoryFileSystem;
using rovanta::ScanReason;
using rovanta::TextEncoding;

constexpr std::string_view kHeaderUtf8 =
    "#\xE6\x9D\xB1\xE6\x96\xB9\xE5\xBC\xBE\xE5\xB9\x95\xE9\xA2\xA8";
constexpr std::string_view kHeaderUtf16Le{"#\0\x71\x67\xB9\x65\x3E\x5F\x55\x5E\xA8\x98", 12};
constexpr std::string_view kHeaderUtf16Be{"\0#\x67\x71\x65\xB9\x5F\x3E\x5E\x55\x98\xA8", 12};

struct Expected {
  ScanReason verdict;
  std::string title;
  TextEncoding encoding = TextEncoding::kShiftJis;
};

Expected Judge(std::string_view bytes) {
  // The lines, each without its line feed and without a carriage return right before one.
  std::vector<std::string_view> lines;
  for (std::size_t start = 0; start < bytes.size();) {
    const std::size_t lf = bytes.find('\n', start);
    std::string_view line =
        bytes.substr(start, lf == std::string_view::npos ? bytes.npos : lf - start);
    if (lf != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    start = lf == std::string_view::npos ? bytes.size() : lf + 1;
  }
  auto too_long = [](std::string_view line) { return line.size() > LineReader::kMaxLineBytes; };

  if (lines.empty()) return {ScanReason::kNoHeader, ""};
  const std::string_view first = lines[0];
  if (too_long(first)) {
    // A CR-only file: one line, judged on as much of it as is always read.
    const std::string_view start = first.substr(0, LineReader::kMaxLineBytes + 1);
    if (start.find('\r') == start.npos || !OnBoundary(start, kHeader)) {
      return {ScanReason::kLineTooLong, ""};
    }
    return {OnBoundary(start, "Plural") || OnBoundary(start, kChained)
                ? ScanReason::kPlural
                : ScanReason::kCrOnlyLineEnds,
            ""};
  }
  if (!OnBoundary(first, kHeader)) {
    if (first.starts_with("\xFF\xFE") || first.starts_with("\xFE\xFF") ||
        first.find(kHeaderUtf16Le) != first.npos || first.find(kHeaderUtf16Be) != first.npos) {
      return {ScanReason::kWrongEncoding, "", TextEncoding::kUtf16};
    }
    if (first.starts_with("\xEF\xBB\xBF") || first.find(kHeaderUtf8) != first.npos) {
      return {ScanReason::kWrongEncoding, "", TextEncoding::kUtf8};
    }
    return {ScanReason::kNoHeader, ""};
  }
  if (OnBoundary(first, "Plural") || OnBoundary(first, kChained)) return {ScanReason::kPlural, ""};
  std::string_view title_line;
  for (std::size_t k = 1; k <= 10 && k < lines.size(); ++k) {
    if (too_long(lines[k])) return {ScanReason::kLineTooLong, ""};
    if (OnBoundary(lines[k], "#Title")) title_line = lines[k];
    if (OnBoundary(lines[k], "#ScriptVersion[2]")) {
      std::string title;
      if (title_line.size() > 7) title = std::string(title_line.substr(7, title_line.size() - 8));
      return {ScanReason::kAccepted, title};
    }
  }
  if (lines.size() == 1 && first.find('\r') != first.npos) {
    return {ScanReason::kCrOnlyLineEnds, ""};
  }
  return {ScanReason::kNoVersionLine, ""};
}

struct Got {
  ScanReason verdict;
  std::vector<std::string> titles;
  TextEncoding encoding = TextEncoding::kShiftJis;
};

Got Check(const std::string& bytes, std::size_t read_limit, LineReader* reader,
          const std::string& path = "/s/a.txt") {
  MemoryFileSystem fs;
  fs.AddFile(path, bytes);
  if (read_limit != 0) fs.SetReadLimit(read_limit);
  Got got;
  rovanta::Status error;
  std::string title;
  got.verdict = rovanta::CheckScriptFile(fs, path, &title, reader, &error, &got.encoding);
  if (got.verdict == ScanReason::kAccepted) got.titles.push_back(title);
  if (got.verdict == ScanReason::kUnreadable) Fail("unreadable without a failure", error.message());
  return got;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const Expected expected = Judge(bytes);

  const Got plain = Check(bytes, 0, nullptr);
  if (plain.verdict != expected.verdict) {
    Fail("verdict", std::to_string(static_cast<int>(plain.verdict)) + " instead of " +
                        std::to_string(static_cast<int>(expected.verdict)));
  }
  if (plain.verdict == ScanReason::kWrongEncoding && plain.encoding != expected.encoding) {
    Fail("encoding", bytes);
  }
  const bool accepted = expected.verdict == ScanReason::kAccepted;
  if (plain.titles.size() != (accepted ? 1u : 0u)) Fail("titles appended", bytes);
  if (accepted && plain.titles[0] != expected.title) Fail("title", plain.titles[0]);

  // Short reads, of a size the input picks, and a reader that read a longer file before.
  const std::size_t limit = 1 + (size > 0 ? data[0] % 13 : 0);
  LineReader reused;
  Check(std::string(5000, 'x') + "\n" + std::string(kHeader) + "\n#ScriptVersion[2]\n", 0, &reused);
  for (const Got& again : {Check(bytes, limit, nullptr), Check(bytes, 0, &reused),
                           Check(bytes, 0, nullptr, "/s/b.c")}) {
    if (again.verdict != plain.verdict || again.titles != plain.titles ||
        again.encoding != plain.encoding) {
      Fail("same bytes, other reads, other verdict", bytes);
    }
  }
  // Only the exact extensions are candidates; anything else is never opened.
  MemoryFileSystem other;
  other.AddFile("/s/a.TXT", bytes);
  std::string title;
  if (rovanta::CheckScriptFile(other, "/s/a.TXT", &title) != ScanReason::kNotCandidate ||
      other.opened_for_reading() != 0) {
    Fail("a .TXT file was judged", "");
  }
  return 0;
}
