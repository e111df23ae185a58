/* The least work any correct catalogue scan must do on an engine folder: list every folder
 * below script/ (readdir, trusting d_type), and open each .txt or .c regular file, read its
 * first 4 KiB once and close it. Nothing is sorted, converted, judged or kept; folders and
 * files are opened relative to their folder's descriptor, the cheapest lookup there is.
 * The catalogue build is measured against this.
 *
 * Usage: rovanta-bench-floor ROOT [--threads N] [--stat | --walk]
 *   (none)       one thread, each candidate read as the walk meets it
 *   --threads N  N threads read the candidates while the walk goes on, as the fastest correct
 *                program would: the walk hands them over in batches, wakes one thread only
 *                when all sleep or the work piles up, and reads with them once it has listed
 *                everything
 *   --stat       one stat of each candidate in place of the open and the read: what a start
 *                that trusted a record of the last one would still have to ask (with
 *                --threads, on N threads beside the walk)
 *   --walk       the listing alone: every folder read, no candidate touched
 * Prints one line: the counts and the time of the whole, listing and all, in nanoseconds. */

#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <linux/futex.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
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

/* The candidates the walk hands to the threads: the folder to open each in and its name.
 * They live in blocks that never move, so that the threads read them while the walk adds
 * more. A folder stays open until the last of its candidates is done, and is closed by
 * whoever did it: the descriptors in use stay few, and the system's table of them never has
 * to grow while threads run (growing it then waits for every processor to pass a quiescent
 * point, milliseconds on a virtual machine). */
struct Folder {
  DIR* dir;
  int pending; /* candidates not yet done, and one more while the walk lists the folder */
};
struct Candidate {
  struct Folder* folder;
  const char* name;
};
enum { kBlockShift = 12, kBlock = 1 << kBlockShift, kMaxBlocks = 1 << 14 };
static struct Candidate* blocks[kMaxBlocks];
static size_t candidate_count; /* the walk's alone */
/* Names, in arenas that never move either. */
enum { kArena = 1 << 20 };
static char* arena;
static size_t arena_used = kArena;
static size_t kept_count; /* folders kept open for the threads, all told */
static int root_fd;

/* The hand-over. The threads take candidates below `published`, kTake at a time from
 * `next_candidate`; the walk publishes every kPublishEvery. A thread with nothing to do
 * sleeps on `wake_word`, which every hand-over changes. Each wake is a call, and on a
 * virtual machine an interrupt to another processor, so the walk makes as few as it can:
 * one thread at most, and only when every thread sleeps or the work piles up; a thread that
 * takes a batch and sees more wakes the next itself, off the walk's path. And the last
 * thread to run out waits a little, awake, for the next batch, which on a warm cache comes
 * within tens of microseconds. */
enum { kPublishEvery = 32, kTake = 16, kPileUp = 4 * kTake };
static const long long kStayAwake = 200 * 1000;
static size_t published;
static uint32_t wake_word;
static size_t next_candidate;
static int sleepers;
static int awake_waiting; /* a thread waits awake */
static int walk_done;
/* A folder listed this long after the last hand-over gives its candidates at once: the
 * listing was slow (a disk), and the next one may be too, while the threads sit idle. */
static const long long kStale = 100 * 1000;
static long long last_publish;

