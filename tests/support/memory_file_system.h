#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_system.h"

namespace rovanta {

/// An in-memory file system for tests: folders list their entries in the order they were
/// made, as a platform that does not sort would, and any operation can be made to fail.
/// Names are code page 932 bytes. With '/' as the separator paths start with '/'; with '\\'
/// they start with a drive ("C:\\game"), '/' counts as a separator too, as on Windows, and a
/// trail byte 0x5C never does. While nothing changes the tree, it may be read from several
/// threads at once; the operations are then counted, and failed, one at a time.
///
/// It holds its callers to FileSystem's thread rules: the thread that made it is the walk's,
/// and a walk-only call from any other ends the process with a message naming the call.
class MemoryFileSystem final : public FileSystem {
 public:
  enum class Op {
    kProbe,
    kMakeFolder,
    kListFolder,
    kIdentifyFolder,
    kOpenForReading,
    kRead,
    kCreateNewFile,
    kWrite,
    kClose,
    kRenameReplacing,
    kRenameNoReplace,
    kRemoveFile,
    kFileAge,
    kQueryFileFacts,
    kReaderFacts,  ///< FileReader::Facts of a file opened.
  };

  explicit MemoryFileSystem(char separator = '/');

  // Building the tree. Missing parent folders are made on the way.
  void AddFolder(const std::string& path);
  void AddFile(const std::string& path, std::string contents);
  /// An entry that is neither folder nor regular file (a FIFO, say).
  void AddOther(const std::string& path);
  /// A symbolic link to `target` (a whole path; it need not exist). Paths through it are
  /// followed for every look and every read; removing it, or asking its age, is about the
  /// link itself.
  void AddLink(const std::string& path, std::string target);
  /// Marks an existing file read-only, or writable again; a read-only file is never
  /// replaced, as on the real systems.
  void SetReadOnly(const std::string& path, bool read_only);
  /// Paths longer than this are refused by every operation, as the platform's calls do.
  void SetMaxPathBytes(std::size_t bytes) { max_path_bytes_ = bytes; }
  /// The folder relative paths are resolved against ("/", or "C:\\" with backslashes, unless
  /// told otherwise); with none, FullPath of a relative path fails, as when the current
  /// folder is gone.
  void SetCurrentFolder(std::string folder) { current_folder_ = std::move(folder); }
  /// The process id its temporary names carry; 4242 unless told otherwise.
  void SetProcessId(std::uint32_t id) { set_temporary_name_id(id); }
  /// Makes the entry at `path` (a link itself) last written `seconds` ago. Entries are
  /// written "now" otherwise.
  void SetAge(const std::string& path, std::int64_t seconds);

  /// The clock that stamps every change: a file's last write and the change of its facts
  /// (FileFacts::changed_ns), in ns since 1970. It stands still unless set.
  void SetClock(std::int64_t ns) { clock_ns_ = ns; }
  std::int64_t clock() const { return clock_ns_; }
  /// Sets a file's last write back (or forth), as a tool that copies times does; the change
  /// of its facts is stamped now all the same, as the systems do.
  void SetLastWrite(const std::string& path, std::int64_t ns);
  /// Makes a file unreadable (every open is denied), or readable again; a change of its facts,
  /// as a change of its permissions is.
  void SetUnreadable(const std::string& path, bool unreadable);
  /// Renames a file or a whole folder, everything below it keeping its identity, as a rename
  /// on one volume does.
  void MoveEntry(const std::string& from, const std::string& to);
  /// Whether listings tell each regular file's facts (FolderEntry::has_facts), as Windows
  /// listings do; by default they do not, as POSIX ones do not.
  void SetListingsCarryFacts(bool carry) { listings_carry_facts_ = carry; }
  /// The facts QueryFileFacts gives of the file at `path`.
  FileFacts FactsOf(const std::string& path) const;
  /// How many times an operation of the kind was made.
  std::uint64_t CountOf(Op op) const;

  /// Makes every later `op` on `path` (or on any path, when it is empty) fail with `kind`.
  void FailOn(Op op, const std::string& path, ErrorKind kind);
  /// Makes the `occurrence`-th (0 = the next) later `op` on `path` fail with `kind`. Unlike
  /// an ordinal, this names the same operation however operations on other paths interleave
  /// with it, as they do when several threads read.
  void FailOccurrence(Op op, const std::string& path, std::uint64_t occurrence, ErrorKind kind);
  /// Makes the `occurrence`-th later read of `path` give at most `bytes` bytes.
  void ShortReadOccurrence(const std::string& path, std::uint64_t occurrence, std::size_t bytes);
  /// Makes the operation with this ordinal (0 = the next one counted) fail with `kind`.
  void FailNth(std::uint64_t ordinal, ErrorKind kind);
  /// Makes every later read give at most `bytes` bytes (at least one), as pipes, network
  /// shares and interrupted calls do: fewer bytes than asked is no failure.
  void SetReadLimit(std::size_t bytes) { read_limit_ = bytes; }
  /// Makes the operation with this ordinal, when it is a read, give at most `bytes` bytes.
  void ShortReadNth(std::uint64_t ordinal, std::size_t bytes);
  /// Operations counted so far. A failed write still stores half of its bytes first, as a
  /// disk that fills up does; a failed close loses the last half of the file's bytes.
  std::uint64_t operation_count() const { return operation_count_; }
  /// Called with each operation before it runs, for tests that act in between.
  void SetHook(std::function<void(Op, const std::string&)> hook) { hook_ = std::move(hook); }

