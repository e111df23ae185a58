#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/script_check.h"
#include "platform/file_system.h"

namespace rovanta {

/// What a start learned of one candidate, for the next start to believe while the file's
/// facts stay the same: a view of its bytes in the cache file, where it stays for as long as
/// the cache does, so that a cache of any size costs no room beyond its file's own. Only a
/// ScriptCache gives one. `verdict`, `encoding` and `title` are each one of the entry's first
/// bytes, which reads its part of the entry from where it stands: they read as the values they
/// are, with nothing decoded ahead.
class CachedJudgement {
 public:
  /// CheckScriptFile's verdict; never kUnreadable, which is read again every start.
  class Verdict {
   public:
    operator ScanReason() const;  // NOLINT: read as the verdict it is.
   private:
    unsigned char at_;
  };
  /// For kWrongEncoding the encoding it was saved in, kShiftJis otherwise.
  class Encoding {
   public:
    operator TextEncoding() const;  // NOLINT
   private:
    unsigned char at_;
  };
  /// For kAccepted its title's bytes, empty otherwise.
  class Title {
   public:
    std::string_view view() const;
    operator std::string_view() const { return view(); }  // NOLINT
    friend bool operator==(const Title& title, std::string_view bytes) {
      return title.view() == bytes;
    }

   private:
    unsigned char at_;
  };

  Verdict verdict;
  Encoding encoding;
  Title title;

  /// The file's own name (the path's last part, after its last '/' or '\\' byte). Its facts
  /// are ScriptCache::FactsOf.
  std::string_view name() const;

  CachedJudgement() = delete;
  CachedJudgement(const CachedJudgement&) = delete;
  CachedJudgement& operator=(const CachedJudgement&) = delete;
};

/// What the entries of one cache file tell their facts against, in fewer bytes: those of its
/// first entry, as files made together share them.
struct CacheBase {
  std::uint64_t volume = 0;
  std::int64_t last_write_ns = 0;
  std::int64_t changed_ns = 0;
};

/// Why a cache file was not believed, as a whole.
enum class ScriptCacheProblem : std::uint8_t {
  kNone,
  kMissing,       ///< There is no cache file (the first start, or one after a clean up).
  kUnreadable,    ///< It could not be read.
  kNotACache,     ///< It does not start as this program's cache files do.
  kOtherVersion,  ///< Written by a version that judges, or writes, otherwise.
  kOtherFolder,   ///< Written for another program folder.
  kDamaged,       ///< Cut short, longer than it says, a bad checksum or a length past its end.
  /// No plain file (a pipe, a device, a link to one), or one whose size the system does not
  /// tell: never read, since it might give bytes for ever.
  kNotAFile,
  kTooLarge,  ///< Larger than any start writes (kMostScriptCacheBytes): never read.
};

/// Last write times later than this before the cache's time are not believed (see
/// ScriptCache::Trusts).
inline constexpr std::int64_t kRacyWindowNs = 2'000'000'000;

/// The candidates a start judged, as the cache file it wrote holds them: the file's bytes
/// read in one piece and used as they are, looked up in the order the walk meets them.
/// Nothing of it is believed unless all of it is: a file that is not exactly what a start of
/// this version wrote for this program folder is ignored.
class ScriptCache {
 public:
  ScriptCache() = default;
  ScriptCache(const ScriptCache&) = delete;
  ScriptCache& operator=(const ScriptCache&) = delete;

  /// Takes the bytes of a cache file; false, with `*problem` telling why, when they are not
  /// one for `program_folder` (the full one, as StartReport::full_program_folder). On
  /// failure the cache is empty.
  bool Load(std::string bytes, std::string_view program_folder, ScriptCacheProblem* problem);

  /// The wall-clock time, in ns since 1970, taken just before the walk that wrote it began.
  std::int64_t time_ns() const { return time_ns_; }
  std::size_t size() const { return count_; }
  /// How many of them were accepted: the scripts the last start catalogued, but for those
  /// unreadable to it.
  std::size_t scripts() const { return scripts_; }

  /// Each entry in the order it was written, with its path (as Find takes it).
  template <typename Visit>
  void ForEach(Visit&& visit) const {
    std::string folder, path;
    for (std::size_t at = Next(groups_at_, &folder); at < end_; at = Next(EntryEnd(at), &folder)) {
      const CachedJudgement& entry = At(at);
      path.assign(folder).append(entry.name());
      visit(std::string_view(path), entry);
    }
  }

