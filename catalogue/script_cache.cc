#include "catalogue/script_cache.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "platform/windows_listing_order.h"

namespace rovanta {

// The file, every fixed number little-endian, a varint as 7 bits a byte, the low ones first:
//   "RovantaC"                         8 bytes
//   version                            u32 (kScriptCacheVersion)
//   program folder                     u32 length, bytes
//   cache time                         i64, ns since 1970
//   volume, last write, change time    u64, i64, i64: the first entry's, which the others'
//                                      are told by
//   entry count                        u32
//   folders, each:
//     0                                u8
//     its path below the script folder (with the separator after it), as the bytes it shares
//     with the folder before and the rest: varint shared, varint length, bytes
//     its entries, one or more, each:
//       kind                           u8: changed fixed 0x80 | changed by the file's 0x40 |
//                                      last write fixed 0x20 | on the file's volume 0x10 |
//                                      9 + encoding for kWrongEncoding, 1 + verdict else
//       name                           varint length (1 or more), bytes: no '/' nor '\'
//       size                           varint
//       last write                     varint, zigzag, less the file's; i64 with 0x20
//       change time                    varint, zigzag, less the last write (the file's with
//                                      0x40); i64 with 0x80
//       identity                       varint
//       volume (unless 0x10)           varint
//       title (accepted only)          varint length, bytes
//   checksum                           u64, ScriptCacheChecksum of every byte before it
//
// An entry needs no other to be read, only what the file's header tells, so that the loaded
// file is its own index: an entry is a view of its bytes, the walk's lookups follow the
// file's order, and what a start keeps is copied from one file to the next as it is.

namespace {

constexpr std::string_view kMagic = "RovantaC";
constexpr std::size_t kChecksumBytes = 8;
// An entry with a name of one byte and every fact in one byte.
constexpr std::size_t kLeastEntryBytes = 1 + 1 + 1 + 1 + 1 + 1 + 1;
// An entry's kind: its verdict and encoding in the low 4 bits (never 0, which starts a
// folder), and how its facts are told in the high ones.
constexpr unsigned char kVerdictBits = 0x0F;
constexpr unsigned char kWrongEncodingKinds = 9;  // 9 + the encoding; the rest 1 + the verdict.
constexpr unsigned char kOnTheVolume = 0x10;
constexpr unsigned char kLastWriteFixed = 0x20;
constexpr unsigned char kChangedByTheFile = 0x40;
constexpr unsigned char kChangedFixed = 0x80;
// Far past any path or title a walk gives: a length above it is damage, not data.
constexpr std::uint32_t kMostStringBytes = 1 << 20;

// The 64-bit FNV-1a constants. Both the cache file names and the checksums rest on them, so a
// change here makes existing files unfindable or damaged.
constexpr std::uint64_t kFnvOffset = 0xCBF29CE484222325ull;
constexpr std::uint64_t kFnvPrime = 0x100000001B3ull;

// The cast keeps a byte above 0x7F from being sign-extended where char is signed, which would flip
// the upper 56 bits too and make the hash differ between platforms.
std::uint64_t Fnv1a(std::string_view bytes, std::uint64_t hash = kFnvOffset) {
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= kFnvPrime;
  }
  return hash;
}

// The whole file's checksum, read on every start: four lanes of 8-byte words, each word
// mixed into its lane by steps that lose nothing (so that a change in any one word always
// shows), which the processor works on side by side. A byte at a time, the hash of a cache
// of 10,000 scripts took longer than reading and parsing it.
class Checksum {
 public:
  // The result depends only on the bytes in sequence, not on how calls cut them, which lets
  // WriteTo feed three parts and Load one. Adding 20 and then 50 bytes keeps 20 pending, completes
  // a block with 12 more, mixes a second block of 32 and leaves 6 pending.
  void Add(std::string_view bytes) {
    length_ += bytes.size();
    if (pending_size_ > 0) {
      const std::size_t take = std::min(bytes.size(), kBlock - pending_size_);
      std::memcpy(pending_ + pending_size_, bytes.data(), take);
      pending_size_ += take;
      bytes.remove_prefix(take);
      // Still short of a block means all of the input was taken, so nothing is left to store.
      if (pending_size_ < kBlock) return;
      Block(pending_);
      pending_size_ = 0;
    }
    while (bytes.size() >= kBlock) {
      Block(bytes.data());
      bytes.remove_prefix(kBlock);
    }
    std::memcpy(pending_, bytes.data(), bytes.size());
    pending_size_ = bytes.size();
  }

  // Folds the lanes, then the unfinished block byte by byte, then the length. It changes no state,
  // so more bytes could be added afterwards.
  std::uint64_t Value() const {
    std::uint64_t hash = kFnvOffset;
    for (std::uint64_t lane : lanes_) hash = (hash ^ lane) * kFnvPrime;
    for (std::size_t i = 0; i < pending_size_; ++i) {
      hash = (hash ^ static_cast<unsigned char>(pending_[i])) * kFnvPrime;
    }
    return (hash ^ length_) * kFnvPrime;
  }

