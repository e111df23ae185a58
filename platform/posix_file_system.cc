#include "platform/posix_file_system.h"

#include "platform/windows_names.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <iconv.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <numeric>

namespace rovanta {

namespace {

Status ErrnoStatus(const char* what, const std::string& path, int error) {
  ErrorKind kind = ErrorKind::kOther;
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      kind = ErrorKind::kNotFound;
      break;
    case EEXIST:
      kind = ErrorKind::kAlreadyExists;
      break;
    case EACCES:
    case EPERM:
    case EROFS:
      kind = ErrorKind::kAccessDenied;
      break;
    case ENOSPC:
    case EDQUOT:
      kind = ErrorKind::kDiskFull;
      break;
    case ENAMETOOLONG:
    case EINVAL:
      kind = ErrorKind::kInvalidArgument;
      break;
  }
  return Status(kind, what, path, strerror(error));
}

// A reader and the path it names in errors share one block of memory, and the block of the
// reader closed last waits for the next one: a scan opens thousands of files one after the
// other, and this way it allocates nothing for them once the first block is big enough.
class PosixReader final : public FileReader {
 public:
  static std::unique_ptr<FileReader> Make(int fd, std::string_view path) {
    void* block = Allocate(sizeof(PosixReader) + path.size());
    PosixReader* reader = ::new (block) PosixReader(fd, path.size());
    std::memcpy(reader->path_data(), path.data(), path.size());
    return std::unique_ptr<FileReader>(reader);
  }
  ~PosixReader() override { close(fd_); }

  // Found through the virtual destructor, so that the block goes back where it came from.
  static void operator delete(void* object) { Release(object); }

  Status Read(char* buffer, std::size_t capacity, std::size_t* got) override {
    for (;;) {
      const ssize_t n = read(fd_, buffer, capacity);
      if (n >= 0) {
        *got = static_cast<std::size_t>(n);
        return Status::Ok();
      }
      if (errno != EINTR) {
        *got = 0;
        return ErrnoStatus("read", std::string(path_data(), path_size_), errno);
      }
    }
  }

 private:
  // Before the reader, each block records how much room it has; that record is no part of
  // the reader, so it can still be read once the reader is gone.
  static constexpr std::size_t kHeader = alignof(std::max_align_t);

  struct Spare {
    void* block = nullptr;
    std::size_t room = 0;
    ~Spare() {
      std::free(block);
      block = nullptr;
    }
  };
  static thread_local Spare spare_;

  PosixReader(int fd, std::size_t path_size) : fd_(fd), path_size_(path_size) {}
  char* path_data() { return reinterpret_cast<char*>(this + 1); }
  const char* path_data() const { return reinterpret_cast<const char*>(this + 1); }

  static void* Allocate(std::size_t bytes) {
    if (spare_.block != nullptr && spare_.room >= bytes) {
      void* object = static_cast<char*>(spare_.block) + kHeader;
      spare_.block = nullptr;
      return object;
    }
    // Some room to spare, so that a slightly longer path next time still fits.
    const std::size_t room = std::max<std::size_t>(bytes + bytes / 2, 512);
    void* block = std::malloc(kHeader + room);
    if (block == nullptr) throw std::bad_alloc();
    *static_cast<std::size_t*>(block) = room;
    return static_cast<char*>(block) + kHeader;
  }

  static void Release(void* object) {
    void* block = static_cast<char*>(object) - kHeader;
    const std::size_t room = *static_cast<std::size_t*>(block);
    if (spare_.block != nullptr && spare_.room >= room) {
      std::free(block);
      return;
    }
    std::free(spare_.block);
    spare_.block = block;
    spare_.room = room;
  }

  int fd_;
  std::size_t path_size_;
};

thread_local PosixReader::Spare PosixReader::spare_;

class PosixWriter final : public FileWriter {
 public:
  PosixWriter(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~PosixWriter() override {
    if (fd_ >= 0) close(fd_);
  }

  Status Write(std::string_view bytes) override {
    while (!bytes.empty()) {
      const ssize_t n = write(fd_, bytes.data(), bytes.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        return ErrnoStatus("write", path_, errno);
      }
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return Status::Ok();
  }

  Status Close() override {
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) return ErrnoStatus("write", path_, errno);
    return Status::Ok();
  }

 private:
  int fd_;
  std::string path_;
};

// Runs `cd` over all of `in`; false when iconv refuses any of it.
bool Convert(iconv_t cd, std::string_view in, std::string* out) {
  out->assign(in.size() * 3 + 4, '\0');
  char* src = const_cast<char*>(in.data());
  std::size_t src_left = in.size();
  char* dst = out->data();
  std::size_t dst_left = out->size();
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &src, &src_left, &dst, &dst_left) == static_cast<std::size_t>(-1)) return false;
  if (iconv(cd, nullptr, nullptr, &dst, &dst_left) == static_cast<std::size_t>(-1)) return false;
  out->resize(out->size() - dst_left);
  return true;
}

