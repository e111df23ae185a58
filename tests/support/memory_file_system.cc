/*
 * Keeps a whole file tree in one map from full path to node, with each folder's node also listing
 * the names of its children, and answers the FileSystem calls from it. A call from the program
 * first passes Check, which counts it and may refuse it by a test's plan; FullPath alone skips
 * that. Then the path is spelled as a key, links are resolved and the node is read or changed. The
 * set-up and inspection methods go to the map directly, so they use up no ordinal of a plan. Map
 * and child lists must change together, which Make, Unlink and MoveEntry see to.
 */
#include "tests/support/memory_file_system.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/windows_names.h"

namespace rovanta {

namespace {

// What a real system says for each kind of failure.
const char* ReasonOf(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::kNone:
      return "no error";
    case ErrorKind::kNotFound:
      return "No such file or directory";
    case ErrorKind::kAlreadyExists:
      return "File exists";
    case ErrorKind::kAccessDenied:
      return "Permission denied";
    case ErrorKind::kReadOnly:
      return "the file is read-only";
    case ErrorKind::kInUse:
      return "The process cannot access the file because it is being used by another process";
    case ErrorKind::kDiskFull:
      return "No space left";
    case ErrorKind::kInvalidArgument:
    case ErrorKind::kNotRepresentable:
      return "Invalid argument";
    case ErrorKind::kNotAFolder:
      return "Not a directory";
    case ErrorKind::kNotRegularFile:
      return "it is a device, not a file";
    case ErrorKind::kOther:
      break;
  }
  return "I/O error";
}

// Shaped as the real backends shape theirs: the path asked for and the reason at hand.
Status Refuse(ErrorKind kind, const char* what, const std::string& path) {
  return Status(kind, what, path, ReasonOf(kind));
}

// More links than this in one path, and it names nothing (ELOOP on a real system).
constexpr int kMaxLinkHops = 40;
// A key no node has: what a path that goes round in links resolves to.
const std::string kNoKey(1, '\0');

const char* Verb(MemoryFileSystem::Op op) {
  switch (op) {
    case MemoryFileSystem::Op::kProbe:
    case MemoryFileSystem::Op::kIdentifyFolder:
      return "look at";
    case MemoryFileSystem::Op::kMakeFolder:
      return "create the folder";
    case MemoryFileSystem::Op::kListFolder:
      return "list";
    case MemoryFileSystem::Op::kOpenForReading:
      return "open";
    case MemoryFileSystem::Op::kRead:
      return "read";
    case MemoryFileSystem::Op::kCreateNewFile:
    case MemoryFileSystem::Op::kRenameNoReplace:
      return "create";
    case MemoryFileSystem::Op::kWrite:
    case MemoryFileSystem::Op::kClose:
      return "write";
    case MemoryFileSystem::Op::kRenameReplacing:
      return "replace";
    case MemoryFileSystem::Op::kRemoveFile:
      return "remove";
    case MemoryFileSystem::Op::kFileAge:
    case MemoryFileSystem::Op::kQueryFileFacts:
    case MemoryFileSystem::Op::kReaderFacts:
      return "look at";
  }
  return "use";
}

// The calls FileSystem allows from reader threads; the rest are the walk's.
bool MayComeFromReaders(MemoryFileSystem::Op op) {
  return op == MemoryFileSystem::Op::kOpenForReading || op == MemoryFileSystem::Op::kRead ||
         op == MemoryFileSystem::Op::kQueryFileFacts || op == MemoryFileSystem::Op::kReaderFacts;
}

}  // namespace

// Reads from its own copy of the contents, taken when the file was opened, so later writes,
// renames or removal change nothing it returns. It still goes through Check under the path it was
// opened by, so plans can fail or shorten its reads.
class MemoryReader final : public FileReader {
 public:
  MemoryReader(MemoryFileSystem* fs, std::string path, std::string contents, FileFacts facts)
      : fs_(fs), path_(std::move(path)), contents_(std::move(contents)), facts_(facts) {}

