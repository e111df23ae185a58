/* The least work any correct catalogue scan must do on an engine folder: list every folder
 * below script/ (readdir, trusting d_type), and open each .txt or .c regular file, read its
 * first 4 KiB once and close it. Nothing is sorted, converted, judged or kept; folders and
 * files are opened relative to their folder's descriptor, the cheapest lookup there is.
 * The catalogue build is measured against this.
 *
 * Usage: rovanta-bench-floor ROOT [--threads N] [--stat | --walk]
 *   (none)       one thread, each candidate read as the walk meets it
 *   --threads N  the walk first, on one thread, keeping each folder that holds candidates open
 *                and the names of its candidates; then N threads share the candidates out
 *   --stat       one stat of each candidate in place of the open and the read: what a start
 *                that trusted a record of the last one would still have to ask (with
 *                --threads, on N threads)
 *   --walk       the listing alone: every folder read, no candidate touched
 * Prints one line: the counts and the time of the whole, listing and all, in nanoseconds. */

#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

enum Mode { kRead, kStat, kWalk };

static enum Mode mode = kRead;
static int threads = 0; /* 0: candidates read during the walk */
static unsigned long folders, files, opened;
static unsigned long long bytes_read;
/* On a cache-line boundary: the system copies into an unaligned buffer much more slowly on
 * some processors, and the floor must not pay for where a linker happened to put it. */
static _Alignas(64) char buffer[4096];

/* The candidates the walk leaves to the threads: the folder to open them in and where the
 * name starts in `names`. A folder kept open costs a descriptor; past the limit, the name is
 * its path from the root, which the lookup then walks again. */
struct Candidate {
  int folder;
  size_t name;
};
static struct Candidate* candidates;
static size_t candidate_count, candidate_room;
static char* names;
static size_t names_used, names_room;
static int* kept; /* folders kept open, closed at the end */
static size_t kept_count, kept_room;
static rlim_t descriptor_limit;
static int root_fd;

static void* grow(void* p, size_t* room, size_t need, size_t size) {
  if (need <= *room) return p;
  size_t n = *room ? *room : 1024;
  while (n < need) n *= 2;
  p = realloc(p, n * size);
  if (p == NULL) {
    perror("realloc");
    exit(1);
  }
  *room = n;
  return p;
}

static void add_candidate(int folder, const char* prefix, size_t prefix_length, const char* n) {
  const size_t length = strlen(n);
  names = grow(names, &names_room, names_used + prefix_length + length + 1, 1);
  candidates = grow(candidates, &candidate_room, candidate_count + 1, sizeof *candidates);
  candidates[candidate_count].folder = folder;
  candidates[candidate_count].name = names_used;
  ++candidate_count;
  memcpy(names + names_used, prefix, prefix_length);
  memcpy(names + names_used + prefix_length, n, length + 1);
  names_used += prefix_length + length + 1;
}

static int is_candidate(const char* name) {
  const char* dot = strrchr(name, '.');
  return dot != NULL && (strcmp(dot, ".txt") == 0 || strcmp(dot, ".c") == 0);
}

static void touch(int folder, const char* n, char* into) {
  if (mode == kStat) {
    struct stat st;
    if (fstatat(folder, n, &st, 0) == 0) __atomic_fetch_add(&opened, 1, __ATOMIC_RELAXED);
    return;
  }
  const int f = openat(folder, n, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (f < 0) return;
  __atomic_fetch_add(&opened, 1, __ATOMIC_RELAXED);
  const ssize_t got = read(f, into, 4096);
  if (got > 0) __atomic_fetch_add(&bytes_read, (unsigned long long)got, __ATOMIC_RELAXED);
  close(f);
}

/* `path` holds the folder's path from the root, `length` bytes, and is given back so. */
static void walk(int parent, const char* name, char* path, size_t length) {
  const int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  DIR* dir = fdopendir(fd);
  if (dir == NULL) {
    close(fd);
    return;
  }
  ++folders;
  int keep = -1; /* the descriptor this folder's candidates are opened in, once one is met */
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
      const size_t n_length = strlen(n);
      if (length + 1 + n_length >= 4096) continue;
      memcpy(path + length, n, n_length);
      path[length + n_length] = '/';
      path[length + n_length + 1] = '\0';
      walk(fd, n, path, length + n_length + 1);
      path[length] = '\0';
      continue;
    }
    ++files;
    if (mode == kWalk || type != DT_REG || !is_candidate(n)) continue;
    if (threads == 0) {
      touch(fd, n, buffer);
      continue;
    }
    if (keep < 0 && kept_count + 64 < descriptor_limit) {
      keep = dup(fd);
      if (keep >= 0) {
        kept = grow(kept, &kept_room, kept_count + 1, sizeof *kept);
        kept[kept_count++] = keep;
      }
    }
    if (keep >= 0) {
      add_candidate(keep, "", 0, n);
    } else {
      add_candidate(root_fd, path, length, n);
    }
  }
  closedir(dir);
}

static size_t next_candidate;

static void* reader(void* unused) {
  (void)unused;
  static _Thread_local _Alignas(64) char own[4096];
  for (;;) {
    const size_t first = __atomic_fetch_add(&next_candidate, 16, __ATOMIC_RELAXED);
    if (first >= candidate_count) return NULL;
    const size_t last = first + 16 < candidate_count ? first + 16 : candidate_count;
    for (size_t i = first; i < last; ++i) {
      touch(candidates[i].folder, names + candidates[i].name, own);
    }
  }
}

static void usage(void) {
  fprintf(stderr, "usage: rovanta-bench-floor ROOT [--threads N] [--stat | --walk]\n");
  exit(2);
}

int main(int argc, char** argv) {
  if (argc < 2) usage();
  for (int i = 2; i < argc; ++i) {
    if (strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
      char* end;
      const long n = strtol(argv[++i], &end, 10);
      if (*end != '\0' || n < 1 || n > 256) usage();
      threads = (int)n;
    } else if (strcmp(argv[i], "--stat") == 0 && mode == kRead) {
      mode = kStat;
    } else if (strcmp(argv[i], "--walk") == 0 && mode == kRead && threads == 0) {
      mode = kWalk;
    } else {
      usage();
    }
  }
  if (mode == kWalk && threads != 0) usage();
  /* As many folders kept open as the system lets this process have. */
  struct rlimit limit;
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
    getrlimit(RLIMIT_NOFILE, &limit);
    descriptor_limit = limit.rlim_cur;
  }
  struct timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  root_fd = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (root_fd < 0) {
    perror(argv[1]);
    return 1;
  }
  static char path[4096] = "script/";
  walk(root_fd, "script", path, strlen(path));
  if (threads > 0) {
    pthread_t* ids = calloc((size_t)threads, sizeof *ids);
    if (ids == NULL) return 1;
    for (int t = 0; t < threads; ++t) {
      if (pthread_create(&ids[t], NULL, reader, NULL) != 0) {
        fprintf(stderr, "rovanta-bench-floor: no thread\n");
        return 1;
      }
    }
    for (int t = 0; t < threads; ++t) pthread_join(ids[t], NULL);
    free(ids);
    for (size_t k = 0; k < kept_count; ++k) close(kept[k]);
  }
  close(root_fd);
  clock_gettime(CLOCK_MONOTONIC, &end);
  const long long ns =
      (long long)(end.tv_sec - start.tv_sec) * 1000000000LL + (end.tv_nsec - start.tv_nsec);
  printf("folders=%lu files=%lu opened=%lu bytes=%llu threads=%d kept=%zu ns=%lld\n", folders,
         files, opened, bytes_read, threads, kept_count, ns);
  return 0;
}