// Splits a UTF-8 name into its characters: the length of the well-formed sequence at the
// front of `s` and the character it encodes, or 0 for anything else (which iconv then judges).
// Characters beyond the Basic Multilingual Plane count as anything else: code page 932 has
// none, and the table below has no room for them.
inline std::size_t NextCharacter(std::string_view s, std::uint32_t* c) {
  const unsigned char b0 = static_cast<unsigned char>(s[0]);
  if (b0 < 0x80) {
    *c = b0;
    return 1;
  }
  auto trail = [&](std::size_t i, unsigned char low, unsigned char high) {
    if (i >= s.size()) return false;
    const unsigned char b = static_cast<unsigned char>(s[i]);
    return b >= low && b <= high;
  };
  if (b0 >= 0xC2 && b0 <= 0xDF && trail(1, 0x80, 0xBF)) {
    *c = (b0 & 0x1Fu) << 6 | (static_cast<unsigned char>(s[1]) & 0x3Fu);
    return 2;
  }
  if (b0 >= 0xE0 && b0 <= 0xEF && trail(1, b0 == 0xE0 ? 0xA0 : 0x80, b0 == 0xED ? 0x9F : 0xBF) &&
      trail(2, 0x80, 0xBF)) {
    *c = (b0 & 0x0Fu) << 12 | (static_cast<unsigned char>(s[1]) & 0x3Fu) << 6 |
         (static_cast<unsigned char>(s[2]) & 0x3Fu);
    return 3;
  }
  return 0;
}

std::string_view WithoutTrailingSeparators(std::string_view path) {
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  return path;
}

bool IsCp932Lead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// The character of the well-formed three-byte sequence of `s` that byte `i` is part of, when
// it is a character without case of the kinds Japanese names are made of (kana and the CJK
// ideographs), and where that sequence starts; 0 otherwise.
std::uint32_t CaselessAt(std::string_view s, std::size_t i, std::size_t* start) {
  std::size_t at = i;
  while (at > 0 && i - at < 2 && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80) --at;
  std::uint32_t c;
  if (at + 3 > s.size() || NextCharacter(s.substr(at, 3), &c) != 3) return 0;
  *start = at;
  const bool caseless =
      (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF);
  return caseless ? c : 0;
}

}  // namespace

// WindowsNameOrder, quicker where it can be. That order compares UTF-16 code units after
// simple uppercasing, which folds a-z and no other ASCII byte, and leaves characters without
// case alone. In UTF-8 an ASCII byte always stands for itself, and a lead byte can never be
// taken into the character before it. So where two names agree (a-z folded) up to a first
// difference, what comes before the character holding it decodes alike, and the difference
// decides: between two ASCII bytes, by their folded values; between two characters without
// case that start at the same byte, by their code points. The other differences go to
// WindowsNameOrder itself.
bool ListingOrder(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x == y) continue;
    if ((x | y) >= 0x80) {
      // Only two characters that start at the same byte, after the same bytes, line up.
      std::size_t at_x = 0, at_y = 1;
      const std::uint32_t cx = CaselessAt(a, i, &at_x), cy = CaselessAt(b, i, &at_y);
      if (cx != 0 && cy != 0 && at_x == at_y) return cx < cy;
      break;
    }
    if (x >= 'a' && x <= 'z') x -= 'a' - 'A';
    if (y >= 'a' && y <= 'z') y -= 'a' - 'A';
    if (x != y) return x < y;
  }
  return WindowsNameOrder(a, b);
}

