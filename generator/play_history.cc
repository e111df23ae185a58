#include "generator/play_history.h"

#include <algorithm>
#include <unordered_map>

#include "catalogue/script_check.h"
#include "platform/read_file_front.h"
#include "platform/multibyte.h"

namespace rovanta {

namespace {

constexpr std::string_view kDataBegin = "#ScriptPathData";
constexpr std::string_view kDataEnd = "#EndScriptPathData";
constexpr std::string_view kPathFront = "#ScriptPath[";

bool IsLead932(unsigned char byte) { return (byte >= 0x81 && byte <= 0x9F) || byte >= 0xE0; }
bool IsTrail932(unsigned char byte) {
  return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC);
}

// Spaces and tabs around a keyword are a hand editor's, not part of it. Neither byte is ever
// a trail byte, so trimming cannot split a character.
std::string_view TrimBlanks(std::string_view line) {
  const std::size_t first = line.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const std::size_t last = line.find_last_not_of(" \t");
  return line.substr(first, last - first + 1);
}

// Whether the last byte of Shift-JIS text `line` is a character of its own.
bool LastByteStartsCharacter(std::string_view line) {
  std::size_t i = 0;
  std::size_t last = 0;
  while (i < line.size()) {
    last = i;
    i += IsLead932(static_cast<unsigned char>(line[i])) ? 2 : 1;
  }
  return !line.empty() && last == line.size() - 1;
}

// The lines of `bytes` as a text-mode file gives them, a cut-off last line left out.
class Lines {
 public:
  Lines(std::string_view bytes, bool cut) : bytes_(bytes), cut_(cut) {}

  bool Next(std::string_view* line) {
    if (at_ >= bytes_.size()) return false;
    const std::size_t lf = bytes_.find('\n', at_);
    if (lf == std::string_view::npos) {
      if (cut_) return false;
      *line = bytes_.substr(at_);
      at_ = bytes_.size();
      return true;
    }
    *line = bytes_.substr(at_, lf - at_);
    if (line->ends_with('\r')) line->remove_suffix(1);
    at_ = lf + 1;
    return true;
  }

  /// Offset in the bytes of a view the last Next gave.
  std::size_t OffsetOf(std::string_view line) const {
    return static_cast<std::size_t>(line.data() - bytes_.data());
  }

 private:
  std::string_view bytes_;
  bool cut_;
  std::size_t at_ = 0;
};

}  // namespace

std::string_view HistoryVerdictText(HistoryVerdict verdict) {
  switch (verdict) {
    case HistoryVerdict::kCounted:
      return "counted";
    case HistoryVerdict::kCutShort:
      return "cut short: counted with the lines it holds";
    case HistoryVerdict::kNotPlural:
      return "not a plural script: the first line has no plural header";
    case HistoryVerdict::kSavedAsUtf8:
      return "saved as UTF-8, not Shift-JIS";
    case HistoryVerdict::kSavedAsUtf16:
      return "saved as UTF-16, not Shift-JIS";
    case HistoryVerdict::kNotShiftJis:
      return "not Shift-JIS text";
    case HistoryVerdict::kUnreadable:
      return "cannot be read";
  }
  return "";
}

std::size_t FindNonShiftJis(std::string_view line) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    const auto byte = static_cast<unsigned char>(line[i]);
    if (IsLead932(byte)) {
      if (byte > 0xFC || i + 1 >= line.size() ||
          !IsTrail932(static_cast<unsigned char>(line[i + 1]))) {
        return i;
      }
      ++i;
    } else if (byte == 0x80 || byte == 0xA0) {
      return i;
    }
  }
  return std::string_view::npos;
}