  // Those of the file opened, whatever happens to its name after.
  Status Facts(FileFacts* facts) override {
    Status status = fs_->Check(MemoryFileSystem::Op::kReaderFacts, path_);
    if (status.ok()) *facts = facts_;
    return status;
  }

  Status Read(char* buffer, std::size_t capacity, std::size_t* got) override {
    *got = 0;
    std::size_t limit = 0;
    Status status = fs_->Check(MemoryFileSystem::Op::kRead, path_, &limit);
    if (!status.ok()) return status;
    // A limit of 0 is raised to 1, since a read that succeeds with no bytes means the end of the
    // file. With 10 bytes, room for 8 and a limit of 3, the reads give 3, 3, 3, 1 and then 0.
    limit = std::max<std::size_t>(limit, 1);
    *got = std::min({capacity, contents_.size() - offset_, limit});
    contents_.copy(buffer, *got, offset_);
    offset_ += *got;
    return Status::Ok();
  }

 private:
  MemoryFileSystem* fs_;
  std::string path_;
  std::string contents_;
  FileFacts facts_;
  std::size_t offset_ = 0;
};

// Holds a path, not a node, and looks it up at each call, since the node may be renamed or removed
// while the writer is open. Bytes written when nothing bears that name are dropped, and the call
// still returns what Check said.
class MemoryWriter final : public FileWriter {
 public:
  MemoryWriter(MemoryFileSystem* fs, std::string path) : fs_(fs), path_(std::move(path)) {}

  Status Write(std::string_view bytes) override {
    Status status = fs_->Check(MemoryFileSystem::Op::kWrite, path_);
    // A failed write still moves part of its bytes, as a disk that fills up does.
    if (!status.ok()) bytes = bytes.substr(0, bytes.size() / 2);
    // Runs after a failed Check too: a failed write of 10 bytes appends 5 and then reports the
    // failure, so callers meet a half-written file.
    if (MemoryFileSystem::Node* node = fs_->Find(path_)) {
      node->contents.append(bytes);
      node->modified = 0;
      fs_->Touch(*node, true);
    }
    return status;
  }

  Status Close() override {
    Status status = fs_->Check(MemoryFileSystem::Op::kClose, path_);
    // A failed close is a flush that did not happen: the last of the bytes never arrive.
    if (!status.ok()) {
      if (MemoryFileSystem::Node* node = fs_->Find(path_)) {
        // Halves all the file holds, not just the last write: 9 bytes become 4. The file's times
        // stay as they were.
        node->contents.resize(node->contents.size() / 2);
      }
    }
    return status;
  }

 private:
  MemoryFileSystem* fs_;
  std::string path_;
};

// The root goes into the map by hand because Make cannot create it: the root is its own parent, so
// Make would ask for that parent without end. Its key is "/" or, with backslashes, the empty
// string above the drives.
MemoryFileSystem::MemoryFileSystem(char separator)
    : FileSystem(4242), separator_(separator), root_(separator == '/' ? "/" : "") {
  Node root;
  root.kind = Kind::kFolder;
  root.id = next_id_++;
  nodes_.emplace(root_, std::move(root));
}

// With backslashes a drive letter's colon makes a path absolute, and so does a leading slash of
// either kind.
bool MemoryFileSystem::IsRelative(const std::string& path) const {
  // The empty path is the root above the drives.
  return !path.empty() && path[0] != '/' && path[0] != separator_ &&
         !(separator_ == '\\' && path.size() >= 2 && path[1] == ':');
}

// Gives the one spelling under which the map holds a path: absolute if there is a current folder,
// with this system's separator and no trailing one. "C:/g/a/" becomes "C:\g\a". It follows no
// links; that is left to Resolved.
std::string MemoryFileSystem::Key(const std::string& path) const {
  const LeadByteTable& lead = LeadByteTable::CodePage932();
  // As the systems do, a relative path is taken from the current folder.
  std::string key = IsRelative(path) && !current_folder_.empty()
                        ? ResolvePath(current_folder_, path, separator_, lead)
                        : path;
  if (separator_ != '/') {
    for (std::size_t i = 0; i < key.size(); ++i) {
      // A lead byte and the byte after it are stepped over as one character, so the second is
      // never taken for a separator.
      if (lead.IsLead(key[i]) && i + 1 < key.size()) {
        ++i;
      } else if (key[i] == '/') {
        key[i] = separator_;
      }
    }
  }
  // One trailing separator is tolerated, as the real calls do for folders.
  if (key.size() > 1 && rovanta::EndsInSeparator(key, separator_, lead)) key.pop_back();
  return key;
}