 private:
  static constexpr std::size_t kBlock = 32;

  // Assembled from the last byte down, so the word is little-endian on every machine and the
  // address needs no alignment.
  static std::uint64_t Word(const char* at) {
    std::uint64_t word = 0;
    for (int i = 7; i >= 0; --i) word = (word << 8) | static_cast<unsigned char>(at[i]);
    return word;
  }

  void Block(const char* at) {
    for (int lane = 0; lane < 4; ++lane) {
      // Multiplying by an odd number modulo 2^64 and xoring with a right shift can both be undone,
      // so different words never leave a lane in the same state. The shift carries high bits down,
      // which the multiplication alone only moves up.
      std::uint64_t mixed = (lanes_[lane] ^ Word(at + 8 * lane)) * kFnvPrime;
      lanes_[lane] = mixed ^ (mixed >> 29);
    }
  }

  std::uint64_t lanes_[4] = {kFnvOffset, kFnvOffset + 1, kFnvOffset + 2, kFnvOffset + 3};
  char pending_[kBlock];
  std::size_t pending_size_ = 0;
  std::uint64_t length_ = 0;
};

void PutU32(std::string* out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>(value >> (8 * i)));
}

void PutU64(std::string* out, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) out->push_back(static_cast<char>(value >> (8 * i)));
}

void PutBytes(std::string* out, std::string_view bytes) {
  PutU32(out, static_cast<std::uint32_t>(bytes.size()));
  out->append(bytes);
}

void PutVarint(std::string* out, std::uint64_t value) {
  while (value >= 0x80) {
    out->push_back(static_cast<char>((value & 0x7F) | 0x80));
    value >>= 7;
  }
  out->push_back(static_cast<char>(value));
}

void PutVarintBytes(std::string* out, std::string_view bytes) {
  PutVarint(out, bytes.size());
  out->append(bytes);
}

std::uint64_t Zigzag(std::uint64_t difference) {
  return (difference << 1) ^
         static_cast<std::uint64_t>(static_cast<std::int64_t>(difference) >> 63);
}

std::uint64_t Unzigzag(std::uint64_t value) { return (value >> 1) ^ (0 - (value & 1)); }

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// The folder part of a path below the script folder, up to its last separator of either
// kind, and the name after it. A code page 932 trail byte that is a backslash cuts a name in
// two; the cut only has to be the same wherever it is made.
std::size_t NameStart(std::string_view path) {
  // By hand: find_last_of looks for each byte in the set with a call of its own.
  for (std::size_t at = path.size(); at > 0; --at) {
    if (IsSeparator(path[at - 1])) return at;
  }
  return 0;
}

// Whether `text` holds a separator of either kind: two searches of the whole, each of which
// the library makes many bytes at a time, cost a name less than a look at each byte.
bool HasSeparator(std::string_view text) {
  return std::memchr(text.data(), '/', text.size()) != nullptr ||
         std::memchr(text.data(), '\\', text.size()) != nullptr;
}

// Where the first separator of either kind in `text` is, or npos.
std::size_t FirstSeparator(std::string_view text) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (IsSeparator(text[at])) return at;
  }
  return std::string_view::npos;
}

// Whether the path `folder_a` + `name_a` comes before `folder_b` + `name_b`, their parts
// (between separators of either kind) compared one by one, a part before another by
// ListingOrder and a path before one that goes on from it. A walk meets its files in this
// order, each folder's entries listed in ListingOrder and walked depth first; and a file whose
// paths each come before the next holds no path twice, since the order is a strict one (parts
// that differ but come before neither are taken for out of order).
// `same` bytes at the folders' front are known to be the same.
bool PathBefore(std::string_view folder_a, std::string_view name_a, std::string_view folder_b,
                std::string_view name_b, std::size_t same) {
  struct Parts {
    std::string_view folder, name;
    bool named = false;
    bool Next(std::string_view* part) {
      if (!folder.empty()) {
        const std::size_t cut = FirstSeparator(folder);
        *part = folder.substr(0, cut);
        folder = cut == std::string_view::npos ? std::string_view() : folder.substr(cut + 1);
        return true;
      }
      if (named) return false;
      named = true;
      *part = name;
      return true;
    }
  };
  // The parts before the first byte where the folders differ are the same: the look starts
  // at the part that holds it.
  const std::size_t most = std::min(folder_a.size(), folder_b.size());
  while (same < most && folder_a[same] == folder_b[same]) ++same;
  while (same > 0 && !IsSeparator(folder_a[same - 1])) --same;
  Parts a{folder_a.substr(same), name_a}, b{folder_b.substr(same), name_b};
  for (;;) {
    std::string_view x, y;
    const bool more_a = a.Next(&x), more_b = b.Next(&y);
    if (!more_a || !more_b) return !more_a && more_b;
    if (x != y) return ListingOrder(x, y);
  }
}

// An entry's parts. Read with `end` from a file not yet believed, every length is held to it
// and every varint to its least form; without, from one that was.
struct EntryParts {
  unsigned char kind = 0;
  std::string_view name;
  FileFacts facts;
  std::string_view title;
  const unsigned char* end = nullptr;
};

