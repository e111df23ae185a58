// Listing a real folder of arbitrarily named entries with the POSIX file system. The input is
// the names, separated by NUL bytes (those no name may hold are left out); a name that starts
// with '+' is made a folder, any other a file that holds its own name. The listing must hold
// every name once, of its kind, in WindowsNameOrder; the listing for a scan must be that one
// without the files not named like scripts, and count them; and each file, opened through the
// path the walk would build, must give back its name.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/script_check.h"
#include "platform/posix_file_system.h"
#include "platform/windows_names.h"

namespace {

void Fail(const char* what, std::string_view a = {}, std::string_view b = {}) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  for (std::string_view s : {a, b}) {
    for (unsigned char c : s) std::fprintf(stderr, "%02X ", c);
    std::fprintf(stderr, "|\n");
  }
  std::abort();
}

// One folder for the whole run, emptied before each input and removed at the end.
struct TemporaryFolder {
  TemporaryFolder() {
    const char* base = std::getenv("TMPDIR");
    path = std::string(base != nullptr ? base : "/tmp") + "/rovanta-fuzz-XXXXXX";
    if (mkdtemp(path.data()) == nullptr) Fail("cannot make a folder");
  }
  ~TemporaryFolder() {
    rovanta::PosixFileSystem fs;
    std::vector<rovanta::FolderEntry> entries;
    fs.ListFolder(path, &entries);
    for (const rovanta::FolderEntry& e : entries) {
      const std::string entry = path + "/" + e.name;
      e.kind == rovanta::EntryKind::kFolder ? rmdir(entry.c_str()) : unlink(entry.c_str());
    }
    rmdir(path.c_str());
  }
  std::string path;
};

const std::string& Folder() {
  static const TemporaryFolder folder;
  return folder.path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::set<std::string> names;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  while (!rest.empty() && names.size() < 16) {
    const std::size_t nul = rest.find('\0');
    const std::string name(rest.substr(0, nul));
    rest = nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1);
    if (name.empty() || name == "." || name == ".." || name.size() > 255 ||
        name.find('/') != std::string::npos) {
      continue;
    }
    names.insert(name);
  }

  const std::string& folder = Folder();
  rovanta::PosixFileSystem fs;
  std::vector<rovanta::FolderEntry> entries;
  if (!fs.ListFolder(folder, &entries).ok()) Fail("cannot list the folder");
  for (const rovanta::FolderEntry& e : entries) {
    const std::string path = folder + "/" + e.name;
    if (e.kind == rovanta::EntryKind::kFolder ? rmdir(path.c_str()) : unlink(path.c_str())) {
      Fail("cannot empty the folder", e.name);
    }
  }
  for (const std::string& name : names) {
    if (name[0] == '+') {
      if (mkdir((folder + "/" + name).c_str(), 0700) != 0) Fail("cannot make a folder", name);
      continue;
    }
    const int fd = open((folder + "/" + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || write(fd, name.data(), name.size()) != static_cast<ssize_t>(name.size())) {
      Fail("cannot make a file", name);
    }
    close(fd);
  }

  // As the walk does it: the folder is identified, then listed, then its files are opened.
  rovanta::FolderIdentity identity;
  if (!fs.IdentifyFolder(folder, &identity).ok()) Fail("cannot identify the folder");
  if (!fs.ListFolder(folder, &entries).ok()) Fail("cannot list the folder");
  std::set<std::string> listed;
  for (std::size_t k = 0; k < entries.size(); ++k) {
    const rovanta::EntryKind kind =
        entries[k].name[0] == '+' ? rovanta::EntryKind::kFolder : rovanta::EntryKind::kRegularFile;
    if (entries[k].kind != kind) Fail("kind", entries[k].name);
    listed.insert(entries[k].name);
    if (k > 0 && !rovanta::WindowsNameOrder(entries[k - 1].name, entries[k].name)) {
      Fail("listing out of order", entries[k - 1].name, entries[k].name);
    }
  }
  if (listed != names || entries.size() != names.size()) Fail("listing lost or made up names");

  std::vector<rovanta::FolderEntry> kept;
  std::size_t left_out = 0;
  if (!fs.ListFolderFiltered(folder, rovanta::IsScriptCandidateName, &kept, &left_out).ok()) {
    Fail("cannot list the folder for a scan");
  }
  std::vector<std::string> expected, got;
  for (const rovanta::FolderEntry& e : entries) {
    if (e.kind == rovanta::EntryKind::kFolder ||
        rovanta::IsScriptCandidateName(e.name, NameLeadBytes(fs.NativeNameEncoding()))) {
      expected.push_back(e.name);
    }
  }
  for (const rovanta::FolderEntry& e : kept) got.push_back(e.name);
  if (got != expected || left_out != entries.size() - kept.size()) Fail("listing for a scan");

  for (const rovanta::FolderEntry& e : entries) {
    if (e.kind == rovanta::EntryKind::kFolder) continue;
    std::unique_ptr<rovanta::FileReader> reader;
    if (!fs.OpenForReading(folder + "/" + e.name, &reader).ok()) Fail("cannot open", e.name);
    std::string back(e.name.size() + 1, '\0');
    std::size_t got = 0, total = 0;
    do {
      if (!reader->Read(back.data() + total, back.size() - total, &got).ok()) Fail("read");
      total += got;
    } while (got != 0 && total < back.size());
    back.resize(total);
    if (back != e.name) Fail("opened another file", e.name, back);
  }
  return 0;
}
