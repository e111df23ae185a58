/* The least work any correct catalogue scan must ask of Windows on an engine folder: list
 * every folder below script\ (FindFirstFileExW with the basic information and the large
 * fetch, trusting the attributes it gives), and open each .txt or .c file once, read its
 * first 4 KiB once and close it. Nothing is converted, judged or kept. Under Wine every one of
 * these calls goes to the Wine server or the host system, and the companion's `list` is
 * measured against this in the same prefix.
 *
 * Usage: rovanta-bench-floor-win32.exe ROOT [--threads N | --walk]
 *   ROOT         a Windows path, such as Z:\home\me\engine
 *   (none)       one thread, each candidate read as the walk meets it
 *   --threads N  N threads read the candidates while the walk goes on, as the fastest correct
 *                scan would: the walk hands them over in batches of 32 paths, one wake-up a
 *                batch, and the readers take the batches in turn
 *   --walk       the listing alone: every folder listed, no candidate opened
 * Prints one line: the counts and the time of the whole, listing and all, in nanoseconds. */

#define WIN32_LEAN_AND_MEAN
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>
#include <windows.h>

static unsigned long folders, files, opened;
static unsigned long long bytes_read;
static char buffer[4096];
static int threads; /* 0: candidates read during the walk */
static int walk_only;

/* A batch of candidates' whole paths, one after another, each ended by a nul. */
enum { kBatch = 32 };
struct Batch {
  struct Batch* next;
  int count;
  size_t used, room;
  size_t starts[kBatch];
  wchar_t* text;
};
/* The batches handed over and not yet taken, oldest first; the semaphore counts them, and the
 * end of the walk adds one count per reader with nothing behind it. */
static struct Batch *queue_head, *queue_tail, *filling;
static CRITICAL_SECTION queue_lock;
static HANDLE queue_count;

static void* grow(void* p, size_t* room, size_t need, size_t size) {
  if (need <= *room) return p;
  size_t n = *room ? *room : 1024;
  while (n < need) n *= 2;
  p = realloc(p, n * size);
  if (p == NULL) {
    fprintf(stderr, "rovanta-bench-floor-win32: out of memory\n");
    exit(1);
  }
  *room = n;
  return p;
}

static void read_candidate(const wchar_t* path, char* into) {
  const HANDLE f =
      CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                  OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, NULL);
  if (f == INVALID_HANDLE_VALUE) return;
  InterlockedIncrement((volatile LONG*)&opened);
  DWORD got = 0;
  if (ReadFile(f, into, 4096, &got, NULL)) {
    InterlockedExchangeAdd64((volatile LONG64*)&bytes_read, (LONG64)got);
  }
  CloseHandle(f);
}

static void hand_over(void) {
  if (filling == NULL) return;
  EnterCriticalSection(&queue_lock);
  if (queue_tail != NULL) {
    queue_tail->next = filling;
  } else {
    queue_head = filling;
  }
  queue_tail = filling;
  LeaveCriticalSection(&queue_lock);
  filling = NULL;
  ReleaseSemaphore(queue_count, 1, NULL);
}

static void add_candidate(const wchar_t* path, size_t whole) {
  if (filling == NULL) {
    filling = calloc(1, sizeof *filling);
    if (filling == NULL) {
      fprintf(stderr, "rovanta-bench-floor-win32: out of memory\n");
      exit(1);
    }
  }
  filling->text = grow(filling->text, &filling->room, filling->used + whole, sizeof(wchar_t));
  filling->starts[filling->count++] = filling->used;
  memcpy(filling->text + filling->used, path, whole * sizeof(wchar_t));
  filling->used += whole;
  if (filling->count == kBatch) hand_over();
}

static DWORD WINAPI reader(void* unused) {
  (void)unused;
  char* own = malloc(4096);
  if (own == NULL) return 1;
  for (;;) {
    WaitForSingleObject(queue_count, INFINITE);
    EnterCriticalSection(&queue_lock);
    struct Batch* batch = queue_head;
    if (batch != NULL) {
      queue_head = batch->next;
      if (queue_head == NULL) queue_tail = NULL;
    }
    LeaveCriticalSection(&queue_lock);
    if (batch == NULL) break; /* the walk is over and every batch taken */
    for (int i = 0; i < batch->count; ++i) read_candidate(batch->text + batch->starts[i], own);
    free(batch->text);
    free(batch);
  }
  free(own);
  return 0;
}

