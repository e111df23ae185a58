/* Asks the system to drop from its cache the bytes of every file below ROOT
 * (posix_fadvise POSIX_FADV_DONTNEED), for a start that is as cold as it can be made without
 * the right to drop the whole cache. Folders and inodes stay cached, so this is warmer than a
 * start after booting.
 *
 * Usage: rovanta-bench-evict ROOT */

#define _GNU_SOURCE
#include <fcntl.h>
#include <ftw.h>
#include <stdio.h>
#include <unistd.h>

static int evict(const char* path, const struct stat* st, int type, struct FTW* ftw) {
  (void)st;
  (void)ftw;
  if (type != FTW_F) return 0;
  const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return 0;
  posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  close(fd);
  return 0;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: rovanta-bench-evict ROOT\n");
    return 2;
  }
  return nftw(argv[1], evict, 64, FTW_PHYS) == 0 ? 0 : 1;
}
