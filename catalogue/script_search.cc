#include "catalogue/script_search.h"

#include <algorithm>

namespace rovanta {

const char* ScanReasonText(ScanReason reason) {
  switch (reason) {
    case ScanReason::kNoHeader:
      return "no header";
    case ScanReason::kPlural:
      return "plural";
    case ScanReason::kNoVersionLine:
      return "no version line among lines 2 to 11";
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
  return verdict == NameVerdict::kForbiddenCharacter
             ? "the name holds a character that Windows does not allow in names"
             : "the name has a character that code page 932 cannot hold, so the engine "
               "could not open it";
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

  void Folder(const std::string& folder, const std::string& engine_folder, bool top) {
    FolderIdentity identity;
    const bool identified = fs_.IdentifyFolder(folder, &identity).ok();
    if (identified) {
      auto ancestor = std::find(ancestors_.begin(), ancestors_.end(), identity);
      if (ancestor != ancestors_.end()) {
        Report(folder, ScanReason::kFolderLoop,
               "it is " + ancestor_paths_[ancestor - ancestors_.begin()] +
                   " again, already being walked");
        return;
      }
    }
    std::vector<FolderEntry> entries;
    Status listed = fs_.ListFolder(folder, &entries);
    // A missing script folder simply means an empty catalogue.
    if (!listed.ok() && !(top && listed.kind() == ErrorKind::kNotFound)) {
      Report(folder, ScanReason::kFolderUnlistable, listed.message());
    }
    ++report_->folders_seen;
    if (identified) {
      ancestors_.push_back(identity);
      ancestor_paths_.push_back(folder);
    }

    const char separator = fs_.Separator();
    const bool joined = !folder.empty() && folder.back() == separator;
    std::string child;
    std::string engine_name;
    for (const FolderEntry& entry : entries) {
      child.assign(folder);
      if (!joined) child.push_back(separator);
      child.append(entry.name);
      if (entry.kind == EntryKind::kFolder) {
        if (recurse_ == 0) continue;
        const NameVerdict name = fs_.EngineName(entry.name, &engine_name);
        if (name != NameVerdict::kOk) {
          Report(child, ScanReason::kNameNotRepresentable, NameProblem(name));
          continue;
        }
        Folder(child, engine_folder + engine_name + '\\', false);
        continue;
      }
      if (++report_->files_seen % kProgressEvery == 0) Progress();
      if (!IsScriptCandidateName(entry.name, fs_.NameLeadBytes())) continue;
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
        path_list_->push_back(engine_folder + engine_name);
      } else if (verdict == ScriptVerdict::kLineTooLong) {
        Report(child, ScanReason::kLineTooLong,
               "a line is longer than " + std::to_string(LineReader::kMaxLineBytes) + " bytes");
      } else {
        Report(child, ReasonFor(verdict), error.message());
      }
    }
    if (identified) {
      ancestors_.pop_back();
      ancestor_paths_.pop_back();
    }
    Progress();
  }

 private:
  void Report(const std::string& path, ScanReason reason, std::string detail) {
    if (!IsWarning(reason) && !options_.record_rejections) return;
    report_->problems.push_back({path, reason, std::move(detail)});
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
  std::vector<FolderIdentity> ancestors_;
  std::vector<std::string> ancestor_paths_;
};

}  // namespace

void SearchScripts(FileSystem& fs, const std::string& folder, const std::string& engine_folder,
                   int recurse, std::vector<std::string>* path_list,
                   std::vector<std::string>* titles, const ScanOptions& options,
                   ScanReport* report) {
  Walk(fs, recurse, path_list, titles, options, report).Folder(folder, engine_folder, true);
}

}  // namespace rovanta
