#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/multibyte.h"
#include "platform/status.h"

namespace rovanta {

/// How a folder listing classifies an entry. Links are resolved: a link to a folder is a
/// folder (with `via_link` set), a link whose target is missing is `kBroken`.
enum class EntryKind : std::uint8_t {
  kFolder,
  kRegularFile,
  kOther,   ///< FIFO, socket, device: never opened.
  kBroken,  ///< The entry exists but what it is could not be found out (dangling link).
};

/// What the system tells of a regular file without reading it: enough for a later start to
/// know the file unchanged, which it believes only when every field is the same.
struct FileFacts {
  std::uint64_t size = 0;
  /// The last write, in nanoseconds since 1970 (UTC), as finely as the system keeps it.
  std::int64_t last_write_ns = 0;
  /// Which file it is, whatever its name now: on POSIX st_dev and st_ino; on Windows 0 and
  /// the file id its listing by handle carries at no cost (the creation time, in its 100 ns
  /// units, on a Windows whose listings tell no id).
  std::uint64_t volume = 0;
  std::uint64_t identity = 0;
  /// The last change of the file as its file system keeps it (POSIX st_ctim; Windows' change
  /// time, 0 where the listing tells none), in ns, which no program can set back, so that a
  /// file replaced by another of the same size and times, even in the same inode, is not taken
  /// for the old one.
  std::int64_t changed_ns = 0;
  bool operator==(const FileFacts&) const = default;
};

struct FolderEntry {
  std::string name;  ///< Native bytes of the entry's own name, no separator.
  EntryKind kind = EntryKind::kOther;
  bool via_link = false;
  /// The name as the system spells it, in UTF-8, where `name` could not carry it: on Windows a
  /// name with a character code page 932 lacks, which `name` holds as a '?'. Empty otherwise.
  /// Such a name is never opened; this is for telling the player which file it is.
  std::string shown_name = {};
  /// Whether the listing told `facts` of this regular file (Windows listings do; a link's
  /// entry never has them, since they would be the link's and not its target's).
  bool has_facts = false;
  FileFacts facts = {};
};

/// What a path names, as far as the probe can tell.
enum class ProbeResult : std::uint8_t { kNothing, kFolder, kNonFolder };

/// Identity of a folder on its volume, for telling a folder already on the walk path from a
/// new one without comparing path texts.
struct FolderIdentity {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  bool operator==(const FolderIdentity&) const = default;
};

/// How a file system's native names are encoded: a fact of the platform, from which the
/// engine's verdict on names (engine/engine_name) starts.
enum class NameEncoding : std::uint8_t {
  kUtf8,         ///< POSIX: the names as the system keeps them, in UTF-8 by convention.
  kCodePage932,  ///< Code page 932 bytes, as they are (the in-memory file system of the tests).
  /// Code page 932, converted from the system's UTF-16 names, with a '?' in place of each
  /// character the code page lacks; FolderEntry::shown_name then spells the name (Win32).
  kCodePage932Marked,
};

/// The lead bytes of names in `encoding`, for splitting native paths: UTF-8 never hides a
/// separator or a dot inside a character, code page 932 may (a trail byte may be 0x5C).
const LeadByteTable& NameLeadBytes(NameEncoding encoding);

/// The temporary file a write of `target` goes through first: the target's own name
/// followed by ".rovanta-", the writing process's id, "-", the attempt (from 0) and ".tmp",
/// as in "3_4711.txt.rovanta-1234-0.tmp". It says whose it is and what for, and it never ends
/// in a script's extension, so that no walk judges one.
std::string TemporaryPathFor(std::string_view target, std::uint32_t process_id, int attempt);

/// How many temporary names a write tries before it gives up.
inline constexpr int kTemporaryNameAttempts = 64;

/// The most bytes TemporaryPathFor adds to its target.
std::size_t LongestTemporarySuffix();

/// Whether `name` is the name of a temporary file of this program, as TemporaryPathFor gives
/// them, or as earlier versions did ("list.txt.~0.tmp"); `target` is then the name of the
/// file it was for.
bool IsTemporaryName(std::string_view name, std::string_view* target);

/// `path` made full against the folder `current` (a full path), as the systems resolve a
/// relative path, by names alone (links are not looked at): "." and ".." taken out, ".." at
/// a root staying there, repeated separators made one, and no separator at the end but a
/// root's ("/", "C:\"). A path that starts with a separator, or with a drive ("C:") where the
/// backslash is the separator, is full already.
std::string ResolvePath(std::string_view current, std::string_view path, char separator,
                        const LeadByteTable& lead);

/// A reader belongs to the thread that opened it; another may take it over, one at a time.
class FileReader {
 public:
  virtual ~FileReader() = default;
  /// Reads up to `capacity` bytes into `buffer`; `*got` is 0 only at the end of the file.
  virtual Status Read(char* buffer, std::size_t capacity, std::size_t* got) = 0;
  /// The facts of the open file (what the opened path led to). By default this backend
  /// cannot tell them.
  virtual Status Facts(FileFacts* facts);
};

class FileWriter {
 public:
  virtual ~FileWriter() = default;
  /// Writes all of `bytes` or fails.
  virtual Status Write(std::string_view bytes) = 0;
  /// Flushes and closes; a failure here means the file is incomplete. Destroying a writer
  /// that was not closed closes it without reporting.
  virtual Status Close() = 0;
};

/// Everything the catalogue and the generator need of the file system. Paths are native
/// byte strings joined with `Separator()`; nothing here converts them.
///
/// Threads: one thread owns the file system, the walk's (the one that lists, writes and
/// renames). While it walks, reader threads may judge the files it found, and may call
/// only what is marked "any thread": OpenForReading, Read on the readers they opened, and
/// QueryFileFacts, the queries that change nothing (Separator, MaxPathBytes,
/// NativeNameEncoding, FoldersRepeatOnlyThroughLinks, EndsInSeparator). Every other call is the
/// walk's alone, and a backend may keep state for it unguarded (the folders it listed last,
/// buffers). What is const changes nothing another thread can see.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  /// The byte that joins native path components. Any thread.
  virtual char Separator() const = 0;