  // Looking at the result.
  bool Exists(const std::string& path) const;
  bool IsFolder(const std::string& path) const;
  bool IsReadOnly(const std::string& path) const;
  /// The bytes of a file; empty when there is none.
  std::string Contents(const std::string& path) const;
  /// Every path below `folder` (itself excluded), sorted.
  std::vector<std::string> PathsBelow(const std::string& folder) const;
  /// How many files were opened for reading.
  int opened_for_reading() const { return opened_for_reading_; }

  char Separator() const override { return separator_; }
  std::size_t MaxPathBytes() const override { return max_path_bytes_; }
  /// Names here are code page 932 bytes, as the engine reads them.
  NameEncoding NativeNameEncoding() const override { return NameEncoding::kCodePage932; }
  Status FullPath(const std::string& path, std::string* full) override;
  ProbeResult Probe(const std::string& path) override;
  Status MakeFolder(const std::string& path) override;
  Status ListFolder(const std::string& path, std::vector<FolderEntry>* entries) override;
  Status IdentifyFolder(const std::string& path, FolderIdentity* identity) override;
  Status OpenForReading(const std::string& path, std::unique_ptr<FileReader>* reader) override;
  Status CreateNewFile(const std::string& path, std::unique_ptr<FileWriter>* writer) override;
  Status RenameReplacing(const std::string& from, const std::string& to) override;
  Status RenameNoReplace(const std::string& from, const std::string& to) override;
  Status RemoveFile(const std::string& path) override;
  Status FileAge(const std::string& path, std::int64_t* seconds) override;
  Status QueryFileFacts(const std::string& path, FileFacts* facts) override;

  /// Counts the operation and gives the failure planned for it, if any; for a read, also the
  /// most bytes it may give. Public for the readers and writers this file system hands out.
  Status Check(Op op, const std::string& path, std::size_t* read_limit = nullptr);

 private:
  enum class Kind { kFolder, kFile, kOther, kLink };
  struct Node {
    Kind kind = Kind::kFile;
    std::string contents;
    std::vector<std::string> children;  // Names, in the order they were made.
    std::string target;                 // What a link names.
    std::uint64_t id = 0;
    bool read_only = false;
    std::int64_t modified = 0;  // Seconds before the file system's "now" (which is 0).
    // A file's facts: which file it is (new with every file made, kept by a rename), when it
    // was last written and when its facts last changed, by clock_ns_.
    std::uint64_t identity = 0;
    std::int64_t last_write_ns = 0;
    std::int64_t changed_ns = 0;
    bool unreadable = false;
  };
  struct Failure {
    Op op;
    std::string path;
    ErrorKind kind;
  };
  struct Occurrence {
    Op op;
    std::string path;
    std::uint64_t at;  // Counted as occurrences_ counts.
    ErrorKind kind;    // kNone for a short read of `bytes`.
    std::size_t bytes;
  };
  friend class MemoryReader;
  friend class MemoryWriter;

  /// Whether `path` is taken from the current folder.
  bool IsRelative(const std::string& path) const;
  /// The key of the node `path` names: a relative path made full first, '/' spelled as the
  /// separator, one trailing separator dropped.
  std::string Key(const std::string& path) const;
  /// Keys of the folder holding `key` and of `name` in folder `key`; the entry's own name.
  std::string ParentOf(const std::string& key) const;
  std::string ChildOf(const std::string& key, const std::string& name) const;
  std::string NameOf(const std::string& key) const;

  /// `key` with every link on the way replaced by what it names, the last name's too when
  /// `follow_last`; a key no node has when the links go round.
  std::string Resolved(std::string key, bool follow_last) const;
  /// The key of the entry `path` names itself, a link not followed.
  std::string EntryKey(const std::string& path) const { return Resolved(Key(path), false); }

  /// The node `path` leads to, links followed.
  Node* Find(const std::string& path);
  const Node* Find(const std::string& path) const;
  /// The entry `path` names, a link itself.
  const Node* FindEntry(const std::string& path) const;
  Node& Make(const std::string& key, Kind kind);
  void Unlink(const std::string& key);
  /// Stamps a change of the file's contents (`written`) or of its facts alone.
  void Touch(Node& node, bool written) const;
  FileFacts FactsOfNode(const Node& node) const;
  /// Puts a file renamed, its identity and times kept, at `key`.
  void MoveInto(const std::string& key, Node node);

  const char separator_;
  const std::string root_;  // "/", or "" above the drives.
  std::map<std::string, Node> nodes_;
  std::vector<Failure> failures_;
  std::vector<std::pair<std::uint64_t, ErrorKind>> nth_failures_;
  std::vector<std::pair<std::uint64_t, std::size_t>> nth_short_reads_;
  std::vector<Occurrence> occurrence_plans_;
  std::map<std::pair<Op, std::string>, std::uint64_t> occurrences_;
  // Over the counting and failing of operations. A copy of the file system has a lock of
  // its own.
  struct Lock {
    std::mutex mutex;
    Lock() = default;
    Lock(const Lock&) {}
    Lock& operator=(const Lock&) { return *this; }
  };
  mutable Lock lock_;
  std::size_t read_limit_ = static_cast<std::size_t>(-1);
  std::function<void(Op, const std::string&)> hook_;
  std::size_t max_path_bytes_ = static_cast<std::size_t>(-1);
  std::string current_folder_ = separator_ == '/' ? "/" : "C:\\";
  std::thread::id walk_thread_ = std::this_thread::get_id();
  std::uint64_t operation_count_ = 0;
  std::uint64_t next_id_ = 1;
  std::uint64_t next_identity_ = 1;
  std::int64_t clock_ns_ = 1'750'000'000'000'000'000;
  bool listings_carry_facts_ = false;
  std::map<Op, std::uint64_t> op_counts_;
  int opened_for_reading_ = 0;  // Counted under lock_.
};

}  // namespace rovanta
