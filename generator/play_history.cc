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
      return WrongEncodingWords(encoding, SayNotShiftJis::kYes);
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

// One file to read, and what reading it found. The name is judged on the caller's thread
// (the walk's rules); opening, reading and parsing happen wherever the judging runs.
struct HistoryRead {
  std::string path;
  // Set for a file that is not read (its name); delivered as it is.
  bool name_refused = false;
  HistoryNote refused;
  Status status;
  HistoryVerdict verdict = HistoryVerdict::kNotPlural;
  PluralScriptFault fault;
  // The catalogue indices the file names, each once, in no particular order.
  std::vector<int> named;
};

// What one judge keeps between files: the buffers, reused.
struct HistoryReader {
  std::string bytes;
  std::vector<std::string_view> paths;
};

// Below this many files a history is read on the caller's thread alone under kWhenWorthIt:
// a few files never make up for starting the readers, even on a slow disk.
constexpr std::size_t kFewHistoryFiles = 16;
// At most this many files wait, read, to be folded in: each holds the indices it names,
// which for a file near kMaxHistoryFileBytes are many.
constexpr std::size_t kHistoryWindow = 256;

}  // namespace

PlayHistory ReadPlayHistory(FileSystem& fs, const std::string& output_folder,
                            const Catalogue& catalogue, ReaderPolicy readers) {
  PlayHistory history;
  history.play_counts.assign(catalogue.entries.size(), 0);

  std::vector<FolderEntry> entries;
  Status status = fs.ListFolder(output_folder, &entries);
  if (!status.ok()) {
    if (status.kind() != ErrorKind::kNotFound) history.listing_error = status;
    return history;
  }

  // Only looked up once built, by every judge at once.
  std::unordered_map<std::string_view, int> index_of;
  index_of.reserve(catalogue.entries.size());
  for (std::size_t i = 0; i < catalogue.entries.size(); ++i) {
    index_of.emplace(catalogue[i].path, static_cast<int>(i));
  }

  std::string folder = output_folder;
  if (!folder.empty() && !fs.EndsInSeparator(folder)) folder.push_back(fs.Separator());
  const LeadByteTable& name_lead = fs.NameLeadBytes();
  auto is_history = [&](const FolderEntry& entry) {
    return entry.kind == EntryKind::kRegularFile && entry.name.ends_with(".txt") &&
           IsScriptCandidateName(entry.name, name_lead);
  };
  if (readers.start == ReaderPolicy::Start::kWhenWorthIt &&
      static_cast<std::size_t>(std::count_if(entries.begin(), entries.end(), is_history)) <
          kFewHistoryFiles) {
    readers = ReaderPolicy::Never();
  }

  auto judge = [&](HistoryRead& file, HistoryReader& reader) {
    file.named.clear();
    bool cut = false;
    file.status = ReadFileFront(fs, file.path, kMaxHistoryFileBytes, &reader.bytes, &cut);
    if (!file.status.ok()) return;
    file.fault = {};
    file.verdict = Verdict(ReadPluralScriptPaths(reader.bytes, cut, &reader.paths, &file.fault));
    if (!IsCounted(file.verdict)) return;
    for (std::string_view name : reader.paths) {
      const auto found = index_of.find(name);
      if (found != index_of.end()) file.named.push_back(found->second);
    }
    // A file naming a script twice counts once.
    std::sort(file.named.begin(), file.named.end());
    file.named.erase(std::unique(file.named.begin(), file.named.end()), file.named.end());
  };
  auto fold = [&](HistoryRead& file) {
    if (file.name_refused) {
      history.notes.push_back(std::move(file.refused));
      return;
    }
    if (!file.status.ok()) {
      history.notes.push_back(
          {file.path, HistoryVerdict::kUnreadable, TextEncoding::kShiftJis, file.status.message()});
      return;
    }
    if (file.fault.encoding == TextEncoding::kNotShiftJis) {
      history.notes.push_back({file.path, file.verdict, file.fault.encoding,
                               "at byte " + std::to_string(file.fault.bad_at)});
    } else if (file.verdict != HistoryVerdict::kCounted) {
      history.notes.push_back({file.path, file.verdict, file.fault.encoding, ""});
    }
    if (!IsCounted(file.verdict)) return;
    ++history.files_counted;
    for (int index : file.named) ++history.play_counts[static_cast<std::size_t>(index)];
  };

  {
    OrderedJudging<HistoryRead, HistoryReader> reading(readers, judge, fold, {}, kHistoryWindow);
    for (const FolderEntry& entry : entries) {
      if (!is_history(entry)) continue;
      if (const NameVerdict name = EngineNameVerdict(fs, entry.name); name != NameVerdict::kOk) {
        reading.Pass([&](HistoryRead& file, bool) {
          file.path.assign(folder).append(entry.name);
          file.name_refused = true;
          file.refused = {file.path,
                          HistoryVerdict::kNameNotRepresentable,
                          TextEncoding::kShiftJis,
                          std::string(NameVerdictText(name)),
                          name,
                          entry.shown_name,
                          entry.shown_name.empty() ? 0 : folder.size()};
        });
        continue;
      }
      reading.Judge([&](HistoryRead& file, bool) {
        file.path.assign(folder).append(entry.name);
        file.name_refused = false;
      });
    }
    reading.Finish();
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