class EntryReader {
 public:
  EntryReader(const unsigned char* at, const unsigned char* end) : at_(at), end_(end) {}

  bool Byte(unsigned char* value) {
    if (end_ != nullptr && at_ >= end_) return false;
    *value = *at_++;
    return true;
  }
  bool Varint(std::uint64_t* value) {
    std::uint64_t v = 0;
    for (int shift = 0;; shift += 7) {
      unsigned char byte = 0;
      if (!Byte(&byte)) return false;
      if (end_ != nullptr && (shift == 63 ? byte > 1 : false)) return false;
      v |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
      if ((byte & 0x80) == 0) {
        // The least form: no high byte of nothing.
        if (end_ != nullptr && byte == 0 && shift > 0) return false;
        break;
      }
      if (shift == 63) return false;
    }
    *value = v;
    return true;
  }
  bool Fixed(std::uint64_t* value) {
    if (end_ != nullptr && end_ - at_ < 8) return false;
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(at_[i]) << (8 * i);
    at_ += 8;
    *value = v;
    return true;
  }
  bool Bytes(std::string_view* bytes) {
    std::uint64_t length = 0;
    if (!Varint(&length)) return false;
    if (end_ != nullptr &&
        (length > kMostStringBytes || length > static_cast<std::uint64_t>(end_ - at_))) {
      return false;
    }
    *bytes = std::string_view(reinterpret_cast<const char*>(at_), static_cast<std::size_t>(length));
    at_ += length;
    return true;
  }
  const unsigned char* at() const { return at_; }

 private:
  const unsigned char* at_;
  const unsigned char* const end_;
};

ScanReason KindVerdict(unsigned char kind) {
  const unsigned code = kind & kVerdictBits;
  return code >= kWrongEncodingKinds ? ScanReason::kWrongEncoding
                                     : static_cast<ScanReason>(code - 1);
}

TextEncoding KindEncoding(unsigned char kind) {
  const unsigned code = kind & kVerdictBits;
  return code >= kWrongEncodingKinds ? static_cast<TextEncoding>(code - kWrongEncodingKinds)
                                     : TextEncoding::kShiftJis;
}

bool ReadEntry(const unsigned char* at, const unsigned char* end, const CacheBase& base,
               EntryParts* parts) {
  EntryReader read(at, end);
  std::uint64_t last_write = 0, changed = 0;
  if (!read.Byte(&parts->kind) || !read.Bytes(&parts->name) || !read.Varint(&parts->facts.size)) {
    return false;
  }
  const unsigned char kind = parts->kind;
  if ((kind & kLastWriteFixed) != 0) {
    if (!read.Fixed(&last_write)) return false;
  } else {
    if (!read.Varint(&last_write)) return false;
    last_write = static_cast<std::uint64_t>(base.last_write_ns) + Unzigzag(last_write);
  }
  if ((kind & kChangedFixed) != 0) {
    if (!read.Fixed(&changed)) return false;
  } else {
    if (!read.Varint(&changed)) return false;
    changed = ((kind & kChangedByTheFile) != 0 ? static_cast<std::uint64_t>(base.changed_ns)
                                               : last_write) +
              Unzigzag(changed);
  }
  parts->facts.last_write_ns = static_cast<std::int64_t>(last_write);
  parts->facts.changed_ns = static_cast<std::int64_t>(changed);
  if (!read.Varint(&parts->facts.identity)) return false;
  parts->facts.volume = base.volume;
  if ((kind & kOnTheVolume) == 0 && !read.Varint(&parts->facts.volume)) return false;
  parts->title = {};
  if (KindVerdict(kind) == ScanReason::kAccepted && !read.Bytes(&parts->title)) return false;
  parts->end = read.at();
  return true;
}

EntryParts EntryAt(const void* at, const CacheBase& base = {}) {
  EntryParts parts;
  ReadEntry(static_cast<const unsigned char*>(at), nullptr, base, &parts);
  return parts;
}

// A time told against another: a zigzag varint of the difference, unless that takes more
// than the 8 bytes of the time itself.
std::uint64_t TimeAgainst(std::int64_t time, std::int64_t against) {
  return Zigzag(static_cast<std::uint64_t>(time) - static_cast<std::uint64_t>(against));
}
constexpr std::uint64_t kFixedFrom = std::uint64_t{1} << 56;