  /// The facts `entry` holds.
  FileFacts FactsOf(const CachedJudgement& entry) const;

  /// The entry for `path` (the native path below the script folder, no separator in front,
  /// as the walk spells it), or null. The walk's thread only: asked in the walk's order, as
  /// the cache was written, each answer is the entry after the last one or a few after it
  /// (files removed since). A path met nowhere near is taken for a file added since, until
  /// several in a row tell that the walk no longer follows the cache (a folder removed, files
  /// in another order): only then is an index made, and looked in from then on. What it does
  /// not find is read, so that a start where few files came or went holds no index.
  const CachedJudgement* Find(std::string_view path) const;
  /// As Find, but it looks in the index (made now if it is not yet) for every path it does
  /// not find near the last one: for finding out whether the cache holds a path at all.
  const CachedJudgement* Lookup(std::string_view path) const;

  /// A place in the cache's order, and how many lookups in a row found nothing near it.
  struct Place {
    std::size_t at = 0;
    std::string folder;  // The folder part of the path of the entry at `at`.
    std::size_t misses = 0;
    std::string ahead;  // For looking a few entries on.
  };

  /// Whether `entry`'s verdict holds for a file whose facts are now `facts`: every fact the
  /// same, and the file last written well before the cache's time. A file written just
  /// before the walk that judged it may have been written again in the same tick of the
  /// system's clock after it was read, with its time unchanged: FAT keeps last write times
  /// to 2 s, and kernels stamp files from a coarse clock that lags behind the one a program
  /// reads. 2 s covers all of them (NTFS keeps 100 ns, ext4 1 ns). The inode's change time
  /// is held to it too: a tool that writes a file and sets its time back (a copy keeping
  /// times) twice in one tick leaves every other fact as it was. Any thread: it reads the
  /// entry's bytes alone.
  bool Trusts(const CachedJudgement& entry, const FileFacts& facts) const {
    const FileFacts was = FactsOf(entry);
    const std::int64_t latest = std::max(was.last_write_ns, was.changed_ns);
    return was == facts && latest <= time_ns_ - kRacyWindowNs;
  }

 private:
  friend class ScriptCacheWriter;

  const CachedJudgement& At(std::size_t at) const {
    return *reinterpret_cast<const CachedJudgement*>(bytes_.data() + at);
  }
  std::size_t Offset(const CachedJudgement& entry) const {
    return static_cast<std::size_t>(reinterpret_cast<const char*>(&entry) - bytes_.data());
  }
  // Where the entry at `at` ends.
  std::size_t EntryEnd(std::size_t at) const;
  // The first entry at or after `at` (a place between entries), past the start of a folder's
  // entries, whose path then goes to `folder`, which held the one before: end_ when there is
  // none.
  std::size_t Next(std::size_t at, std::string* folder) const;
  // The folder part of the path of the entry at `at`.
  std::string_view FolderOf(std::size_t at) const;
  // The entry at `folder` + `name` by the index, made now if it is not yet: or end_.
  std::size_t Look(std::string_view folder, std::string_view name) const;
  // The entry at `folder` + `name`, at or a few after `place` or by the index, as Find tells:
  // or end_. `place` is then after it.
  std::size_t Follow(Place* place, std::string_view folder, std::string_view name,
                     bool surely = false) const;
  const CachedJudgement* Find(std::string_view path, bool surely) const;
  // Fills index_ and the folders' paths: false when a path is there twice.
  bool MakeIndex() const;
  void ForgetIndex() const;

  std::string bytes_;  // The file, what the entries are views of.
  std::int64_t time_ns_ = 0;
  CacheBase base_;  // What the entries' facts are told against.
  std::size_t count_ = 0;
  std::size_t scripts_ = 0;
  std::size_t groups_at_ = 0;  // Where the first folder's entries start.
  std::size_t end_ = 0;        // Where the last entry ends.
  // The walk's place: the next entry, and the folder part of its path.
  mutable Place cursor_;
  mutable std::vector<std::uint32_t> index_;    // Open addressing: entry offset + 1, 0 for none.
  mutable std::vector<std::uint32_t> folders_;  // Where each folder's part starts, in order,
  mutable std::string folder_paths_;            // and the path of each, whole,
  mutable std::vector<std::uint32_t> folder_paths_at_;  // starting here.
};

/// The cache file a start writes, learned entry by entry as the walk's results are delivered
/// (on the walk's thread, in its order). What the last start's cache already holds as it is
/// is kept as a reference to its bytes, never copied, so that a start that changed little
/// holds little more than the cache it read; the file is written in pieces from both.
class ScriptCacheWriter {
 public:
  /// For the program folder `program_folder` (the full one), of a walk that began at
  /// `time_ns` (wall clock, ns since 1970).
  ScriptCacheWriter(std::string_view program_folder, std::int64_t time_ns);

