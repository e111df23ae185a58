// Watches Rovanta.exe start, as a player would see it: a slow start (a large folder under
// Wine) shows a small progress window of its own class, captioned "Rovanta", that counts the
// files looked at and the scripts found and is gone when the dialog comes up; a fast start
// shows none. The top-level windows of the process are looked at every few milliseconds
// from the moment it is started.
//
// Usage: progress_driver SLOW_FOLDER SLOW_COUNT FAST_FOLDER ja|en
//   SLOW_FOLDER  holds Rovanta.exe and SLOW_COUNT usable scripts, enough for a slow start
//   FAST_FOLDER  holds Rovanta.exe and a few scripts
//   ja|en        the face the run's locale gives the dialog
//
// Prints one PASS or FAIL line per check, and the times it saw; exits 1 when any check failed.

#include <windows.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "tests/gui/driver_support.h"

namespace {

using namespace rovanta::gui_test;

const wchar_t kProgressClass[] = L"RovantaProgress";
const wchar_t kCaption[] = L"Rovanta";
std::wstring Looking() {
  return In(L"スクリプトを探しています…\n調べたファイル：",
            L"Looking for scripts…\nFiles looked at: ");
}
std::wstring Found() { return In(L"\n見つかったスクリプト：", L"\nScripts found: "); }

struct ProgressSearch {
  DWORD process_id;
  HWND found = nullptr;
};

BOOL CALLBACK FindProgress(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<ProgressSearch*>(param);
  DWORD owner_process = 0;
  GetWindowThreadProcessId(window, &owner_process);
  if (owner_process == search->process_id && ClassName(window) == kProgressClass) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

HWND ProgressWindowOf(DWORD process_id) {
  ProgressSearch search{process_id};
  EnumWindows(&FindProgress, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The window's text, or nothing when the program did not answer in time (it looks at its
// messages a few times a second) or the window went while it was asked. A room of its own
// size, not WM_GETTEXTLENGTH's: the text may grow between the two.
std::optional<std::wstring> TextNow(HWND window) {
  wchar_t text[256] = {};
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(text),
                           SMTO_ABORTIFHUNG, 400, &copied) ||
      copied == 0) {
    return std::nullopt;
  }
  return std::wstring(text, copied);
}

// The counts the window's text tells, when it is the text it must be.
bool ParseCounts(const std::wstring& text, unsigned long* files, unsigned long* scripts) {
  const std::wstring looking = Looking(), found = Found();
  if (text.compare(0, looking.size(), looking) != 0) return false;
  const std::size_t split = text.find(found, looking.size());
  if (split == std::wstring::npos) return false;
  const std::wstring first = text.substr(looking.size(), split - looking.size());
  const std::wstring second = text.substr(split + found.size());
  const auto digits = [](const std::wstring& s) {
    return !s.empty() && s.find_first_not_of(L"0123456789") == std::wstring::npos;
  };
  if (!digits(first) || !digits(second)) return false;
  *files = std::stoul(first);
  *scripts = std::stoul(second);
  return true;
}

// What one start showed, from the moment it was started to its dialog.
struct Start {
  HANDLE process = nullptr;
  DWORD process_id = 0;
  HWND dialog = nullptr;
  long long dialog_ms = -1;
  HWND progress = nullptr;
  long long progress_first_ms = -1, progress_last_ms = -1;
  std::wstring caption;
  std::vector<std::wstring> texts;  // Each text read, when it differed from the one before.
  bool dialog_while_progress = false;
  bool progress_with_dialog = false;
  bool progress_visible_and_active = false;
};

long long Since(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

Start Watch(const std::wstring& folder, const std::wstring& what) {
  Start start;
  const std::wstring exe = folder + L"\\Rovanta.exe";
  std::wstring command = Quoted(exe);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  const Clock::time_point started = Clock::now();
  if (!Check(CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                            folder.c_str(), &startup, &info),
             what + L": Rovanta.exe starts")) {
    return start;
  }
  CloseHandle(info.hThread);
  start.process = info.hProcess;
  start.process_id = info.dwProcessId;
  Clock::time_point last_read{};
  while (Since(started) < 60000 && WaitForSingleObject(start.process, 0) == WAIT_TIMEOUT) {
    // The dialogs first, then the progress window: the program closes the one before it shows
    // the other, so a dialog seen here with the window still there is a window left behind.
    HWND dialog = nullptr;
    for (HWND window : VisibleDialogsOf(start.process_id)) {
      if (GetWindow(window, GW_OWNER) == nullptr) dialog = window;
    }
    HWND progress = ProgressWindowOf(start.process_id);
    if (progress != nullptr && IsWindowVisible(progress)) {
      if (start.progress_first_ms < 0) start.progress_first_ms = Since(started);
      start.progress_last_ms = Since(started);
      start.progress = progress;
      if (dialog != nullptr) start.progress_with_dialog = true;
      // Whatever looks for a dialog of the process while the window is up must find none.
      if (!VisibleDialogsOf(start.process_id).empty()) start.dialog_while_progress = true;
      if (GetForegroundWindow() == progress) start.progress_visible_and_active = true;
      // A window that went between the two questions has no caption left to tell: it goes
      // with its thread, seen visible to the last.
      wchar_t caption[64] = {};
      if (GetWindowTextW(progress, caption, 64) > 0 || IsWindow(progress)) start.caption = caption;
      // Its text a few times a second: each read waits for the program to look at its
      // messages, which it does between files.
      if (Clock::now() - last_read >= std::chrono::milliseconds(100)) {
        last_read = Clock::now();
        HWND text = FindWindowExW(progress, nullptr, L"Static", nullptr);
        if (text != nullptr) {
          if (std::optional<std::wstring> now = TextNow(text);
              now && (start.texts.empty() || start.texts.back() != *now)) {
            start.texts.push_back(*now);
          }
        }
      }
    }
    if (dialog != nullptr) {
      start.dialog = dialog;
      start.dialog_ms = Since(started);
      break;
    }
    Sleep(5);
  }
  return start;
}

// Esc on the dialog, which must end the program.
void End(Start& start, const std::wstring& what) {
  if (start.process == nullptr) return;
  if (start.dialog != nullptr) {
    WaitFor([&] { return GetForegroundWindow() == start.dialog; }, kStepTimeoutMs);
    Tap(VK_ESCAPE);
  }
  CheckEscEnds(start.process, what);
  start.process = nullptr;
}

bool DialogComesUp(const Start& start, const std::wstring& what) {
  if (!Check(start.dialog != nullptr, what + L": the dialog comes up")) return false;
  return Check(WaitFor([&] { return GetForegroundWindow() == start.dialog; }, kStepTimeoutMs),
               what + L": the dialog is the foreground window",
               L"foreground is " + ClassName(GetForegroundWindow()));
}

void CheckSlowStart(const std::wstring& folder, unsigned long count) {
  const std::wstring what = L"a slow start of " + std::to_wstring(count) + L" scripts";
  Start start = Watch(folder, what);
  Print(L"progress_driver: " + what + L": the progress window from " +
        std::to_wstring(start.progress_first_ms) + L" ms to " +
        std::to_wstring(start.progress_last_ms) + L" ms, the dialog at " +
        std::to_wstring(start.dialog_ms) + L" ms, " + std::to_wstring(start.texts.size()) +
        L" texts read");
  if (Check(start.progress != nullptr, what + L": a progress window comes up",
            L"none before the dialog, at " + std::to_wstring(start.dialog_ms) + L" ms")) {
    Check(start.progress_first_ms >= 500, what + L": not before half a second",
          std::to_wstring(start.progress_first_ms) + L" ms");
    Check(start.caption == kCaption, what + L": its caption is " + Quoted(kCaption),
          Quoted(start.caption));
    Check(!start.dialog_while_progress,
          what + L": nothing that looks for a dialog of the process finds one while it is up");
    Check(!start.progress_visible_and_active, what + L": it never takes the activation");
    unsigned long files = 0, scripts = 0;
    bool counts_ok = !start.texts.empty();
    std::wstring bad = start.texts.empty() ? L"no text read" : L"";
    for (const std::wstring& text : start.texts) {
      unsigned long f = 0, s = 0;
      if (!ParseCounts(text, &f, &s) || f < files || s < scripts || s > f || s > count) {
        counts_ok = false;
        bad = Quoted(text);
        break;
      }
      files = f;
      scripts = s;
    }
    Check(counts_ok, what + L": it tells the files looked at and the scripts found, counting up",
          bad);
    // Shown for a second and more, it is redrawn a few times a second.
    if (start.progress_last_ms - start.progress_first_ms >= 1000) {
      Check(start.texts.size() >= 3, what + L": its counts change while it is up",
            std::to_wstring(start.texts.size()) + L" texts in " +
                std::to_wstring(start.progress_last_ms - start.progress_first_ms) + L" ms");
    }
    Check(!start.progress_with_dialog && !IsWindow(start.progress),
          what + L": it is gone when the dialog comes up");
    // Its going holds nothing back, also on a display with no window manager, where Wine
    // waits 2 s for one to answer when a captioned window is hidden.
    Check(start.dialog_ms >= 0 && start.dialog_ms - start.progress_last_ms < 1000,
          what + L": the dialog follows it within a second",
          std::to_wstring(start.dialog_ms - start.progress_last_ms) + L" ms");
  }
  if (DialogComesUp(start, what)) {
    Check(ProgressWindowOf(start.process_id) == nullptr,
          what + L": no progress window once the dialog is up");
    Check(FindWindowW(L"#32770", kCaption) == start.dialog,
          what + L": looking for the dialog by its class and caption finds the dialog");
  }
  End(start, what);
  std::ifstream in((folder + L"\\list.txt").c_str(), std::ios::binary);
  const std::string list{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::size_t lines = 0;
  for (std::size_t at = list.find("\r\n"); at != std::string::npos;
       at = list.find("\r\n", at + 2)) {
    ++lines;
  }
  Check(lines == count, what + L": list.txt lists every script",
        std::to_wstring(lines) + L" lines");
}

void CheckFastStart(const std::wstring& folder) {
  const std::wstring what = L"a fast start";
  Start start = Watch(folder, what);
  Print(L"progress_driver: " + what + L": the dialog at " + std::to_wstring(start.dialog_ms) +
        L" ms");
  Check(start.progress == nullptr, what + L": no progress window",
        L"one from " + std::to_wstring(start.progress_first_ms) + L" ms");
  DialogComesUp(start, what);
  End(start, what);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 5 || !TakeFace(argv[4])) {
    Print(L"usage: progress_driver SLOW_FOLDER SLOW_COUNT FAST_FOLDER ja|en");
    return 2;
  }
  CheckFastStart(argv[3]);
  CheckSlowStart(argv[1], std::stoul(argv[2]));
  Print(L"progress_driver: " + std::to_wstring(g_checks) + L" checks, " +
        std::to_wstring(g_failures) + L" failed");
  return g_failures == 0 ? 0 : 1;
}
