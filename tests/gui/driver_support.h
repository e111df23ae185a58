// What the GUI tests' drivers share: their PASS and FAIL lines, and the ways they find the
// windows of Rovanta.exe and type into them as a player would.

#pragma once

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace rovanta::gui_test {

using Clock = std::chrono::steady_clock;

constexpr int kWindowTimeoutMs = 20000;
constexpr int kStepTimeoutMs = 8000;

inline int g_checks = 0;
inline int g_failures = 0;

/// Whether the run expects the dialog's English face: each driver takes the face as its last
/// argument ("ja" or "en"), since the prefix's locale, or Rovanta.ini, decides it.
inline bool g_english = false;

/// The words of the run's face: the Japanese ones exactly as they ever were, or the English.
inline std::wstring In(const std::wstring& japanese, const std::wstring& english) {
  return g_english ? english : japanese;
}

/// Takes the face from a driver's argument; false for one that is neither.
inline bool TakeFace(const std::wstring& argument) {
  g_english = argument == L"en";
  return g_english || argument == L"ja";
}

inline std::string Utf8(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                      nullptr, nullptr);
  return out;
}

// UTF-8 bytes straight to the handle: the log is read on the Linux side, which knows no code
// page 932.
inline void Print(const std::wstring& line) {
  const std::string bytes = Utf8(line + L"\n");
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()),
            &written, nullptr);
}

inline bool Check(bool ok, const std::wstring& what, const std::wstring& detail = std::wstring()) {
  ++g_checks;
  if (!ok) ++g_failures;
  Print((ok ? L"PASS: " : L"FAIL: ") + what + (ok || detail.empty() ? L"" : L" — " + detail));
  return ok;
}

inline std::wstring Quoted(const std::wstring& text) { return L"\"" + text + L"\""; }

inline bool WaitFor(const std::function<bool()>& done, int timeout_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    if (done()) return true;
    if (Clock::now() >= deadline) return false;
    Sleep(50);
  }
}

inline std::wstring ClassName(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

// WM_GETTEXT, not GetWindowText: for a window of another process GetWindowText gives only
// the text the window was created with, never what the player has typed since.
inline std::wstring TextOf(HWND window) {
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
  bool visible_only;
  std::vector<HWND> found;
};

inline BOOL CALLBACK CollectDialog(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<DialogSearch*>(param);
  DWORD owner_process = 0;
  GetWindowThreadProcessId(window, &owner_process);
  if (owner_process == search->process_id && (!search->visible_only || IsWindowVisible(window)) &&
      ClassName(window) == L"#32770") {
    search->found.push_back(window);
  }
  return TRUE;
}

inline std::vector<HWND> VisibleDialogsOf(DWORD process_id) {
  DialogSearch search{process_id, true, {}};
  EnumWindows(&CollectDialog, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Any dialog-class window of the process other than the main dialog: a message box.
inline HWND FindMessageBox(DWORD process_id, HWND dialog) {
  for (HWND window : VisibleDialogsOf(process_id)) {
    if (window != dialog) return window;
  }
  return nullptr;
}

// Waits until the dialog's thread has handled every message posted to it before this call,
// so that a check for a message box they would open cannot pass one that is merely late. A
// message posted to the edit box joins the same queue behind them, and a message box's own
// loop handles it too; its effect, a new selection, shows when it has been handled. The
// selection is then put back as it was. False when the thread did not get that far.
inline bool AwaitPostedMessages(HWND edit, int timeout_ms) {
  auto selection = [edit] {
    DWORD_PTR got = ~DWORD_PTR{0};
    SendMessageTimeoutW(edit, EM_GETSEL, 0, 0, SMTO_ABORTIFHUNG, 2000, &got);
    return got;
  };
  const DWORD_PTR was = selection();
  DWORD_PTR length = 0;
  SendMessageTimeoutW(edit, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &length);
  // An empty selection at the start, or at the end when that is the present one.
  const WORD mark = LOWORD(was) == 0 && HIWORD(was) == 0 ? static_cast<WORD>(length) : 0;
  if (MAKELONG(mark, mark) == was) return false;  // An empty box with nothing to select.
  PostMessageW(edit, EM_SETSEL, mark, mark);
  if (!WaitFor([&] { return selection() == static_cast<DWORD_PTR>(MAKELONG(mark, mark)); },
               timeout_ms)) {
    return false;
  }
  PostMessageW(edit, EM_SETSEL, LOWORD(was), HIWORD(was));
  return WaitFor([&] { return selection() == was; }, timeout_ms);
}

// A message box of the process over `dialog`, shown or not yet: a modal box is shown only
// once its loop finds nothing else to do.
inline HWND FindMessageBoxShownOrNot(DWORD process_id, HWND dialog) {
  DialogSearch search{process_id, false, {}};
  EnumWindows(&CollectDialog, reinterpret_cast<LPARAM>(&search));
  for (HWND window : search.found) {
    if (window != dialog) return window;
  }
  return nullptr;
}

inline BOOL CALLBACK CollectChild(HWND window, LPARAM param) {
  reinterpret_cast<std::vector<HWND>*>(param)->push_back(window);
  return TRUE;
}

inline std::vector<HWND> ChildrenOf(HWND parent) {
  std::vector<HWND> children;
  EnumChildWindows(parent, &CollectChild, reinterpret_cast<LPARAM>(&children));
  return children;
}

// The message box's text is its one static control with text (the icon is a static too).
inline std::wstring MessageBoxText(HWND box) {
  std::wstring text;
  for (HWND child : ChildrenOf(box)) {
    if (ClassName(child) != L"Static") continue;
    const std::wstring t = TextOf(child);
    if (!t.empty()) text += t;
  }
  return text;
}

inline HWND FocusOf(HWND window) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info)) return nullptr;
  return info.hwndFocus;
}

inline void Key(WORD vk, bool up) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = vk;
  input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
  input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  if (vk == VK_END || vk == VK_HOME || vk == VK_LEFT || vk == VK_RIGHT) {
    input.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
  }
  SendInput(1, &input, sizeof input);
  Sleep(15);
}

inline void Tap(WORD vk) {
  Key(vk, false);
  Key(vk, true);
}

// Each character as the key that types it on the keyboard layout in use.
inline void Type(const std::wstring& text) {
  for (wchar_t ch : text) {
    const SHORT scan = VkKeyScanW(ch);
    const WORD vk = LOBYTE(scan);
    const bool shift = (HIBYTE(scan) & 1) != 0;
    if (shift) Key(VK_SHIFT, false);
    Tap(vk);
    if (shift) Key(VK_SHIFT, true);
  }
}

// Waits for Rovanta.exe to end after Esc, which it must do with exit code 0; one that does
// not is ended. Closes the process's handle.
inline void CheckEscEnds(HANDLE process, const std::wstring& what) {
  const bool ended = WaitForSingleObject(process, kStepTimeoutMs) == WAIT_OBJECT_0;
  DWORD exit_code = 1;
  if (ended) GetExitCodeProcess(process, &exit_code);
  if (!Check(ended && exit_code == 0, what + L": Esc ends Rovanta.exe with exit code 0")) {
    TerminateProcess(process, 1);
    WaitForSingleObject(process, 5000);
  }
  CloseHandle(process);
}

inline std::vector<std::wstring> ListFolder(const std::wstring& folder) {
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

}  // namespace rovanta::gui_test