HistoryVerdict ReadPluralScriptPaths(std::string_view bytes, bool cut,
                                     std::vector<std::string_view>* paths, std::size_t* bad_at) {
  paths->clear();
  if (bytes.starts_with("\xEF\xBB\xBF")) return HistoryVerdict::kSavedAsUtf8;
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
    return HistoryVerdict::kSavedAsUtf16;
  }
  Lines lines(bytes, cut);
  std::string_view line;
  if (!lines.Next(&line)) return HistoryVerdict::kNotPlural;
  // The walk's own rule: what it leaves out as plural is what counts as played.
  if (!IsPluralHeaderLine(line)) return HistoryVerdict::kNotPlural;
  auto not_shift_jis = [&](std::string_view text) {
    const std::size_t bad = FindNonShiftJis(text);
    if (bad == std::string_view::npos) return false;
    if (bad_at != nullptr) *bad_at = lines.OffsetOf(text) + bad;
    paths->clear();
    return true;
  };
  if (not_shift_jis(line)) return HistoryVerdict::kNotShiftJis;

  // Titles and the other lines before the path data are not looked at: a title may hold any
  // bytes its script did.
  bool in_data = false;
  while (lines.Next(&line)) {
    const std::string_view text = TrimBlanks(line);
    if (!in_data) {
      in_data = text == kDataBegin;
      continue;
    }
    if (not_shift_jis(line)) return HistoryVerdict::kNotShiftJis;
    if (text == kDataEnd) return HistoryVerdict::kCounted;
    if (text.size() > kPathFront.size() && text.starts_with(kPathFront) && text.ends_with(']') &&
        LastByteStartsCharacter(text)) {
      const std::string_view path =
          text.substr(kPathFront.size(), text.size() - kPathFront.size() - 1);
      if (!path.empty()) paths->push_back(path);
    }
  }
  return HistoryVerdict::kCutShort;
}

PlayHistory ReadPlayHistory(FileSystem& fs, const std::string& output_folder,
                            const Catalogue& catalogue) {
  PlayHistory history;
  history.play_counts.assign(catalogue.entries.size(), 0);

  std::vector<FolderEntry> entries;
  Status status = fs.ListFolder(output_folder, &entries);
  if (!status.ok()) {
    if (status.kind() != ErrorKind::kNotFound) history.listing_error = status;
    return history;
  }

  std::unordered_map<std::string_view, int> index_of;
  index_of.reserve(catalogue.entries.size());
  for (std::size_t i = 0; i < catalogue.entries.size(); ++i) {
    index_of.emplace(catalogue[i].path, static_cast<int>(i));
  }
  // The ordinal of the last file that named each script: a file naming one twice counts once.
  std::vector<int> last_named_by(catalogue.entries.size(), -1);

  std::string folder = output_folder;
  if (!folder.empty() && !fs.EndsInSeparator(folder)) folder.push_back(fs.Separator());
  const LeadByteTable& name_lead = fs.NameLeadBytes();
  std::string path;
  std::string bytes;
  std::vector<std::string_view> named;
  int ordinal = 0;
  for (const FolderEntry& entry : entries) {
    if (entry.kind != EntryKind::kRegularFile || !entry.name.ends_with(".txt") ||
        !IsScriptCandidateName(entry.name, name_lead)) {
      continue;
    }
    path.assign(folder).append(entry.name);
    bool cut = false;
    status = ReadFileFront(fs, path, kMaxHistoryFileBytes, &bytes, &cut);
    if (!status.ok()) {
      history.notes.push_back({path, HistoryVerdict::kUnreadable, status.message()});
      continue;
    }
    std::size_t bad_at = 0;
    const HistoryVerdict verdict = ReadPluralScriptPaths(bytes, cut, &named, &bad_at);
    if (verdict == HistoryVerdict::kNotShiftJis) {
      history.notes.push_back({path, verdict, "at byte " + std::to_string(bad_at)});
    } else if (verdict != HistoryVerdict::kCounted) {
      history.notes.push_back({path, verdict, ""});
    }
    if (!IsCounted(verdict)) continue;
    ++history.files_counted;
    for (std::string_view name : named) {
      const auto found = index_of.find(name);
      if (found == index_of.end()) continue;
      const auto index = static_cast<std::size_t>(found->second);
      if (last_named_by[index] == ordinal) continue;
      last_named_by[index] = ordinal;
      ++history.play_counts[index];
    }
    ++ordinal;
  }
  return history;
}

void CountPlayed(const std::vector<int>& selection, std::vector<int>* play_counts) {
  for (int index : selection) {
    if (index >= 0 && static_cast<std::size_t>(index) < play_counts->size()) {
      ++(*play_counts)[static_cast<std::size_t>(index)];
    }
  }
}

}  // namespace rovanta