namespace {

// Bytes compared with a-z folded, ties broken by the raw bytes. For names of ASCII and of
// characters without case below U+10000 (all the names of a usual engine folder) this is
// WindowsNameOrder, at a fraction of its cost; ListFolder checks that it was.
bool FoldedBytesBefore(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x == y) continue;
    if (x >= 'a' && x <= 'z') x -= 'a' - 'A';
    if (y >= 'a' && y <= 'z') y -= 'a' - 'A';
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

// Whether two names whose FoldedPrefix values are `a` < `b` first differ, a-z folded, in two
// ASCII bytes: then ListingOrder puts them in that order too, without a look at the names.
bool AsciiDecides(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t differ = a ^ b;
  if (differ == 0) return false;
  const int shift = 56 - (__builtin_clzll(differ) & ~7);
  const unsigned x = (a >> shift) & 0xFF, y = (b >> shift) & 0xFF;
  return x != 0 && x < 0x80 && y < 0x80;
}

// The first eight bytes of a name, a-z folded, as one number that orders as they do under
// FoldedBytesBefore; a shorter name is padded with zeros, which no name holds. Most names of
// a folder differ there, and then one comparison of numbers orders them.
std::uint64_t FoldedPrefix(std::string_view name) {
  std::uint64_t prefix = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    unsigned char c = i < name.size() ? static_cast<unsigned char>(name[i]) : 0;
    if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
    prefix = prefix << 8 | c;
  }
  return prefix;
}

}  // namespace

// Converting a name with iconv costs far more than the rest of a file's share of a scan, and
// it took two conversions, there and back. Code page 932 keeps no state from one character to
// the next, so a name converts as its characters do one by one: what iconv does with each
// character is asked once, the first time it is met, and kept in a table.
struct PosixFileSystem::Converters {
  // What a character becomes. A code page 932 form is kept only when it comes back as the
  // same character, and only when it is one whole character of the code page by itself (a
  // single byte that is no lead byte, or a lead byte and one more): then a name's bytes
  // split back into the same characters, and the name comes back whole exactly when each of
  // its characters does.
  enum : std::uint32_t {
    kUnknown = 0,
    kRefused = 1,  // No form, or one that comes back as another character: no name with it.
    kUnusual = 2,  // Not vouched for by the table: the whole name goes to iconv.
    kOneByte = 1u << 16,
    kTwoBytes = 2u << 16,
  };

  iconv_t to_cp932 = iconv_open("CP932", "UTF-8");
  iconv_t from_cp932 = iconv_open("UTF-8", "CP932");
  std::string round_trip;  // Reused, so that checking a name allocates nothing once grown.
  std::string form;
  // One page of 256 characters at a time, made when a character of it is first met.
  std::array<std::unique_ptr<std::uint32_t[]>, 256> pages;

  ~Converters() {
    if (to_cp932 != reinterpret_cast<iconv_t>(-1)) iconv_close(to_cp932);
    if (from_cp932 != reinterpret_cast<iconv_t>(-1)) iconv_close(from_cp932);
  }

  std::uint32_t Form(std::uint32_t c, std::string_view utf8) {
    const std::unique_ptr<std::uint32_t[]>& page = pages[c >> 8];
    if (page != nullptr && page[c & 0xFF] != kUnknown) return page[c & 0xFF];
    return FirstForm(c, utf8);
  }

  [[gnu::noinline]] std::uint32_t FirstForm(std::uint32_t c, std::string_view utf8) {
    std::unique_ptr<std::uint32_t[]>& page = pages[c >> 8];
    if (page == nullptr) page = std::make_unique<std::uint32_t[]>(256);
    return page[c & 0xFF] = Learn(utf8);
  }

  std::uint32_t Learn(std::string_view utf8) {
    if (!Convert(to_cp932, utf8, &form)) return kRefused;
    const unsigned char b0 = static_cast<unsigned char>(form.empty() ? 0 : form[0]);
    std::uint32_t entry;
    if (form.size() == 1 && (b0 < 0x80 || (b0 >= 0xA1 && b0 <= 0xDF))) {
      entry = kOneByte | b0;
    } else if (form.size() == 2 && IsCp932Lead(b0)) {
      entry = kTwoBytes | b0 << 8 | static_cast<unsigned char>(form[1]);
    } else {
      return kUnusual;
    }
    if (!Convert(from_cp932, form, &round_trip)) return kRefused;
    if (round_trip == utf8) return entry;
    // Another single character: the name's bytes would differ there, so it can never match.
    std::uint32_t other;
    const bool one_character =
        !round_trip.empty() && NextCharacter(round_trip, &other) == round_trip.size();
    return one_character ? kRefused : kUnusual;
  }
};

