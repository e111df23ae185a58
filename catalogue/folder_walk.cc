#include "catalogue/folder_walk.h"

#include <deque>
#include <vector>

namespace rovanta {

namespace {

constexpr std::size_t kProgressEvery = 256;

class Walk {
 private:
  // A folder being walked. Its path lives in its caller's level for as long as it is walked.
  struct OnPath {
    const std::string* path;
    FolderIdentity identity;
    bool identified;
    bool looked;
  };

 public:
  Walk(FileSystem& fs, const EngineAccess& engine, WalkVisitor& visitor, WalkCounts* counts)
      : fs_(fs), engine_(engine), visitor_(visitor), counts_(counts) {}

  // One folder and, depth first, every folder below it.
  void Folder(const std::string& folder, const std::string& engine_folder, std::size_t depth,
              bool via_link) {
    OnPath here{&folder, FolderIdentity(), false, false};
    if (Loops(folder, depth, via_link, &here)) return;
    Level& level = LevelAt(depth);
    const Status listed = List(folder, depth, &level.entries);
    // The script folder itself is listed first, so that a missing one stays an empty
    // catalogue; the folders below are judged before they are listed.
    if (depth == 0 && listed.ok() && !RoomBelow(folder, engine_folder)) {
      Progress();
      return;
    }
    path_.push_back(here);
    links_on_path_ += via_link ? 1 : 0;
    Entries(folder, engine_folder, depth, level);
    path_.pop_back();
    links_on_path_ -= via_link ? 1 : 0;
    Progress();
  }

 private:
  // What a folder needs is kept per level, from one folder to the next, so that the names
  // and paths of a folder reuse the room of those of the previous one.
  struct Level {
    std::vector<FolderEntry> entries;
    std::string child;         // Path of the entry being looked at.
    std::string engine_child;  // The engine's path of the folder being entered.
  };

  Level& LevelAt(std::size_t depth) {
    if (levels_.size() <= depth) levels_.resize(depth + 1);
    return levels_[depth];
  }

  // Whether `folder` is one already being walked, reached again through a link: then it is
  // told, and not entered. Where folders come back only through links, a folder is looked at
  // only at or below one, and the folders above it then: most trees hold no link, and on
  // some systems this look costs more than listing the folder.
  bool Loops(const std::string& folder, std::size_t depth, bool via_link, OnPath* here) {
    here->looked = !lazy_identities_ || via_link || links_on_path_ > 0;
    if (!here->looked) return false;
    IdentifyPath();
    here->identified = fs_.IdentifyFolder(folder, &here->identity).ok();
    if (!here->identified) return false;
    for (const OnPath& ancestor : path_) {
      if (!ancestor.identified || !(ancestor.identity == here->identity)) continue;
      WalkProblem loop{WalkProblem::What::kFolderLoop, folder, depth};
      loop.ancestor = *ancestor.path;
      visitor_.Problem(loop);
      return true;
    }
    return false;
  }

  // Lists the folders and the files named like scripts, the only ones of use here; the
  // others are only counted. A failure is told, but for a missing script folder (the top
  // one), which simply means an empty catalogue.
  Status List(const std::string& folder, std::size_t depth, std::vector<FolderEntry>* entries) {
    std::size_t left_out = 0;
    visitor_.Listing();
    Status listed = fs_.ListFolderFiltered(folder, IsScriptCandidateName, entries, &left_out);
    const std::size_t files_before = counts_->files;
    counts_->files += left_out;
    if (counts_->files / kProgressEvery != files_before / kProgressEvery) Progress();
    if (!listed.ok() && !(depth == 0 && listed.kind() == ErrorKind::kNotFound)) {
      WalkProblem unlistable{WalkProblem::What::kFolderUnlistable, folder, depth};
      unlistable.listing = &listed;
      visitor_.Problem(unlistable);
    }
    ++counts_->folders;
    return listed;
  }