// The entry's bytes, as every start writes them for what it learned.
void PutEntry(std::string* out, std::string_view name, const FileFacts& facts, ScanReason verdict,
              TextEncoding encoding, std::string_view title, const CacheBase& base) {
  unsigned char kind =
      verdict == ScanReason::kWrongEncoding
          ? static_cast<unsigned char>(kWrongEncodingKinds + static_cast<unsigned char>(encoding))
          : static_cast<unsigned char>(static_cast<unsigned char>(verdict) + 1);
  if (facts.volume == base.volume) kind |= kOnTheVolume;
  const std::uint64_t last_write = TimeAgainst(facts.last_write_ns, base.last_write_ns);
  if (last_write >= kFixedFrom) kind |= kLastWriteFixed;
  // The change time against the last write (one write made both) or the file's (files
  // unpacked together, keeping their former last writes), whichever is shorter.
  std::uint64_t changed = TimeAgainst(facts.changed_ns, facts.last_write_ns);
  if (const std::uint64_t by_file = TimeAgainst(facts.changed_ns, base.changed_ns);
      by_file < changed) {
    changed = by_file;
    kind |= kChangedByTheFile;
  }
  if (changed >= kFixedFrom) {
    kind = static_cast<unsigned char>((kind & ~kChangedByTheFile) | kChangedFixed);
  }
  out->push_back(static_cast<char>(kind));
  PutVarintBytes(out, name);
  PutVarint(out, facts.size);
  if ((kind & kLastWriteFixed) != 0) {
    PutU64(out, static_cast<std::uint64_t>(facts.last_write_ns));
  } else {
    PutVarint(out, last_write);
  }
  if ((kind & kChangedFixed) != 0) {
    PutU64(out, static_cast<std::uint64_t>(facts.changed_ns));
  } else {
    PutVarint(out, changed);
  }
  PutVarint(out, facts.identity);
  if (facts.volume != base.volume) PutVarint(out, facts.volume);
  if (verdict == ScanReason::kAccepted) PutVarintBytes(out, title);
}

// Reads the file front to back; once anything is missing every later read fails too.
class Cursor {
 public:
  explicit Cursor(std::string_view bytes) : rest_(bytes) {}

  bool U8(std::uint8_t* value) {
    if (rest_.empty()) return false;
    *value = static_cast<std::uint8_t>(rest_[0]);
    rest_.remove_prefix(1);
    return true;
  }
  bool U32(std::uint32_t* value) {
    std::uint64_t wide = 0;
    if (!Number(4, &wide)) return false;
    *value = static_cast<std::uint32_t>(wide);
    return true;
  }
  bool U64(std::uint64_t* value) { return Number(8, value); }
  bool I64(std::int64_t* value) {
    std::uint64_t wide = 0;
    if (!Number(8, &wide)) return false;
    *value = static_cast<std::int64_t>(wide);
    return true;
  }
  // Gives a view into the buffer, not a copy. The length is checked against what is left before
  // anything is cut off.
  bool Bytes(std::string_view* bytes) {
    std::uint32_t length = 0;
    if (!U32(&length) || length > kMostStringBytes || length > rest_.size()) return false;
    *bytes = rest_.substr(0, length);
    rest_.remove_prefix(length);
    return true;
  }
  std::size_t left() const { return rest_.size(); }

 private:
  // Checks the room first, so a number cut short leaves both the position and the value untouched.
  bool Number(int bytes, std::uint64_t* value) {
    if (rest_.size() < static_cast<std::size_t>(bytes)) return false;
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) {
      v |= static_cast<std::uint64_t>(static_cast<unsigned char>(rest_[i])) << (8 * i);
    }
    rest_.remove_prefix(static_cast<std::size_t>(bytes));
    *value = v;
    return true;
  }

  std::string_view rest_;
};

// A power of two, so a hash can be masked into a slot, and at least twice the entries, so every
// probe meets an empty slot and ends. 8 entries get 16 slots, 9 get 32.
std::size_t IndexSlots(std::size_t entries) {
  std::size_t slots = 16;
  while (slots < entries * 2) slots *= 2;
  return slots;
}

}  // namespace

// Asked on both sides: Add drops an entry with any other verdict, and Load refuses a whole file
// that holds one.
bool IsCacheableVerdict(ScanReason verdict) {
  switch (verdict) {
    case ScanReason::kAccepted:
    case ScanReason::kNoHeader:
    case ScanReason::kPlural:
    case ScanReason::kNoVersionLine:
    case ScanReason::kCrOnlyLineEnds:
    case ScanReason::kWrongEncoding:
    case ScanReason::kLineTooLong:
      return true;
    default:
      return false;
  }
}

std::uint64_t ScriptCacheChecksum(std::string_view bytes) {
  Checksum sum;
  sum.Add(bytes);
  return sum.Value();
}

