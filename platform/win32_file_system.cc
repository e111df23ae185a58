#include "platform/win32_file_system.h"

#include <windows.h>

#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <limits>
#include <string>
#include <utility>

#include "platform/native_file_system.h"
#include "platform/process.h"
#include "platform/win32_file_facts.h"
#include "platform/windows_names.h"

namespace rovanta {

namespace {

// Wide paths reach 32767 characters; a module path longer than that cannot exist.
constexpr DWORD kMaxModulePath = 32768;

// The engine's code page, whatever the system's is.
constexpr UINT kCodePage = 932;

// ERROR_NO_SUCH_DEVICE, which the headers lack.
constexpr DWORD kErrorNoSuchDevice = 433;

ErrorKind KindOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_PATHNAME:
    // A name no entry can have, such as one holding a wildcard, names nothing.
    case ERROR_INVALID_NAME:
    // A file where a folder was expected, as ENOTDIR is on POSIX.
    case ERROR_DIRECTORY:
      return ErrorKind::kNotFound;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return ErrorKind::kAlreadyExists;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return ErrorKind::kInUse;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_NETWORK_ACCESS_DENIED:
      return ErrorKind::kAccessDenied;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ErrorKind::kDiskFull;
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_INVALID_PARAMETER:
      return ErrorKind::kInvalidArgument;
  }
  return ErrorKind::kOther;
}

// Words for errors that Wine has no message for, though its file calls give them: without
// these the reason would be a bare number. Used on Windows too, so that both say the same.
const char* OwnWords(DWORD error) {
  switch (error) {
    // A Unix device that Wine cannot open as a file, such as a link to /dev/tty.
    case kErrorNoSuchDevice:
      return "it is a device, not a file";
  }
  return nullptr;
}

std::string SystemMessage(DWORD error) {
  if (const char* words = OwnWords(error)) return words;
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring wide;
  if (text != nullptr) {
    wide.assign(text, length);
    LocalFree(text);
  }
  // System messages end in a full stop and CR LF, which would end up inside our sentence.
  while (!wide.empty() && (wide.back() == L'\r' || wide.back() == L'\n' || wide.back() == L' ' ||
                           wide.back() == L'.')) {
    wide.pop_back();
  }
  // In code page 932 like the paths it is told beside; this is prose, so a look-alike for a
  // character the code page lacks is better than none.
  std::string message;
  if (!wide.empty()) {
    const int size = WideCharToMultiByte(kCodePage, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
    if (size > 0) {
      message.resize(static_cast<std::size_t>(size));
      WideCharToMultiByte(kCodePage, 0, wide.data(), static_cast<int>(wide.size()), message.data(),
                          size, nullptr, nullptr);
    }
  }
  if (message.empty()) message = "error " + std::to_string(error);
  return message;
}

Status Win32Status(const char* what, const std::string& path, DWORD error) {
  return Status(KindOf(error), what, path, SystemMessage(error));
}

// A function of kernel32 that Windows XP lacks; null there.
template <typename Function>
Function Kernel32Function(const char* name) {
  const HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
  const FARPROC found = kernel32 != nullptr ? GetProcAddress(kernel32, name) : nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(found));
}

// GetFileInformationByHandleEx (Vista on), with the classes of information asked of it.
using FileInformationFunction = BOOL(WINAPI*)(HANDLE, int, void*, DWORD);
constexpr int kFileBasicInfo = 0;
constexpr int kFileIdBothDirectoryInfo = 10;
constexpr int kFileIdBothDirectoryRestartInfo = 11;

// Where Windows has it, a file's facts are what it tells by that call, in a listing and of an
// open file alike: the change time, which no program sets back, and the file's id on its
// volume, which a copy put in its place does not have. Without it (XP) they are what the
// find data tell.
FileInformationFunction FileInformation() {
  static const auto function =
      Kernel32Function<FileInformationFunction>("GetFileInformationByHandleEx");
  return function;
}