// A folder's entries as read, before they are sorted; kept from one listing to the next so
// that the names reuse their room.
//
// It also keeps open the folders last listed, as long as each is inside the one before: on a
// walk, that is the folder being walked and the folders around it. A file or folder named
// inside one of them is then reached from it, relative, instead of by its whole path, which
// the system would otherwise look up component by component for every file of the walk. And
// the folder IdentifyFolder looked at is held open for the ListFolder that comes next, so
// that one opening serves both.
//
// Files are opened from reader threads while the walk goes on: a folder is closed only when
// the last that opens a file from it is done with it.
struct PosixFileSystem::Listing {
  using Folder = std::shared_ptr<const int>;
  struct OpenFolder {
    std::string path;  // Without trailing separators.
    Folder fd;
  };
  static Folder Own(int fd) {
    return Folder(new int(fd), [](const int* owned) {
      close(*owned);
      delete owned;
    });
  }
  // Deeper than any walk needs; past this a folder is simply not kept.
  static constexpr std::size_t kMaxOpenFolders = 64;
  // As much as the C library reads a folder with at once.
  static constexpr std::size_t kReadBytes = 32 * 1024;

  std::vector<FolderEntry> read;
  struct Sorted {
    std::uint64_t prefix;  // FoldedPrefix of the name.
    std::uint32_t index;   // Of the name in `read`.
  };
  std::vector<Sorted> order;
  std::mutex open_folders_mutex;         // Over open_folders alone.
  std::vector<OpenFolder> open_folders;  // Each inside the one before it.
  std::string held_path;                 // As IdentifyFolder was given it.
  int held_fd = -1;
  std::unique_ptr<char[]> buffer;  // For the folder's entries as the system gives them.

  ~Listing() {
    if (held_fd >= 0) close(held_fd);
  }

  void Hold(const std::string& path, int fd) {
    if (held_fd >= 0) close(held_fd);
    held_path.assign(path);
    held_fd = fd;
  }

  // The folder held for `path`, now the caller's; -1 when there is none.
  int TakeHeld(const std::string& path) {
    if (held_fd < 0 || held_path != path) return -1;
    const int fd = held_fd;
    held_fd = -1;
    return fd;
  }

  // Keeps `fd`, just listed as `path`, and lets go of the folders it is not inside.
  void Keep(std::string_view path, int fd) {
    std::lock_guard<std::mutex> lock(open_folders_mutex);
    while (!open_folders.empty() && !IsInside(path, open_folders.back().path)) {
      open_folders.pop_back();
    }
    if (open_folders.size() >= kMaxOpenFolders) {
      close(fd);
      return;
    }
    open_folders.push_back({std::string(path), Own(fd)});
  }

  // The descriptor of the open folder that `path` names an entry of, and the entry's name
  // (the tail of `path`); -1 when that folder is not open. A path with a trailing separator
  // is left alone (the look-up of such a path insists on a folder), and so is one that the
  // system would refuse as too long, so that it fails as it always did. `*held` keeps the
  // folder open for as long as the caller holds it.
  int Parent(const std::string& path, const char** name, Folder* held) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash + 1 == path.size() || path.size() >= PATH_MAX) {
      return -1;
    }
    const std::string_view parent(path.data(), slash);
    std::lock_guard<std::mutex> lock(open_folders_mutex);
    for (auto f = open_folders.rbegin(); f != open_folders.rend(); ++f) {
      if (f->path == parent) {
        *name = path.c_str() + slash + 1;
        *held = f->fd;
        return *f->fd;
      }
    }
    return -1;
  }

  // Whether `path` lies strictly inside `folder` (both without trailing separators).
  static bool IsInside(std::string_view path, std::string_view folder) {
    return path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/';
  }

  // Gives each entry of the open folder `fd` to `visit(name, type)`, as readdir would list
  // them; 0, or the errno readdir would have failed with.
  template <typename Visit>
  int ForEachEntry(int fd, Visit visit) {
#ifdef __linux__
    if (buffer == nullptr) buffer = std::make_unique<char[]>(kReadBytes);
    for (;;) {
      const ssize_t n = getdents64(fd, buffer.get(), kReadBytes);
      // A folder removed meanwhile ends its listing, as readdir has it.
      if (n < 0) return errno == ENOENT ? 0 : errno;
      if (n == 0) return 0;
      for (ssize_t at = 0; at < n;) {
        const auto* d = reinterpret_cast<const struct dirent64*>(buffer.get() + at);
        visit(d->d_name, d->d_type);
        at += d->d_reclen;
      }
    }
#else
    const int copy = dup(fd);
    DIR* dir = copy < 0 ? nullptr : fdopendir(copy);
    if (dir == nullptr) {
      const int error = errno;
      if (copy >= 0) close(copy);
      return error;
    }
    int error = 0;
    for (;;) {
      errno = 0;
      const dirent* d = readdir(dir);
      if (d == nullptr) {
        error = errno;
        break;
      }
      visit(d->d_name, d->d_type);
    }
    closedir(dir);
    return error;
#endif
  }
};

