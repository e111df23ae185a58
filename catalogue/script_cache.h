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
/// facts stay the same.
struct CachedJudgement {
  /// The native path below the script folder (no separator in front), as the walk spells it.
  std::string_view path;
  FileFacts facts;
  /// CheckScriptFile's verdict; never kUnreadable, which is read again every start.
  ScanReason verdict = ScanReason::kNoHeader;
  TextEncoding encoding = TextEncoding::kShiftJis;  ///< For kWrongEncoding.
  std::string_view title;                           ///< For kAccepted: its title's bytes.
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

/// The candidates a start judged, as the cache file it wrote holds them, loaded whole and
/// looked up in the order the walk meets them. Nothing of it is believed unless all of it
/// is: a file that is not exactly what a start of this version wrote for this program folder
/// is ignored.
class ScriptCache {
 public:
  /// Takes the bytes of a cache file; false, with `*problem` telling why, when they are not
  /// one for `program_folder` (the full one, as StartReport::full_program_folder). On
  /// failure the cache is empty.
  bool Load(std::string bytes, std::string_view program_folder, ScriptCacheProblem* problem);

  /// The wall-clock time, in ns since 1970, taken just before the walk that wrote it began.
  std::int64_t time_ns() const { return time_ns_; }
  std::size_t size() const { return entries_.size(); }
  const CachedJudgement& operator[](std::size_t i) const { return entries_[i]; }

  /// The entry for `path` (as CachedJudgement::path), or null. The walk's thread only: asked
  /// in the walk's order, as the cache was written, each answer is the entry after the last
  /// one, and only a file added, removed or renamed since costs a look in the index.
  const CachedJudgement* Find(std::string_view path) const;

  /// Whether `entry`'s verdict holds for a file whose facts are now `facts`: every fact the
  /// same, and the file last written well before the cache's time. A file written just
  /// before the walk that judged it may have been written again in the same tick of the
  /// system's clock after it was read, with its time unchanged: FAT keeps last write times
  /// to 2 s, and kernels stamp files from a coarse clock that lags behind the one a program
  /// reads. 2 s covers all of them (NTFS keeps 100 ns, ext4 1 ns). The inode's change time
  /// is held to it too: a tool that writes a file and sets its time back (a copy keeping
  /// times) twice in one tick leaves every other fact as it was.
  bool Trusts(const CachedJudgement& entry, const FileFacts& facts) const {
    const std::int64_t latest = std::max(entry.facts.last_write_ns, entry.facts.changed_ns);
    return entry.facts == facts && latest <= time_ns_ - kRacyWindowNs;
  }

 private:
  std::string bytes_;  // What the entries' views point into.
  std::int64_t time_ns_ = 0;
  std::vector<CachedJudgement> entries_;
  std::vector<std::uint32_t> index_;  // Open addressing: entry number + 1, 0 for none.
  mutable std::size_t cursor_ = 0;
};

/// The cache file a start writes, built entry by entry as the walk's results are delivered,
/// into one buffer in the file's own form.
class ScriptCacheWriter {
 public:
  /// For the program folder `program_folder` (the full one), of a walk that began at
  /// `time_ns` (wall clock, ns since 1970).
  ScriptCacheWriter(std::string_view program_folder, std::int64_t time_ns);

  /// Adds what was learned of the candidate at `path` (below the script folder). kUnreadable
  /// is not kept.
  void Add(std::string_view path, const FileFacts& facts, ScanReason verdict, TextEncoding encoding,
           std::string_view title);

  std::size_t size() const { return count_; }
  /// The time it was made for.
  std::int64_t time_ns() const { return time_ns_; }
  /// Makes it for another time: one found out once the walk was done.
  void SetTime(std::int64_t time_ns);

  /// Writes the whole file: its header, the entries added and the checksum.
  Status WriteTo(FileWriter& writer) const;
  /// The bytes WriteTo writes.
  std::string Bytes() const;

 private:
  std::string header_;
  std::string entries_;
  std::uint32_t count_ = 0;
  std::int64_t time_ns_;
  std::size_t time_at_;  // Where in header_ the time is.
};

/// The name of the cache file for a program folder (the full one): a hash of it, so that
/// engines in several folders each have their own.
std::string ScriptCacheFileName(std::string_view program_folder);

/// Whether `name` is one ScriptCacheFileName gives.
bool IsScriptCacheFileName(std::string_view name);

/// Whether `front`, the first bytes of a file (at least 8), are those every cache file
/// starts with, of whichever version.
bool IsScriptCacheFront(std::string_view front);

/// The largest cache file a start writes, and so the largest that is read. A candidate takes
/// about 120 bytes, so that this holds half a million of them, four times the candidates of a
/// folder of half a million files; and a 32-bit process can still find the room to read it.
/// A start whose cache would be larger writes none.
inline constexpr std::size_t kMostScriptCacheBytes = std::size_t{64} << 20;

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