// Where an entry of a listing by handle (the system's FILE_ID_BOTH_DIR_INFO) holds what is
// read of it; each entry starts on 8 bytes, as the buffer does.
constexpr std::size_t kEntryNext = 0;
constexpr std::size_t kEntryLastWrite = 24;
constexpr std::size_t kEntryChange = 32;
constexpr std::size_t kEntryEndOfFile = 40;
constexpr std::size_t kEntryAttributes = 56;
constexpr std::size_t kEntryNameBytes = 60;
constexpr std::size_t kEntryFileId = 96;
constexpr std::size_t kEntryName = 104;

// FILE_BASIC_INFO: four times and the attributes.
constexpr std::size_t kBasicChange = 24;
constexpr std::size_t kBasicBytes = 40;

template <typename T>
T At(const unsigned char* bytes, std::size_t offset) {
  T value;
  std::memcpy(&value, bytes + offset, sizeof value);
  return value;
}

bool IsDotOrDotDot(const wchar_t* name, std::size_t length) {
  return (length == 1 && name[0] == L'.') || (length == 2 && name[0] == L'.' && name[1] == L'.');
}

bool IsDotOrDotDot(const wchar_t* name) {
  return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

// A name the system hands us, in code page 932: exactly, or with '?' for each character that
// has no exact spelling there. Windows would spell some of those by a "best fit" (U+00C5 as
// 'A', U+00E9 as 'e', the yen sign even as '\\'), which opens another file or none. Gives false
// when something was lost.
bool To932(const wchar_t* wide, int length, std::string* out) {
  out->clear();
  if (length == 0) return true;
  const int size =
      WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, wide, length, nullptr, 0, "?", nullptr);
  if (size <= 0) {
    out->push_back('?');
    return false;
  }
  out->resize(static_cast<std::size_t>(size));
  WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, wide, length, out->data(), size, "?",
                      nullptr);
  // Some characters map into the code page one way only (the wave dash becomes the full-width
  // tilde); reading the bytes back catches those as well.
  std::wstring back(static_cast<std::size_t>(length), L'\0');
  const int back_length = MultiByteToWideChar(kCodePage, 0, out->data(), size, back.data(), length);
  if (back_length == length && back.compare(0, std::wstring::npos, wide, length) == 0) {
    return true;
  }
  // What cannot be spelled must not pass for a name that can.
  if (out->find('?') == std::string::npos) out->push_back('?');
  return false;
}

// A name as the player reads it, whatever the code pages hold (FolderEntry::shown_name).
std::string ToUtf8(const wchar_t* wide, int length) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide, length, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) WideCharToMultiByte(CP_UTF8, 0, wide, length, out.data(), size, nullptr, nullptr);
  return out;
}