// "/g/a" gives "/g"; "/g" and "C:" give the root, as does the root itself.
std::string MemoryFileSystem::ParentOf(const std::string& key) const {
  const std::size_t at = FindLastSeparator(key, separator_, LeadByteTable::CodePage932());
  return at == std::string::npos || at == 0 ? root_ : key.substr(0, at);
}

// The root's key needs no separator added, being "/" or empty. An empty name gives the prefix
// shared by everything below a folder, such as "/g/a/", which does not match "/g/ab".
std::string MemoryFileSystem::ChildOf(const std::string& key, const std::string& name) const {
  if (key == root_) return root_ + name;
  return key + separator_ + name;
}

std::string MemoryFileSystem::NameOf(const std::string& key) const {
  const std::size_t at = FindLastSeparator(key, separator_, LeadByteTable::CodePage932());
  return at == std::string::npos ? key : key.substr(at + 1);
}

// Replaces links from the left, one a pass, and starts over after each, since a target may itself
// lead through links. If "/a/l" names "/b", "/a/l/x" becomes "/b/x". With follow_last false a link
// in the last place is kept, which gives the key of the link itself. Up to 40 links resolve; the
// 41st leads to kNoKey.
std::string MemoryFileSystem::Resolved(std::string key, bool follow_last) const {
  const LeadByteTable& lead = LeadByteTable::CodePage932();
  for (int hops = 0; hops <= kMaxLinkHops; ++hops) {
    // The first link on the way down, if any, is replaced by what it names.
    bool replaced = false;
    for (std::size_t i = 0; i <= key.size() && !replaced;) {
      const bool end = i == key.size();
      // The test for a following byte keeps this step from passing the end of the key, where the
      // last component is still to be looked at.
      if (!end && lead.IsLead(key[i]) && i + 1 < key.size()) {
        i += 2;
        continue;
      }
      // Each separator ends a component that must be looked up; the one at index 0 is skipped, as
      // nothing stands before it.
      if ((end && follow_last) || (!end && key[i] == separator_ && i > 0)) {
        const auto it = nodes_.find(key.substr(0, i));
        if (it == nodes_.end()) return key;  // Nothing below a missing entry is a link.
        if (it->second.kind == Kind::kLink) {
          key = Key(it->second.target) + key.substr(i);
          replaced = true;
        }
      }
      ++i;
    }
    if (!replaced) return key;
  }
  return kNoKey;
}

// Follows links to the end, so a dangling link, or a path going round in links, gives null just as
// a missing entry does. FindEntry is the one that sees a link itself. The pointer is good until
// its node is erased.
MemoryFileSystem::Node* MemoryFileSystem::Find(const std::string& path) {
  auto it = nodes_.find(Resolved(Key(path), true));
  return it == nodes_.end() ? nullptr : &it->second;
}

const MemoryFileSystem::Node* MemoryFileSystem::Find(const std::string& path) const {
  auto it = nodes_.find(Resolved(Key(path), true));
  return it == nodes_.end() ? nullptr : &it->second;
}

const MemoryFileSystem::Node* MemoryFileSystem::FindEntry(const std::string& path) const {
  auto it = nodes_.find(EntryKey(path));
  return it == nodes_.end() ? nullptr : &it->second;
}

