#include "catalogue/script_check.h"

#include "engine/plural_script.h"

namespace rovanta {

namespace {

// Keywords, as the code page 932 bytes the engine's scripts hold.
constexpr std::string_view kTitle = "#Title";
constexpr std::string_view kVersion = "#ScriptVersion[2]";

// The header as an editor that saves UTF-8 or UTF-16 writes it: the most common reason a
// script the player can see goes missing.
constexpr std::string_view kHeaderUtf8 =
    "#\xE6\x9D\xB1\xE6\x96\xB9\xE5\xBC\xBE\xE5\xB9\x95\xE9\xA2\xA8";
constexpr std::string_view kHeaderUtf16Le{"#\0\x71\x67\xB9\x65\x3E\x5F\x55\x5E\xA8\x98", 12};
constexpr std::string_view kHeaderUtf16Be{"\0#\x67\x71\x65\xB9\x5F\x3E\x5E\x55\x98\xA8", 12};

constexpr int kLinesAfterFirst = 10;
constexpr std::size_t kTitleFrontBytes = 7;  // "#Title[".

ScanReason WhyNoHeader(std::string_view first_line, TextEncoding* encoding) {
  const TextEncoding mark = SniffByteOrderMark(first_line);
  TextEncoding found = TextEncoding::kShiftJis;
  if (mark == TextEncoding::kUtf16 || first_line.find(kHeaderUtf16Le) != std::string_view::npos ||
      first_line.find(kHeaderUtf16Be) != std::string_view::npos) {
    found = TextEncoding::kUtf16;
  } else if (mark == TextEncoding::kUtf8 ||
             first_line.find(kHeaderUtf8) != std::string_view::npos) {
    found = TextEncoding::kUtf8;
  } else {
    return ScanReason::kNoHeader;
  }
  if (encoding != nullptr) *encoding = found;
  return ScanReason::kWrongEncoding;
}

// A file whose lines end in CR alone is one line to the engine, as it is to LineReader: a
// first line that holds a CR and is the file's only one (or too long to be read whole) is
// such a file.
bool HoldsCr(std::string_view first_line) {
  return first_line.find('\r') != std::string_view::npos;
}

ScanReason Unreadable(const Status& status, Status* error) {
  if (error != nullptr) *error = status;
  return ScanReason::kUnreadable;
}

// Whether SplitPath would give `path` the extension `extension`, told from the end of the path
// instead of by walking all of it, which every file of a scan would pay for. It does when the
// path ends in it and its dot starts a character. That depends only on the lead bytes right
// before the dot: the byte before them is no lead byte, so a character ends there, and the
// lead bytes pair off after it; the dot starts a character when they are even in number.
bool HasExtension(std::string_view path, std::string_view extension, const LeadByteTable& lead) {
  if (!path.ends_with(extension) || lead.IsLead('.')) return false;
  const std::size_t dot = path.size() - extension.size();
  // SplitPath's walk begins after a drive, so a run of lead bytes stops there too.
  const std::size_t start = path.size() >= 2 && path[1] == ':' && !lead.IsLead(path[0]) ? 2 : 0;
  return dot >= start && StartsCharacter(path.substr(start), dot - start, lead);
}

}  // namespace

bool IsScriptCandidateName(std::string_view path, const LeadByteTable& name_lead) {
  return HasExtension(path, ".txt", name_lead) || HasExtension(path, ".c", name_lead);
}

std::string TrimTitleLine(std::string_view title_line) {
  if (title_line.size() <= kTitleFrontBytes) return std::string();
  title_line.remove_prefix(kTitleFrontBytes);
  title_line.remove_suffix(1);
  return std::string(title_line);
}

ScanReason CheckScriptFile(FileSystem& fs, const std::string& path, std::string* title_out,
                           LineReader* reader, Status* error, TextEncoding* encoding,
                           FileFacts* facts, bool* has_facts) {
  if (facts != nullptr) *has_facts = false;
  if (!IsScriptCandidateName(path, NameLeadBytes(fs.NativeNameEncoding())))
    return ScanReason::kNotCandidate;

  std::unique_ptr<FileReader> file;
  Status status = fs.OpenForReading(path, &file);
  if (!status.ok()) return Unreadable(status, error);
  // Before the first read: a write after it changes the facts, so it is never taken for
  // what this read saw.
  if (facts != nullptr) *has_facts = file->Facts(facts).ok();

  LineReader own_reader;
  LineReader& lines = reader != nullptr ? *reader : own_reader;
  lines.Reset(file.get());
  const LeadByteTable& lead = ScriptTextLeadBytes();

  std::string_view line;
  switch (lines.Next(&line)) {
    case LineReader::Result::kLine:
      break;
    case LineReader::Result::kEnd:
      return ScanReason::kNoHeader;
    case LineReader::Result::kLineTooLong:
      // As a CR-only file of its size holds its header: said so rather than its length.
      line = lines.LongLineStart();
      if (HoldsCr(line) && ContainsMultibyte(line, kEngineHeader, lead)) {
        return IsPluralHeaderLine(line) ? ScanReason::kPlural : ScanReason::kCrOnlyLineEnds;
      }
      return ScanReason::kLineTooLong;
    case LineReader::Result::kError:
      return Unreadable(lines.error(), error);
  }
  if (!ContainsMultibyte(line, kEngineHeader, lead)) return WhyNoHeader(line, encoding);
  if (IsPluralHeaderLine(line)) return ScanReason::kPlural;

  const bool first_holds_cr = HoldsCr(line);
  std::string title_line;
  for (int i = 0; i < kLinesAfterFirst; ++i) {
    switch (lines.Next(&line)) {
      case LineReader::Result::kLine:
        break;
      case LineReader::Result::kEnd:
        return i == 0 && first_holds_cr ? ScanReason::kCrOnlyLineEnds : ScanReason::kNoVersionLine;
      case LineReader::Result::kLineTooLong:
        return ScanReason::kLineTooLong;
      case LineReader::Result::kError:
        return Unreadable(lines.error(), error);
    }
    // Both keywords begin with '#': one pass over the line's '#' tells where either could
    // be, and most lines hold one '#' or none.
    bool title = false, version = false;
    for (std::size_t at = line.find('#'); at != std::string_view::npos;
         at = line.find('#', at + 1)) {
      const std::string_view rest = line.substr(at);
      title |= rest.starts_with(kTitle);
      version |= rest.starts_with(kVersion);
    }
    // The title test comes first: one line may be title line and version line at once.
    if (title && ContainsMultibyte(line, kTitle, lead)) title_line.assign(line);
    if (version && ContainsMultibyte(line, kVersion, lead)) {
      *title_out = TrimTitleLine(title_line);
      return ScanReason::kAccepted;
    }
  }
  return ScanReason::kNoVersionLine;
}

}  // namespace rovanta