static long long now_ns(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

static void* need(void* p) {
  if (p == NULL) {
    perror("malloc");
    exit(1);
  }
  return p;
}

static void add_candidate(struct Folder* folder, const char* n) {
  const size_t length = strlen(n);
  if (arena_used + length + 1 > kArena) {
    arena = need(malloc(kArena));
    arena_used = 0;
  }
  char* name = arena + arena_used;
  memcpy(name, n, length + 1);
  arena_used += length + 1;
  const size_t block = candidate_count >> kBlockShift;
  if (block >= kMaxBlocks) {
    fprintf(stderr, "rovanta-bench-floor: too many candidates\n");
    exit(1);
  }
  if (blocks[block] == NULL) blocks[block] = need(malloc(kBlock * sizeof(struct Candidate)));
  blocks[block][candidate_count & (kBlock - 1)] = (struct Candidate){folder, name};
  ++candidate_count;
}

static void wake_one(void) { syscall(SYS_futex, &wake_word, FUTEX_WAKE_PRIVATE, 1, NULL, NULL, 0); }

static void publish(void) {
  __atomic_store_n(&published, candidate_count, __ATOMIC_RELEASE);
  __atomic_fetch_add(&wake_word, 1, __ATOMIC_SEQ_CST);
  last_publish = now_ns();
  const int asleep = __atomic_load_n(&sleepers, __ATOMIC_SEQ_CST);
  if (asleep == 0) return;
  const size_t waiting = candidate_count - __atomic_load_n(&next_candidate, __ATOMIC_RELAXED);
  if ((asleep == threads && !__atomic_load_n(&awake_waiting, __ATOMIC_SEQ_CST)) ||
      waiting >= kPileUp) {
    wake_one();
  }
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

static void done_with(struct Folder* folder) {
  if (__atomic_sub_fetch(&folder->pending, 1, __ATOMIC_ACQ_REL) == 0) {
    closedir(folder->dir);
    free(folder);
  }
}

/* `path` holds the folder's path from the root, `length` bytes, and is given back so. */
static void walk(int parent, const char* name, char* path, size_t length) {
  if (threads > 0 && candidate_count != published && now_ns() - last_publish > kStale) {
    publish();
  }
  const int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  DIR* dir = fdopendir(fd);
  if (dir == NULL) {
    close(fd);
    return;
  }
  ++folders;
  struct Folder* keep = NULL; /* for the threads, once a candidate is met */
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
    if (keep == NULL) {
      keep = need(malloc(sizeof *keep));
      *keep = (struct Folder){dir, 1};
      ++kept_count;
    }
    __atomic_fetch_add(&keep->pending, 1, __ATOMIC_RELAXED);
    add_candidate(keep, n);
    if (candidate_count - published >= kPublishEvery) publish();
  }
  if (keep != NULL) {
    done_with(keep);
  } else {
    closedir(dir);
  }
}

/* Takes up to kTake candidates below `published` and touches them; 0 when none was left. */
static int take(char* into) {
  size_t first = __atomic_load_n(&next_candidate, __ATOMIC_RELAXED);
  size_t last, limit;
  do {
    limit = __atomic_load_n(&published, __ATOMIC_ACQUIRE);
    if (first >= limit) return 0;
    last = first + kTake < limit ? first + kTake : limit;
  } while (!__atomic_compare_exchange_n(&next_candidate, &first, last, 1, __ATOMIC_RELAXED,
                                        __ATOMIC_RELAXED));
  if (limit - last >= kTake && __atomic_load_n(&sleepers, __ATOMIC_SEQ_CST) > 0) wake_one();
  for (size_t i = first; i < last; ++i) {
    const struct Candidate* c = &blocks[i >> kBlockShift][i & (kBlock - 1)];
    touch(dirfd(c->folder->dir), c->name, into);
    done_with(c->folder);
  }
  return 1;
}

/* Whether a hand-over came after `seen`, waiting awake for it a little when no other thread
 * does. */
static int came_awake(uint32_t seen) {
  int expected = 0;
  if (!__atomic_compare_exchange_n(&awake_waiting, &expected, 1, 0, __ATOMIC_SEQ_CST,
                                   __ATOMIC_SEQ_CST)) {
    return 0;
  }
  const long long until = now_ns() + kStayAwake;
  int came = 0;
  for (unsigned k = 1;; ++k) {
    if (__atomic_load_n(&wake_word, __ATOMIC_ACQUIRE) != seen) {
      came = 1;
      break;
    }
    __builtin_ia32_pause();
    if (k % 64 == 0 && now_ns() > until) break;
  }
  __atomic_store_n(&awake_waiting, 0, __ATOMIC_SEQ_CST);
  return came;
}

static void* reader(void* unused) {
  (void)unused;
  static _Thread_local _Alignas(64) char own[4096];
  for (;;) {
    const uint32_t seen = __atomic_load_n(&wake_word, __ATOMIC_SEQ_CST);
    if (take(own)) continue;
    if (__atomic_load_n(&walk_done, __ATOMIC_ACQUIRE)) {
      /* Everything is given: what is left is shared out, and then there is no more. */
      while (take(own)) {
      }
      return NULL;
    }
    if (came_awake(seen)) continue;
    /* Counted asleep before the wait: the walk changes the word before it looks for
     * sleepers, so that a hand-over after `seen` was read ends the wait at once. */
    __atomic_fetch_add(&sleepers, 1, __ATOMIC_SEQ_CST);
    syscall(SYS_futex, &wake_word, FUTEX_WAIT_PRIVATE, seen, NULL, NULL, 0);
    __atomic_fetch_sub(&sleepers, 1, __ATOMIC_SEQ_CST);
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
  const long long start = now_ns();
  last_publish = start;
  root_fd = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (root_fd < 0) {
    perror(argv[1]);
    return 1;
  }
  pthread_t* ids = NULL;
  if (threads > 0) {
    ids = need(calloc((size_t)threads, sizeof *ids));
    for (int t = 0; t < threads; ++t) {
      if (pthread_create(&ids[t], NULL, reader, NULL) != 0) {
        fprintf(stderr, "rovanta-bench-floor: no thread\n");
        return 1;
      }
    }
  }
  static char path[4096] = "script/";
  walk(root_fd, "script", path, strlen(path));
  if (threads > 0) {
    __atomic_store_n(&published, candidate_count, __ATOMIC_RELEASE);
    __atomic_store_n(&walk_done, 1, __ATOMIC_RELEASE);
    __atomic_fetch_add(&wake_word, 1, __ATOMIC_SEQ_CST);
    syscall(SYS_futex, &wake_word, FUTEX_WAKE_PRIVATE, threads, NULL, NULL, 0);
    /* Nothing left to list: the walk reads beside the threads. */
    while (take(buffer)) {
    }
    for (int t = 0; t < threads; ++t) pthread_join(ids[t], NULL);
    free(ids);
  }
  close(root_fd);
  const long long ns = now_ns() - start;
  printf("folders=%lu files=%lu opened=%lu bytes=%llu threads=%d kept=%zu ns=%lld\n", folders,
         files, opened, bytes_read, threads, kept_count, ns);
  return 0;
}