namespace {

// A cache is worth no failed start: where the room for it cannot be had, it is done without.
bool TryResize(std::string* bytes, std::size_t size) {
  try {
    bytes->resize(size);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace

ScriptCacheProblem LoadScriptCache(FileSystem& fs, const std::string& path,
                                   std::string_view program_folder, ScriptCache* cache,
                                   Status* error) {
  std::unique_ptr<FileReader> file;
  Status status = fs.OpenForReading(path, &file);
  if (status.kind() == ErrorKind::kNotFound) return ScriptCacheProblem::kMissing;
  auto unreadable = [&](Status failure) {
    *error = std::move(failure);
    return ScriptCacheProblem::kUnreadable;
  };
  if (!status.ok()) return unreadable(std::move(status));
  // The size it has, and a byte more to see the end by, in one read.
  FileFacts facts;
  if (!file->Facts(&facts).ok()) return ScriptCacheProblem::kNotAFile;
  if (facts.size > kMostScriptCacheBytes) return ScriptCacheProblem::kTooLarge;
  std::string bytes;
  if (!TryResize(&bytes, static_cast<std::size_t>(facts.size) + 1)) {
    return unreadable(Status(ErrorKind::kOther, "read", path, "there is not enough memory"));
  }
  std::size_t used = 0;
  while (used < bytes.size()) {
    std::size_t got = 0;
    status = file->Read(bytes.data() + used, bytes.size() - used, &got);
    if (!status.ok()) return unreadable(std::move(status));
    if (got == 0) break;
    used += got;
  }
  // Longer than it was a moment ago: another program is writing it.
  if (used == bytes.size()) return ScriptCacheProblem::kDamaged;
  bytes.resize(used);
  ScriptCacheProblem problem = ScriptCacheProblem::kNone;
  cache->Load(std::move(bytes), program_folder, &problem);
  return problem;
}

// Sixteen hex digits with leading zeros kept, the lowest four bits last. Two folders whose hashes
// collide would share a name; the folder stored in the file then makes Load answer kOtherFolder.
std::string ScriptCacheFileName(std::string_view program_folder) {
  static constexpr char kHex[] = "0123456789abcdef";
  const std::uint64_t hash = Fnv1a(program_folder);
  std::string name(16, '0');
  for (int i = 0; i < 16; ++i) name[15 - i] = kHex[(hash >> (4 * i)) & 0xF];
  return name + ".cache";
}

bool IsScriptCacheFileName(std::string_view name) {
  constexpr std::string_view kExtension = ".cache";
  if (name.size() != 16 + kExtension.size() || !name.ends_with(kExtension)) return false;
  return std::all_of(name.begin(), name.begin() + 16,
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool IsScriptCacheFront(std::string_view front) { return front.starts_with(kMagic); }

// Every verdict a cache keeps fits its bits.
static_assert(static_cast<int>(ScanReason::kLineTooLong) + 1 < kWrongEncodingKinds &&
              kWrongEncodingKinds + static_cast<int>(TextEncoding::kNotShiftJis) <= kVerdictBits);
static_assert(sizeof(CachedJudgement) == 3 && alignof(CachedJudgement) == 1);
static_assert(offsetof(CachedJudgement, verdict) == 0 && offsetof(CachedJudgement, encoding) == 1 &&
              offsetof(CachedJudgement, title) == 2);

// Each part of an entry's view knows where it stands in it: the entry starts at its kind.
CachedJudgement::Verdict::operator ScanReason() const { return KindVerdict(at_); }

CachedJudgement::Encoding::operator TextEncoding() const { return KindEncoding(*(&at_ - 1)); }

std::string_view CachedJudgement::Title::view() const { return EntryAt(&at_ - 2).title; }

std::string_view CachedJudgement::name() const { return EntryAt(this).name; }

FileFacts ScriptCache::FactsOf(const CachedJudgement& entry) const {
  return EntryAt(&entry, base_).facts;
}

bool ScriptCache::Load(std::string bytes, std::string_view program_folder,
                       ScriptCacheProblem* problem) {
  auto forget = [&] {
    bytes_.clear();
    bytes_.shrink_to_fit();
    time_ns_ = 0;
    base_ = {};
    count_ = scripts_ = 0;
    groups_at_ = end_ = 0;
    cursor_ = {};
    ForgetIndex();
  };
  forget();
  auto refuse = [&](ScriptCacheProblem why) {
    forget();
    *problem = why;
    return false;
  };
  if (!std::string_view(bytes).starts_with(kMagic)) return refuse(ScriptCacheProblem::kNotACache);
  Cursor read(std::string_view(bytes).substr(kMagic.size()));
  std::uint32_t version = 0;
  if (!read.U32(&version)) return refuse(ScriptCacheProblem::kDamaged);
  if (version != kScriptCacheVersion) return refuse(ScriptCacheProblem::kOtherVersion);
  if (bytes.size() < kChecksumBytes) return refuse(ScriptCacheProblem::kDamaged);
  // The checksum first: nothing of a damaged file is looked at further.
  const std::string_view body(bytes.data(), bytes.size() - kChecksumBytes);
  Cursor sum(std::string_view(bytes).substr(body.size()));
  std::uint64_t checksum = 0;
  if (!sum.U64(&checksum) || checksum != ScriptCacheChecksum(body))
    return refuse(ScriptCacheProblem::kDamaged);

  bytes_ = std::move(bytes);
  end_ = body.size();
  read =
      Cursor(std::string_view(bytes_).substr(kMagic.size() + 4, body.size() - kMagic.size() - 4));
  std::string_view folder;
  std::uint32_t count = 0;
  if (!read.Bytes(&folder) || !read.I64(&time_ns_) || !read.U64(&base_.volume) ||
      !read.I64(&base_.last_write_ns) || !read.I64(&base_.changed_ns) || !read.U32(&count)) {
    return refuse(ScriptCacheProblem::kDamaged);
  }
  if (folder != program_folder) return refuse(ScriptCacheProblem::kOtherFolder);
  groups_at_ = end_ - read.left();
  // A count the bytes left cannot hold is told before any room is made for it.
  if (count > read.left() / kLeastEntryBytes) return refuse(ScriptCacheProblem::kDamaged);
  const auto* const data = reinterpret_cast<const unsigned char*>(bytes_.data());
  std::size_t at = groups_at_, entries = 0, scripts = 0, folder_size = 0;
  bool in_folder = false;
  // Whether every path so far came after the one before it, as a walk writes them: then no
  // path is there twice, and no index needs making to find out.
  bool in_walk_order = true, folder_changed = false;
  std::size_t folder_shared = 0;  // Bytes of the folder's path the one before had too.
  std::string folder_path, last_folder;
  std::string_view last_name;
  // One for every entry: ReadEntry sets each of its parts.
  EntryParts parts;
  while (at < end_) {
    if (data[at] == 0) {
      EntryReader header(data + at + 1, data + end_);
      std::uint64_t shared = 0;
      std::string_view rest;
      // A folder holds at least one entry.
      if (!header.Varint(&shared) || shared > folder_size || !header.Bytes(&rest) ||
          header.at() == data + end_ || *header.at() == 0) {
        return refuse(ScriptCacheProblem::kDamaged);
      }
      folder_size = static_cast<std::size_t>(shared) + rest.size();
      if (folder_size > kMostStringBytes) return refuse(ScriptCacheProblem::kDamaged);
      if (in_walk_order) {
        folder_path.resize(static_cast<std::size_t>(shared));
        folder_path.append(rest);
        // Two folders in a row share at least the least of what each shares with the last.
        folder_shared = folder_changed ? std::min(folder_shared, static_cast<std::size_t>(shared))
                                       : static_cast<std::size_t>(shared);
        folder_changed = true;
      }
      at = static_cast<std::size_t>(header.at() - data);
      in_folder = true;
      continue;
    }
    if (!in_folder || !ReadEntry(data + at, data + end_, base_, &parts)) {
      return refuse(ScriptCacheProblem::kDamaged);
    }
    const unsigned code = parts.kind & kVerdictBits;
    const ScanReason verdict = KindVerdict(parts.kind);
    constexpr unsigned char kBothChanged = kChangedFixed | kChangedByTheFile;
    if (code == 0 || code > kWrongEncodingKinds + 3 || !IsCacheableVerdict(verdict) ||
        (code < kWrongEncodingKinds && verdict == ScanReason::kWrongEncoding) ||
        (parts.kind & kBothChanged) == kBothChanged || parts.name.empty() ||
        HasSeparator(parts.name)) {
      return refuse(ScriptCacheProblem::kDamaged);
    }
    if (in_walk_order && entries > 0) {
      in_walk_order =
          folder_changed
              ? PathBefore(last_folder, last_name, folder_path, parts.name, folder_shared)
              : last_name != parts.name && ListingOrder(last_name, parts.name);
    }
    if (folder_changed) {
      last_folder.assign(folder_path);
      folder_changed = false;
    }
    last_name = parts.name;
    ++entries;
    if (verdict == ScanReason::kAccepted) ++scripts;
    at = static_cast<std::size_t>(parts.end - data);
  }
  if (entries != count) return refuse(ScriptCacheProblem::kDamaged);
  count_ = count;
  scripts_ = scripts;
  // One walk meets a path once: a file that says otherwise was not written by one. Paths in
  // the walk's order tell so as they are read; others are held to an index.
  if (!in_walk_order) {
    try {
      if (!MakeIndex()) return refuse(ScriptCacheProblem::kDamaged);
    } catch (const std::bad_alloc&) {
      return refuse(ScriptCacheProblem::kTooLarge);
    }
    // Made again only if a lookup out of the walk's order needs it: a start where nothing
    // came or went holds the file alone.
    ForgetIndex();
  }
  cursor_.at = Next(groups_at_, &cursor_.folder);
  *problem = ScriptCacheProblem::kNone;
  return true;
}

void ScriptCache::ForgetIndex() const {
  std::vector<std::uint32_t>().swap(index_);
  std::vector<std::uint32_t>().swap(folders_);
  std::vector<std::uint32_t>().swap(folder_paths_at_);
  std::string().swap(folder_paths_);
}

std::size_t ScriptCache::EntryEnd(std::size_t at) const {
  return static_cast<std::size_t>(EntryAt(bytes_.data() + at, base_).end -
                                  reinterpret_cast<const unsigned char*>(bytes_.data()));
}

std::size_t ScriptCache::Next(std::size_t at, std::string* folder) const {
  const auto* const data = reinterpret_cast<const unsigned char*>(bytes_.data());
  while (at < end_ && data[at] == 0) {
    EntryReader header(data + at + 1, nullptr);
    std::uint64_t shared = 0;
    std::string_view rest;
    header.Varint(&shared);
    header.Bytes(&rest);
    folder->resize(static_cast<std::size_t>(shared));
    folder->append(rest);
    at = static_cast<std::size_t>(header.at() - data);
  }
  return at;
}

std::string_view ScriptCache::FolderOf(std::size_t at) const {
  const std::size_t i =
      static_cast<std::size_t>(std::upper_bound(folders_.begin(), folders_.end(), at) -
                               folders_.begin()) -
      1;
  const std::size_t end =
      i + 1 < folder_paths_at_.size() ? folder_paths_at_[i + 1] : folder_paths_.size();
  return std::string_view(folder_paths_).substr(folder_paths_at_[i], end - folder_paths_at_[i]);
}

bool ScriptCache::MakeIndex() const {
  ForgetIndex();
  index_.assign(IndexSlots(count_), 0);
  const std::size_t mask = index_.size() - 1;
  std::string folder;
  std::uint64_t folder_hash = kFnvOffset;
  for (std::size_t at = groups_at_; at < end_;) {
    if (bytes_[at] == 0) {
      folders_.push_back(static_cast<std::uint32_t>(at));
      at = Next(at, &folder);
      folder_paths_at_.push_back(static_cast<std::uint32_t>(folder_paths_.size()));
      folder_paths_.append(folder);
      folder_hash = Fnv1a(folder);
      continue;
    }
    const std::string_view name = At(at).name();
    std::size_t slot = Fnv1a(name, folder_hash) & mask;
    for (; index_[slot] != 0; slot = (slot + 1) & mask) {
      const std::size_t other = index_[slot] - 1;
      if (At(other).name() == name && FolderOf(other) == folder) return false;
    }
    index_[slot] = static_cast<std::uint32_t>(at + 1);
    at = EntryEnd(at);
  }
  return true;
}

std::size_t ScriptCache::Look(std::string_view folder, std::string_view name) const {
  if (index_.empty()) {
    try {
      MakeIndex();
    } catch (const std::bad_alloc&) {
      // Without the room for an index the file is read, as if the cache had none of it.
      ForgetIndex();
      return end_;
    }
  }
  const std::size_t mask = index_.size() - 1;
  for (std::size_t slot = Fnv1a(name, Fnv1a(folder)) & mask; index_[slot] != 0;
       slot = (slot + 1) & mask) {
    const std::size_t at = index_[slot] - 1;
    if (At(at).name() == name && FolderOf(at) == folder) return at;
  }
  return end_;
}

const CachedJudgement* ScriptCache::Find(std::string_view path) const { return Find(path, false); }

const CachedJudgement* ScriptCache::Lookup(std::string_view path) const { return Find(path, true); }

const CachedJudgement* ScriptCache::Find(std::string_view path, bool surely) const {
  if (count_ == 0) return nullptr;
  const std::size_t cut = NameStart(path);
  const std::string_view folder = path.substr(0, cut), name = path.substr(cut);
  const std::size_t at = Follow(&cursor_, folder, name, surely);
  return at == end_ ? nullptr : &At(at);
}

namespace {

// Files removed since, one after the other, that a lookup passes over; and the lookups in a
// row that find nothing so, for files added since, before an index is made.
constexpr std::size_t kLookAhead = 16;
constexpr std::size_t kMissesBeforeIndex = 8;

}  // namespace

std::size_t ScriptCache::Follow(Place* place, std::string_view folder, std::string_view name,
                                bool surely) const {
  // Past the last entry, a walk begun again starts at the first.
  if (place->at >= end_) {
    place->folder.clear();
    place->at = Next(groups_at_, &place->folder);
  }
  std::size_t at = place->at;
  auto found = [&](std::size_t entry) {
    place->misses = 0;
    place->at = Next(EntryEnd(entry), &place->folder);
    return entry;
  };
  if (at < end_ && place->folder == folder && At(at).name() == name) return found(at);
  place->ahead = place->folder;
  for (std::size_t step = 0; at < end_ && step < kLookAhead; ++step) {
    at = Next(EntryEnd(at), &place->ahead);
    if (at < end_ && place->ahead == folder && At(at).name() == name) {
      place->folder.swap(place->ahead);
      return found(at);
    }
  }
  if (!surely && index_.empty() && ++place->misses < kMissesBeforeIndex) return end_;
  at = Look(folder, name);
  if (at == end_) return end_;
  place->folder.assign(FolderOf(at));
  return found(at);
}

ScriptCacheWriter::ScriptCacheWriter(std::string_view program_folder, std::int64_t time_ns)
    : time_ns_(time_ns) {
  header_.append(kMagic);
  PutU32(&header_, kScriptCacheVersion);
  PutBytes(&header_, program_folder);
  time_at_ = header_.size();
  PutU64(&header_, static_cast<std::uint64_t>(time_ns));
}

void ScriptCacheWriter::SetTime(std::int64_t time_ns) {
  time_ns_ = time_ns;
  header_.resize(time_at_);
  PutU64(&header_, static_cast<std::uint64_t>(time_ns));
}

void ScriptCacheWriter::Append(bool own, std::size_t begin, std::size_t end) {
  bytes_ += end - begin;
  if (!pieces_.empty() && pieces_.back().own == own && pieces_.back().end == begin) {
    pieces_.back().end = static_cast<std::uint32_t>(end);
    return;
  }
  pieces_.push_back({own, static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(end)});
}

void ScriptCacheWriter::Own(std::string_view bytes) {
  const std::size_t begin = own_.size();
  own_.append(bytes);
  Append(true, begin, own_.size());
}

void ScriptCacheWriter::Folder(std::string_view folder) {
  if (in_folder_ && folder_ == folder) return;
  std::size_t shared = 0;
  const std::size_t most = std::min(folder_.size(), folder.size());
  while (shared < most && folder_[shared] == folder[shared]) ++shared;
  std::string header(1, '\0');
  PutVarint(&header, shared);
  PutVarintBytes(&header, folder.substr(shared));
  Own(header);
  folder_.assign(folder);
  in_folder_ = true;
}

void ScriptCacheWriter::Add(std::string_view path, const FileFacts& facts, ScanReason verdict,
                            TextEncoding encoding, std::string_view title) {
  const std::size_t cut = NameStart(path);
  const std::string_view folder = path.substr(0, cut), name = path.substr(cut);
  if (!IsCacheableVerdict(verdict) || name.empty() || path.size() > kMostStringBytes ||
      title.size() > kMostStringBytes) {
    return;
  }
  ++count_;
  // No start would read it: what it would hold is not kept either.
  if (bytes_ > kMostScriptCacheBytes) return;
  const ScriptCache* const was =
      previous_ != nullptr && previous_->count_ > 0 ? previous_ : nullptr;
  if (count_ == 1) {
    base_ = was != nullptr ? was->base_
                           : CacheBase{facts.volume, facts.last_write_ns, facts.changed_ns};
  }
  entry_.clear();
  PutEntry(&entry_, name, facts, verdict,
           verdict == ScanReason::kWrongEncoding ? encoding : TextEncoding::kShiftJis,
           verdict == ScanReason::kAccepted ? title : std::string_view(), base_);
  if (was != nullptr) {
    if (!previous_started_) {
      previous_place_.at = was->Next(was->groups_at_, &previous_place_.folder);
      previous_started_ = true;
    }
    const std::size_t at = was->Follow(&previous_place_, folder, name);
    if (at != was->end_) {
      const std::size_t end = was->EntryEnd(at);
      // Where the last cache's bytes would go on from: the end of what was last taken from
      // them, or their start, before anything else is written.
      const std::size_t last = pieces_.empty()      ? was->groups_at_
                               : pieces_.back().own ? 0
                                                    : pieces_.back().end;
      if (std::string_view(was->bytes_).substr(at, end - at) == entry_) {
        // Right after the last entry taken from it, in its folder or at the start of the
        // next: the bytes between are what would be written, a folder told by the one before.
        bool next = last == at;
        if (!next && last != 0 && !(in_folder_ && folder_ == folder)) {
          between_ = folder_;
          next = was->Next(last, &between_) == at;
        }
        if (next) {
          Append(false, last, end);
          folder_.assign(folder);
          in_folder_ = true;
          return;
        }
        Folder(folder);
        Append(false, at, end);
        return;
      }
    }
  }
  Folder(folder);
  Own(entry_);
}

std::size_t ScriptCacheWriter::file_bytes() const {
  return header_.size() + 3 * 8 + 4 + bytes_ + kChecksumBytes;
}

template <typename Take>
Status ScriptCacheWriter::EachPart(Take&& take) const {
  std::string count;
  PutU64(&count, base_.volume);
  PutU64(&count, static_cast<std::uint64_t>(base_.last_write_ns));
  PutU64(&count, static_cast<std::uint64_t>(base_.changed_ns));
  PutU32(&count, count_);
  for (const std::string_view part : {std::string_view(header_), std::string_view(count)}) {
    Status status = take(part);
    if (!status.ok()) return status;
  }
  for (const Piece& piece : pieces_) {
    const std::string_view from = piece.own ? std::string_view(own_) : previous_->bytes_;
    Status status = take(from.substr(piece.begin, piece.end - piece.begin));
    if (!status.ok()) return status;
  }
  return Status::Ok();
}

Status ScriptCacheWriter::WriteTo(FileWriter& writer) const {
  if (file_bytes() > kMostScriptCacheBytes) {
    return Status(ErrorKind::kOther, "the cache of this folder would be larger than a start reads");
  }
  // In the pieces it is held in, the checksum taken on the way.
  Checksum sum;
  Status status = EachPart([&](std::string_view part) {
    sum.Add(part);
    return writer.Write(part);
  });
  if (!status.ok()) return status;
  std::string checksum;
  PutU64(&checksum, sum.Value());
  return writer.Write(checksum);
}

std::string ScriptCacheWriter::Bytes() const {
  std::string file;
  file.reserve(file_bytes());
  EachPart([&](std::string_view part) {
    file.append(part);
    return Status::Ok();
  });
  PutU64(&file, ScriptCacheChecksum(file));
  return file;
}

}  // namespace rovanta