// How a folder is opened to be read, as opendir opens it.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK;

PosixFileSystem::PosixFileSystem()
    : converters_(std::make_unique<Converters>()), listing_(std::make_unique<Listing>()) {}
PosixFileSystem::~PosixFileSystem() = default;

namespace {

// IsForbiddenNameByte as a table, made from it once: every byte of every name goes through
// it, and a call and a search per byte cost more than all the rest of a name's check.
const std::array<bool, 256> kForbiddenNameBytes = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = IsForbiddenNameByte(static_cast<char>(c));
  return table;
}();

}  // namespace

std::size_t PosixFileSystem::MaxPathBytes() const {
  return std::numeric_limits<std::size_t>::max();
}

const LeadByteTable& PosixFileSystem::NameLeadBytes() const {
  // UTF-8 never hides a separator or a dot inside a character.
  return LeadByteTable::SingleByte();
}

Status PosixFileSystem::ExecutablePath(std::string* path) {
  std::string buffer(256, '\0');
  for (;;) {
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return ErrnoStatus("find", "/proc/self/exe", errno);
    if (static_cast<std::size_t>(n) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(n));
      *path = std::move(buffer);
      return Status::Ok();
    }
    buffer.resize(buffer.size() * 2);
  }
}

NameVerdict PosixFileSystem::EngineName(std::string_view native_name,
                                        std::string* engine_name) const {
  bool forbidden = false;
  unsigned char high = 0;
  for (char c : native_name) {
    forbidden |= kForbiddenNameBytes[static_cast<unsigned char>(c)];
    high |= static_cast<unsigned char>(c);
  }
  if (forbidden) return NameVerdict::kForbiddenCharacter;
  if (high < 0x80) {
    const NameVerdict whole = WholeNameVerdict(native_name);
    if (whole == NameVerdict::kOk) engine_name->assign(native_name);
    return whole;
  }
  Converters& c = *converters_;
  if (c.to_cp932 == reinterpret_cast<iconv_t>(-1) ||
      c.from_cp932 == reinterpret_cast<iconv_t>(-1)) {
    return NameVerdict::kNotRepresentable;
  }
  // No character takes more than two bytes in code page 932, nor less than one in UTF-8.
  engine_name->resize(native_name.size() * 2);
  char* out = engine_name->data();
  const std::uint32_t* ascii_forms = c.pages[0].get();
  for (std::size_t i = 0; i < native_name.size();) {
    // The ASCII runs between the other characters, looked up straight away.
    const unsigned char b = static_cast<unsigned char>(native_name[i]);
    if (b < 0x80 && ascii_forms != nullptr && ascii_forms[b] & Converters::kOneByte) {
      *out++ = static_cast<char>(ascii_forms[b]);
      ++i;
      continue;
    }
    std::uint32_t character;
    const std::size_t length = NextCharacter(native_name.substr(i), &character);
    if (length == 0) return WholeEngineName(native_name, engine_name);
    const std::uint32_t form = c.Form(character, native_name.substr(i, length));
    ascii_forms = c.pages[0].get();
    if (form == Converters::kRefused) return NameVerdict::kNotRepresentable;
    if (form == Converters::kUnusual) return WholeEngineName(native_name, engine_name);
    if (form & Converters::kTwoBytes) *out++ = static_cast<char>(form >> 8);
    *out++ = static_cast<char>(form);
    i += length;
  }
  engine_name->resize(static_cast<std::size_t>(out - engine_name->data()));
  return WholeNameVerdict(native_name);
}

