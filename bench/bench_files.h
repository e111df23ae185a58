#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace rovanta::bench {

/// Writes `contents` as the whole of the file `path`, made or emptied first.
inline bool WriteFile(const std::string& path, const std::string& contents) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) return false;
  const bool written =
      write(fd, contents.data(), contents.size()) == static_cast<ssize_t>(contents.size());
  return close(fd) == 0 && written;
}

}  // namespace rovanta::bench