  // Whether a script below `folder` could have a path the engine opens; told when not.
  bool RoomBelow(const std::string& folder, const std::string& engine_folder) {
    const EntryAccess below = engine_.Below(engine_folder);
    if (!below.ok()) Refused(folder, 0, below, {}, 0);
    return below.ok();
  }

  // Each entry of the folder, in the listing's order. The folder's part of every child path
  // is written once; each entry only puts its name after it, and only the entries that are
  // looked at further need their path at all.
  void Entries(const std::string& folder, const std::string& engine_folder, std::size_t depth,
               Level& level) {
    std::string& child = level.child;
    child.assign(folder);
    if (child.empty() || !fs_.EndsInSeparator(child)) child.push_back(fs_.Separator());
    const std::size_t prefix = child.size();
    for (const FolderEntry& entry : level.entries) {
      if (entry.kind == EntryKind::kFolder) {
        Subfolder(entry, engine_folder, depth, level, prefix);
      } else if (IsCandidate(entry)) {
        CandidateFile(entry, engine_folder, depth, level, prefix);
      }
    }
  }

  // A folder the engine could open scripts below is walked; any other is told.
  void Subfolder(const FolderEntry& entry, const std::string& engine_folder, std::size_t depth,
                 Level& level, std::size_t prefix) {
    level.child.resize(prefix);
    level.child.append(entry.name);
    const EntryAccess access = engine_.Folder(entry, engine_folder, &level.engine_child);
    if (!access.ok()) {
      Refused(level.child, depth + 1, access, entry.shown_name, prefix);
      return;
    }
    Folder(level.child, level.engine_child, depth + 1, entry.via_link);
  }

  // Counts a file that is no folder, and tells whether it is named like a script.
  bool IsCandidate(const FolderEntry& entry) {
    if (++counts_->files % kProgressEvery == 0) Progress();
    if (!IsScriptCandidateName(entry.name, name_lead_)) return false;
    ++counts_->candidates;
    return true;
  }

  // A file named like a script is the visitor's to judge when the engine could open it; it
  // is never opened for nothing.
  void CandidateFile(const FolderEntry& entry, const std::string& engine_folder, std::size_t depth,
                     Level& level, std::size_t prefix) {
    level.child.resize(prefix);
    level.child.append(entry.name);
    const EntryAccess access = engine_.File(entry, engine_folder, &engine_name_);
    if (!access.ok()) {
      Refused(level.child, depth + 1, access, entry.shown_name, prefix);
      return;
    }
    visitor_.Candidate(level.child, engine_folder, engine_name_,
                       entry.has_facts ? &entry.facts : nullptr);
  }

  // An entry the engine could not open: only a name's problem tells the name as the system
  // spells it.
  void Refused(const std::string& path, std::size_t depth, const EntryAccess& access,
               std::string_view shown_name, std::size_t name_start) {
    using What = WalkProblem::What;
    WalkProblem refused{What::kNameLeftOut, path, depth};
    refused.access = access;
    switch (access.refusal) {
      case EngineRefusal::kName:
        refused.shown_name = shown_name;
        refused.name_start = shown_name.empty() ? 0 : name_start;
        break;
      case EngineRefusal::kNotRegularFile:
        refused.what = What::kNotRegularFile;
        break;
      case EngineRefusal::kBrokenLink:
        refused.what = What::kBrokenLink;
        break;
      case EngineRefusal::kNoScriptFits:
        refused.what = What::kFolderTooDeep;
        break;
      case EngineRefusal::kPathTooLong:
      case EngineRefusal::kNone:
        refused.what = What::kFileTooLong;
        break;
    }
    visitor_.Problem(refused);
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
  const LeadByteTable& name_lead_ = NameLeadBytes(fs_.NativeNameEncoding());
  WalkVisitor& visitor_;
  WalkCounts* counts_;
  std::deque<Level> levels_;  // A deque: a level stays put while deeper ones are added.
  std::string engine_name_;
  std::vector<OnPath> path_;  // The folders being walked, from the top down.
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
