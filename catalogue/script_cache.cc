#include "catalogue/script_cache.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace rovanta {

// The file, every number little-endian:
//   "RovantaC"                         8 bytes
//   version                            u32 (kScriptCacheVersion)
//   program folder                     u32 length, bytes
//   cache time                         i64, ns since 1970
//   entry count                        u32
//   entries, each:
//     path                             u32 length, bytes
//     size, last write, volume,
//     identity, changed                5 x 64 bits
//     verdict, encoding                u8, u8
//     title                            u32 length, bytes (none unless accepted)
//   checksum                           u64, ScriptCacheChecksum of every byte before it

namespace {

constexpr std::string_view kMagic = "RovantaC";
constexpr std::size_t kChecksumBytes = 8;
// An entry with an empty title and a path of one byte.
constexpr std::size_t kLeastEntryBytes = 4 + 1 + 5 * 8 + 2 + 4;
// Far past any path or title a walk gives: a length above it is damage, not data.
constexpr std::uint32_t kMostStringBytes = 1 << 20;

constexpr std::uint64_t kFnvOffset = 0xCBF29CE484222325ull;
constexpr std::uint64_t kFnvPrime = 0x100000001B3ull;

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
  void Add(std::string_view bytes) {
    length_ += bytes.size();
    if (pending_size_ > 0) {
      const std::size_t take = std::min(bytes.size(), kBlock - pending_size_);
      std::memcpy(pending_ + pending_size_, bytes.data(), take);
      pending_size_ += take;
      bytes.remove_prefix(take);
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

  static std::uint64_t Word(const char* at) {
    std::uint64_t word = 0;
    for (int i = 7; i >= 0; --i) word = (word << 8) | static_cast<unsigned char>(at[i]);
    return word;
  }

  void Block(const char* at) {
    for (int lane = 0; lane < 4; ++lane) {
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
  bool Bytes(std::string_view* bytes) {
    std::uint32_t length = 0;
    if (!U32(&length) || length > kMostStringBytes || length > rest_.size()) return false;
    *bytes = rest_.substr(0, length);
    rest_.remove_prefix(length);
    return true;
  }
  std::size_t left() const { return rest_.size(); }

 private:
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

bool ValidEncoding(std::uint8_t encoding) {
  switch (static_cast<TextEncoding>(encoding)) {
    case TextEncoding::kShiftJis:
    case TextEncoding::kUtf8:
    case TextEncoding::kUtf16:
    case TextEncoding::kNotShiftJis:
      return true;
  }
  return false;
}

std::size_t IndexSlots(std::size_t entries) {
  std::size_t slots = 16;
  while (slots < entries * 2) slots *= 2;
  return slots;
}

}  // namespace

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

bool ScriptCache::Load(std::string bytes, std::string_view program_folder,
                       ScriptCacheProblem* problem) {
  bytes_.clear();
  entries_.clear();
  index_.clear();
  cursor_ = 0;
  time_ns_ = 0;
  auto refuse = [&](ScriptCacheProblem why) {
    entries_.clear();
    index_.clear();
    bytes_.clear();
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
  read =
      Cursor(std::string_view(bytes_).substr(kMagic.size() + 4, body.size() - kMagic.size() - 4));
  std::string_view folder;
  std::uint32_t count = 0;
  if (!read.Bytes(&folder) || !read.I64(&time_ns_) || !read.U32(&count)) {
    return refuse(ScriptCacheProblem::kDamaged);
  }
  if (folder != program_folder) return refuse(ScriptCacheProblem::kOtherFolder);
  // A count the bytes left cannot hold is told before any room is made for it.
  if (count > read.left() / kLeastEntryBytes) return refuse(ScriptCacheProblem::kDamaged);
  try {
    entries_.resize(count);
    index_.assign(IndexSlots(count), 0);
  } catch (const std::bad_alloc&) {
    return refuse(ScriptCacheProblem::kTooLarge);
  }
  const std::size_t mask = index_.size() - 1;
  for (std::uint32_t i = 0; i < count; ++i) {
    CachedJudgement& entry = entries_[i];
    std::uint8_t verdict = 0, encoding = 0;
    if (!read.Bytes(&entry.path) || entry.path.empty() || !read.U64(&entry.facts.size) ||
        !read.I64(&entry.facts.last_write_ns) || !read.U64(&entry.facts.volume) ||
        !read.U64(&entry.facts.identity) || !read.I64(&entry.facts.changed_ns) ||
        !read.U8(&verdict) || !read.U8(&encoding) || !read.Bytes(&entry.title)) {
      return refuse(ScriptCacheProblem::kDamaged);
    }
    entry.verdict = static_cast<ScanReason>(verdict);
    entry.encoding = static_cast<TextEncoding>(encoding);
    if (verdict > static_cast<std::uint8_t>(ScanReason::kPathTooLong) ||
        !IsCacheableVerdict(entry.verdict) || !ValidEncoding(encoding) ||
        (entry.verdict != ScanReason::kAccepted && !entry.title.empty())) {
      return refuse(ScriptCacheProblem::kDamaged);
    }
    std::size_t slot = ScriptCacheChecksum(entry.path) & mask;
    while (index_[slot] != 0) {
      // One walk meets a path once: a file that says otherwise was not written by one.
      if (entries_[index_[slot] - 1].path == entry.path) {
        return refuse(ScriptCacheProblem::kDamaged);
      }
      slot = (slot + 1) & mask;
    }
    index_[slot] = i + 1;
  }
  if (read.left() != 0) return refuse(ScriptCacheProblem::kDamaged);
  *problem = ScriptCacheProblem::kNone;
  return true;
}

const CachedJudgement* ScriptCache::Find(std::string_view path) const {
  if (entries_.empty()) return nullptr;
  if (cursor_ < entries_.size() && entries_[cursor_].path == path) return &entries_[cursor_++];
  const std::size_t mask = index_.size() - 1;
  for (std::size_t slot = ScriptCacheChecksum(path) & mask; index_[slot] != 0;
       slot = (slot + 1) & mask) {
    const std::size_t at = index_[slot] - 1;
    if (entries_[at].path != path) continue;
    cursor_ = at + 1;
    return &entries_[at];
  }
  return nullptr;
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

void ScriptCacheWriter::Add(std::string_view path, const FileFacts& facts, ScanReason verdict,
                            TextEncoding encoding, std::string_view title) {
  if (!IsCacheableVerdict(verdict) || path.empty() || path.size() > kMostStringBytes ||
      title.size() > kMostStringBytes) {
    return;
  }
  PutBytes(&entries_, path);
  PutU64(&entries_, facts.size);
  PutU64(&entries_, static_cast<std::uint64_t>(facts.last_write_ns));
  PutU64(&entries_, facts.volume);
  PutU64(&entries_, facts.identity);
  PutU64(&entries_, static_cast<std::uint64_t>(facts.changed_ns));
  entries_.push_back(static_cast<char>(verdict));
  entries_.push_back(static_cast<char>(
      verdict == ScanReason::kWrongEncoding ? encoding : TextEncoding::kShiftJis));
  PutBytes(&entries_, verdict == ScanReason::kAccepted ? title : std::string_view());
  ++count_;
}

Status ScriptCacheWriter::WriteTo(FileWriter& writer) const {
  // No start would read it.
  if (header_.size() + 4 + entries_.size() + kChecksumBytes > kMostScriptCacheBytes) {
    return Status(ErrorKind::kOther, "the cache of this folder would be larger than a start reads");
  }
  std::string count;
  PutU32(&count, count_);
  std::string checksum;
  Checksum sum;
  for (const std::string* part : {&header_, static_cast<const std::string*>(&count), &entries_}) {
    sum.Add(*part);
  }
  PutU64(&checksum, sum.Value());
  for (const std::string* part : {&header_, static_cast<const std::string*>(&count), &entries_,
                                  static_cast<const std::string*>(&checksum)}) {
    Status status = writer.Write(*part);
    if (!status.ok()) return status;
  }
  return Status::Ok();
}

std::string ScriptCacheWriter::Bytes() const {
  std::string file = header_;
  PutU32(&file, count_);
  file.append(entries_);
  PutU64(&file, ScriptCacheChecksum(file));
  return file;
}

}  // namespace rovanta
