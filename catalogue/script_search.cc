#include "catalogue/script_search.h"

#include <algorithm>
#include <deque>

namespace rovanta {

const char* ScanReasonText(ScanReason reason) {
  switch (reason) {
    case ScanReason::kAccepted:
      return "catalogued";
    case ScanReason::kNotCandidate:
      return "not named .txt or .c";
    case ScanReason::kNoHeader:
      return "no header";
    case ScanReason::kPlural:
      return "plural";
    case ScanReason::kNoVersionLine:
      return "no version line among lines 2 to 11";
    case ScanReason::kCrOnlyLineEnds:
      return "line ends are CR only";
    case ScanReason::kSavedAsUtf8:
      return "saved as UTF-8";
    case ScanReason::kSavedAsUtf16:
      return "saved as UTF-16";
    case ScanReason::kLineTooLong:
      return "line too long";
    case ScanReason::kUnreadable:
      return "cannot be read";
    case ScanReason::kNotRegularFile:
      return "not a regular file";
    case ScanReason::kNameNotRepresentable:
      return "name not representable";
    case ScanReason::kFolderLoop:
      return "folder loop";
    case ScanReason::kFolderUnlistable:
      return "folder cannot be listed";
  }
  return "unknown";
}

bool IsWarning(ScanReason reason) {
  switch (reason) {
    case ScanReason::kAccepted:
    case ScanReason::kNotCandidate:
    case ScanReason::kNoHeader:
    case ScanReason::kPlural:
    case ScanReason::kNoVersionLine:
    case ScanReason::kCrOnlyLineEnds:
    case ScanReason::kSavedAsUtf8:
    case ScanReason::kSavedAsUtf16:
      return false;
    default:
      return true;
  }
}

namespace {

constexpr std::size_t kProgressEvery = 256;

const char* NameProblem(NameVerdict verdict) {
  switch (verdict) {
    case NameVerdict::kForbiddenCharacter:
      return "the name holds a character that Windows does not allow in names";
    case NameVerdict::kReservedDeviceName:
      return "the name is one Windows reserves for a device, so the engine would open the "
             "device instead";
    case NameVerdict::kTrailingDotOrSpace:
      return "the name ends in a dot or a space, which Windows drops when it opens it, so the "
             "engine could not open it";
    default:
      return "the name has a character that code page 932 cannot hold, so the engine could "
             "not open it";
  }
}

class FolderScan {
 public:
  FolderScan(FileSystem& fs, Catalogue* catalogue, const ScanOptions& options, ScanReport* report)
      : fs_(fs), catalogue_(catalogue), options_(options), report_(report) {}