// Creates the entry, and any parents it lacks through AddFolder, which calls back here until an
// ancestor exists. The key must already be in Key's form. Calls that must fail when the parent is
// missing have to test for it first.
MemoryFileSystem::Node& MemoryFileSystem::Make(const std::string& key, Kind kind) {
  const std::string parent = ParentOf(key);
  if (Find(parent) == nullptr) AddFolder(parent);
  auto [it, made] = nodes_.try_emplace(key);
  // An entry already there keeps its id, identity, contents and place in its parent's list; only
  // its kind, age and times are set anew. Listing the name again would make ListFolder give it
  // twice.
  if (made) {
    nodes_[parent].children.push_back(NameOf(key));
    it->second.id = next_id_++;
    it->second.identity = next_identity_++;
  }
  it->second.kind = kind;
  it->second.modified = 0;
  Touch(it->second, true);
  return it->second;
}

// Reads the clock without moving it, so two changes at the same clock value carry equal times. A
// change that wrote no bytes passes false and leaves the last write time alone.
void MemoryFileSystem::Touch(Node& node, bool written) const {
  if (written) node.last_write_ns = clock_ns_;
  node.changed_ns = clock_ns_;
}

FileFacts MemoryFileSystem::FactsOfNode(const Node& node) const {
  return {node.contents.size(), node.last_write_ns, 1, node.identity, node.changed_ns};
}

FileFacts MemoryFileSystem::FactsOf(const std::string& path) const {
  const Node* node = Find(path);
  return node == nullptr ? FileFacts() : FactsOfNode(*node);
}

// Locked because reader threads may be adding to the counts in Check.
std::uint64_t MemoryFileSystem::CountOf(Op op) const {
  std::lock_guard<std::mutex> lock(lock_.mutex);
  const auto it = op_counts_.find(op);
  return it == op_counts_.end() ? 0 : it->second;
}

// Only the change time takes the clock's value here, so a file given back an old write time still
// shows that it was touched.
void MemoryFileSystem::SetLastWrite(const std::string& path, std::int64_t ns) {
  if (Node* node = Find(path)) {
    node->last_write_ns = ns;
    Touch(*node, false);
  }
}

void MemoryFileSystem::SetUnreadable(const std::string& path, bool unreadable) {
  if (Node* node = Find(path)) {
    node->unreadable = unreadable;
    Touch(*node, false);
  }
}

// Moves an entry with all below it, outside Check and its plans. Does nothing if the source is
// missing or the new name is taken. The nodes keep their ids and identities, unlike in the rename
// calls, where MoveInto gives a new id.
void MemoryFileSystem::MoveEntry(const std::string& from, const std::string& to) {
  const std::string old_key = EntryKey(from);
  const std::string new_key = Key(to);
  if (nodes_.find(old_key) == nodes_.end() || nodes_.count(new_key) != 0) return;
  const std::string prefix = ChildOf(old_key, "");
  // The nodes are all taken out before any goes back, so the loop never meets one it has just
  // moved. Moving "/g/a" to "/g/b" turns "/g/a/x" into "/g/b" plus "/x". Child lists hold bare
  // names and need no change.
  std::vector<std::pair<std::string, Node>> moved;
  for (auto it = nodes_.begin(); it != nodes_.end();) {
    if (it->first == old_key || it->first.starts_with(prefix)) {
      moved.emplace_back(new_key + it->first.substr(old_key.size()), std::move(it->second));
      it = nodes_.erase(it);
    } else {
      ++it;
    }
  }
  auto& siblings = nodes_[ParentOf(old_key)].children;
  siblings.erase(std::find(siblings.begin(), siblings.end(), NameOf(old_key)));
  if (Find(ParentOf(new_key)) == nullptr) AddFolder(ParentOf(new_key));
  nodes_[ParentOf(new_key)].children.push_back(NameOf(new_key));
  for (auto& [key, node] : moved) {
    // A rename changes the facts of what was renamed, as POSIX's ctime tells.
    if (key == new_key) Touch(node, false);
    nodes_[key] = std::move(node);
  }
}

// The key must be in the map and its name in the parent's list, as erasing a name that is not
// found is undefined. Only this one node goes, so entries below a folder would be left behind.
// Pointers to the node are dead afterwards.
void MemoryFileSystem::Unlink(const std::string& key) {
  nodes_.erase(key);
  auto& siblings = nodes_[ParentOf(key)].children;
  siblings.erase(std::find(siblings.begin(), siblings.end(), NameOf(key)));
}