  /// Takes from `previous` the bytes of every entry it holds as this one would write it;
  /// `previous` must stay, unchanged, while this does. Before the first Add.
  void Reuse(const ScriptCache* previous) { previous_ = previous; }

  /// Adds what was learned of the candidate at `path` (below the script folder). kUnreadable
  /// is not kept.
  void Add(std::string_view path, const FileFacts& facts, ScanReason verdict, TextEncoding encoding,
           std::string_view title);

  std::size_t size() const { return count_; }
  /// The time it was made for.
  std::int64_t time_ns() const { return time_ns_; }
  /// Makes it for another time: one found out once the walk was done.
  void SetTime(std::int64_t time_ns);

  /// The bytes of the whole file.
  std::size_t file_bytes() const;
  /// The bytes of it held here, beside those of the last cache (Reuse).
  std::size_t held_bytes() const { return own_.size(); }
  /// Writes the whole file: its header, the entries added and the checksum.
  Status WriteTo(FileWriter& writer) const;
  /// The bytes WriteTo writes.
  std::string Bytes() const;

 private:
  struct Piece {
    bool own;  // Else of previous_'s bytes.
    std::uint32_t begin, end;
  };
  // Appends to the file, from own_ or from previous_.
  void Append(bool own, std::size_t begin, std::size_t end);
  void Own(std::string_view bytes);
  // Starts the entries of the folder `folder`, unless they are the ones going on.
  void Folder(std::string_view folder);
  template <typename Take>
  Status EachPart(Take&& take) const;

  std::string header_;
  std::int64_t time_ns_;
  std::size_t time_at_;  // Where in header_ the time is.
  std::uint32_t count_ = 0;
  std::size_t bytes_ = 0;  // Of the entries and their folders.
  std::string own_;        // What previous_ does not hold, in the file's own form.
  std::vector<Piece> pieces_;
  bool in_folder_ = false;
  std::string folder_;  // The folder whose entries go on.
  std::string entry_;   // The one being added.
  const ScriptCache* previous_ = nullptr;
  // The entry of previous_ after the one last taken, and the folder part of its path.
  ScriptCache::Place previous_place_;
  bool previous_started_ = false;
  std::string between_;
  CacheBase base_;  // What the entries' facts are told against.
};

/// The name of the cache file for a program folder (the full one): a hash of it, so that
/// engines in several folders each have their own.
std::string ScriptCacheFileName(std::string_view program_folder);

/// Whether `name` is one ScriptCacheFileName gives.
bool IsScriptCacheFileName(std::string_view name);

/// Whether `front`, the first bytes of a file (at least 8), are those every cache file
/// starts with, of whichever version.
bool IsScriptCacheFront(std::string_view front);

/// The largest cache file a start writes, and so the largest that is read: at 60 bytes a
/// candidate with its name and title (each takes at most 48 beside them, about 14 where the
/// files were made together, and each folder its path once), half a million of them, four
/// times the candidates of a folder of half a million files; and a 32-bit process can still
/// find the room to read it. A start whose cache would be larger writes none.
inline constexpr std::size_t kMostScriptCacheBytes = std::size_t{32} << 20;

/// Reads the cache file at `path` whole, in one buffer, and loads it for `program_folder`
/// into `cache`: what ScriptCache::Load tells, or kMissing, or kUnreadable with `*error`. The
/// file is judged by what the system tells of it before a byte is read (kNotAFile,
/// kTooLarge), and no more room is made than its size, so that no file in its place can make
/// a start fail or take long.
ScriptCacheProblem LoadScriptCache(FileSystem& fs, const std::string& path,
                                   std::string_view program_folder, ScriptCache* cache,
                                   Status* error);

/// The checksum a cache file ends in, of every byte before it.
std::uint64_t ScriptCacheChecksum(std::string_view bytes);

/// Whether CheckScriptFile's verdict is one a cache keeps.
bool IsCacheableVerdict(ScanReason verdict);

}  // namespace rovanta
