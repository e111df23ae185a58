#include "generator/play_history.h"

#include <algorithm>
#include <unordered_map>

#include "catalogue/script_check.h"
#include "catalogue/script_search.h"
#include "engine/plural_script.h"
#include "platform/read_file_front.h"

namespace rovanta {

std::string_view HistoryVerdictText(HistoryVerdict verdict, TextEncoding encoding) {
  switch (verdict) {
    case HistoryVerdict::kCounted:
      return "counted";
    case HistoryVerdict::kCutShort:
      return "cut short: counted with the lines it holds";
    case HistoryVerdict::kCrOnlyLineEnds:
      return "line ends are CR only: one line to the engine, nothing counted";
    case HistoryVerdict::kNotPlural:
      return "not a plural script: the first line has no plural header";
    case HistoryVerdict::kWrongEncoding:
      switch (encoding) {
        case TextEncoding::kUtf8:
          return "saved as UTF-8, not Shift-JIS";
        case TextEncoding::kUtf16:
          return "saved as UTF-16, not Shift-JIS";
        case TextEncoding::kShiftJis:
        case TextEncoding::kNotShiftJis:
          return "not Shift-JIS text";
      }
      break;
    case HistoryVerdict::kUnreadable:
      return "cannot be read";
    case HistoryVerdict::kNameNotRepresentable:
      return "name not representable: not counted";
  }
  return "";
}

namespace {

HistoryVerdict Verdict(PluralScriptRead read) {
  switch (read) {
    case PluralScriptRead::kWhole:
      return HistoryVerdict::kCounted;
    case PluralScriptRead::kCutShort:
      return HistoryVerdict::kCutShort;
    case PluralScriptRead::kCrOnlyLineEnds:
      return HistoryVerdict::kCrOnlyLineEnds;
    case PluralScriptRead::kNotPlural:
      return HistoryVerdict::kNotPlural;
    case PluralScriptRead::kWrongEncoding:
      break;
  }
  return HistoryVerdict::kWrongEncoding;
}

// The walk's verdict on a name: a history file the engine could not open is none of its
// history, and Windows would open another file or none for it.
NameVerdict EngineNameVerdict(const FileSystem& fs, std::string_view name) {
  std::string engine_name;
  return fs.EngineName(name, &engine_name);
}

}  // namespace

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
    if (const NameVerdict name = EngineNameVerdict(fs, entry.name); name != NameVerdict::kOk) {
      history.notes.push_back({path, HistoryVerdict::kNameNotRepresentable, TextEncoding::kShiftJis,
                               NameVerdictText(name), name, entry.shown_name,
                               entry.shown_name.empty() ? 0 : folder.size()});
      continue;
    }
    bool cut = false;
    status = ReadFileFront(fs, path, kMaxHistoryFileBytes, &bytes, &cut);
    if (!status.ok()) {
      history.notes.push_back(
          {path, HistoryVerdict::kUnreadable, TextEncoding::kShiftJis, status.message()});
      continue;
    }
    PluralScriptFault fault;
    const HistoryVerdict verdict = Verdict(ReadPluralScriptPaths(bytes, cut, &named, &fault));
    if (fault.encoding == TextEncoding::kNotShiftJis) {
      history.notes.push_back(
          {path, verdict, fault.encoding, "at byte " + std::to_string(fault.bad_at)});
    } else if (verdict != HistoryVerdict::kCounted) {
      history.notes.push_back({path, verdict, fault.encoding, ""});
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