// Does nothing if the path already leads to an entry, whatever its kind.
void MemoryFileSystem::AddFolder(const std::string& path) {
  if (Find(path) == nullptr) Make(Key(path), Kind::kFolder);
}

// On a file already there this replaces the contents and keeps its id and identity, as an
// overwrite in place would.
void MemoryFileSystem::AddFile(const std::string& path, std::string contents) {
  Make(Key(path), Kind::kFile).contents = std::move(contents);
}

void MemoryFileSystem::SetReadOnly(const std::string& path, bool read_only) {
  if (Node* node = Find(path)) node->read_only = read_only;
}

void MemoryFileSystem::AddOther(const std::string& path) { Make(Key(path), Kind::kOther); }

// The target is stored as written and need not exist; it is resolved anew at each lookup, so it
// may be added later.
void MemoryFileSystem::AddLink(const std::string& path, std::string target) {
  Make(Key(path), Kind::kLink).target = std::move(target);
}

// An age is held as a negative number: 30 seconds is stored as -30, and FileAge turns it back to
// 30. Make and Write set it to 0, a file just written. The times in FileFacts are apart from this
// and do not move.
void MemoryFileSystem::SetAge(const std::string& path, std::int64_t seconds) {
  // The entry itself, as FileAge asks: a link's own age is not its file's.
  auto it = nodes_.find(EntryKey(path));
  if (it != nodes_.end()) it->second.modified = -seconds;
}

// Stays in force for each later call of that kind. An empty path matches every path; any other
// must be spelled exactly as the call passes it.
void MemoryFileSystem::FailOn(Op op, const std::string& path, ErrorKind kind) {
  failures_.push_back({op, path, kind});
}

// Counts from now, starting at 0, over checked calls of every kind. After 7 calls, an ordinal of 2
// refuses call number 9, the third from here.
void MemoryFileSystem::FailNth(std::uint64_t ordinal, ErrorKind kind) {
  nth_failures_.emplace_back(operation_count_ + ordinal, kind);
}

void MemoryFileSystem::ShortReadNth(std::uint64_t ordinal, std::size_t bytes) {
  nth_short_reads_.emplace_back(operation_count_ + ordinal, bytes);
}

// Counts from now, starting at 0, only the calls of this kind on this path. Unlike FailNth, what
// threads do with other files cannot shift which call is hit. The path is compared as written, not
// as a key.
void MemoryFileSystem::FailOccurrence(Op op, const std::string& path, std::uint64_t occurrence,
                                      ErrorKind kind) {
  std::lock_guard<std::mutex> lock(lock_.mutex);
  occurrence_plans_.push_back({op, path, occurrences_[{op, path}] + occurrence, kind, 0});
}

void MemoryFileSystem::ShortReadOccurrence(const std::string& path, std::uint64_t occurrence,
                                           std::size_t bytes) {
  std::lock_guard<std::mutex> lock(lock_.mutex);
  // The kind kNone marks a plan that shortens a read rather than refusing it; Check tells the two
  // apart by it.
  occurrence_plans_.push_back(
      {Op::kRead, path, occurrences_[{Op::kRead, path}] + occurrence, ErrorKind::kNone, bytes});
}

