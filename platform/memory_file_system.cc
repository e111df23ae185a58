/*
 * Keeps a whole file system in one table, nodes_, from full path to node, where a folder's node
 * also holds the names of its children in the order they were made. Make and Unlink change the
 * table and the parent's list of children together, so a listing can look up each child by its
 * path. The operations first go through Check, which calls the hook, numbers the operation and may
 * answer with a failure set up beforehand; the nodes are looked up after that. Readers hold a copy
 * of the contents, while writers find their node by path at each call.
 */
#include "platform/memory_file_system.h"

#include <algorithm>

#include "platform/windows_names.h"

namespace rovanta {

namespace {

// "/a/b" gives "/a"; "/a" gives "/", and so does "/" itself, which ends any climb towards the
// root.
std::string ParentOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Without a slash, rfind gives npos, and npos + 1 wraps to 0, so the whole text is the name.
std::string NameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// Tolerates one trailing separator, as the real calls do for folders.
std::string Clean(const std::string& path) {
  if (path.size() > 1 && path.back() == '/') return path.substr(0, path.size() - 1);
  return path;
}

// Builds texts such as "cannot open /a: Permission denied". The numeric value of `kind` picks the
// reason, so kReasons must keep the order of ErrorKind's enumerators.
Status Refuse(ErrorKind kind, const char* what, const std::string& path) {
  static const char* const kReasons[] = {
      "no error",      "No such file or directory", "File exists", "Permission denied",
      "No space left", "Invalid argument",          "I/O error"};
  return Status(
      kind, std::string("cannot ") + what + " " + path + ": " + kReasons[static_cast<int>(kind)]);
}

// The words match those the operations pass to Refuse themselves, so a failure set up in advance
// reads the same as one that the state of the nodes causes.
const char* Verb(MemoryFileSystem::Op op) {
  switch (op) {
    case MemoryFileSystem::Op::kExecutablePath:
      return "find";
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
  }
  return "use";
}

}  // namespace

class MemoryReader final : public FileReader {
 public:
  MemoryReader(MemoryFileSystem* fs, std::string path, std::string contents)
      : fs_(fs), path_(std::move(path)), contents_(std::move(contents)) {}

  // A failure leaves offset_ where it was, so a later call goes on from the same byte. Check must
  // come before ReadLimit, which takes the operation counted last to be this read.
  Status Read(char* buffer, std::size_t capacity, std::size_t* got) override {
    *got = 0;
    Status status = fs_->Check(MemoryFileSystem::Op::kRead, path_);
    if (!status.ok()) return status;
    // A limit of 0 is raised to 1, since 0 bytes would tell the caller that the file has ended.
    const std::size_t limit = std::max<std::size_t>(fs_->ReadLimit(), 1);
    *got = std::min({capacity, contents_.size() - offset_, limit});
    // offset_ never passes the size, because `*got` is capped by what is left; copy would throw on
    // a larger offset. With 10 bytes and a limit of 3 on the first read alone, large enough
    // buffers receive 3, then 7, then 0 bytes.
    contents_.copy(buffer, *got, offset_);
    offset_ += *got;
    return Status::Ok();
  }

 private:
  MemoryFileSystem* fs_;
  std::string path_;
  std::string contents_;
  std::size_t offset_ = 0;
};

class MemoryWriter final : public FileWriter {
 public:
  MemoryWriter(MemoryFileSystem* fs, std::string path) : fs_(fs), path_(std::move(path)) {}

  Status Write(std::string_view bytes) override {
    // Of 9 bytes, a failed write still appends 4.
    Status status = fs_->Check(MemoryFileSystem::Op::kWrite, path_);
    // A failed write still moves part of its bytes, as a disk that fills up does.
    if (!status.ok()) bytes = bytes.substr(0, bytes.size() / 2);
    // The node is looked up anew each time, as the file may have been removed or renamed since the
    // writer was made. Then the bytes go nowhere, and the status is still what Check gave.
    if (MemoryFileSystem::Node* node = fs_->Find(path_)) node->contents.append(bytes);
    return status;
  }

