// Drives Rovanta.exe through draws that remember what was played: each run a new process,
// started as a double click would, a count typed with real keystrokes and Enter pressed, the
// "作成しますた。" box dismissed with Enter and the dialog closed with Esc. What the presses
// drew is checked on the other side, from the files they wrote.
//
// Usage: draw_driver RUNS_FOLDER RUNS PAIR_FOLDER COUNT PRESS_LOG
//   RUNS_FOLDER  holds Rovanta.exe, its Rovanta.ini and the scripts; RUNS runs of one press
//   PAIR_FOLDER  the same; one run of two presses
//   COUNT        what each press asks for
//   PRESS_LOG    receives "RUN N NAME" for each plural script written; the run of two presses
//                is "pair"
//
// Prints one PASS or FAIL line per check; exits 1 when any check failed.

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "resources/resource.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWindowTimeoutMs = 20000;
constexpr int kStepTimeoutMs = 8000;

const wchar_t kCreated[] = L"作成しますた。";

int g_checks = 0;
int g_failures = 0;

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                      nullptr, nullptr);
  return out;
}

// UTF-8 bytes straight to the handle: the log is read on the Linux side.
void Print(const std::wstring& line) {
  const std::string bytes = Utf8(line + L"\n");
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()),
            &written, nullptr);
}

bool Check(bool ok, const std::wstring& what, const std::wstring& detail = std::wstring()) {
  ++g_checks;
  if (!ok) ++g_failures;
  Print((ok ? L"PASS: " : L"FAIL: ") + what + (ok || detail.empty() ? L"" : L" — " + detail));
  return ok;
}

bool WaitFor(const std::function<bool()>& done, int timeout_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    if (done()) return true;
    if (Clock::now() >= deadline) return false;
    Sleep(50);
  }
}

// WM_GETTEXT: GetWindowText of another process's window gives only its first text.
std::wstring TextOf(HWND window) {
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length)) {
    return L"<no answer>";
  }
  std::wstring text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                      SMTO_ABORTIFHUNG, 5000, &copied);
  text.resize(copied);
  return text;
}

struct DialogSearch {
  DWORD process_id;
  std::vector<HWND> found;
};

BOOL CALLBACK CollectDialog(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<DialogSearch*>(param);
  DWORD owner_process = 0;
  GetWindowThreadProcessId(window, &owner_process);
  wchar_t name[16] = {};
  GetClassNameW(window, name, 16);
  if (owner_process == search->process_id && IsWindowVisible(window) &&
      std::wstring(name) == L"#32770") {
    search->found.push_back(window);
  }
  return TRUE;
}