// The gate each checked call passes before it looks at the tree. Where several plans match, the
// order decides which kind is reported: overall ordinal, then occurrence, then FailOn, and last
// the path's length. Short-read plans only lower the limit, and the smallest wins.
Status MemoryFileSystem::Check(Op op, const std::string& path, std::size_t* read_limit) {
  // Loudly, and at once: a call from the wrong thread works here by luck and races on a
  // real backend.
  if (!MayComeFromReaders(op) && std::this_thread::get_id() != walk_thread_) {
    std::fprintf(stderr, "MemoryFileSystem: %s %s came from a thread other than the walk's\n",
                 Verb(op), path.c_str());
    std::abort();
  }
  std::lock_guard<std::mutex> lock(lock_.mutex);
  // The hook runs before the call looks up its node, so a change it makes to the tree is seen by
  // that same call. It runs with the lock held, so it must not call Check or CountOf, which take
  // the same mutex.
  if (hook_) hook_(op, path);
  // Numbers are given out before any refusal, so failed calls count too and later ordinals stay
  // where the test put them.
  const std::uint64_t ordinal = operation_count_++;
  ++op_counts_[op];
  const std::uint64_t occurrence = occurrences_[{op, path}]++;
  if (read_limit != nullptr) {
    *read_limit = read_limit_;
    for (const auto& [at, bytes] : nth_short_reads_) {
      if (at == ordinal) *read_limit = std::min(*read_limit, bytes);
    }
  }
  for (const auto& [at, kind] : nth_failures_) {
    if (at == ordinal) return Refuse(kind, Verb(op), path);
  }
  for (const Occurrence& plan : occurrence_plans_) {
    // A short-read plan does not end the loop, so a failing plan for the same call still takes
    // effect.
    if (plan.op != op || plan.at != occurrence || plan.path != path) continue;
    if (plan.kind != ErrorKind::kNone) return Refuse(plan.kind, Verb(op), path);
    if (read_limit != nullptr) *read_limit = std::min(*read_limit, plan.bytes);
  }
  for (const Failure& f : failures_) {
    if (f.op == op && (f.path.empty() || f.path == path)) return Refuse(f.kind, Verb(op), path);
  }
  if (path.size() > max_path_bytes_) {
    return Status(ErrorKind::kInvalidArgument, Verb(op), path, "File name too long");
  }
  return Status::Ok();
}

// Sees the entry itself, so a dangling link exists, while IsFolder, IsReadOnly and Contents follow
// links to what they name.
bool MemoryFileSystem::Exists(const std::string& path) const { return FindEntry(path) != nullptr; }

bool MemoryFileSystem::IsFolder(const std::string& path) const {
  const Node* node = Find(path);
  return node != nullptr && node->kind == Kind::kFolder;
}

bool MemoryFileSystem::IsReadOnly(const std::string& path) const {
  const Node* node = Find(path);
  return node != nullptr && node->read_only;
}

// A missing file and an empty one both give an empty string; Exists tells them apart.
std::string MemoryFileSystem::Contents(const std::string& path) const {
  const Node* node = Find(path);
  return node == nullptr ? std::string() : node->contents;
}

// Gives entries at any depth, but not the folder itself. The size test matters for the root, whose
// own key equals its prefix.
std::vector<std::string> MemoryFileSystem::PathsBelow(const std::string& folder) const {
  const std::string prefix = ChildOf(Key(folder), "");
  std::vector<std::string> paths;
  for (const auto& [path, node] : nodes_) {
    if (path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0) {
      paths.push_back(path);
    }
  }
  return paths;
}

// Only works on the spelling: the path need not exist, links stay as they are, and the call is not
// counted. A relative path without a current folder is refused.
Status MemoryFileSystem::FullPath(const std::string& path, std::string* full) {
  if (IsRelative(path) && current_folder_.empty()) {
    return Status(ErrorKind::kNotFound, "find the full path of", path, "no current folder");
  }
  *full = ResolvePath(current_folder_, path, separator_, LeadByteTable::CodePage932());
  return Status::Ok();
}

ProbeResult MemoryFileSystem::Probe(const std::string& path) {
  // A planned failure reads as nothing there, as the result has no place for an error. A trailing
  // separator gives the same answer, though Key alone would have accepted it. Check comes first so
  // that such probes are still counted.
  if (!Check(Op::kProbe, path).ok() || path.empty() || FileSystem::EndsInSeparator(path)) {
    return ProbeResult::kNothing;
  }
  const Node* node = Find(path);
  // A dangling link is still an entry of that name.
  if (node == nullptr)
    return FindEntry(path) != nullptr ? ProbeResult::kNonFolder : ProbeResult::kNothing;
  return node->kind == Kind::kFolder ? ProbeResult::kFolder : ProbeResult::kNonFolder;
}

