/* Times what a player waits for under Wine: from the start of Rovanta.exe in an engine folder
 * to its dialog (the top-level "#32770" window captioned Rovanta with the number box's arrows)
 * being visible, beside the start of `rovanta-cli.exe --root FOLDER create 0`, which catalogues
 * and writes list.txt as the dialog's start does and then ends. Both are started from this one
 * process with CreateProcessW, so that both pay the same start of a process, and alternate.
 * Each dialog is closed when it is up (any message box it opened first, answered as its
 * default) and must end.
 *
 * Usage: rovanta-bench-launch.exe FOLDER CLI ROUNDS
 *   FOLDER  a Windows path of an engine folder holding Rovanta.exe
 *   CLI     the Windows path of rovanta-cli.exe
 * Prints one line per start: "dialog ns=... progress=0|1 end_ns=... progress_ns=...
 * after_progress_ns=..." (end_ns: from the close to the end of the process; progress_ns: from
 * the start to the progress window first seen, after_progress_ns: from the last time it was
 * seen to the dialog, both -1 without one) or "create0 ns=...". Exit status 1 when a start
 * failed. */

#define WIN32_LEAN_AND_MEAN
#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>
#include <windows.h>

static LARGE_INTEGER frequency;

static long long now_ns(void) {
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return (long long)((double)t.QuadPart * 1e9 / (double)frequency.QuadPart);
}

struct Search {
  DWORD process;
  HWND dialog;  /* the main dialog, once visible */
  HWND message; /* a visible dialog-class window of the process other than the main one */
  int progress; /* the progress window was visible in this look */
};

static BOOL CALLBACK look(HWND window, LPARAM param) {
  struct Search* s = (struct Search*)param;
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != s->process || !IsWindowVisible(window)) return TRUE;
  wchar_t name[64] = {0}, caption[64] = {0};
  GetClassNameW(window, name, 64);
  if (wcscmp(name, L"RovantaProgress") == 0) {
    s->progress = 1;
    return TRUE;
  }
  if (wcscmp(name, L"#32770") != 0) return TRUE;
  GetWindowTextW(window, caption, 64);
  if (GetWindow(window, GW_OWNER) == NULL && wcscmp(caption, L"Rovanta") == 0 &&
      FindWindowExW(window, NULL, L"msctls_updown32", NULL) != NULL) {
    s->dialog = window;
  } else {
    s->message = window;
  }
  return TRUE;
}

static int start(wchar_t* command, const wchar_t* folder, PROCESS_INFORMATION* info) {
  STARTUPINFOW startup = {0};
  startup.cb = sizeof startup;
  if (!CreateProcessW(NULL, command, NULL, NULL, FALSE, 0, NULL, folder, &startup, info)) {
    fprintf(stderr, "rovanta-bench-launch: CreateProcess error %lu\n", GetLastError());
    return 0;
  }
  CloseHandle(info->hThread);
  return 1;
}

static int dialog(const wchar_t* folder) {
  static wchar_t command[40000];
  _snwprintf(command, 40000, L"\"%ls\\Rovanta.exe\"", folder);
  PROCESS_INFORMATION info;
  const long long began = now_ns();
  if (!start(command, folder, &info)) return 0;
  struct Search s = {info.dwProcessId, NULL, NULL, 0};
  long long shown = -1, progress_first = -1, progress_last = -1;
  while (now_ns() - began < 120000000000LL) {
    s.message = NULL;
    s.progress = 0;
    EnumWindows(look, (LPARAM)&s);
    const long long looked = now_ns();
    if (s.progress) {
      if (progress_first < 0) progress_first = looked;
      progress_last = looked;
    }
    if (s.dialog != NULL) {
      shown = looked;
      break;
    }
    if (WaitForSingleObject(info.hProcess, 1) != WAIT_TIMEOUT) break;
  }
  if (shown < 0) {
    fprintf(stderr, "rovanta-bench-launch: no dialog came up\n");
    TerminateProcess(info.hProcess, 1);
    CloseHandle(info.hProcess);
    return 0;
  }
  /* Message boxes the start opened first (each answered as its default), then the dialog. */
  const long long closing = now_ns();
  long long closed = 0; /* when the dialog was last asked to close */
  int ended = 0;
  while (now_ns() - closing < 30000000000LL) {
    s.message = NULL;
    EnumWindows(look, (LPARAM)&s);
    if (s.message != NULL) {
      PostMessageW(s.message, WM_COMMAND, IDOK, 0);
    } else if (closed == 0 || now_ns() - closed > 10000000000LL) {
      PostMessageW(s.dialog, WM_CLOSE, 0, 0);
      closed = now_ns();
    }
    if (WaitForSingleObject(info.hProcess, 20) == WAIT_OBJECT_0) {
      ended = 1;
      break;
    }
  }
  const long long end = now_ns();
  if (!ended) {
    fprintf(stderr, "rovanta-bench-launch: Rovanta.exe did not end when closed\n");
    TerminateProcess(info.hProcess, 1);
  }
  CloseHandle(info.hProcess);
  if (!ended) return 0;
  printf("dialog ns=%lld progress=%d end_ns=%lld progress_ns=%lld after_progress_ns=%lld\n",
         shown - began, progress_first >= 0, end - closing,
         progress_first >= 0 ? progress_first - began : -1LL,
         progress_last >= 0 ? shown - progress_last : -1LL);
  fflush(stdout);
  return 1;
}

static int create0(const wchar_t* folder, const wchar_t* cli) {
  static wchar_t command[70000];
  _snwprintf(command, 70000, L"\"%ls\" --root \"%ls\" create 0", cli, folder);
  PROCESS_INFORMATION info;
  const long long began = now_ns();
  if (!start(command, folder, &info)) return 0;
  WaitForSingleObject(info.hProcess, INFINITE);
  const long long end = now_ns();
  DWORD status = 1;
  GetExitCodeProcess(info.hProcess, &status);
  CloseHandle(info.hProcess);
  if (status != 0) {
    fprintf(stderr, "rovanta-bench-launch: rovanta-cli.exe create 0 ended with %lu\n", status);
    return 0;
  }
  printf("create0 ns=%lld\n", end - began);
  fflush(stdout);
  return 1;
}

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: rovanta-bench-launch.exe FOLDER CLI ROUNDS\n");
    return 2;
  }
  const int rounds = _wtoi(argv[3]);
  if (rounds < 1 || wcslen(argv[1]) > 30000 || wcslen(argv[2]) > 30000) return 2;
  QueryPerformanceFrequency(&frequency);
  for (int r = 0; r < rounds; ++r) {
    /* Each goes first every other round. */
    if (r % 2) {
      if (!create0(argv[1], argv[2]) || !dialog(argv[1])) return 1;
    } else {
      if (!dialog(argv[1]) || !create0(argv[1], argv[2])) return 1;
    }
  }
  return 0;
}