  /// The longest path, in bytes, that the native calls accept. Any thread.
  virtual std::size_t MaxPathBytes() const = 0;

  /// How the native names it lists and takes are encoded (see NameLeadBytes for splitting
  /// paths). What the engine makes of a name is the engine's to say, not the file system's.
  /// Any thread.
  virtual NameEncoding NativeNameEncoding() const = 0;

  // The walk's thread alone, from here to OpenForReading.

  /// Tells what `path` names. A path that ends in a separator names nothing, as the engine's
  /// platform sees it, and any failure to look counts as nothing.
  virtual ProbeResult Probe(const std::string& path) = 0;

  /// The full path of `path`, as the system resolves it against the current folder (for
  /// the length a path takes in the system's calls, which count the full one): no "." or
  /// ".." in it and no separator at its end, unless it is a root ("/", "C:\").
  virtual Status FullPath(const std::string& path, std::string* full) = 0;

  /// Creates one folder level. An existing entry of that name gives kAlreadyExists.
  virtual Status MakeFolder(const std::string& path) = 0;

  /// Lists a folder's entries, "." and ".." left out, in the order the catalogue must see
  /// them. `entries` is cleared first.
  virtual Status ListFolder(const std::string& path, std::vector<FolderEntry>* entries) = 0;

  /// Tells, from an entry's name (and the lead bytes names are in), whether a listing keeps it.
  using NameFilter = bool (*)(std::string_view name, const LeadByteTable& name_lead);

  /// ListFolder, keeping every folder but only the other entries whose names pass `keep`, in
  /// the same order; `*left_out` counts the entries not kept. Most entries of a folder are no
  /// business of a scan, and a backend may leave them out before it stores or sorts them; by
  /// default all are listed and those are dropped after.
  virtual Status ListFolderFiltered(const std::string& path, NameFilter keep,
                                    std::vector<FolderEntry>* entries, std::size_t* left_out);