// A path for the wide calls; the ANSI calls would read it in the system's code page.
std::wstring ToWide(const std::string& path) {
  if (path.empty()) return std::wstring();
  const int length = static_cast<int>(path.size());
  const int size = MultiByteToWideChar(kCodePage, 0, path.data(), length, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
  if (size > 0) MultiByteToWideChar(kCodePage, 0, path.data(), length, wide.data(), size);
  return wide;
}

std::uint64_t Ticks(const FILETIME& time) {
  return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// The facts of the regular file `handle` is open on.
Status HandleFacts(HANDLE handle, const std::string& path, FileFacts* facts) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) {
    return Win32Status("look at", path, GetLastError());
  }
  if ((info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
    return Status(ErrorKind::kNotRegularFile, "look at", path, "it is not a regular file");
  }
  const std::uint64_t size =
      (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  const FileInformationFunction information = FileInformation();
  if (information == nullptr) {
    *facts = Win32FileFactsWithoutId(size, Ticks(info.ftCreationTime), Ticks(info.ftLastWriteTime));
    return Status::Ok();
  }
  alignas(8) unsigned char basic[kBasicBytes];
  if (!information(handle, kFileBasicInfo, basic, sizeof basic)) {
    return Win32Status("look at", path, GetLastError());
  }
  *facts =
      Win32FileFacts(size, Ticks(info.ftLastWriteTime), At<std::uint64_t>(basic, kBasicChange),
                     (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow);
  return Status::Ok();
}

class Win32Reader final : public FileReader {
 public:
  Win32Reader(HANDLE handle, std::string path) : handle_(handle), path_(std::move(path)) {}
  ~Win32Reader() override { CloseHandle(handle_); }

  Status Read(char* buffer, std::size_t capacity, std::size_t* got) override {
    // A disk file gives fewer bytes than asked only at its end: the read that would say so
    // is one more call per file for nothing.
    if (at_end_) {
      *got = 0;
      return Status::Ok();
    }
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(capacity, MAXDWORD));
    DWORD read = 0;
    if (!ReadFile(handle_, buffer, want, &read, nullptr)) {
      *got = 0;
      return Win32Status("read", path_, GetLastError());
    }
    at_end_ = read < want;
    *got = read;
    return Status::Ok();
  }

  Status Facts(FileFacts* facts) override { return HandleFacts(handle_, path_, facts); }

 private:
  HANDLE handle_;
  std::string path_;
  bool at_end_ = false;
};

class Win32Writer final : public FileWriter {
 public:
  Win32Writer(HANDLE handle, std::string path) : handle_(handle), path_(std::move(path)) {}
  ~Win32Writer() override {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }

  Status Write(std::string_view bytes) override {
    while (!bytes.empty()) {
      const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), MAXDWORD));
      DWORD written = 0;
      if (!WriteFile(handle_, bytes.data(), want, &written, nullptr)) {
        return Win32Status("write", path_, GetLastError());
      }
      // A success that wrote nothing would loop for ever.
      if (written == 0) return Win32Status("write", path_, ERROR_WRITE_FAULT);
      bytes.remove_prefix(written);
    }
    return Status::Ok();
  }

  Status Close() override {
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    // INVALID_HANDLE_VALUE is also the current process's pseudo-handle, which CloseHandle
    // would accept; a second Close must not look like a success.
    if (handle == INVALID_HANDLE_VALUE) return Win32Status("write", path_, ERROR_INVALID_HANDLE);
    if (!CloseHandle(handle)) return Win32Status("write", path_, GetLastError());
    return Status::Ok();
  }

 private:
  HANDLE handle_;
  std::string path_;
};

}  // namespace

std::int64_t Win32TimeNs(std::uint64_t ticks) {
  // 1970-01-01 in 100 ns since 1601-01-01.
  constexpr std::uint64_t kUnixEpoch = 116444736000000000;
  constexpr std::uint64_t kLimit = std::numeric_limits<std::int64_t>::max() / 100;
  if (ticks >= kUnixEpoch) {
    const std::uint64_t after = ticks - kUnixEpoch;
    return after > kLimit ? std::numeric_limits<std::int64_t>::max()
                          : static_cast<std::int64_t>(after * 100);
  }
  const std::uint64_t before = kUnixEpoch - ticks;
  return before > kLimit ? std::numeric_limits<std::int64_t>::min()
                         : -static_cast<std::int64_t>(before * 100);
}

FileFacts Win32FileFacts(std::uint64_t size, std::uint64_t last_write, std::uint64_t changed,
                         std::uint64_t file_id) {
  FileFacts facts;
  facts.size = size;
  facts.last_write_ns = Win32TimeNs(last_write);
  facts.changed_ns = Win32TimeNs(changed);
  facts.identity = file_id;
  return facts;
}

FileFacts Win32FileFactsWithoutId(std::uint64_t size, std::uint64_t creation,
                                  std::uint64_t last_write) {
  FileFacts facts;
  facts.size = size;
  facts.last_write_ns = Win32TimeNs(last_write);
  facts.identity = creation;
  return facts;
}