std::vector<HWND> VisibleDialogsOf(DWORD process_id) {
  DialogSearch search{process_id, {}};
  EnumWindows(&CollectDialog, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

BOOL CALLBACK CollectStaticText(HWND window, LPARAM param) {
  wchar_t name[16] = {};
  GetClassNameW(window, name, 16);
  if (std::wstring(name) == L"Static") *reinterpret_cast<std::wstring*>(param) += TextOf(window);
  return TRUE;
}

std::wstring MessageBoxText(HWND box) {
  std::wstring text;
  EnumChildWindows(box, &CollectStaticText, reinterpret_cast<LPARAM>(&text));
  return text;
}

void Key(WORD vk, bool up) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = vk;
  input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
  input.ki.dwFlags = (up ? KEYEVENTF_KEYUP : 0) | (vk == VK_END ? KEYEVENTF_EXTENDEDKEY : 0);
  SendInput(1, &input, sizeof input);
  Sleep(15);
}

void Tap(WORD vk) {
  Key(vk, false);
  Key(vk, true);
}

std::vector<std::wstring> ListFolder(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = data.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (FindNextFileW(find, &data));
  FindClose(find);
  std::sort(names.begin(), names.end());
  return names;
}

// One run of Rovanta.exe: started in its folder, `presses` presses of `count`, then Esc.
void Run(const std::wstring& folder, const std::wstring& run, int count, int presses,
         std::ofstream& log) {
  const std::wstring what = L"run " + run;
  const std::wstring exe = folder + L"\\Rovanta.exe";
  std::wstring command = L"\"" + exe + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!Check(CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                            folder.c_str(), &startup, &info),
             what + L": Rovanta.exe starts")) {
    return;
  }
  CloseHandle(info.hThread);
  HWND dialog = nullptr;
  WaitFor(
      [&] {
        for (HWND window : VisibleDialogsOf(info.dwProcessId)) {
          if (GetWindow(window, GW_OWNER) == nullptr) dialog = window;
        }
        return dialog != nullptr || WaitForSingleObject(info.hProcess, 0) == WAIT_OBJECT_0;
      },
      kWindowTimeoutMs);
  HWND edit = dialog != nullptr ? GetDlgItem(dialog, IDC_EDIT_COUNT) : nullptr;
  bool ok = Check(edit != nullptr, what + L": the dialog comes up") &&
            Check(WaitFor([&] { return GetForegroundWindow() == dialog; }, kStepTimeoutMs),
                  what + L": the dialog is the foreground window");
  // A box over the dialog at start would say Rovanta.ini was not understood.
  Sleep(300);
  for (HWND window : VisibleDialogsOf(info.dwProcessId)) {
    if (window != dialog) {
      ok = Check(false, what + L": no message box at start", MessageBoxText(window));
      break;
    }
  }
  const std::wstring random = folder + L"\\script\\random";
  const std::wstring typed = std::to_wstring(count);
  for (int press = 1; ok && press <= presses; ++press) {
    const std::wstring step = what + L", press " + std::to_wstring(press);
    const std::vector<std::wstring> before = ListFolder(random);
    // The box holds the count of the press before, or "0": End, then Backspace past it.
    Tap(VK_END);
    for (std::size_t i = 0; i <= TextOf(edit).size(); ++i) Tap(VK_BACK);
    for (wchar_t digit : typed) Tap(static_cast<WORD>(digit));
    if (!Check(WaitFor([&] { return TextOf(edit) == typed; }, kStepTimeoutMs),
               step + L": the box shows the typed " + typed, TextOf(edit))) {
      break;
    }
    Tap(VK_RETURN);
    HWND box = nullptr;
    WaitFor(
        [&] {
          for (HWND window : VisibleDialogsOf(info.dwProcessId)) {
            if (window != dialog) box = window;
          }
          return box != nullptr;
        },
        kStepTimeoutMs);
    if (!Check(box != nullptr && MessageBoxText(box) == kCreated,
               step + L": a box says " + std::wstring(kCreated),
               box != nullptr ? MessageBoxText(box) : L"no box within 8 s")) {
      break;
    }
    WaitFor([&] { return GetForegroundWindow() == box; }, kStepTimeoutMs);
    Tap(VK_RETURN);
    ok = Check(WaitFor(
                   [&] {
                     return !IsWindow(box) && GetForegroundWindow() == dialog &&
                            IsWindowEnabled(dialog);
                   },
                   kStepTimeoutMs),
               step + L": Enter dismisses the box and the dialog is active again");
    std::vector<std::wstring> added;
    for (const auto& name : ListFolder(random)) {
      if (!std::binary_search(before.begin(), before.end(), name)) added.push_back(name);
    }
    if (Check(added.size() == 1, step + L": exactly one new file in script\\random",
              std::to_wstring(added.size()) + L" new")) {
      log << Utf8(run) << ' ' << count << ' ' << Utf8(added[0]) << '\n';
      log.flush();
    }
  }
  if (dialog != nullptr) Tap(VK_ESCAPE);
  const bool ended = WaitForSingleObject(info.hProcess, kStepTimeoutMs) == WAIT_OBJECT_0;
  DWORD exit_code = 1;
  if (ended) GetExitCodeProcess(info.hProcess, &exit_code);
  if (!Check(ended && exit_code == 0, what + L": Esc ends Rovanta.exe with exit code 0")) {
    TerminateProcess(info.hProcess, 1);
    WaitForSingleObject(info.hProcess, 5000);
  }
  CloseHandle(info.hProcess);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 6) {
    Print(L"usage: draw_driver RUNS_FOLDER RUNS PAIR_FOLDER COUNT PRESS_LOG");
    return 2;
  }
  const int runs = std::stoi(argv[2]);
  const int count = std::stoi(argv[4]);
  std::ofstream log(argv[5], std::ios::binary | std::ios::trunc);
  for (int run = 1; run <= runs; ++run) Run(argv[1], std::to_wstring(run), count, 1, log);
  Run(argv[3], L"pair", count, 2, log);
  Print(L"draw_driver: " + std::to_wstring(g_checks) + L" checks, " + std::to_wstring(g_failures) +
        L" failed");
  return g_failures == 0 ? 0 : 1;
}