Status MemoryFileSystem::MakeFolder(const std::string& path) {
  Status status = Check(Op::kMakeFolder, path);
  if (!status.ok()) return status;
  if (FindEntry(path) != nullptr) {
    return Refuse(ErrorKind::kAlreadyExists, "create the folder", path);
  }
  // Only one level is made. Without this test Make would quietly create the missing parents.
  if (!IsFolder(ParentOf(EntryKey(path)))) {
    return Refuse(ErrorKind::kNotFound, "create the folder", path);
  }
  Make(EntryKey(path), Kind::kFolder);
  return Status::Ok();
}

// Names come in the order they were added. The output is cleared first, so a refused call leaves
// it empty.
Status MemoryFileSystem::ListFolder(const std::string& path, std::vector<FolderEntry>* entries) {
  entries->clear();
  Status status = Check(Op::kListFolder, path);
  if (!status.ok()) return status;
  const Node* folder = Find(path);
  if (folder == nullptr || folder->kind != Kind::kFolder) {
    return Refuse(ErrorKind::kNotFound, "list", path);
  }
  // Children are stored under the folder's real path, so a folder reached through a link must be
  // resolved before their keys are built.
  const std::string key = Resolved(Key(path), true);
  for (const std::string& name : folder->children) {
    const std::string child = ChildOf(key, name);
    // Throws if a child list names an entry the map lacks, so a broken tree shows up here at once.
    const Node& entry = nodes_.at(child);
    const bool link = entry.kind == Kind::kLink;
    // Links are followed, as the real listings do.
    const Node* node = link ? Find(child) : &entry;
    const EntryKind kind = node == nullptr               ? EntryKind::kBroken
                           : node->kind == Kind::kFolder ? EntryKind::kFolder
                           : node->kind == Kind::kFile   ? EntryKind::kRegularFile
                                                         : EntryKind::kOther;
    entries->push_back({name, kind, link});
    // As Windows listings do for files; never a link's, which would be the link's own.
    if (listings_carry_facts_ && !link && entry.kind == Kind::kFile) {
      entries->back().has_facts = true;
      entries->back().facts = FactsOfNode(entry);
    }
  }
  return Status::Ok();
}

// A folder has the same id by its own path and through a link, so a walk can tell that it has been
// there already.
Status MemoryFileSystem::IdentifyFolder(const std::string& path, FolderIdentity* identity) {
  Status status = Check(Op::kIdentifyFolder, path);
  if (!status.ok()) return status;
  const Node* node = Find(path);
  if (node == nullptr) return Refuse(ErrorKind::kNotFound, "look at", path);
  *identity = {1, node->id};
  return Status::Ok();
}

// Refusals go by what the path leads to: a device is not a regular file, a folder or a missing
// entry is not found, and a file set unreadable is denied.
Status MemoryFileSystem::OpenForReading(const std::string& path,
                                        std::unique_ptr<FileReader>* reader) {
  Status status = Check(Op::kOpenForReading, path);
  if (!status.ok()) return status;
  const Node* node = Find(path);
  if (node != nullptr && node->kind == Kind::kOther) {
    return Refuse(ErrorKind::kNotRegularFile, "open", path);
  }
  if (node == nullptr || node->kind != Kind::kFile) {
    return Refuse(ErrorKind::kNotFound, "open", path);
  }
  if (node->unreadable) return Refuse(ErrorKind::kAccessDenied, "open", path);
  {
    // Check has let go of the mutex by now, so it can be taken again. Only opens that succeed are
    // counted here.
    std::lock_guard<std::mutex> lock(lock_.mutex);
    ++opened_for_reading_;
  }
  *reader = std::make_unique<MemoryReader>(this, path, node->contents, FactsOfNode(*node));
  return Status::Ok();
}

Status MemoryFileSystem::CreateNewFile(const std::string& path,
                                       std::unique_ptr<FileWriter>* writer) {
  Status status = Check(Op::kCreateNewFile, path);
  if (!status.ok()) return status;
  // Any entry of that name refuses the call, even a dangling link. The parent is tested next
  // because Make would otherwise create it.
  if (FindEntry(path) != nullptr) return Refuse(ErrorKind::kAlreadyExists, "create", path);
  if (!IsFolder(ParentOf(EntryKey(path)))) return Refuse(ErrorKind::kNotFound, "create", path);
  Make(EntryKey(path), Kind::kFile);
  *writer = std::make_unique<MemoryWriter>(this, path);
  return Status::Ok();
}

