#include "catalogue/script_search.h"

#include <algorithm>
#include <deque>

namespace rovanta {

const char* ScanReasonText(ScanReason reason) {
  switch (reason) {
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

ScanReason ReasonFor(ScriptVerdict verdict) {
  switch (verdict) {
    case ScriptVerdict::kPlural:
      return ScanReason::kPlural;
    case ScriptVerdict::kNoVersionLine:
      return ScanReason::kNoVersionLine;
    case ScriptVerdict::kCrOnlyLineEnds:
      return ScanReason::kCrOnlyLineEnds;
    case ScriptVerdict::kSavedAsUtf8:
      return ScanReason::kSavedAsUtf8;
    case ScriptVerdict::kSavedAsUtf16:
      return ScanReason::kSavedAsUtf16;
    case ScriptVerdict::kLineTooLong:
      return ScanReason::kLineTooLong;
    case ScriptVerdict::kUnreadable:
      return ScanReason::kUnreadable;
    default:
      return ScanReason::kNoHeader;
  }
}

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

class Walk {
 public:
  Walk(FileSystem& fs, int recurse, std::vector<std::string>* path_list,
       std::vector<std::string>* titles, const ScanOptions& options, ScanReport* report)
      : fs_(fs),
        recurse_(recurse),
        path_list_(path_list),
        titles_(titles),
        options_(options),
        report_(report) {}

  void Folder(const std::string& folder, const std::string& engine_folder, std::size_t depth,
              bool via_link) {
    const bool top = depth == 0;
    // Where folders come back only through links, a folder is looked at only at or below
    // one, and the folders above it then: most trees hold no link, and on some systems this
    // look costs more than listing the folder.
    OnPath here{&folder, FolderIdentity(), false, false};
    here.looked = !lazy_identities_ || via_link || links_on_path_ > 0;
    if (here.looked) {
      IdentifyPath();
      here.identified = fs_.IdentifyFolder(folder, &here.identity).ok();
      if (here.identified) {
        for (const OnPath& ancestor : path_) {
          if (!ancestor.identified || !(ancestor.identity == here.identity)) continue;
          Report(folder, ScanReason::kFolderLoop,
                 "it is " + *ancestor.path + " again, already being walked");
          return;
        }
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
    path_.push_back(here);
    links_on_path_ += via_link ? 1 : 0;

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
        if (recurse_ == 0) continue;
        child.resize(prefix);
        child.append(entry.name);
        const NameVerdict name = fs_.EngineName(entry.name, &engine_name);
        if (name != NameVerdict::kOk) {
          Report(child, ScanReason::kNameNotRepresentable, NameProblem(name));
          continue;
        }
        level.engine_child.assign(engine_folder).append(engine_name).push_back('\\');
        Folder(child, level.engine_child, depth + 1, entry.via_link);
        continue;
      }
      if (++report_->files_seen % kProgressEvery == 0) Progress();
      if (!IsScriptCandidateName(entry.name, name_lead)) continue;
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
        Report(child, ScanReason::kNameNotRepresentable, NameProblem(name));
        continue;
      }
      Status error;
      const ScriptVerdict verdict = CheckScriptFile(fs_, child, *titles_, &reader_, &error);
      if (verdict == ScriptVerdict::kAccepted) {
        std::string& path = path_list_->emplace_back();
        path.reserve(engine_folder.size() + engine_name.size());
        path.append(engine_folder).append(engine_name);
      } else if (verdict == ScriptVerdict::kLineTooLong) {
        Report(child, ScanReason::kLineTooLong,
               "a line is longer than " + std::to_string(LineReader::kMaxLineBytes) + " bytes");
      } else {
        Report(child, ReasonFor(verdict), error.message());
      }
    }
    path_.pop_back();
    links_on_path_ -= via_link ? 1 : 0;
    Progress();
  }

 private:
  void Report(const std::string& path, ScanReason reason, std::string detail) {
    if (!IsWarning(reason) && !options_.record_rejections) return;
    report_->problems.push_back({path, reason, std::move(detail)});
  }

  // Looks at the folders on the walk's path that were not looked at yet.
  void IdentifyPath() {
    for (OnPath& ancestor : path_) {
      if (ancestor.looked) continue;
      ancestor.looked = true;
      ancestor.identified = fs_.IdentifyFolder(*ancestor.path, &ancestor.identity).ok();
    }
  }

  void Progress() {
    if (options_.progress) options_.progress(report_->folders_seen, report_->files_seen);
  }

  FileSystem& fs_;
  const int recurse_;
  std::vector<std::string>* path_list_;
  std::vector<std::string>* titles_;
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
  // The folders being walked, from the top down. Their paths live in the callers' levels for
  // as long as they are walked.
  struct OnPath {
    const std::string* path;
    FolderIdentity identity;
    bool identified;
    bool looked;
  };
  std::vector<OnPath> path_;
  const bool lazy_identities_ = fs_.FoldersRepeatOnlyThroughLinks();
  std::size_t links_on_path_ = 0;
};

}  // namespace

void SearchScripts(FileSystem& fs, const std::string& folder, const std::string& engine_folder,
                   int recurse, std::vector<std::string>* path_list,
                   std::vector<std::string>* titles, const ScanOptions& options,
                   ScanReport* report) {
  Walk(fs, recurse, path_list, titles, options, report).Folder(folder, engine_folder, 0, false);
}

}  // namespace rovanta
