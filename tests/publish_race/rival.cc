// The other side of the publish race, a native Linux program: whenever a file other than the
// published ones is finished in FOLDER (the publisher's temporary file, just before it takes
// its name), it creates the next name not yet taken with an exclusive create, as any other
// program may, after a delay that keeps to the moment of the publisher's rename. Prints
// "rival NAME" for each file it created; it runs until it is sent SIGTERM. It writes
// "ready" to standard error once it is watching.
//
// Usage: rival FOLDER
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <string>

namespace {

bool IsPublishedName(const char* name) {
  // r, five digits, .txt
  if (strlen(name) != 10 || name[0] != 'r' || strcmp(name + 6, ".txt") != 0) return false;
  for (int i = 1; i < 6; ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
  }
  return true;
}

std::int64_t Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: rival FOLDER\n");
    return 2;
  }
  const int folder = open(argv[1], O_RDONLY | O_DIRECTORY);
  const int watch = inotify_init1(IN_NONBLOCK);
  if (folder < 0 || watch < 0 || inotify_add_watch(watch, argv[1], IN_CLOSE_WRITE) < 0) {
    fprintf(stderr, "rival: cannot watch %s: %s\n", argv[1], strerror(errno));
    return 1;
  }
  fprintf(stderr, "ready\n");
  alignas(inotify_event) char events[4096];
  long next = 0;  // The lowest name that may still be free.
  long attempts = 0;
  std::int64_t delay = 0;  // Nanoseconds from the temporary file's close to our create.
  char name[32];
  for (;;) {
    // Spinning, not sleeping: waking up would take longer than the moment we are after.
    const ssize_t n = read(watch, events, sizeof events);
    if (n <= 0) continue;
    bool finished = false;
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(events + at);
      if (e->len > 0 && !IsPublishedName(e->name)) finished = true;
      at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
    }
    if (!finished) continue;
    // The name being published is the lowest one not yet taken.
    struct stat st;
    for (;; ++next) {
      snprintf(name, sizeof name, "r%05ld.txt", next);
      if (fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0) break;
    }
    // The delay follows the moment the name is taken: longer after each win, shorter after
    // each loss, so that the creates keep landing around the publisher's rename, however long
    // the way to it is on this system; a little jitter spreads them over that moment.
    const std::int64_t until = Now() + delay + (attempts++ * 7919) % 2000;
    while (Now() < until) {
    }
    const int fd = openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
      if (errno == EEXIST) {  // The publisher was first.
        delay = delay > 1000 ? delay - 1000 : 0;
        continue;
      }
      fprintf(stderr, "rival: cannot create %s: %s\n", name, strerror(errno));
      return 1;
    }
    const std::string line = std::string("rival ") + name + "\n";
    const bool written = write(fd, "rival\r\n", 7) == 7;
    close(fd);
    if (!written ||
        write(STDOUT_FILENO, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
      fprintf(stderr, "rival: cannot write %s\n", name);
      return 1;
    }
    if (delay < 2000000) delay += 1000;
  }
}