  void Folder(const std::string& folder, const std::string& engine_folder, std::size_t depth) {
    const bool top = depth == 0;
    FolderIdentity identity;
    const bool identified = fs_.IdentifyFolder(folder, &identity).ok();
    if (identified) {
      auto ancestor = std::find(ancestors_.begin(), ancestors_.end(), identity);
      if (ancestor != ancestors_.end()) {
        Report(folder, ScanReason::kFolderLoop,
               "it is " + *ancestor_paths_[ancestor - ancestors_.begin()] +
                   " again, already being walked");
        return;
      }
    }
    // What a folder needs is kept per level, from one folder to the next, so that the names
    // and paths of a folder reuse the room of those of the previous one.
    if (levels_.size() <= depth) levels_.resize(depth + 1);
    Level& level = levels_[depth];
    std::vector<FolderEntry>& entries = level.entries;
    // Only folders and the files named like scripts are of use here; the others are only
    // counted.
    std::size_t left_out = 0;
    Status listed = fs_.ListFolderFiltered(folder, IsScriptCandidateName, &entries, &left_out);
    const std::size_t files_before = report_->files_seen;
    report_->files_seen += left_out;
    if (report_->files_seen / kProgressEvery != files_before / kProgressEvery) Progress();
    // A missing script folder simply means an empty catalogue.
    if (!listed.ok() && !(top && listed.kind() == ErrorKind::kNotFound)) {
      Report(folder, ScanReason::kFolderUnlistable, listed.message());
    }
    ++report_->folders_seen;
    if (identified) {
      ancestors_.push_back(identity);
      ancestor_paths_.push_back(&folder);
    }

    const char separator = fs_.Separator();
    // The folder's part of every child path is written once; each entry only puts its name
    // after it, and only the entries that are looked at further need their path at all.
    std::string& child = level.child;
    child.assign(folder);
    if (child.empty() || !fs_.EndsInSeparator(child)) child.push_back(separator);
    const std::size_t prefix = child.size();
    std::string& engine_name = engine_name_;
    const LeadByteTable& name_lead = fs_.NameLeadBytes();
    for (const FolderEntry& entry : entries) {
      if (entry.kind == EntryKind::kFolder) {
        child.resize(prefix);
        child.append(entry.name);
        const NameVerdict name = fs_.EngineName(entry.name, &engine_name);
        if (name != NameVerdict::kOk) {
          Report(child, ScanReason::kNameNotRepresentable, NameProblem(name), name);
          continue;
        }
        level.engine_child.assign(engine_folder).append(engine_name).push_back('\\');
        Folder(child, level.engine_child, depth + 1);
        continue;
      }
      if (++report_->files_seen % kProgressEvery == 0) Progress();
      if (!IsScriptCandidateName(entry.name, name_lead)) continue;
      ++report_->candidates_seen;
      child.resize(prefix);
      child.append(entry.name);
      if (entry.kind == EntryKind::kOther) {
        Report(child, ScanReason::kNotRegularFile, "it is a FIFO, socket or device");
        continue;
      }
      if (entry.kind == EntryKind::kBroken) {
        Report(child, ScanReason::kUnreadable, "it is a link whose target is missing");
        continue;
      }
      const NameVerdict name = fs_.EngineName(entry.name, &engine_name);
      if (name != NameVerdict::kOk) {
        Report(child, ScanReason::kNameNotRepresentable, NameProblem(name), name);
        continue;
      }
      Status error;
      const ScanReason verdict = CheckScriptFile(fs_, child, &title_, &reader_, &error);
      if (verdict == ScanReason::kAccepted) {
        CatalogueEntry& script = catalogue_->entries.emplace_back();
        script.path.reserve(engine_folder.size() + engine_name.size());
        script.path.append(engine_folder).append(engine_name);
        script.title = std::move(title_);
      } else if (verdict == ScanReason::kLineTooLong) {
        Report(child, ScanReason::kLineTooLong,
               "a line is longer than " + std::to_string(LineReader::kMaxLineBytes) + " bytes");
      } else {
        Report(child, verdict, error.message());
      }
    }
    if (identified) {
      ancestors_.pop_back();
      ancestor_paths_.pop_back();
    }
    Progress();
  }

 private:
  void Report(const std::string& path, ScanReason reason, std::string detail,
              NameVerdict name = NameVerdict::kOk) {
    const bool encoding = reason == ScanReason::kSavedAsUtf8 || reason == ScanReason::kSavedAsUtf16;
    if (!IsWarning(reason) && !options_.record_rejections &&
        !(encoding && options_.record_encodings)) {
      return;
    }
    report_->problems.push_back({path, reason, std::move(detail), name});
  }

  void Progress() {
    if (options_.progress) options_.progress(report_->folders_seen, report_->files_seen);
  }

  FileSystem& fs_;
  Catalogue* catalogue_;
  const ScanOptions& options_;
  ScanReport* report_;
  LineReader reader_;
  struct Level {
    std::vector<FolderEntry> entries;
    std::string child;         // Path of the entry being looked at.
    std::string engine_child;  // The engine's path of the folder being entered.
  };
  std::deque<Level> levels_;  // A deque: a level stays put while deeper ones are added.
  std::string engine_name_;
  std::string title_;
  std::vector<FolderIdentity> ancestors_;
  // The paths of the folders being walked live in the callers' levels for as long as they
  // are walked.
  std::vector<const std::string*> ancestor_paths_;
};

}  // namespace

void SearchScripts(FileSystem& fs, const std::string& folder, const std::string& engine_folder,
                   Catalogue* catalogue, const ScanOptions& options, ScanReport* report) {
  FolderScan(fs, catalogue, options, report).Folder(folder, engine_folder, 0);
}

}  // namespace rovanta