  Status Close() override {
    Status status = fs_->Check(MemoryFileSystem::Op::kClose, path_);
    // A failed close is a flush that did not happen: the last of the bytes never arrive.
    if (!status.ok()) {
      // Halves all that the file holds, not just the last write: 10 bytes become 5.
      if (MemoryFileSystem::Node* node = fs_->Find(path_)) {
        node->contents.resize(node->contents.size() / 2);
      }
    }
    return status;
  }

 private:
  MemoryFileSystem* fs_;
  std::string path_;
};

// The root must exist from the start: Make and AddFolder climb through missing parents until they
// meet a node that is there.
MemoryFileSystem::MemoryFileSystem() {
  Node root;
  root.kind = Kind::kFolder;
  root.id = next_id_++;
  nodes_.emplace("/", std::move(root));
}

MemoryFileSystem::Node* MemoryFileSystem::Find(const std::string& path) {
  auto it = nodes_.find(Clean(path));
  return it == nodes_.end() ? nullptr : &it->second;
}

const MemoryFileSystem::Node* MemoryFileSystem::Find(const std::string& path) const {
  auto it = nodes_.find(Clean(path));
  return it == nodes_.end() ? nullptr : &it->second;
}

// Gives the node at `path`, making it and its missing parents if need be. "/a/b/c.txt" in an empty
// system first makes "/a", then "/a/b". A node already there keeps its id, contents and place
// among its siblings, and only its kind is set.
MemoryFileSystem::Node& MemoryFileSystem::Make(const std::string& path, Kind kind) {
  const std::string parent = ParentOf(path);
  if (Find(parent) == nullptr) AddFolder(parent);
  auto [it, made] = nodes_.try_emplace(path);
  // Only a new node is added to the parent's children; otherwise a file written twice would be
  // listed twice.
  if (made) {
    nodes_[parent].children.push_back(NameOf(path));
    it->second.id = next_id_++;
  }
  it->second.kind = kind;
  return it->second;
}

// `path` must be a key of nodes_ exactly as stored, without a trailing slash, because its name is
// erased from the parent's children without a test that it was found.
void MemoryFileSystem::Unlink(const std::string& path) {
  nodes_.erase(path);
  auto& siblings = nodes_[ParentOf(path)].children;
  siblings.erase(std::find(siblings.begin(), siblings.end(), NameOf(path)));
}

void MemoryFileSystem::AddFolder(const std::string& path) {
  if (Find(path) == nullptr) Make(Clean(path), Kind::kFolder);
}

void MemoryFileSystem::AddFile(const std::string& path, std::string contents) {
  Make(path, Kind::kFile).contents = std::move(contents);
}

void MemoryFileSystem::AddOther(const std::string& path) { Make(path, Kind::kOther); }

// The failure is not used up by a match. An empty `path` matches any path; otherwise the texts are
// compared as they stand, so "/a/" does not match "/a". Renames are matched by their target.
void MemoryFileSystem::FailOn(Op op, const std::string& path, ErrorKind kind) {
  failures_.push_back({op, path, kind});
}

// `ordinal` counts from 0 at the next operation. For a WriteNewFile whose first temporary name is
// free, 0 is the creation, 1 the write, 2 the close and 3 the rename; after a failed rename, the
// removal is number 4.
void MemoryFileSystem::FailNth(std::uint64_t ordinal, ErrorKind kind) {
  nth_failures_.emplace_back(operation_count_ + ordinal, kind);
}

void MemoryFileSystem::ShortReadNth(std::uint64_t ordinal, std::size_t bytes) {
  nth_short_reads_.emplace_back(operation_count_ + ordinal, bytes);
}

std::size_t MemoryFileSystem::ReadLimit() const {
  std::size_t limit = read_limit_;
  for (const auto& [at, bytes] : nth_short_reads_) {
    // Check has already raised operation_count_ for the read in progress, so that read's own
    // number is one less than the count.
    if (at + 1 == operation_count_) limit = std::min(limit, bytes);
  }
  return limit;
}

Status MemoryFileSystem::Check(Op op, const std::string& path) {
  // The hook runs before the operation gets its number and before the caller looks up any node, so
  // what it changes in the files is seen by this very operation.
  if (hook_) hook_(op, path);
  const std::uint64_t ordinal = operation_count_++;
  for (const auto& [at, kind] : nth_failures_) {
    if (at == ordinal) return Refuse(kind, Verb(op), path);
  }
  for (const Failure& f : failures_) {
    if (f.op == op && (f.path.empty() || f.path == path)) return Refuse(f.kind, Verb(op), path);
  }
  return Status::Ok();
}

bool MemoryFileSystem::Exists(const std::string& path) const { return Find(path) != nullptr; }

bool MemoryFileSystem::IsFolder(const std::string& path) const {
  const Node* node = Find(path);
  return node != nullptr && node->kind == Kind::kFolder;
}

// A missing path and an empty file both give an empty string; Exists tells them apart.
std::string MemoryFileSystem::Contents(const std::string& path) const {
  const Node* node = Find(path);
  return node == nullptr ? std::string() : node->contents;
}

std::vector<std::string> MemoryFileSystem::PathsBelow(const std::string& folder) const {
  // The slash at the end keeps "/ab" from counting as below "/a". The root has that slash already.
  const std::string prefix = Clean(folder) == "/" ? "/" : Clean(folder) + "/";
  std::vector<std::string> paths;
  for (const auto& [path, node] : nodes_) {
    if (path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0) {
      paths.push_back(path);
    }
  }
  return paths;
}

Status MemoryFileSystem::ExecutablePath(std::string* path) {
  Status status = Check(Op::kExecutablePath, executable_path_);
  if (status.ok()) *path = executable_path_;
  return status;
}

NameVerdict MemoryFileSystem::EngineName(std::string_view native_name,
                                         std::string* engine_name) const {
  // Names here are in code page 932, as NameLeadBytes says: a trail byte may be 0x5C.
  const LeadByteTable& lead = NameLeadBytes();
  // Steps over both bytes of a double-byte character, so that a trail byte of 0x5C is not refused
  // as a backslash. A lead byte at the very end has no trail byte and is tested by itself.
  for (std::size_t i = 0; i < native_name.size(); ++i) {
    if (lead.IsLead(native_name[i]) && i + 1 < native_name.size()) {
      ++i;
    } else if (IsForbiddenNameByte(native_name[i])) {
      return NameVerdict::kForbiddenCharacter;
    }
  }
  const NameVerdict whole = WholeNameVerdict(native_name);
  if (whole != NameVerdict::kOk) return whole;
  engine_name->assign(native_name);
  return NameVerdict::kOk;
}

ProbeResult MemoryFileSystem::Probe(const std::string& path) {
  // Check comes first, so even a path that is refused for its form counts as an operation. The
  // trailing slash has to be caught here, because Find would ignore it.
  if (!Check(Op::kProbe, path).ok() || path.empty() || path.back() == '/') {
    return ProbeResult::kNothing;
  }
  const Node* node = Find(path);
  if (node == nullptr) return ProbeResult::kNothing;
  return node->kind == Kind::kFolder ? ProbeResult::kFolder : ProbeResult::kNonFolder;
}

Status MemoryFileSystem::MakeFolder(const std::string& path) {
  Status status = Check(Op::kMakeFolder, path);
  if (!status.ok()) return status;
  if (Find(path) != nullptr) return Refuse(ErrorKind::kAlreadyExists, "create the folder", path);
  // Unlike AddFolder, this makes one level only. Without Clean, the parent of "/a/b/" would come
  // out as "/a/b", the folder still to be made.
  if (!IsFolder(ParentOf(Clean(path)))) {
    return Refuse(ErrorKind::kNotFound, "create the folder", path);
  }
  Make(Clean(path), Kind::kFolder);
  return Status::Ok();
}

Status MemoryFileSystem::ListFolder(const std::string& path, std::vector<FolderEntry>* entries) {
  entries->clear();
  Status status = Check(Op::kListFolder, path);
  if (!status.ok()) return status;
  const Node* folder = Find(path);
  if (folder == nullptr || folder->kind != Kind::kFolder) {
    return Refuse(ErrorKind::kNotFound, "list", path);
  }
  const std::string prefix = Clean(path) == "/" ? "/" : Clean(path) + "/";
  for (const std::string& name : folder->children) {
    const Kind kind = nodes_.at(prefix + name).kind;
    entries->push_back({name,
                        kind == Kind::kFolder ? EntryKind::kFolder
                        : kind == Kind::kFile ? EntryKind::kRegularFile
                                              : EntryKind::kOther,
                        false});
  }
  return Status::Ok();
}

// The volume is the same for all nodes, and ids are handed out once from next_id_, so two nodes
// never share an identity.
Status MemoryFileSystem::IdentifyFolder(const std::string& path, FolderIdentity* identity) {
  Status status = Check(Op::kIdentifyFolder, path);
  if (!status.ok()) return status;
  const Node* node = Find(path);
  if (node == nullptr) return Refuse(ErrorKind::kNotFound, "look at", path);
  *identity = {1, node->id};
  return Status::Ok();
}

Status MemoryFileSystem::OpenForReading(const std::string& path,
                                        std::unique_ptr<FileReader>* reader) {
  Status status = Check(Op::kOpenForReading, path);
  if (!status.ok()) return status;
  const Node* node = Find(path);
  if (node == nullptr || node->kind != Kind::kFile) {
    return Refuse(ErrorKind::kNotFound, "open", path);
  }
  // Refused opens are not counted.
  ++opened_for_reading_;
  *reader = std::make_unique<MemoryReader>(this, path, node->contents);
  return Status::Ok();
}

Status MemoryFileSystem::CreateNewFile(const std::string& path,
                                       std::unique_ptr<FileWriter>* writer) {
  Status status = Check(Op::kCreateNewFile, path);
  if (!status.ok()) return status;
  if (Find(path) != nullptr) return Refuse(ErrorKind::kAlreadyExists, "create", path);
  if (!IsFolder(ParentOf(path))) return Refuse(ErrorKind::kNotFound, "create", path);
  // The empty file is visible at once, before anything is written, and stays if a write fails
  // until someone removes it.
  Make(path, Kind::kFile);
  *writer = std::make_unique<MemoryWriter>(this, path);
  return Status::Ok();
}

Status MemoryFileSystem::RenameReplacing(const std::string& from, const std::string& to) {
  Status status = Check(Op::kRenameReplacing, to);
  if (!status.ok()) return status;
  Node* source = Find(from);
  if (source == nullptr) return Refuse(ErrorKind::kNotFound, "replace", to);
  const Node* target = Find(to);
  if (target != nullptr && target->kind == Kind::kFolder) {
    return Refuse(ErrorKind::kAccessDenied, "replace", to);
  }
  // The contents must be taken out before Unlink destroys the source node. An existing target
  // keeps its id and its place in the listing, as Make reuses its node.
  std::string contents = std::move(source->contents);
  Unlink(from);
  Make(to, Kind::kFile).contents = std::move(contents);
  return Status::Ok();
}

Status MemoryFileSystem::RenameNoReplace(const std::string& from, const std::string& to) {
  Status status = Check(Op::kRenameNoReplace, to);
  if (!status.ok()) return status;
  // Any entry at `to`, file or folder, stops the rename before the source is touched.
  if (Find(to) != nullptr) return Refuse(ErrorKind::kAlreadyExists, "create", to);
  Node* source = Find(from);
  if (source == nullptr) return Refuse(ErrorKind::kNotFound, "create", to);
  std::string contents = std::move(source->contents);
  Unlink(from);
  Make(to, Kind::kFile).contents = std::move(contents);
  return Status::Ok();
}

Status MemoryFileSystem::RemoveFile(const std::string& path) {
  Status status = Check(Op::kRemoveFile, path);
  if (!status.ok()) return status;
  const Node* node = Find(path);
  if (node == nullptr || node->kind == Kind::kFolder) {
    return Refuse(ErrorKind::kNotFound, "remove", path);
  }
  Unlink(path);
  return Status::Ok();
}

}  // namespace rovanta
