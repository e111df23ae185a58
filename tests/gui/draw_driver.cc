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

#include <fstream>
#include <string>
#include <vector>

#include "resources/resource.h"
#include "tests/gui/driver_support.h"

namespace {

using namespace rovanta::gui_test;

const wchar_t kCreated[] = L"作成しますた。";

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
  ok = ok && Check(AwaitPostedMessages(edit, kStepTimeoutMs),
                   what + L": the dialog handles what was posted to it at start");
  if (HWND box = FindMessageBoxShownOrNot(info.dwProcessId, dialog); box != nullptr) {
    ok = Check(false, what + L": no message box at start", MessageBoxText(box));
  }
  const std::wstring random = folder + L"\\script\\random";
  const std::wstring typed = std::to_wstring(count);
  for (int press = 1; ok && press <= presses; ++press) {
    const std::wstring step = what + L", press " + std::to_wstring(press);
    const std::vector<std::wstring> before = ListFolder(random);
    // The box holds the count of the press before, or "0": End, then Backspace past it.
    Tap(VK_END);
    for (std::size_t i = 0; i <= TextOf(edit).size(); ++i) Tap(VK_BACK);
    Type(typed);
    if (!Check(WaitFor([&] { return TextOf(edit) == typed; }, kStepTimeoutMs),
               step + L": the box shows the typed " + typed, TextOf(edit))) {
      break;
    }
    Tap(VK_RETURN);
    HWND box = nullptr;
    WaitFor([&] { return (box = FindMessageBox(info.dwProcessId, dialog)) != nullptr; },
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
  CheckEscEnds(info.hProcess, what);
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
