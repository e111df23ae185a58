#include "generator/play_history.h"

#include <algorithm>
#include <unordered_map>

#include "catalogue/script_check.h"
#include "catalogue/script_search.h"
#include "engine/engine_folder.h"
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
    // As `check` tells a script so left out.
    case HistoryVerdict::kNotRegularFile:
      return ScanReasonText(ScanReason::kNotRegularFile, encoding);
    case HistoryVerdict::kPathTooLong:
      return ScanReasonText(ScanReason::kPathTooLong, encoding);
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

// The note for a file the engine could not open, in the walk's words: whichever build
// finds out (from the listing, or on Windows only from the open), the same note.
HistoryNote RefusedNote(const std::string& path, const EntryAccess& access,
                        std::string_view shown_name, std::size_t name_start) {
  HistoryNote note{path, HistoryVerdict::kUnreadable, TextEncoding::kShiftJis,
                   EntryAccessDetail(access), access.name};
  switch (access.refusal) {
    case EngineRefusal::kName:
      note.verdict = HistoryVerdict::kNameNotRepresentable;
      note.shown_name = shown_name;
      note.name_start = shown_name.empty() ? 0 : name_start;
      break;
    case EngineRefusal::kNotRegularFile:
      note.verdict = HistoryVerdict::kNotRegularFile;
      break;
    case EngineRefusal::kPathTooLong:
    case EngineRefusal::kNoScriptFits:
      note.verdict = HistoryVerdict::kPathTooLong;
      break;
    case EngineRefusal::kBrokenLink:
    case EngineRefusal::kNone:
      break;
  }
  return note;
}

// One file to read, and what reading it found. The engine's verdict (the walk's) is given on
// the caller's thread; opening, reading and parsing happen wherever the judging runs.
struct HistoryRead {
  std::string path;
  // Set for a file that is not read (the engine could not open it); delivered as it is.
  bool unopened = false;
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

// At most this many files wait, read, to be folded in: each holds the indices it names,
// which for a file near kMaxHistoryFileBytes are many.
constexpr std::size_t kHistoryWindow = 256;

}  // namespace

ReaderPolicy HistoryReaders(ReaderPolicy asked, std::size_t files) {
  // A few files never make up for starting the readers, even on a slow disk.
  constexpr std::size_t kFewHistoryFiles = 16;
  if (asked.start == ReaderPolicy::Start::kWhenWorthIt && files < kFewHistoryFiles) {
    return ReaderPolicy::Never();
  }
  return asked;
}

PlayHistory ReadPlayHistory(FileSystem& fs, const EngineAccess& engine,
                            const std::string& output_folder, const Catalogue& catalogue,
                            ReaderPolicy readers) {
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
  const LeadByteTable& name_lead = NameLeadBytes(fs.NativeNameEncoding());
  // Whatever else it is: the engine's verdict tells a FIFO or a broken link so named.
  auto is_history = [&](const FolderEntry& entry) {
    return entry.kind != EntryKind::kFolder && entry.name.ends_with(".txt") &&
           IsScriptCandidateName(entry.name, name_lead);
  };
  readers = HistoryReaders(
      readers, static_cast<std::size_t>(std::count_if(entries.begin(), entries.end(), is_history)));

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
    if (file.unopened) {
      history.notes.push_back(std::move(file.refused));
      return;
    }
    // Wine lists a FIFO or a link to a device as a file: only the open tells it.
    if (const EntryAccess opened = OpenedAccess(file.status); !opened.ok()) {
      history.notes.push_back(RefusedNote(file.path, opened, {}, 0));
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
    std::string engine_name;
    for (const FolderEntry& entry : entries) {
      if (!is_history(entry)) continue;
      const EntryAccess access = engine.File(entry, kEngineOutputFolder, &engine_name);
      if (!access.ok()) {
        reading.Pass([&](HistoryRead& file, bool) {
          file.path.assign(folder).append(entry.name);
          file.unopened = true;
          file.refused = RefusedNote(file.path, access, entry.shown_name, folder.size());
        });
        continue;
      }
      reading.Judge([&](HistoryRead& file, bool) {
        file.path.assign(folder).append(entry.name);
        file.unopened = false;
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