bool ListedFileFacts(const WIN32_FIND_DATAW& data, FileFacts* facts) {
  constexpr DWORD kNotAFile =
      FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_REPARSE_POINT;
  if ((data.dwFileAttributes & kNotAFile) != 0) return false;
  const std::uint64_t size =
      (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  *facts = Win32FileFactsWithoutId(size, Ticks(data.ftCreationTime), Ticks(data.ftLastWriteTime));
  return true;
}

bool ListedFileFacts(const unsigned char* entry, FileFacts* facts) {
  constexpr DWORD kNotAFile =
      FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_REPARSE_POINT;
  if ((At<DWORD>(entry, kEntryAttributes) & kNotAFile) != 0) return false;
  *facts = Win32FileFacts(
      At<std::uint64_t>(entry, kEntryEndOfFile), At<std::uint64_t>(entry, kEntryLastWrite),
      At<std::uint64_t>(entry, kEntryChange), At<std::uint64_t>(entry, kEntryFileId));
  return true;
}

// The functions a listing looks up are looked up here, on the thread that makes the file
// system: under Wine a look-up waits for the loader's lock, which a window thread loading the
// common controls beside a start holds for tens of milliseconds.
Win32FileSystem::Win32FileSystem() : FileSystem(ThisProcess().Id()) { FileInformation(); }

Status Win32FileSystem::FullPath(const std::string& path, std::string* full) {
  const std::wstring wide = ToWide(path);
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD size = static_cast<DWORD>(buffer.size());
    const DWORD n = GetFullPathNameW(wide.c_str(), size, buffer.data(), nullptr);
    if (n == 0) return Win32Status("find the full path of", path, GetLastError());
    // Too small a buffer gives the size it needs, the terminating NUL counted.
    if (n < size) {
      buffer.resize(n);
      break;
    }
    buffer.resize(n);
  }
  // A character code page 932 cannot spell still takes its place, as '?': the path is for
  // measuring, and To932 would add a '?' of its own to a path spelled one way only.
  const int length = static_cast<int>(buffer.size());
  const int bytes = WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, buffer.data(), length,
                                        nullptr, 0, "?", nullptr);
  full->assign(static_cast<std::size_t>(bytes > 0 ? bytes : 0), '\0');
  if (bytes > 0) {
    WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, buffer.data(), length, full->data(), bytes,
                        "?", nullptr);
  }
  // "C:\game\" is the folder "C:\game"; "C:\" keeps its separator.
  if (full->size() > 1 && EndsInSeparator(*full) && (*full)[full->size() - 2] != ':') {
    full->pop_back();
  }
  return Status::Ok();
}

