#include "platform/posix_file_system.h"

#include "platform/native_file_system.h"
#include "platform/process.h"
#include "platform/windows_listing_order.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <numeric>
#include <thread>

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

// Nanoseconds since 1970, the far ends of the range standing for whatever lies beyond them
// (ext4 keeps times up to the year 2446, past what 64 bits of nanoseconds reach).
std::int64_t Nanoseconds(const struct timespec& t) {
  constexpr std::int64_t kBillion = 1000000000;
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  const std::int64_t seconds = static_cast<std::int64_t>(t.tv_sec);
  if (seconds > (kMax - t.tv_nsec) / kBillion) return kMax;
  if (seconds < kMin / kBillion + 1) return kMin;
  return seconds * kBillion + t.tv_nsec;
}

// The facts of what `st` tells of, when it is a regular file.
Status FactsOf(const struct stat& st, const char* what, std::string_view path, FileFacts* facts) {
  if (!S_ISREG(st.st_mode)) {
    return Status(ErrorKind::kNotRegularFile, what, std::string(path), "it is not a regular file");
  }
  facts->size = static_cast<std::uint64_t>(st.st_size);
  facts->last_write_ns = Nanoseconds(st.st_mtim);
  facts->volume = static_cast<std::uint64_t>(st.st_dev);
  facts->identity = static_cast<std::uint64_t>(st.st_ino);
  facts->changed_ns = Nanoseconds(st.st_ctim);
  return Status::Ok();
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

  Status Facts(FileFacts* facts) override {
    struct stat st;
    const std::string_view path(path_data(), path_size_);
    if (fstat(fd_, &st) != 0) return ErrnoStatus("look at", std::string(path), errno);
    return FactsOf(st, "look at", path, facts);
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

// A lock over a few compares and a copy, taken by the walk and by every reader thread for each
// file: a mutex would put a waiter to sleep, and each unlock after that would cost a call
// into the system to wake it (the walk's most frequent call on a warm cache), while the
// holder is done within a fraction of what a sleep costs. A waiter that is kept waiting
// long (the holder lost its processor) gives its processor away.
class BriefLock {
 public:
  void lock() {
    for (unsigned turn = 1; held_.exchange(true, std::memory_order_acquire); ++turn) {
      while (held_.load(std::memory_order_relaxed)) {
        if (turn % 64 == 0) {
          std::this_thread::yield();
        } else {
#if defined(__i386__) || defined(__x86_64__)
          __builtin_ia32_pause();
#endif
        }
        ++turn;
      }
    }
  }
  void unlock() { held_.store(false, std::memory_order_release); }

 private:
  std::atomic<bool> held_{false};
};

std::string_view WithoutTrailingSeparators(std::string_view path) {
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  return path;
}

}  // namespace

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
  BriefLock open_folders_mutex;          // Over open_folders alone.
  std::vector<OpenFolder> let_go;        // The walk's alone: folders just left.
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
  // What is made, freed or closed is done outside the lock, which the readers wait for.
  void Keep(std::string_view path, int fd) {
    OpenFolder kept{std::string(path), Own(fd)};
    {
      std::lock_guard<BriefLock> lock(open_folders_mutex);
      while (!open_folders.empty() && !IsInside(path, open_folders.back().path)) {
        let_go.push_back(std::move(open_folders.back()));
        open_folders.pop_back();
      }
      if (open_folders.size() < kMaxOpenFolders) {
        // The room of the strings let go serves the next folders.
        open_folders.push_back(std::move(kept));
      }
    }
    let_go.clear();
  }

  // The descriptor of the open folder that `path` names an entry of, and the entry's name
  // (the tail of `path`); -1 when that folder is not open. A path with a trailing separator
  // is left alone (the look-up of such a path insists on a folder), and so is one that the
  // system would refuse as too long, so that it fails as it always did. `*held` keeps the
  // folder open for as long as the caller holds it.
  int Parent(const std::string& path, const char** name, Folder* held) {
    std::lock_guard<BriefLock> lock(open_folders_mutex);
    const OpenFolder* parent = FindParent(path, name);
    if (parent == nullptr) return -1;
    *held = parent->fd;
    return *parent->fd;
  }

  // Parent for the walk's thread, without the lock and without holding the folder: only that
  // thread changes open_folders or closes one (Keep), and the readers only read them. The
  // lock, which every reader takes for each file, and the count of the folder's holders, which
  // every reader changes, kept the walk waiting longer than its own look takes.
  int WalksParent(const std::string& path, const char** name) {
    const OpenFolder* parent = FindParent(path, name);
    return parent == nullptr ? -1 : *parent->fd;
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

 private:
  const OpenFolder* FindParent(const std::string& path, const char** name) const {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash + 1 == path.size() || path.size() >= PATH_MAX) {
      return nullptr;
    }
    const std::string_view parent(path.data(), slash);
    for (auto f = open_folders.rbegin(); f != open_folders.rend(); ++f) {
      if (f->path == parent) {
        *name = path.c_str() + slash + 1;
        return &*f;
      }
    }
    return nullptr;
  }
};