NameVerdict PosixFileSystem::WholeEngineName(std::string_view native_name,
                                             std::string* engine_name) const {
  Converters& c = *converters_;
  // Some characters map into code page 932 one way only (the wave dash becomes the
  // full-width tilde); the engine could never open such a name, so it must come back intact.
  if (!Convert(c.to_cp932, native_name, engine_name) ||
      !Convert(c.from_cp932, *engine_name, &c.round_trip) || c.round_trip != native_name) {
    return NameVerdict::kNotRepresentable;
  }
  return WholeNameVerdict(native_name);
}

ProbeResult PosixFileSystem::Probe(const std::string& path) {
  if (path.empty() || EndsInSeparator(path)) return ProbeResult::kNothing;
  struct stat st;
  if (stat(path.c_str(), &st) == 0) {
    return S_ISDIR(st.st_mode) ? ProbeResult::kFolder : ProbeResult::kNonFolder;
  }
  // A dangling link is still an entry of that name.
  if (lstat(path.c_str(), &st) == 0) return ProbeResult::kNonFolder;
  return ProbeResult::kNothing;
}

Status PosixFileSystem::MakeFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0777) != 0) return ErrnoStatus("create the folder", path, errno);
  return Status::Ok();
}

Status PosixFileSystem::ListFolder(const std::string& path, std::vector<FolderEntry>* entries) {
  std::size_t left_out = 0;
  return List(path, nullptr, entries, &left_out);
}

Status PosixFileSystem::ListFolderFiltered(const std::string& path, NameFilter keep,
                                           std::vector<FolderEntry>* entries,
                                           std::size_t* left_out) {
  return List(path, keep, entries, left_out);
}

Status PosixFileSystem::List(const std::string& path, NameFilter keep,
                             std::vector<FolderEntry>* entries, std::size_t* left_out) {
  *left_out = 0;
  Listing& listing = *listing_;
  int fd = listing.TakeHeld(path);
  if (fd < 0) fd = open(path.c_str(), kFolderFlags);
  if (fd < 0) {
    entries->clear();
    return ErrnoStatus("list", path, errno);
  }
  std::vector<FolderEntry>& read = listing.read;
  std::size_t count = 0;
  const LeadByteTable& lead = NameLeadBytes();
  const int error = listing.ForEachEntry(fd, [&](const char* name, unsigned char type) {
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) return;
    const std::string_view name_view(name);
    bool via_link = false;
    if (type == DT_LNK || type == DT_UNKNOWN) {
      struct stat st;
      if (fstatat(fd, name, &st, 0) == 0) {
        via_link = type == DT_LNK;
        type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_FIFO;
      } else {
        type = DT_UNKNOWN;
      }
    }
    // Left out before it costs anything more: most entries are never looked at again.
    if (keep != nullptr && type != DT_DIR && !keep(name_view, lead)) {
      ++*left_out;
      return;
    }
    if (count == read.size()) read.emplace_back();
    FolderEntry& entry = read[count++];
    entry.name.assign(name_view);
    entry.via_link = via_link;
    entry.kind = type == DT_DIR       ? EntryKind::kFolder
                 : type == DT_REG     ? EntryKind::kRegularFile
                 : type == DT_UNKNOWN ? EntryKind::kBroken
                                      : EntryKind::kOther;
  });
  const Status status = error == 0 ? Status::Ok() : ErrnoStatus("list", path, error);
  listing.Keep(WithoutTrailingSeparators(path), fd);

  // Sorted by index, then handed over by swapping names: each name keeps its room, in the
  // caller's listing or in ours, and no name is copied. The cheap order is tried first;
  // since no two names of a folder are alike, it is WindowsNameOrder exactly when each name
  // comes before the next by that order, and otherwise the exact order sorts them again.
  std::vector<Listing::Sorted>& order = listing.order;
  order.resize(count);
  for (std::size_t k = 0; k < count; ++k) {
    order[k] = {FoldedPrefix(read[k].name), static_cast<std::uint32_t>(k)};
  }
  std::sort(order.begin(), order.end(),
            [&read](const Listing::Sorted& a, const Listing::Sorted& b) {
              if (a.prefix != b.prefix) return a.prefix < b.prefix;
              return FoldedBytesBefore(read[a.index].name, read[b.index].name);
            });
  for (std::size_t k = 1; k < count; ++k) {
    if (AsciiDecides(order[k - 1].prefix, order[k].prefix)) continue;
    if (!ListingOrder(read[order[k - 1].index].name, read[order[k].index].name)) {
      std::sort(order.begin(), order.end(),
                [&read](const Listing::Sorted& a, const Listing::Sorted& b) {
                  return ListingOrder(read[a.index].name, read[b.index].name);
                });
      break;
    }
  }
  entries->resize(count);
  for (std::size_t k = 0; k < count; ++k) {
    FolderEntry& to = (*entries)[k];
    FolderEntry& from = read[order[k].index];
    to.name.swap(from.name);
    to.kind = from.kind;
    to.via_link = from.via_link;
  }
  return status;
}