  /// The identity of the folder at `path`, following links.
  virtual Status IdentifyFolder(const std::string& path, FolderIdentity* identity) = 0;

  /// Whether a folder can be met twice on a walk, or another volume be entered, only through
  /// an entry that listings mark `via_link`: then a walk needs to tell folders apart only at
  /// and below such entries. Not so where a folder may be mounted again without a link. Any
  /// thread.
  virtual bool FoldersRepeatOnlyThroughLinks() const { return false; }

  /// The facts of the regular file at `path`, following links, without opening it for
  /// reading. Any thread, while the walk lists and looks. By default this backend cannot tell
  /// them.
  virtual Status QueryFileFacts(const std::string& path, FileFacts* facts);

  /// Opens an existing regular file for reading, sharing it with every other program. Any
  /// thread, while the walk lists and looks.
  virtual Status OpenForReading(const std::string& path, std::unique_ptr<FileReader>* reader) = 0;

  // The walk's thread alone, from here on.

  /// Creates a file that must not exist yet (kAlreadyExists when any entry has that name).
  virtual Status CreateNewFile(const std::string& path, std::unique_ptr<FileWriter>* writer) = 0;

  /// Renames `from` to `to`, replacing `to` atomically when it exists. A file `to` marked
  /// read-only is the user's choice and is never replaced, whoever runs the program: that
  /// gives kReadOnly and leaves both files as they are.
  virtual Status RenameReplacing(const std::string& from, const std::string& to) = 0;

  /// Renames `from` to `to` only when no entry `to` exists (kAlreadyExists otherwise); never
  /// replaces anything, even an entry that appears meanwhile.
  virtual Status RenameNoReplace(const std::string& from, const std::string& to) = 0;

  /// Removes the file `path` names, never what a link there leads to: a link is removed
  /// itself or, where the system cannot remove a link without the file it leads to (Wine
  /// shows a Unix link to a file as that file), it stays and this fails.
  virtual Status RemoveFile(const std::string& path) = 0;

  /// How many seconds ago the file at `path` was last written, by this machine's clock;
  /// negative for a file from the future.
  virtual Status FileAge(const std::string& path, std::int64_t* seconds) = 0;

  /// The number the names of this file system's temporary files carry (TemporaryPathFor):
  /// the id of the process that writes through it, given at construction.
  std::uint32_t temporary_name_id() const { return temporary_name_id_; }

  /// Whether the last character of `path` is a separator, a trail byte never being one. Any
  /// thread.
  bool EndsInSeparator(std::string_view path) const {
    return rovanta::EndsInSeparator(path, Separator(), NameLeadBytes(NativeNameEncoding()));
  }

  // Composite operations, built once on the primitives above.

  /// Writes `contents` as the new file `path`, all or nothing: the bytes go to a temporary
  /// file beside it that is then renamed into place without replacing anything. Gives
  /// kAlreadyExists, and leaves nothing behind, when `path` is taken.
  Status WriteNewFile(const std::string& path, std::string_view contents);

  /// Replaces (or creates) `path` with `contents` atomically: on failure (kReadOnly for a
  /// file marked read-only) the old file is intact and no temporary file is left.
  Status ReplaceWholeFile(const std::string& path, std::string_view contents);

  /// Writes the contents of a file piece by piece, so that a large file need not be held
  /// whole in memory.
  using ContentWriter = std::function<Status(FileWriter& writer)>;

  /// ReplaceWholeFile with contents that `write` produces.
  Status ReplaceWholeFile(const std::string& path, const ContentWriter& write);

 protected:
  /// `process_id` is that of the process writing through this file system (Process::Id), so
  /// that runs writing side by side never meet in a temporary name.
  explicit FileSystem(std::uint32_t process_id) : temporary_name_id_(process_id) {}
  void set_temporary_name_id(std::uint32_t process_id) { temporary_name_id_ = process_id; }

 private:
  std::uint32_t temporary_name_id_;

  /// Writes `contents` into a fresh temporary file beside `path`; gives its name.
  Status WriteTemporary(const std::string& path, const ContentWriter& write, std::string* temp);
};

}  // namespace rovanta