static int is_candidate(const wchar_t* name) {
  const wchar_t* dot = wcsrchr(name, L'.');
  return dot != NULL && (wcscmp(dot, L".txt") == 0 || wcscmp(dot, L".c") == 0);
}

/* `path` has room for a whole path; it holds the folder's path and is given back so. */
static void walk(wchar_t* path, size_t length) {
  if (length + 3 >= 32768) return;
  wcscpy(path + length, L"\\*");
  WIN32_FIND_DATAW data;
  const HANDLE find = FindFirstFileExW(path, FindExInfoBasic, &data, FindExSearchNameMatch, NULL,
                                       FIND_FIRST_EX_LARGE_FETCH);
  path[length] = L'\0';
  if (find == INVALID_HANDLE_VALUE) return;
  ++folders;
  do {
    const wchar_t* n = data.cFileName;
    if (n[0] == L'.' && (n[1] == L'\0' || (n[1] == L'.' && n[2] == L'\0'))) continue;
    const size_t name_length = wcslen(n);
    if (length + 1 + name_length >= 32768) continue;
    path[length] = L'\\';
    wcscpy(path + length + 1, n);
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      walk(path, length + 1 + name_length);
    } else {
      ++files;
      if (!walk_only && is_candidate(n)) {
        if (threads == 0) {
          read_candidate(path, buffer);
        } else {
          add_candidate(path, length + 1 + name_length + 1);
        }
      }
    }
    path[length] = L'\0';
  } while (FindNextFileW(find, &data));
  FindClose(find);
}

int wmain(int argc, wchar_t** argv) {
  const char* usage = "usage: rovanta-bench-floor-win32.exe ROOT [--threads N | --walk]\n";
  if (argc == 3 && wcscmp(argv[2], L"--walk") == 0) {
    walk_only = 1;
  } else if (argc == 4 && wcscmp(argv[2], L"--threads") == 0) {
    wchar_t* end;
    const long n = wcstol(argv[3], &end, 10);
    if (*end != L'\0' || n < 1 || n > 64) {
      fputs(usage, stderr);
      return 2;
    }
    threads = (int)n;
  } else if (argc != 2) {
    fputs(usage, stderr);
    return 2;
  }
  static wchar_t path[32768];
  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  if (wcslen(argv[1]) + 8 >= 32768) return 2;
  wcscpy(path, argv[1]);
  size_t length = wcslen(path);
  if (length > 0 && path[length - 1] == L'\\') path[--length] = L'\0';
  wcscpy(path + length, L"\\script");
  HANDLE ids[64];
  if (threads > 0) {
    InitializeCriticalSection(&queue_lock);
    queue_count = CreateSemaphoreW(NULL, 0, 0x7fffffff, NULL);
    if (queue_count == NULL) return 1;
    for (int t = 0; t < threads; ++t) {
      ids[t] = CreateThread(NULL, 0, reader, NULL, 0, NULL);
      if (ids[t] == NULL) {
        fprintf(stderr, "rovanta-bench-floor-win32: no thread\n");
        return 1;
      }
    }
  }
  walk(path, length + 7);
  if (threads > 0) {
    hand_over();
    ReleaseSemaphore(queue_count, threads, NULL);
    WaitForMultipleObjects((DWORD)threads, ids, TRUE, INFINITE);
    for (int t = 0; t < threads; ++t) CloseHandle(ids[t]);
  }
  QueryPerformanceCounter(&end);
  const long long ns =
      (long long)((double)(end.QuadPart - start.QuadPart) * 1e9 / (double)frequency.QuadPart);
  printf("folders=%lu files=%lu opened=%lu bytes=%llu threads=%d ns=%lld\n", folders, files, opened,
         bytes_read, threads, ns);
  return 0;
}
