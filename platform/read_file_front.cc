#include "platform/read_file_front.h"

#include <algorithm>
#include <memory>

namespace rovanta {

namespace {

// Most plural and settings files are a few hundred bytes: a first read of this size takes
// one whole.
constexpr std::size_t kFirstReadBytes = 4096;

}  // namespace

Status ReadFileFront(FileSystem& fs, const std::string& path, std::size_t limit, std::string* bytes,
                     bool* cut) {
  bytes->clear();
  *cut = false;
  std::unique_ptr<FileReader> file;
  Status status = fs.OpenForReading(path, &file);
  if (!status.ok()) return status;
  // The window grows only for a long file, so that the storage a long file left behind is not
  // cleared again for every short one after it.
  std::size_t used = 0;
  bytes->resize(std::min(kFirstReadBytes, limit));
  while (true) {
    if (used == bytes->size()) {
      if (used >= limit) {
        *cut = true;
        break;
      }
      bytes->resize(std::min(limit, bytes->size() * 4));
    }
    std::size_t got = 0;
    status = file->Read(bytes->data() + used, bytes->size() - used, &got);
    if (!status.ok()) {
      bytes->clear();
      return status;
    }
    if (got == 0) break;
    used += got;
  }
  bytes->resize(used);
  return Status::Ok();
}

}  // namespace rovanta