ProbeResult Win32FileSystem::Probe(const std::string& path) {
  if (path.empty() || EndsInSeparator(path)) return ProbeResult::kNothing;
  WIN32_FIND_DATAW data;
  const HANDLE find = FindFirstFileW(ToWide(path).c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return ProbeResult::kNothing;
  FindClose(find);
  return (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? ProbeResult::kFolder
                                                                 : ProbeResult::kNonFolder;
}

Status Win32FileSystem::MakeFolder(const std::string& path) {
  if (!CreateDirectoryW(ToWide(path).c_str(), nullptr)) {
    return Win32Status("create the folder", path, GetLastError());
  }
  return Status::Ok();
}

Status Win32FileSystem::ListFolder(const std::string& path, std::vector<FolderEntry>* entries) {
  std::size_t left_out = 0;
  return List(path, nullptr, entries, &left_out);
}

Status Win32FileSystem::ListFolderFiltered(const std::string& path, NameFilter keep,
                                           std::vector<FolderEntry>* entries,
                                           std::size_t* left_out) {
  return List(path, keep, entries, left_out);
}

namespace {

// The entry a listing gives for `wide` (`length` characters, not "." or ".."), with the
// attributes it tells, when `keep` keeps it: every name comes through To932, see there; the
// ones the filter drops are only counted, so that their room is `name`'s alone.
FolderEntry* AddEntry(const wchar_t* wide, int length, DWORD attributes,
                      FileSystem::NameFilter keep, const LeadByteTable& lead,
                      std::vector<FolderEntry>* entries, std::size_t* left_out, std::string* name) {
  const bool exact = To932(wide, length, name);
  const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if (!folder && keep != nullptr && !keep(*name, lead)) {
    ++*left_out;
    return nullptr;
  }
  FolderEntry& entry = entries->emplace_back();
  entry.name = *name;
  // The '?' tells the engine's side all it needs; the player needs to know which file.
  if (!exact) entry.shown_name = ToUtf8(wide, length);
  entry.via_link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  entry.kind = folder                                      ? EntryKind::kFolder
               : (attributes & FILE_ATTRIBUTE_DEVICE) != 0 ? EntryKind::kOther
                                                           : EntryKind::kRegularFile;
  return &entry;
}

}  // namespace

Status Win32FileSystem::List(const std::string& path, NameFilter keep,
                             std::vector<FolderEntry>* entries, std::size_t* left_out) {
  entries->clear();
  *left_out = 0;
  // "C:" means the current folder of drive C, which only a search pattern says.
  const bool bare_drive = path.size() == 2 && path[1] == ':';
  if (FileInformation() != nullptr && !bare_drive) {
    bool listed = false;
    Status status = ListByHandle(path, keep, entries, left_out, &listed);
    if (listed) return status;
    entries->clear();
    *left_out = 0;
  }
  // Where facts come by handle, the find data's would be others: none are told then.
  return ListByFind(path, keep, FileInformation() == nullptr, entries, left_out);
}

Status Win32FileSystem::ListByHandle(const std::string& path, NameFilter keep,
                                     std::vector<FolderEntry>* entries, std::size_t* left_out,
                                     bool* listed) {
  // Backup semantics is what lets CreateFile open a folder at all.
  const HANDLE folder = CreateFileW(ToWide(path).c_str(), FILE_LIST_DIRECTORY,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  // The find listing then tells why, in its own words.
  if (folder == INVALID_HANDLE_VALUE) return Status::Ok();
  const FileInformationFunction information = FileInformation();
  // Many entries a call: a folder of a few hundred scripts takes one or two.
  if (listing_buffer_.empty()) listing_buffer_.resize(kListingBufferBytes / sizeof(std::uint64_t));
  auto* buffer = reinterpret_cast<unsigned char*>(listing_buffer_.data());
  const DWORD buffer_bytes = static_cast<DWORD>(listing_buffer_.size() * sizeof(std::uint64_t));
  const LeadByteTable& lead = LeadByteTable::CodePage932();
  std::string name;
  Status status;
  for (int call = 0;; ++call) {
    const int what = call == 0 ? kFileIdBothDirectoryRestartInfo : kFileIdBothDirectoryInfo;
    if (!information(folder, what, buffer, buffer_bytes)) {
      const DWORD error = GetLastError();
      if (error == ERROR_NO_MORE_FILES) break;
      // A file system that cannot list so (some network shares): the find listing can.
      if (call == 0) {
        CloseHandle(folder);
        return Status::Ok();
      }
      status = Win32Status("list", path, error);
      break;
    }
    for (std::size_t at = 0;;) {
      const unsigned char* entry = buffer + at;
      const auto* wide = reinterpret_cast<const wchar_t*>(entry + kEntryName);
      const std::size_t length = At<DWORD>(entry, kEntryNameBytes) / sizeof(wchar_t);
      if (!IsDotOrDotDot(wide, length)) {
        FolderEntry* added =
            AddEntry(wide, static_cast<int>(length), At<DWORD>(entry, kEntryAttributes), keep, lead,
                     entries, left_out, &name);
        // Free with the name, so that a file the cache knows needs no call at all.
        if (added != nullptr) added->has_facts = ListedFileFacts(entry, &added->facts);
      }
      const DWORD next = At<DWORD>(entry, kEntryNext);
      if (next == 0 || at + next >= buffer_bytes) break;
      at += next;
    }
  }
  CloseHandle(folder);
  *listed = true;
  return status;
}

Status Win32FileSystem::ListByFind(const std::string& path, NameFilter keep, bool with_facts,
                                   std::vector<FolderEntry>* entries, std::size_t* left_out) {
  std::string pattern = path;
  // "C:" means the current folder of drive C, which "C:\" would not.
  const bool bare_drive = path.size() == 2 && path[1] == ':';
  if (!bare_drive && !EndsInSeparator(path)) pattern += '\\';
  pattern += '*';
  const std::wstring wide_pattern = ToWide(pattern);

  // The basic information leaves out the short names, which the system would otherwise make
  // up for every entry, and the large fetch takes many entries per call. Everything the walk
  // needs of an entry is in what the listing gives: nothing is asked again per file. Windows
  // before 7 knows neither and refuses both as a bad parameter.
  WIN32_FIND_DATAW data;
  HANDLE find = INVALID_HANDLE_VALUE;
  if (basic_listing_.load(std::memory_order_relaxed)) {
    find = FindFirstFileExW(wide_pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                            nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE && GetLastError() == ERROR_INVALID_PARAMETER) {
      basic_listing_.store(false, std::memory_order_relaxed);
    }
  }
  if (!basic_listing_.load(std::memory_order_relaxed)) {
    find = FindFirstFileExW(wide_pattern.c_str(), FindExInfoStandard, &data, FindExSearchNameMatch,
                            nullptr, 0);
  }
  if (find == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // A folder without even "." and "..", such as the root of some drives, finds nothing.
    if (error == ERROR_FILE_NOT_FOUND) {
      const DWORD attributes = GetFileAttributesW(ToWide(path).c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return Status::Ok();
      }
    }
    return Win32Status("list", path, error);
  }
  Status status;
  const LeadByteTable& lead = LeadByteTable::CodePage932();
  std::string name;
  for (;;) {
    if (!IsDotOrDotDot(data.cFileName)) {
      FolderEntry* added = AddEntry(data.cFileName, static_cast<int>(wcslen(data.cFileName)),
                                    data.dwFileAttributes, keep, lead, entries, left_out, &name);
      if (added != nullptr && with_facts) added->has_facts = ListedFileFacts(data, &added->facts);
    }
    if (!FindNextFileW(find, &data)) {
      const DWORD error = GetLastError();
      if (error != ERROR_NO_MORE_FILES) status = Win32Status("list", path, error);
      break;
    }
  }
  FindClose(find);
  return status;
}

Status Win32FileSystem::IdentifyFolder(const std::string& path, FolderIdentity* identity) {
  // Backup semantics is what lets CreateFile open a folder at all.
  const HANDLE handle = CreateFileW(ToWide(path).c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return Win32Status("look at", path, GetLastError());
  BY_HANDLE_FILE_INFORMATION info;
  const BOOL got = GetFileInformationByHandle(handle, &info);
  const DWORD error = GetLastError();
  CloseHandle(handle);
  if (!got) return Win32Status("look at", path, error);
  identity->volume = info.dwVolumeSerialNumber;
  identity->index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return Status::Ok();
}

Status Win32FileSystem::QueryFileFacts(const std::string& path, FileFacts* facts) {
  // Opened for its attributes alone, which no other program's sharing refuses, and without
  // FILE_FLAG_OPEN_REPARSE_POINT: a link is followed to the file OpenForReading would read. A
  // folder opens too (backup semantics), so that it is told for what it is, not as a refusal.
  const HANDLE handle = CreateFileW(ToWide(path).c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return Win32Status("look at", path, GetLastError());
  const Status status = HandleFacts(handle, path, facts);
  CloseHandle(handle);
  return status;
}

Status Win32FileSystem::OpenForReading(const std::string& path,
                                       std::unique_ptr<FileReader>* reader) {
  const HANDLE handle = CreateFileW(ToWide(path).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return Win32Status("open", path, GetLastError());
  // A name such as "aux.txt" opens a serial port wherever it stands, and a read from one may
  // wait for ever. The walk never opens such names; this is for every other way one comes.
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    CloseHandle(handle);
    return Status(ErrorKind::kNotRegularFile, "open", path, "it is a device, not a file");
  }
  *reader = std::make_unique<Win32Reader>(handle, path);
  return Status::Ok();
}

Status Win32FileSystem::CreateNewFile(const std::string& path,
                                      std::unique_ptr<FileWriter>* writer) {
  const HANDLE handle = CreateFileW(ToWide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return Win32Status("create", path, GetLastError());
  *writer = std::make_unique<Win32Writer>(handle, path);
  return Status::Ok();
}

Status Win32FileSystem::RenameReplacing(const std::string& from, const std::string& to) {
  // Windows refuses to replace a read-only file, but only as "access denied", which a file
  // held open by another program gives too; Wine replaces it, and the mark with it.
  const DWORD attributes = GetFileAttributesW(ToWide(to).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
      (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    return Status(ErrorKind::kReadOnly, "replace", to, "the file is read-only");
  }
  if (!MoveFileExW(ToWide(from).c_str(), ToWide(to).c_str(), MOVEFILE_REPLACE_EXISTING)) {
    return Win32Status("replace", to, GetLastError());
  }
  return Status::Ok();
}

Status Win32FileSystem::RenameNoReplace(const std::string& from, const std::string& to) {
  // A new link is made only where no entry of that name is, in one step, on every system.
  // A rename without MOVEFILE_REPLACE_EXISTING is one step on Windows, but Wine looks for
  // `to` first and renames after, and replaces a file another program made in between.
  if (CreateHardLinkW(ToWide(to).c_str(), ToWide(from).c_str(), nullptr)) {
    // The file is in place; a temporary name that cannot be removed is only left over.
    DeleteFileW(ToWide(from).c_str());
    return Status::Ok();
  }
  const DWORD error = GetLastError();
  // Volumes without hard links (FAT) say so; Wine on them is refused by the system as it
  // would be refused access. The folder took the temporary file, so a refusal of a link
  // there is the volume's, and the rename, which asks the same of the folder, is left.
  if (error != ERROR_INVALID_FUNCTION && error != ERROR_NOT_SUPPORTED &&
      error != ERROR_ACCESS_DENIED) {
    return Win32Status("create", to, error);
  }
  if (!MoveFileExW(ToWide(from).c_str(), ToWide(to).c_str(), 0)) {
    return Win32Status("create", to, GetLastError());
  }
  return Status::Ok();
}

namespace {

using GetFinalPathFunction = DWORD(WINAPI*)(HANDLE, wchar_t*, DWORD, DWORD);
using SetFileInformationFunction = BOOL(WINAPI*)(HANDLE, int, void*, DWORD);

// The path of what `handle` is open on, as the system finds it, every link on the way
// followed: "\\?\C:\game\list.txt". Empty when the system cannot tell.
std::wstring FinalPathOf(GetFinalPathFunction final_path, HANDLE handle) {
  std::wstring path(MAX_PATH, L'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    // The flags 0 ask for the normalized name with its drive letter.
    const DWORD n = final_path(handle, path.data(), static_cast<DWORD>(path.size()), 0);
    if (n == 0) break;
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    // Too small: `n` is the room needed, the terminating NUL included.
    path.resize(n);
  }
  return std::wstring();
}

}  // namespace

Status Win32FileSystem::RemoveFile(const std::string& path) {
  static const auto final_path =
      Kernel32Function<GetFinalPathFunction>("GetFinalPathNameByHandleW");
  static const auto set_information =
      Kernel32Function<SetFileInformationFunction>("SetFileInformationByHandle");
  const std::wstring wide = ToWide(path);
  if (final_path == nullptr || set_information == nullptr) {
    // Windows XP, which has no links to files: the name is the file's own.
    if (!DeleteFileW(wide.c_str())) return Win32Status("remove", path, GetLastError());
    return Status::Ok();
  }
  // The entry itself, a link not followed where the system marks links. Wine does not: it
  // shows a Unix link to a file as that file and opens the file it leads to, and a removal
  // by the link's name removes that file. So the file opened must be found where the name
  // is, in the folder that holds it; then it is removed through this very handle.
  const HANDLE file = CreateFileW(wide.c_str(), DELETE | FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Win32Status("remove", path, GetLastError());
  const std::size_t separator = FindLastSeparator(path, '\\', LeadByteTable::CodePage932());
  const std::string folder = separator == std::string::npos ? "." : path.substr(0, separator + 1);
  const HANDLE folder_handle =
      CreateFileW(ToWide(folder).c_str(), FILE_READ_ATTRIBUTES,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                  FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  std::wstring expected;
  if (folder_handle != INVALID_HANDLE_VALUE) {
    expected = FinalPathOf(final_path, folder_handle);
    CloseHandle(folder_handle);
  }
  const std::wstring found = FinalPathOf(final_path, file);
  Status status;
  // Where the system cannot tell (a drive that does not answer), nothing is removed: a file
  // left is a temporary one, a file lost may be the player's. Compared exactly, case too:
  // under Wine a link may lead to a name that differs from its own only in case.
  if (expected.empty() || found.empty()) {
    status = Status(ErrorKind::kOther, "remove", path,
                    "the system cannot tell whether it is a link to another file");
  } else {
    if (expected.back() != L'\\') expected += L'\\';
    expected += ToWide(path.substr(separator == std::string::npos ? 0 : separator + 1));
    if (found != expected) {
      status = Status(ErrorKind::kOther, "remove", path,
                      "it is a link to another file, which removing it would remove");
    }
  }
  if (status.ok()) {
    // FILE_DISPOSITION_INFO, and FileDispositionInfo of FILE_INFO_BY_HANDLE_CLASS.
    struct {
      BOOLEAN delete_file;
    } disposition{TRUE};
    if (!set_information(file, 4, &disposition, sizeof disposition)) {
      status = Win32Status("remove", path, GetLastError());
    }
  }
  CloseHandle(file);
  return status;
}

Status Win32FileSystem::FileAge(const std::string& path, std::int64_t* seconds) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(ToWide(path).c_str(), GetFileExInfoStandard, &data)) {
    return Win32Status("look at", path, GetLastError());
  }
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  auto ticks = [](const FILETIME& t) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) |
                                     t.dwLowDateTime);
  };
  // Both in units of 100 nanoseconds.
  *seconds = (ticks(now) - ticks(data.ftLastWriteTime)) / 10000000;
  return Status::Ok();
}

namespace {

class Win32Process final : public Process {
 public:
  std::uint32_t Id() const override { return GetCurrentProcessId(); }

  // Found once: the path never changes while the process runs, and asking the loader for it
  // waits, under Wine, for whatever the loader is doing on another thread.
  Status ExecutablePath(std::string* path) const override {
    static const std::pair<Status, std::string> found = [] {
      std::string bytes;
      Status status = FindExecutablePath(&bytes);
      return std::pair<Status, std::string>(std::move(status), std::move(bytes));
    }();
    if (found.first.ok()) *path = found.second;
    return found.first;
  }

  static Status FindExecutablePath(std::string* path) {
    // Wide, so that a folder code page 932 can only spell by a best fit is an error rather than
    // the path of some other folder.
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
      const DWORD size = static_cast<DWORD>(buffer.size());
      const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), size);
      if (n == 0) return Win32Status("find", "the executable's path", GetLastError());
      // A result that fills the buffer was cut short (and, before Vista, is not terminated).
      if (n < size) {
        buffer.resize(n);
        break;
      }
      if (size >= kMaxModulePath) {
        return Win32Status("find", "the executable's path", ERROR_FILENAME_EXCED_RANGE);
      }
      buffer.resize(std::min<DWORD>(size * 2, kMaxModulePath));
    }
    std::string bytes;
    if (!To932(buffer.data(), static_cast<int>(buffer.size()), &bytes)) {
      return Status(ErrorKind::kNotRepresentable,
                    "cannot use the executable's path " + bytes +
                        ": code page 932 cannot hold some of its characters, so the engine could "
                        "not open it");
    }
    *path = std::move(bytes);
    return Status::Ok();
  }

  Status UserCacheFolder(std::string* path) const override {
    // Named whether it exists yet or not; SHGetFolderPathW, unlike the known folders of
    // Vista, Windows XP has too.
    wchar_t folder[MAX_PATH + 1] = {};
    const HRESULT found = SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_DONT_VERIFY,
                                           nullptr, SHGFP_TYPE_CURRENT, folder);
    if (FAILED(found) || folder[0] == L'\0') {
      return Status(ErrorKind::kNotFound, "cannot find the local application data folder: " +
                                              SystemMessage(static_cast<DWORD>(found)));
    }
    std::wstring wide(folder);
    if (wide.back() != L'\\') wide += L'\\';
    wide += L"Rovanta";
    std::string bytes;
    if (!To932(wide.data(), static_cast<int>(wide.size()), &bytes)) {
      return Status(ErrorKind::kNotRepresentable,
                    "cannot keep what Rovanta learns in " + bytes +
                        ": code page 932, which this program's paths are in, cannot hold some of "
                        "its characters");
    }
    *path = std::move(bytes);
    return Status::Ok();
  }
};

}  // namespace

const Process& ThisProcess() {
  static const Win32Process process;
  return process;
}

std::unique_ptr<FileSystem> MakeNativeFileSystem() { return std::make_unique<Win32FileSystem>(); }

}  // namespace rovanta