Status MemoryFileSystem::RenameReplacing(const std::string& from, const std::string& to) {
  // Checked under the new name, so a plan meant to fail a rename must give the target's path;
  // RenameNoReplace does the same.
  Status status = Check(Op::kRenameReplacing, to);
  if (!status.ok()) return status;
  Node* source = Find(from);
  if (source == nullptr) return Refuse(ErrorKind::kNotFound, "replace", to);
  const Node* target = FindEntry(to);
  if (target != nullptr && target->kind == Kind::kFolder) {
    return Refuse(ErrorKind::kAccessDenied, "replace", to);
  }
  if (target != nullptr && target->read_only) return Refuse(ErrorKind::kReadOnly, "replace", to);
  // Every refusal comes before this line, so a failed rename leaves both files whole. The node is
  // moved out first because Unlink destroys the one that source points to.
  Node kept = std::move(*source);
  Unlink(EntryKey(from));
  if (target != nullptr) Unlink(EntryKey(to));
  MoveInto(EntryKey(to), std::move(kept));
  return Status::Ok();
}

Status MemoryFileSystem::RenameNoReplace(const std::string& from, const std::string& to) {
  Status status = Check(Op::kRenameNoReplace, to);
  if (!status.ok()) return status;
  if (FindEntry(to) != nullptr) return Refuse(ErrorKind::kAlreadyExists, "create", to);
  Node* source = Find(from);
  if (source == nullptr) return Refuse(ErrorKind::kNotFound, "create", to);
  Node kept = std::move(*source);
  Unlink(EntryKey(from));
  MoveInto(EntryKey(to), std::move(kept));
  return Status::Ok();
}

// The file brings its contents, identity, age, write time and flags, while the id is the fresh one
// Make gave to the new name. Only the change time is renewed, so a rename does not look like a
// write.
void MemoryFileSystem::MoveInto(const std::string& key, Node node) {
  Node& moved = Make(key, Kind::kFile);
  // Saved before the assignment below overwrites the whole node, id included.
  const std::uint64_t id = moved.id;
  moved = std::move(node);
  moved.id = id;
  moved.kind = Kind::kFile;
  Touch(moved, false);
}

// Follows links and takes regular files only: a folder or a device is an invalid argument, a
// missing file or dangling link is not found.
Status MemoryFileSystem::QueryFileFacts(const std::string& path, FileFacts* facts) {
  Status status = Check(Op::kQueryFileFacts, path);
  if (!status.ok()) return status;
  const Node* node = Find(path);
  if (node == nullptr) return Refuse(ErrorKind::kNotFound, "look at", path);
  if (node->kind != Kind::kFile) return Refuse(ErrorKind::kInvalidArgument, "look at", path);
  *facts = FactsOfNode(*node);
  return Status::Ok();
}

// Folders are refused as not found. A reader already open keeps its copy, and a writer still open
// on that name has its later bytes dropped.
Status MemoryFileSystem::RemoveFile(const std::string& path) {
  Status status = Check(Op::kRemoveFile, path);
  if (!status.ok()) return status;
  // The entry itself: removing a link leaves what it names.
  const Node* node = FindEntry(path);
  if (node == nullptr || node->kind == Kind::kFolder) {
    return Refuse(ErrorKind::kNotFound, "remove", path);
  }
  Unlink(EntryKey(path));
  return Status::Ok();
}

Status MemoryFileSystem::FileAge(const std::string& path, std::int64_t* seconds) {
  Status status = Check(Op::kFileAge, path);
  if (!status.ok()) return status;
  const Node* node = FindEntry(path);
  if (node == nullptr) return Refuse(ErrorKind::kNotFound, "look at", path);
  *seconds = -node->modified;
  return Status::Ok();
}

}  // namespace rovanta
