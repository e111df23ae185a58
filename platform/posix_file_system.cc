#include "platform/posix_file_system.h"

#include "platform/name_order.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <iconv.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <limits>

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
  return Status(kind, std::string("cannot ") + what + " " + path + ": " + strerror(error));
}

class PosixReader final : public FileReader {
 public:
  PosixReader(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~PosixReader() override { close(fd_); }

  Status Read(char* buffer, std::size_t capacity, std::size_t* got) override {
    for (;;) {
      const ssize_t n = read(fd_, buffer, capacity);
      if (n >= 0) {
        *got = static_cast<std::size_t>(n);
        return Status::Ok();
      }
      if (errno != EINTR) {
        *got = 0;
        return ErrnoStatus("read", path_, errno);
      }
    }
  }

 private:
  int fd_;
  std::string path_;
};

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

}  // namespace

struct PosixFileSystem::Converters {
  iconv_t to_cp932 = iconv_open("CP932", "UTF-8");
  iconv_t from_cp932 = iconv_open("UTF-8", "CP932");
  std::string round_trip;  // Reused, so that checking a name allocates nothing once grown.
  ~Converters() {
    if (to_cp932 != reinterpret_cast<iconv_t>(-1)) iconv_close(to_cp932);
    if (from_cp932 != reinterpret_cast<iconv_t>(-1)) iconv_close(from_cp932);
  }
};

PosixFileSystem::PosixFileSystem() : converters_(std::make_unique<Converters>()) {}
PosixFileSystem::~PosixFileSystem() = default;

bool IsForbiddenNameByte(char byte) {
  const unsigned char c = static_cast<unsigned char>(byte);
  if (c < 0x20) return true;
  switch (c) {
    case '\\':
    case '/':
    case ':':
    case '*':
    case '?':
    case '"':
    case '<':
    case '>':
    case '|':
      return true;
  }
  return false;
}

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
  bool ascii = true;
  for (char c : native_name) {
    if (IsForbiddenNameByte(c)) return NameVerdict::kForbiddenCharacter;
    if (static_cast<unsigned char>(c) >= 0x80) ascii = false;
  }
  if (ascii) {
    engine_name->assign(native_name);
    return NameVerdict::kOk;
  }
  Converters& c = *converters_;
  if (c.to_cp932 == reinterpret_cast<iconv_t>(-1) ||
      c.from_cp932 == reinterpret_cast<iconv_t>(-1)) {
    return NameVerdict::kNotRepresentable;
  }
  // Some characters map into code page 932 one way only (the wave dash becomes the
  // full-width tilde); the engine could never open such a name, so it must come back intact.
  if (!Convert(c.to_cp932, native_name, engine_name) ||
      !Convert(c.from_cp932, *engine_name, &c.round_trip) || c.round_trip != native_name) {
    return NameVerdict::kNotRepresentable;
  }
  return NameVerdict::kOk;
}

ProbeResult PosixFileSystem::Probe(const std::string& path) {
  if (path.empty() || path.back() == '/') return ProbeResult::kNothing;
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
  entries->clear();
  DIR* dir = opendir(path.c_str());
  if (dir == nullptr) return ErrnoStatus("list", path, errno);
  const int dir_fd = dirfd(dir);
  Status status;
  for (;;) {
    errno = 0;
    const dirent* d = readdir(dir);
    if (d == nullptr) {
      if (errno != 0) status = ErrnoStatus("list", path, errno);
      break;
    }
    const char* name = d->d_name;
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
    FolderEntry entry;
    entry.name = name;
    unsigned char type = d->d_type;
    if (type == DT_LNK || type == DT_UNKNOWN) {
      struct stat st;
      if (fstatat(dir_fd, name, &st, 0) == 0) {
        entry.via_link = type == DT_LNK;
        type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_FIFO;
      } else {
        type = DT_UNKNOWN;
      }
    }
    entry.kind = type == DT_DIR       ? EntryKind::kFolder
                 : type == DT_REG     ? EntryKind::kRegularFile
                 : type == DT_UNKNOWN ? EntryKind::kBroken
                                      : EntryKind::kOther;
    entries->push_back(std::move(entry));
  }
  closedir(dir);
  std::sort(entries->begin(), entries->end(), [](const FolderEntry& a, const FolderEntry& b) {
    return WindowsNameOrder(a.name, b.name);
  });
  return status;
}

Status PosixFileSystem::IdentifyFolder(const std::string& path, FolderIdentity* identity) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return ErrnoStatus("look at", path, errno);
  identity->volume = static_cast<std::uint64_t>(st.st_dev);
  identity->index = static_cast<std::uint64_t>(st.st_ino);
  return Status::Ok();
}

Status PosixFileSystem::OpenForReading(const std::string& path,
                                       std::unique_ptr<FileReader>* reader) {
  // Non-blocking, so that an entry swapped for a FIFO after the listing cannot hang us.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return ErrnoStatus("open", path, errno);
  *reader = std::make_unique<PosixReader>(fd, path);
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
  if (rename(from.c_str(), to.c_str()) != 0) return ErrnoStatus("replace", to, errno);
  return Status::Ok();
}

Status PosixFileSystem::RenameNoReplace(const std::string& from, const std::string& to) {
#ifdef SYS_renameat2
  constexpr unsigned kRenameNoReplace = 1;
  if (syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), kRenameNoReplace) ==
      0) {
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

}  // namespace rovanta
