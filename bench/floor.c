/* The least work any correct catalogue scan must do on an engine folder: list every folder
 * below script/ (readdir, trusting d_type), and open each .txt or .c regular file, read its
 * first 4 KiB once and close it. Nothing is sorted, converted, judged or kept; folders and
 * files are opened relative to their folder's descriptor, the cheapest lookup there is.
 * The catalogue build is measured against this.
 *
 * Usage: rovanta-bench-floor ROOT
 * Prints one line: the counts and the time of the walk in nanoseconds. */

#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

static unsigned long folders, files, opened;
static unsigned long long bytes_read;
/* On a cache-line boundary: the system copies into an unaligned buffer much more slowly on
 * some processors, and the floor must not pay for where a linker happened to put it. */
static _Alignas(64) char buffer[4096];

static int is_candidate(const char* name) {
  const char* dot = strrchr(name, '.');
  return dot != NULL && (strcmp(dot, ".txt") == 0 || strcmp(dot, ".c") == 0);
}

static void walk(int parent, const char* name) {
  const int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  DIR* dir = fdopendir(fd);
  if (dir == NULL) {
    close(fd);
    return;
  }
  ++folders;
  struct dirent* d;
  while ((d = readdir(dir)) != NULL) {
    const char* n = d->d_name;
    if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0'))) continue;
    unsigned char type = d->d_type;
    if (type == DT_UNKNOWN || type == DT_LNK) {
      /* Only where the listing cannot tell: a correct scan must find out too. */
      struct stat st;
      if (fstatat(fd, n, &st, 0) != 0) continue;
      type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
    }
    if (type == DT_DIR) {
      walk(fd, n);
      continue;
    }
    ++files;
    if (type != DT_REG || !is_candidate(n)) continue;
    const int f = openat(fd, n, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (f < 0) continue;
    ++opened;
    const ssize_t got = read(f, buffer, sizeof buffer);
    if (got > 0) bytes_read += (unsigned long long)got;
    close(f);
  }
  closedir(dir);
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: rovanta-bench-floor ROOT\n");
    return 2;
  }
  struct timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  const int root = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (root < 0) {
    perror(argv[1]);
    return 1;
  }
  walk(root, "script");
  close(root);
  clock_gettime(CLOCK_MONOTONIC, &end);
  const long long ns =
      (long long)(end.tv_sec - start.tv_sec) * 1000000000LL + (end.tv_nsec - start.tv_nsec);
  printf("folders=%lu files=%lu opened=%lu bytes=%llu ns=%lld\n", folders, files, opened,
         bytes_read, ns);
  return 0;
}