Status PosixFileSystem::IdentifyFolder(const std::string& path, FolderIdentity* identity) {
  struct stat st;
  const char* name = nullptr;
  Listing::Folder held;
  const int parent = listing_->Parent(path, &name, &held);
  // Opened, to be listed next; a folder that cannot be opened may still be looked at.
  const int fd =
      parent >= 0 ? openat(parent, name, kFolderFlags) : open(path.c_str(), kFolderFlags);
  if (fd >= 0 && fstat(fd, &st) == 0) {
    listing_->Hold(path, fd);
  } else {
    if (fd >= 0) close(fd);
    const int looked = parent >= 0 ? fstatat(parent, name, &st, 0) : stat(path.c_str(), &st);
    if (looked != 0) return ErrnoStatus("look at", path, errno);
  }
  identity->volume = static_cast<std::uint64_t>(st.st_dev);
  identity->index = static_cast<std::uint64_t>(st.st_ino);
  return Status::Ok();
}

Status PosixFileSystem::OpenForReading(const std::string& path,
                                       std::unique_ptr<FileReader>* reader) {
  // Non-blocking, so that an entry swapped for a FIFO after the listing cannot hang us.
  constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  const char* name = nullptr;
  Listing::Folder held;
  const int parent = listing_->Parent(path, &name, &held);
  const int fd = parent >= 0 ? openat(parent, name, kFlags) : open(path.c_str(), kFlags);
  if (fd < 0) return ErrnoStatus("open", path, errno);
  *reader = PosixReader::Make(fd, path);
  return Status::Ok();
}

Status PosixFileSystem::CreateNewFile(const std::string& path,
                                      std::unique_ptr<FileWriter>* writer) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return ErrnoStatus("create", path, errno);
  *writer = std::make_unique<PosixWriter>(fd, path);
  return Status::Ok();
}

Status PosixFileSystem::RenameReplacing(const std::string& from, const std::string& to) {
  // rename() asks nothing of the file it replaces, only of its folder, and root may write
  // anything: a file without a single write bit is how a user marks it read-only, so it is
  // looked at first. The entry itself counts, not what a link points to: only the entry is
  // replaced.
  struct stat st;
  if (lstat(to.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) &&
      (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    return Status(ErrorKind::kReadOnly, "replace", to, "the file is read-only");
  }
  if (rename(from.c_str(), to.c_str()) != 0) return ErrnoStatus("replace", to, errno);
  return Status::Ok();
}

Status PosixFileSystem::RenameNoReplace(const std::string& from, const std::string& to) {
#ifdef SYS_renameat2
  constexpr unsigned kRenameNoReplace = 1;
  if (syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), kRenameNoReplace) == 0) {
    return Status::Ok();
  }
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
    return ErrnoStatus("create", to, errno);
  }
#endif
  // A file system without an exclusive rename: a hard link is just as exclusive.
  if (link(from.c_str(), to.c_str()) != 0) return ErrnoStatus("create", to, errno);
  unlink(from.c_str());
  return Status::Ok();
}

Status PosixFileSystem::RemoveFile(const std::string& path) {
  if (unlink(path.c_str()) != 0) return ErrnoStatus("remove", path, errno);
  return Status::Ok();
}

Status PosixFileSystem::FileAge(const std::string& path, std::int64_t* seconds) {
  struct stat st;
  // The entry itself: a link is not the file it names.
  if (lstat(path.c_str(), &st) != 0) return ErrnoStatus("look at", path, errno);
  *seconds = static_cast<std::int64_t>(time(nullptr)) - static_cast<std::int64_t>(st.st_mtime);
  return Status::Ok();
}

std::uint32_t PosixFileSystem::ProcessId() const { return static_cast<std::uint32_t>(getpid()); }

}  // namespace rovanta
