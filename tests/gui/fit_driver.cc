// Starts Rovanta.exe in a folder whose start meets every kind of problem at once, and checks
// that the message box that tells them lies inside the work area of its screen, caption,
// text and button, and that it says where the whole list is; then that it is dismissed, the
// keyboard back in the number box, and Esc ends the program.
//
// Usage: fit_driver FOLDER WIDTH HEIGHT DPI ja|en
//   FOLDER  holds Rovanta.exe and the engine folder of every problem
//   WIDTH, HEIGHT, DPI  the screen the prefix was set up for: checked first, so that a
//           setting that did not take is no pass
//   ja|en   the face the run's locale gives the dialog
//
// Prints one PASS or FAIL line per check; exits 1 when any check failed.

#include <windows.h>

#include <string>

#include "resources/resource.h"
#include "tests/gui/driver_support.h"

namespace {

using namespace rovanta::gui_test;

std::wstring Describe(const RECT& r) {
  return L"(" + std::to_wstring(r.left) + L"," + std::to_wstring(r.top) + L")-(" +
         std::to_wstring(r.right) + L"," + std::to_wstring(r.bottom) + L")";
}

bool Inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

void CheckFits(const std::wstring& folder, int width, int height, int dpi) {
  HDC screen = GetDC(nullptr);
  const int logpixels = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  const int screen_x = GetSystemMetrics(SM_CXSCREEN), screen_y = GetSystemMetrics(SM_CYSCREEN);
  if (!Check(screen_x == width && screen_y == height && logpixels == dpi,
             L"the screen is " + std::to_wstring(width) + L" x " + std::to_wstring(height) +
                 L" at " + std::to_wstring(dpi) + L" DPI",
             std::to_wstring(screen_x) + L" x " + std::to_wstring(screen_y) + L" at " +
                 std::to_wstring(logpixels) + L" DPI")) {
    return;
  }
  const std::wstring exe = folder + L"\\Rovanta.exe";
  std::wstring command = Quoted(exe);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!Check(CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                            folder.c_str(), &startup, &info) != 0,
             L"Rovanta.exe starts")) {
    return;
  }
  CloseHandle(info.hThread);
  HWND dialog = nullptr, box = nullptr;
  WaitFor(
      [&] {
        for (HWND window : VisibleDialogsOf(info.dwProcessId)) {
          if (GetWindow(window, GW_OWNER) == nullptr) dialog = window;
        }
        if (dialog != nullptr) box = FindMessageBox(info.dwProcessId, dialog);
        return box != nullptr || WaitForSingleObject(info.hProcess, 0) == WAIT_OBJECT_0;
      },
      kWindowTimeoutMs);
  if (Check(box != nullptr, L"a message box tells what the start met")) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(box, MONITOR_DEFAULTTONEAREST), &monitor);
    RECT window{};
    GetWindowRect(box, &window);
    Check(Inside(window, monitor.rcWork),
          L"the message box, caption included, lies inside the work area " +
              Describe(monitor.rcWork) + L" (" + std::to_wstring(window.bottom - window.top) +
              L" px tall)",
          Describe(window));
    HWND ok = nullptr, text = nullptr;
    for (HWND child : ChildrenOf(box)) {
      if (ClassName(child) == L"Button") ok = child;
      if (ClassName(child) == L"Static" && !TextOf(child).empty()) text = child;
    }
    RECT button{};
    if (ok != nullptr) GetWindowRect(ok, &button);
    Check(ok != nullptr && IsWindowVisible(ok) && Inside(button, monitor.rcWork) &&
              Inside(button, window),
          L"its OK button lies inside the work area", Describe(button));
    RECT area{};
    if (text != nullptr) {
      GetWindowRect(text, &area);
    }
    Check(text != nullptr && Inside(area, window), L"its text lies inside the box", Describe(area));
    const std::wstring said = text != nullptr ? TextOf(text) : L"";
    auto has = [&](const std::wstring& part) { return said.find(part) != std::wstring::npos; };
    Check(
        has(In(L"Rovanta.ini の", L"of Rovanta.ini")) &&
            has(In(L"list.txt を書き込めませんでした", L"list.txt could not be written.")) &&
            has(In(L"次のスクリプトは一覧に入っていません",
                   L"These scripts are not in the list:")) &&
            has(In(L"全件は rovanta-cli check で見られます", L"rovanta-cli check lists them all.")),
        L"it tells Rovanta.ini's lines, list.txt, the scripts left out and where the whole "
        L"list is",
        Quoted(said));
    Print(L"the message box reads:\n" + said);
    Tap(VK_RETURN);
    HWND edit = GetDlgItem(dialog, IDC_EDIT_COUNT);
    Check(WaitFor(
              [&] {
                return !IsWindowVisible(box) && GetForegroundWindow() == dialog &&
                       FocusOf(dialog) == edit;
              },
              kStepTimeoutMs),
          L"Enter dismisses it, and the keyboard is in the number box");
    Tap(VK_ESCAPE);
  }
  CheckEscEnds(info.hProcess, L"every problem at once");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 6 || !TakeFace(argv[5])) {
    Print(L"usage: fit_driver FOLDER WIDTH HEIGHT DPI ja|en");
    return 2;
  }
  // Measured in the screen's own pixels, whatever the system would scale for an older program.
  SetProcessDPIAware();
  CheckFits(argv[1], std::stoi(argv[2]), std::stoi(argv[3]), std::stoi(argv[4]));
  Print(L"fit_driver: " + std::to_wstring(g_checks) + L" checks, " + std::to_wstring(g_failures) +
        L" failed");
  return g_failures == 0 ? 0 : 1;
}
