#include "catalogue/folder_walk.h"

#include <deque>
#include <vector>

namespace rovanta {

const char* NameVerdictText(NameVerdict verdict) {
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

ScanReason EntryAccessReason(const EntryAccess& access) {
  switch (access.refusal) {
    case EngineRefusal::kName:
      return ScanReason::kNameNotRepresentable;
    case EngineRefusal::kNotRegularFile:
      return ScanReason::kNotRegularFile;
    case EngineRefusal::kBrokenLink:
      return ScanReason::kUnreadable;
    case EngineRefusal::kPathTooLong:
    case EngineRefusal::kNoScriptFits:
    case EngineRefusal::kNone:
      break;
  }
  return ScanReason::kPathTooLong;
}

std::string EntryAccessDetail(const EntryAccess& access) {
  switch (access.refusal) {
    case EngineRefusal::kName:
      return NameVerdictText(access.name);
    case EngineRefusal::kNotRegularFile:
      return "it is a FIFO, socket or device";
    case EngineRefusal::kBrokenLink:
      return "it is a link whose target is missing";
    case EngineRefusal::kPathTooLong:
      return "the engine would open it by a path of " + std::to_string(access.path_bytes) +
             " bytes, and it opens at most " + std::to_string(access.most);
    case EngineRefusal::kNoScriptFits:
      return "the engine would open every script below it by a path of more than " +
             std::to_string(access.most) + " bytes";
    case EngineRefusal::kNone:
      break;
  }
  return {};
}

namespace {

constexpr std::size_t kProgressEvery = 256;

class Walk {
 public:
  Walk(FileSystem& fs, const EngineAccess& engine, WalkVisitor& visitor, WalkCounts* counts)
      : fs_(fs), engine_(engine), visitor_(visitor), counts_(counts) {}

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
          Problem(folder, ScanReason::kFolderLoop,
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
    visitor_.Listing();
    Status listed = fs_.ListFolderFiltered(folder, IsScriptCandidateName, &entries, &left_out);
    const std::size_t files_before = counts_->files;
    counts_->files += left_out;
    if (counts_->files / kProgressEvery != files_before / kProgressEvery) Progress();
    // A missing script folder simply means an empty catalogue.
    if (!listed.ok() && !(top && listed.kind() == ErrorKind::kNotFound)) {
      Problem(folder, ScanReason::kFolderUnlistable, listed.message());
    }
    ++counts_->folders;
    // The script folder itself is listed first, so that a missing one stays an empty
    // catalogue; the folders below are judged before they are listed.
    if (top && listed.ok()) {
      const EntryAccess below = engine_.Below(engine_folder);
      if (!below.ok()) {
        Refused(folder, below, {}, 0);
        Progress();
        return;
      }
    }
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
    const LeadByteTable& name_lead = NameLeadBytes(fs_.NativeNameEncoding());
    for (const FolderEntry& entry : entries) {
      if (entry.kind == EntryKind::kFolder) {
        child.resize(prefix);
        child.append(entry.name);
        const EntryAccess access = engine_.Folder(entry, engine_folder, &level.engine_child);
        if (!access.ok()) {
          Refused(child, access, entry.shown_name, prefix);
          continue;
        }
        Folder(child, level.engine_child, depth + 1, entry.via_link);
        continue;
      }
      if (++counts_->files % kProgressEvery == 0) Progress();
      if (!IsScriptCandidateName(entry.name, name_lead)) continue;
      ++counts_->candidates;
      child.resize(prefix);
      child.append(entry.name);
      const EntryAccess access = engine_.File(entry, engine_folder, &engine_name);
      if (!access.ok()) {
        Refused(child, access, entry.shown_name, prefix);
        continue;
      }
      visitor_.Candidate(child, engine_folder, engine_name,
                         entry.has_facts ? &entry.facts : nullptr);
    }
    path_.pop_back();
    links_on_path_ -= via_link ? 1 : 0;
    Progress();
  }

 private:
  void Problem(const std::string& path, ScanReason reason, std::string detail,
               NameVerdict name = NameVerdict::kOk, std::string_view shown_name = {},
               std::size_t name_start = 0) {
    visitor_.Problem(path, reason, std::move(detail), name, shown_name, name_start);
  }

  // An entry the engine could not open: only a name's problem tells the name as the system
  // spells it.
  void Refused(const std::string& path, const EntryAccess& access, std::string_view shown_name,
               std::size_t name_start) {
    const bool name = access.refusal == EngineRefusal::kName;
    Problem(path, EntryAccessReason(access), EntryAccessDetail(access), access.name,
            name ? shown_name : std::string_view(), name ? name_start : 0);
  }

  void Progress() { visitor_.Progress(*counts_); }

  // Looks at the folders on the walk's path that were not looked at yet.
  void IdentifyPath() {
    for (OnPath& ancestor : path_) {
      if (ancestor.looked) continue;
      ancestor.looked = true;
      ancestor.identified = fs_.IdentifyFolder(*ancestor.path, &ancestor.identity).ok();
    }
  }

  FileSystem& fs_;
  const EngineAccess& engine_;
  WalkVisitor& visitor_;
  WalkCounts* counts_;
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

void WalkFolder(FileSystem& fs, const std::string& folder, const std::string& engine_folder,
                const EngineAccess& engine, WalkVisitor& visitor, WalkCounts* counts) {
  Walk walk(fs, engine, visitor, counts);
  walk.Folder(folder, engine_folder, 0, false);
}

}  // namespace rovanta
