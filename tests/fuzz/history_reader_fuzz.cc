// The history reader on arbitrary file bytes, held to a plain restatement of the rules: lines
// as a text-mode file gives them (a cut-off last line left out), the plural header on line 1,
// a byte order mark refused, the `#ScriptPath[...]` lines between the data lines, which must
// be Shift-JIS, as must the first line (the first byte that breaks it told by its offset), and
// lines run together by a CR before their end making a file that names nothing told as such,
// before the first line's bytes when it is the only line. Then the
// same bytes as a file among others in the output folder, read in small pieces: each path it names
// counts once, a path of no catalogue entry counts for nothing, and the other files count as
// before. And a front of the bytes, as a cut-short file, names a front of what the whole names.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/plural_script.h"
#include "generator/play_history.h"
#include "tests/catalogue_lists.h"
#include "tests/fuzz/fuzz_model.h"
#include "tests/support/memory_file_system.h"

namespace {

using fuzz_model::Fail;
using fuzz_model::kChained;
using fuzz_model::kHeader;
using fuzz_model::OnBoundary;

using rovanta::PluralScriptRead;
using rovanta::TextEncoding;

bool IsLead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// Shift-JIS: pairs of a lead byte (81-9F, E0-FC) and a trail byte (40-7E, 80-FC), and single
// bytes other than 80, A0 and FD-FF. Where the text breaks that, or npos.
std::size_t NotShiftJisAt(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (IsLead(b)) {
      if (i + 1 == text.size()) return i;
      const auto t = static_cast<unsigned char>(text[i + 1]);
      if (t < 0x40 || t == 0x7F || t > 0xFC) return i;
      ++i;
    } else if (b == 0x80 || b == 0xA0 || b >= 0xFD) {
      return i;
    }
  }
  return std::string_view::npos;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Whether the final byte of a text is a ']' of its own, no trail byte.
bool EndsInOwnBracket(std::string_view s) {
  std::size_t i = 0, last = 0;
  while (i < s.size()) {
    last = i;
    i += IsLead(static_cast<unsigned char>(s[i])) ? 2 : 1;
  }
  return !s.empty() && s.back() == ']' && last == s.size() - 1;
}

// Whether a CR stands before the last byte of `s`: lines that end in CR alone, run together.
bool InnerCr(std::string_view s) {
  const std::size_t cr = s.find('\r');
  return cr != std::string_view::npos && cr + 1 < s.size();
}

bool HasPluralHeader(std::string_view line) {
  return OnBoundary(line, kHeader) && (OnBoundary(line, "Plural") || OnBoundary(line, kChained));
}

struct Expected {
  PluralScriptRead read;
  std::vector<std::string> paths;
  TextEncoding encoding = TextEncoding::kShiftJis;
  std::size_t bad_at = 0;
};

Expected Judge(std::string_view bytes, bool cut) {
  if (bytes.starts_with("\xEF\xBB\xBF")) {
    return {PluralScriptRead::kWrongEncoding, {}, TextEncoding::kUtf8};
  }
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
    return {PluralScriptRead::kWrongEncoding, {}, TextEncoding::kUtf16};
  }
  std::vector<std::string_view> lines;
  std::vector<std::size_t> offsets;
  for (std::size_t start = 0; start < bytes.size();) {
    const std::size_t lf = bytes.find('\n', start);
    if (lf == std::string_view::npos && cut) break;
    std::string_view line = bytes.substr(start, lf == bytes.npos ? bytes.npos : lf - start);
    if (lf != bytes.npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    offsets.push_back(start);
    start = lf == bytes.npos ? bytes.size() : lf + 1;
  }
  if (lines.empty()) {
    return {cut && InnerCr(bytes) && HasPluralHeader(bytes) ? PluralScriptRead::kCrOnlyLineEnds
                                                            : PluralScriptRead::kNotPlural,
            {}};
  }
  if (!HasPluralHeader(lines[0])) return {PluralScriptRead::kNotPlural, {}};
  if (lines.size() == 1 && InnerCr(lines[0])) return {PluralScriptRead::kCrOnlyLineEnds, {}};
  auto not_shift_jis = [&](std::size_t k, Expected* out) {
    const std::size_t bad = NotShiftJisAt(lines[k]);
    if (bad == std::string_view::npos) return false;
    *out = {PluralScriptRead::kWrongEncoding, {}, TextEncoding::kNotShiftJis, offsets[k] + bad};
    return true;
  };
  Expected expected{PluralScriptRead::kCutShort, {}};
  if (not_shift_jis(0, &expected)) return expected;
  std::size_t k = 1;
  while (k < lines.size() && Trim(lines[k]) != "#ScriptPathData") ++k;
  for (++k; k < lines.size(); ++k) {
    if (not_shift_jis(k, &expected)) return expected;
    const std::string_view text = Trim(lines[k]);
    if (text == "#EndScriptPathData") {
      expected.read = PluralScriptRead::kWhole;
      break;
    }
    if (text.size() > 13 && text.starts_with("#ScriptPath[") && EndsInOwnBracket(text)) {
      expected.paths.emplace_back(text.substr(12, text.size() - 13));
    }
  }
  if (expected.read == PluralScriptRead::kCutShort && expected.paths.empty() &&
      std::any_of(lines.begin(), lines.end(), InnerCr)) {
    expected.read = PluralScriptRead::kCrOnlyLineEnds;
  }
  return expected;
}

std::vector<std::string> Read(std::string_view bytes, bool cut, PluralScriptRead* read,
                              rovanta::PluralScriptFault* fault = nullptr) {
  std::vector<std::string_view> views;
  *read = rovanta::ReadPluralScriptPaths(bytes, cut, &views, fault);
  return {views.begin(), views.end()};
}

bool Counts(PluralScriptRead read) {
  return read == PluralScriptRead::kWhole || read == PluralScriptRead::kCutShort;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  for (bool cut : {false, true}) {
    const Expected expected = Judge(bytes, cut);
    PluralScriptRead read;
    rovanta::PluralScriptFault fault;
    const std::vector<std::string> paths = Read(bytes, cut, &read, &fault);
    if (read != expected.read) {
      Fail("read", std::to_string(static_cast<int>(read)) + " instead of " +
                       std::to_string(static_cast<int>(expected.read)));
    }
    if (fault.encoding != expected.encoding ||
        (fault.encoding == TextEncoding::kNotShiftJis && fault.bad_at != expected.bad_at)) {
      Fail("fault",
           std::to_string(fault.bad_at) + " instead of " + std::to_string(expected.bad_at));
    }
    if (paths != expected.paths) Fail("paths", std::to_string(paths.size()));
  }

  PluralScriptRead whole_read;
  const std::vector<std::string> whole = Read(bytes, false, &whole_read);
  // A front of the file, as a file cut short would leave it.
  const std::size_t front = size > 0 ? data[size - 1] * size / 256 : 0;
  PluralScriptRead front_read;
  const std::vector<std::string> part =
      Read(std::string_view(bytes).substr(0, front), true, &front_read);
  if (Counts(whole_read) && Counts(front_read) &&
      (part.size() > whole.size() || !std::equal(part.begin(), part.end(), whole.begin()))) {
    Fail("a front names what the whole does not", std::to_string(front));
  }

  // In the output folder, between two files of this program's, in pieces of a size the
  // input picks. The catalogue: every other path the file names, and one path of its own.
  rovanta::MemoryFileSystem fs;
  const std::string folder = "/game/script/random/";
  fs.AddFile(folder + "1_1.txt", std::string(kHeader) +
                                     "[Plural]\r\n#ScriptPathData\r\n#ScriptPath[own]\r\n"
                                     "#EndScriptPathData\r\n");
  fs.AddFile(folder + "x.txt", bytes);
  fs.AddFile(folder + "2_2.txt",
             std::string(kHeader) + "[Plural]\n#ScriptPathData\n#ScriptPath[own]\n");
  fs.SetReadLimit(1 + (size > 0 ? data[0] % 17 : 0));
  const std::set<std::string> distinct(whole.begin(), whole.end());
  std::vector<std::string> catalogue = {"own"};
  bool keep = false;
  for (const std::string& path : distinct) {
    if ((keep = !keep) && path != "own") catalogue.push_back(path);
  }
  const rovanta::PlayHistory history = rovanta::ReadPlayHistory(
      fs, rovanta::EngineAccess(fs), folder, rovanta::testing::CatalogueOfPaths(catalogue));
  const bool counted = Counts(whole_read);
  if (history.files_counted != (counted ? 3 : 2)) Fail("files counted", "");
  const int own = 2 + (counted && distinct.contains("own") ? 1 : 0);
  if (history.play_counts[0] != own) Fail("the other files' count", std::to_string(own));
  for (std::size_t i = 1; i < catalogue.size(); ++i) {
    if (history.play_counts[i] != (counted ? 1 : 0)) Fail("a path counted", catalogue[i]);
  }
  const std::size_t notes = 1 + (whole_read == PluralScriptRead::kWhole ? 0 : 1);
  if (history.notes.size() != notes) Fail("notes", std::to_string(history.notes.size()));
  return 0;
}