// How a folder is opened to be read, as opendir opens it.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK;

PosixFileSystem::PosixFileSystem()
    : FileSystem(ThisProcess().Id()), listing_(std::make_unique<Listing>()) {}
PosixFileSystem::~PosixFileSystem() = default;

std::size_t PosixFileSystem::MaxPathBytes() const {
  return std::numeric_limits<std::size_t>::max();
}

Status PosixFileSystem::FullPath(const std::string& path, std::string* full) {
  if (!path.empty() && path[0] == '/') {
    *full = ResolvePath("/", path, '/', LeadByteTable::SingleByte());
    return Status::Ok();
  }
  // getcwd with no buffer makes one as long as the path needs.
  char* current = getcwd(nullptr, 0);
  if (current == nullptr) return ErrnoStatus("find the full path of", path, errno);
  *full = ResolvePath(current, path, '/', LeadByteTable::SingleByte());
  std::free(current);
  return Status::Ok();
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
  const LeadByteTable& lead = LeadByteTable::SingleByte();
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
    // readdir tells no more than a name and a type; a stat per entry would double the walk.
    to.has_facts = false;
  }
  return status;
}

Status PosixFileSystem::IdentifyFolder(const std::string& path, FolderIdentity* identity) {
  struct stat st;
  const char* name = nullptr;
  const int parent = listing_->WalksParent(path, &name);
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

Status PosixFileSystem::QueryFileFacts(const std::string& path, FileFacts* facts) {
  const char* name = nullptr;
  Listing::Folder held;
  const int parent = listing_->Parent(path, &name, &held);
  struct stat st;
  const int looked = parent >= 0 ? fstatat(parent, name, &st, 0) : stat(path.c_str(), &st);
  if (looked != 0) return ErrnoStatus("look at", path, errno);
  return FactsOf(st, "look at", path, facts);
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

namespace {

class PosixProcess final : public Process {
 public:
  std::uint32_t Id() const override { return static_cast<std::uint32_t>(getpid()); }

  Status ExecutablePath(std::string* path) const override {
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

  Status UserCacheFolder(std::string* path) const override {
    // A relative XDG_CACHE_HOME is to be ignored, as the XDG rules have it; a relative HOME
    // would name another folder from each working folder.
    auto full = [](const char* value) { return value != nullptr && value[0] == '/'; };
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    std::string_view base;
    std::string_view tail;
    if (full(cache)) {
      base = cache;
      tail = "/rovanta";
    } else if (full(home)) {
      base = home;
      tail = "/.cache/rovanta";
    } else {
      return Status(ErrorKind::kNotFound,
                    "cannot find a folder to keep what Rovanta learns in: neither XDG_CACHE_HOME "
                    "nor HOME names a folder by its full path");
    }
    path->assign(WithoutTrailingSeparators(base));
    path->append(tail);
    return Status::Ok();
  }
};

}  // namespace

const Process& ThisProcess() {
  static const PosixProcess process;
  return process;
}

std::unique_ptr<FileSystem> MakeNativeFileSystem() { return std::make_unique<PosixFileSystem>(); }

}  // namespace rovanta
