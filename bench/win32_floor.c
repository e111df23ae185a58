/* The least work any correct catalogue scan must ask of Windows on an engine folder: list
 * every folder below script\ (FindFirstFileExW with the basic information and the large
 * fetch, trusting the attributes it gives), and open each .txt or .c file once, read its
 * first 4 KiB once and close it. Nothing is converted, judged or kept. Under Wine every one of
 * these calls goes to the Wine server or the host system, and the companion's `list` is
 * measured against this in the same prefix.
 *
 * Usage: rovanta-bench-floor-win32.exe ROOT   (a Windows path, such as Z:\home\me\engine)
 * Prints one line: the counts and the time of the walk in nanoseconds. */

#define WIN32_LEAN_AND_MEAN
#include <stdio.h>
#include <string.h>
#include <wchar.h>
#include <windows.h>

static unsigned long folders, files, opened;
static unsigned long long bytes_read;
static char buffer[4096];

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
      if (is_candidate(n)) {
        const HANDLE f = CreateFileW(path, GENERIC_READ,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                                     OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, NULL);
        if (f != INVALID_HANDLE_VALUE) {
          ++opened;
          DWORD got = 0;
          if (ReadFile(f, buffer, sizeof buffer, &got, NULL)) bytes_read += got;
          CloseHandle(f);
        }
      }
    }
    path[length] = L'\0';
  } while (FindNextFileW(find, &data));
  FindClose(find);
}

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: rovanta-bench-floor-win32.exe ROOT\n");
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
  walk(path, length + 7);
  QueryPerformanceCounter(&end);
  const long long ns =
      (long long)((double)(end.QuadPart - start.QuadPart) * 1e9 / (double)frequency.QuadPart);
  printf("folders=%lu files=%lu opened=%lu bytes=%llu ns=%lld\n", folders, files, opened,
         bytes_read, ns);
  return 0;
}
