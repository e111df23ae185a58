// Drives Rovanta.exe as a player would: real keystrokes and a mouse click sent to the
// foreground window, never a message to a handler. Run under Wine's virtual desktop, so that
// the dialog has a caption and a close box drawn for it. The folder is spoilt only as a
// player's can be (list.txt a folder, the output folder gone), and only for the last run.
//
// Usage: gui_driver ENGINE_FOLDER COUNT EXPECTED_LIST PRESS_LOG SCREENSHOT_BMP LAYOUT
//                   LARGE_FOLDER LARGE_COUNT LONG_LIST_FOLDER LONG_LIST_PROBLEMS
//                   NO_SCRIPT_FOLDER EMPTY_FOLDER EMPTY_CANDIDATES ENCODINGS_FOLDER
//                   ENCODINGS_COUNT SETTINGS_FOLDER SETTINGS_COUNT ja|en
//   ENGINE_FOLDER  holds Rovanta.exe and the scripts
//   COUNT          how many usable scripts the folder holds
//   EXPECTED_LIST  the bytes list.txt must hold
//   PRESS_LOG      receives "N NAME" for each plural script written, for the checks of their
//                  contents on the other side
//   SCREENSHOT_BMP receives the dialog as it first appears
//   LAYOUT         "template" when every text fits the template's controls in this prefix's
//                  fonts, so nothing may move; "fitted" when the dialog may widen them
//   LARGE_FOLDER   an engine folder of LARGE_COUNT usable scripts, for the number box's widths
//   LONG_LIST_FOLDER  an engine folder whose scan meets LONG_LIST_PROBLEMS problems with long
//                  names, for the start-up message box
//   NO_SCRIPT_FOLDER  a folder holding Rovanta.exe and no script folder
//   EMPTY_FOLDER   an engine folder without a usable script, among EMPTY_CANDIDATES .txt and .c
//                  files
//   ENCODINGS_FOLDER  an engine folder of ENCODINGS_COUNT usable scripts and two saved as
//                  UTF-8 and UTF-16
//   SETTINGS_FOLDER   an engine folder of SETTINGS_COUNT usable scripts and a Rovanta.ini
//                  with an unknown key and a bad value
//   ja|en          the face the dialog must show, as the prefix's locale gives it
//
// Prints one PASS or FAIL line per check; exits 1 when any check failed.

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "resources/resource.h"
#include "tests/gui/driver_support.h"
#include "tests/japanese_words.h"

namespace {

using namespace rovanta::gui_test;

const wchar_t kCaption[] = L"Rovanta";
// The texts of each face; the other face's, for a Rovanta.ini that asks for it.
const wchar_t kJapaneseLabel[] = L"連続再生させるファイル数：";
const wchar_t kEnglishLabel[] = L"Files to play in a row:";
const wchar_t kJapaneseButton[] = L"作成";
const wchar_t kEnglishButton[] = L"Create";
std::wstring Label() { return In(kJapaneseLabel, kEnglishLabel); }
std::wstring Button() { return In(kJapaneseButton, kEnglishButton); }
std::wstring Created() { return In(L"作成しますた。", L"Created."); }

bool ReadBytes(const std::wstring& path, std::string* bytes) {
  std::ifstream in(path.c_str(), std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool WriteBytes(const std::wstring& path, const std::string& bytes) {
  std::ofstream out(path.c_str(), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

bool IsDirectory(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Every entry below a folder with the bytes of each file (folders end in a backslash): two
// trees differ when anything at all was written, renamed, left behind or removed.
using Tree = std::map<std::wstring, std::string>;

void AddTree(const std::wstring& root, const std::wstring& relative, Tree* tree) {
  for (const auto& name : ListFolder(root + relative)) {
    const std::wstring path = relative + L"\\" + name;
    if (IsDirectory(root + path)) {
      (*tree)[path + L"\\"];
      AddTree(root, path, tree);
    } else if (!ReadBytes(root + path, &(*tree)[path])) {
      (*tree)[path] = "<unreadable>";
    }
  }
}

Tree TreeOf(const std::wstring& root) {
  Tree tree;
  AddTree(root, L"", &tree);
  return tree;
}

std::wstring Names(const std::vector<std::wstring>& names) {
  std::wstring out;
  for (const auto& n : names) out += (out.empty() ? L"" : L", ") + n;
  return out.empty() ? L"none" : out;
}

std::wstring Changes(const Tree& before, const Tree& after) {
  std::vector<std::wstring> changes;
  for (const auto& [path, bytes] : after) {
    const auto old = before.find(path);
    if (old == before.end()) {
      changes.push_back(L"new " + path);
    } else if (old->second != bytes) {
      changes.push_back(L"changed " + path);
    }
  }
  for (const auto& entry : before) {
    if (!after.contains(entry.first)) changes.push_back(L"gone " + entry.first);
  }
  return Names(changes);
}

// The window as it is on the screen, caption and frame included: 24-bit rows, bottom up, as
// a BMP file stores them.
struct Capture {
  RECT rect{};
  int width = 0;
  int height = 0;
  DWORD row = 0;
  std::vector<unsigned char> bits;

  unsigned At(int x, int y) const {
    const unsigned char* p = bits.data() + (height - 1 - y) * row + x * 3;
    return p[0] | p[1] << 8 | p[2] << 16;
  }
};

bool CaptureWindow(HWND window, Capture* capture, std::wstring* problem) {
  GetWindowRect(window, &capture->rect);
  capture->width = capture->rect.right - capture->rect.left;
  capture->height = capture->rect.bottom - capture->rect.top;
  capture->row = (static_cast<DWORD>(capture->width) * 3 + 3) & ~3u;
  capture->bits.assign(capture->row * capture->height, 0);
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, capture->width, capture->height);
  HGDIOBJ old = SelectObject(memory, bitmap);
  bool ok = BitBlt(memory, 0, 0, capture->width, capture->height, screen, capture->rect.left,
                   capture->rect.top, SRCCOPY) != 0;
  SelectObject(memory, old);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = capture->width;
  info.bmiHeader.biHeight = capture->height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  ok = ok && GetDIBits(memory, bitmap, 0, capture->height, capture->bits.data(), &info,
                       DIB_RGB_COLORS) == capture->height;
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  if (!ok) {
    *problem = L"the screen could not be read";
    return false;
  }
  // A capture of one or two colours saw nothing of the dialog.
  std::set<unsigned> colours;
  for (int y = 0; y < capture->height && colours.size() < 3; ++y) {
    for (int x = 0; x < capture->width; ++x) colours.insert(capture->At(x, y));
  }
  if (colours.size() < 3) *problem = L"the capture is flat: the dialog is not on the screen";
  return colours.size() >= 3;
}

bool SaveBmp(const Capture& capture, const std::wstring& path) {
  BITMAPFILEHEADER file{};
  BITMAPINFOHEADER info{};
  info.biSize = sizeof info;
  info.biWidth = capture.width;
  info.biHeight = capture.height;
  info.biPlanes = 1;
  info.biBitCount = 24;
  info.biCompression = BI_RGB;
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof file + sizeof info;
  file.bfSize = file.bfOffBits + capture.bits.size();
  std::ofstream out(path.c_str(), std::ios::binary);
  out.write(reinterpret_cast<const char*>(&file), sizeof file);
  out.write(reinterpret_cast<const char*>(&info), sizeof info);
  out.write(reinterpret_cast<const char*>(capture.bits.data()), capture.bits.size());
  return static_cast<bool>(out);
}

// The label is centred in its box: text too wide for it is cut at both ends, so ink in the
// box's first or last column means the player cannot read all of it.
void CheckLabelFits(const Capture& capture, HWND label) {
  RECT box;
  GetWindowRect(label, &box);
  OffsetRect(&box, -capture.rect.left, -capture.rect.top);
  const unsigned background = capture.At(box.left, box.top);
  int ink = 0;
  bool edges_clear = true;
  for (int y = box.top; y < box.bottom; ++y) {
    for (int x = box.left; x < box.right; ++x) {
      if (capture.At(x, y) == background) continue;
      ++ink;
      if (x == box.left || x == box.right - 1) edges_clear = false;
    }
  }
  Check(ink > 100, L"the label's text is drawn", std::to_wstring(ink) + L" pixels of ink");
  Check(edges_clear, L"the label's text fits its box", L"the text runs into the box's edges");
}

class Rovanta {
 public:
  Rovanta(std::wstring folder) : folder_(std::move(folder)) {}
  ~Rovanta() {
    if (process_ == nullptr) return;
    if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
      Check(false, L"Rovanta.exe has ended by the end of the run", L"still running; ended");
      TerminateProcess(process_, 1);
      WaitForSingleObject(process_, 5000);
    }
    CloseHandle(process_);
  }

  // Starts the program as a double click in its folder would, and waits for its dialog. When
  // the folder is spoilt, a message box is due over the dialog and the caller checks it.
  bool Start(bool startup_box_due = false) {
    const std::wstring exe = folder_ + L"\\Rovanta.exe";
    std::wstring command = Quoted(exe);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder_.c_str(), &startup, &info)) {
      return Check(false, L"Rovanta.exe starts",
                   L"CreateProcess error " + std::to_wstring(GetLastError()));
    }
    CloseHandle(info.hThread);
    process_ = info.hProcess;
    process_id_ = info.dwProcessId;
    WaitForInputIdle(process_, kWindowTimeoutMs);
    const bool found = WaitFor(
        [&] {
          for (HWND window : VisibleDialogsOf(process_id_)) {
            if (GetWindow(window, GW_OWNER) == nullptr) dialog_ = window;
          }
          return dialog_ != nullptr || WaitForSingleObject(process_, 0) == WAIT_OBJECT_0;
        },
        kWindowTimeoutMs);
    if (!Check(found && dialog_ != nullptr, L"Rovanta.exe shows its dialog",
               WaitForSingleObject(process_, 0) == WAIT_OBJECT_0 ? L"the process ended"
                                                                 : L"no dialog within 20 s")) {
      return false;
    }
    edit_ = GetDlgItem(dialog_, IDC_EDIT_COUNT);
    spin_ = GetDlgItem(dialog_, IDC_SPIN_COUNT);
    button_ = GetDlgItem(dialog_, IDC_BUTTON_CREATE);
    if (startup_box_due) return true;
    // Activation is the window manager's part, not the program's: the dialog must come up
    // active without help, and the player's keys then reach it.
    const bool active = WaitFor([&] { return GetForegroundWindow() == dialog_; }, 5000);
    Check(active, L"the dialog is the foreground window",
          L"foreground is " + ClassName(GetForegroundWindow()));
    // A message box posted over the dialog at start-up would say the fixtures are bad.
    const bool handled = AwaitPostedMessages(edit_, kStepTimeoutMs);
    Check(handled, L"the dialog handles what was posted to it at start-up");
    HWND startup_box = FindMessageBoxShownOrNot(process_id_, dialog_);
    Check(startup_box == nullptr, L"no message box at start-up",
          startup_box ? Quoted(MessageBoxText(startup_box)) : L"");
    return active && handled && startup_box == nullptr;
  }

  HWND dialog() const { return dialog_; }
  HWND edit() const { return edit_; }
  HWND spin() const { return spin_; }
  HWND button() const { return button_; }
  DWORD process_id() const { return process_id_; }
  const std::wstring& folder() const { return folder_; }

  bool WaitForExit(DWORD* exit_code) {
    const bool ended = WaitForSingleObject(process_, kStepTimeoutMs) == WAIT_OBJECT_0;
    if (ended) GetExitCodeProcess(process_, exit_code);
    return ended;
  }

 private:
  std::wstring folder_;
  HANDLE process_ = nullptr;
  DWORD process_id_ = 0;
  HWND dialog_ = nullptr;
  HWND edit_ = nullptr;
  HWND spin_ = nullptr;
  HWND button_ = nullptr;
};

// UDM_GETRANGE, not UDM_GETRANGE32: its answer needs no pointer into our process.
void CheckRange(const Rovanta& app, int count) {
  DWORD_PTR range = 0;
  const bool answered =
      app.spin() != nullptr && ClassName(app.spin()) == UPDOWN_CLASSW &&
      SendMessageTimeoutW(app.spin(), UDM_GETRANGE, 0, 0, SMTO_ABORTIFHUNG, 5000, &range);
  const int upper = static_cast<short>(LOWORD(range));
  const int lower = static_cast<short>(HIWORD(range));
  Check(answered && lower == 0 && upper == count,
        L"up-down 1000 ranges from 0 to " + std::to_wstring(count),
        answered ? std::to_wstring(lower) + L" to " + std::to_wstring(upper)
                 : L"no up-down control 1000");
}

void CheckDialogAtStart(const Rovanta& app, int count, const Capture* capture) {
  Check(TextOf(app.dialog()) == kCaption, L"the caption reads " + Quoted(kCaption),
        Quoted(TextOf(app.dialog())));
  std::wstring labels;
  std::vector<HWND> statics;
  for (HWND child : ChildrenOf(app.dialog())) {
    if (ClassName(child) == L"Static" && IsWindowVisible(child)) {
      labels += Quoted(TextOf(child)) + L" ";
      statics.push_back(child);
    }
  }
  if (Check(statics.size() == 1 && labels == Quoted(Label()) + L" ",
            L"the one label reads " + Quoted(Label()), labels) &&
      capture != nullptr) {
    CheckLabelFits(*capture, statics[0]);
  }
  Check(app.button() != nullptr && TextOf(app.button()) == Button(),
        L"button 1003 reads " + Quoted(Button()),
        app.button() ? Quoted(TextOf(app.button())) : L"no control 1003");
  Check(
      app.edit() != nullptr && ClassName(app.edit()) == L"Edit" && TextOf(app.edit()) == L"0",
      L"edit box 1002 shows \"0\"",
      app.edit() ? ClassName(app.edit()) + L" " + Quoted(TextOf(app.edit())) : L"no control 1002");
  Check(FocusOf(app.dialog()) == app.edit() && app.edit() != nullptr,
        L"the edit box has the keyboard focus",
        L"focus is on " + ClassName(FocusOf(app.dialog())) + L" id " +
            std::to_wstring(GetDlgCtrlID(FocusOf(app.dialog()))));
  CheckRange(app, count);
  Check(reinterpret_cast<HWND>(SendMessageW(app.spin(), UDM_GETBUDDY, 0, 0)) == app.edit(),
        L"the up-down control's buddy is the edit box");
}

void CheckFilesAtStart(const Rovanta& app, const std::string& expected_list) {
  std::string list;
  const bool read = ReadBytes(app.folder() + L"\\list.txt", &list);
  Check(read && list == expected_list, L"list.txt holds the expected catalogue bytes",
        read ? L"got " + std::to_wstring(list.size()) + L" bytes, expected " +
                   std::to_wstring(expected_list.size())
             : L"list.txt is missing");
  Check(IsDirectory(app.folder() + L"\\script\\random"), L"script\\random\\ exists");
}

std::wstring Describe(const RECT& r) {
  return L"(" + std::to_wstring(r.left) + L"," + std::to_wstring(r.top) + L")-(" +
         std::to_wstring(r.right) + L"," + std::to_wstring(r.bottom) + L")";
}

std::wstring Describe(const POINT& p) {
  return L"(" + std::to_wstring(p.x) + L"," + std::to_wstring(p.y) + L")";
}

// A mouse event at `at`, with its place in it: Wine puts the pointer there in the same step
// as it raises the button's message. A button event without a place lands wherever the
// pointer is then, which under Wine is not always where the last move put it: a move warps the
// X pointer, and for a warp from one of the dialog's points to another the X server also sends
// the desktop's process a crossing event with the pointer's old place in it, which that
// process reports as a move of its own. When it runs later than the dialog's process, as it
// can on a loaded machine, the pointer goes back to its old place after the move, and a press
// or a release there misses the close box.
void SendMouse(DWORD button, POINT at) {
  const int width = GetSystemMetrics(SM_CXSCREEN);
  const int height = GetSystemMetrics(SM_CYSCREEN);
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dx = (at.x * 65536 + width - 1) / width;
  input.mi.dy = (at.y * 65536 + height - 1) / height;
  input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | button;
  SendInput(1, &input, sizeof input);
}

POINT PointerAt() {
  POINT at{};
  GetCursorPos(&at);
  return at;
}

// Moves the pointer as a mouse does, and waits until it is seen there.
bool MovePointer(POINT at) {
  SendMouse(0, at);
  return WaitFor(
      [&] {
        const POINT now = PointerAt();
        return now.x == at.x && now.y == at.y;
      },
      kStepTimeoutMs);
}

// Empties the box as a player does without Ctrl+A, types `text`, and waits until the box
// shows it: once it does, every key sent before has been handled.
bool Enter(const Rovanta& app, const std::wstring& text) {
  Tap(VK_END);
  const std::size_t length = TextOf(app.edit()).size();
  for (std::size_t i = 0; i < length + 1; ++i) Tap(VK_BACK);
  Type(text);
  const bool shown = WaitFor([&] { return TextOf(app.edit()) == text; }, kStepTimeoutMs);
  return Check(shown, L"the edit box shows the typed " + Quoted(text),
               L"it shows " + Quoted(TextOf(app.edit())));
}

// Types `text` over what the box holds selected, as a player does after a message box, with
// no key to empty it first: the box must show `text` alone.
bool TypeOver(const Rovanta& app, const std::wstring& text) {
  Type(text);
  const bool shown = WaitFor([&] { return TextOf(app.edit()) == text; }, kStepTimeoutMs);
  return Check(shown, L"typed over the selection, the edit box shows " + Quoted(text) + L" alone",
               L"it shows " + Quoted(TextOf(app.edit())) + L", the focus is on id " +
                   std::to_wstring(GetDlgCtrlID(FocusOf(app.dialog()))));
}

// How a press, or the dismissal of a message box, is made: the key Enter, or a click.
enum class Way { kKey, kMouse };

std::wstring Named(Way way) { return way == Way::kKey ? L"by Enter" : L"by mouse"; }

// A click at the middle of `control`, the pointer moved there first as a mouse moves it.
bool Click(HWND control, const std::wstring& what) {
  RECT rect{};
  GetWindowRect(control, &rect);
  const POINT middle{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  if (!Check(MovePointer(middle), what + L": the pointer rests on it",
             L"it is at " + Describe(PointerAt()))) {
    return false;
  }
  SendMouse(MOUSEEVENTF_LEFTDOWN, middle);
  SendMouse(MOUSEEVENTF_LEFTUP, middle);
  return true;
}

bool Press(const Rovanta& app, Way way) {
  if (way == Way::kKey) {
    Tap(VK_RETURN);
    return true;
  }
  return Click(app.button(), L"the button");
}

// What a message box must say, and how the checks call it.
struct Said {
  std::wstring what;
  std::function<bool(const std::wstring&)> matches;
};

Said Exactly(const std::wstring& text) {
  return {L"reads " + Quoted(text), [text](const std::wstring& t) { return t == text; }};
}

bool Contains(const std::wstring& text, const std::wstring& part) {
  return text.find(part) != std::wstring::npos;
}

// `path` itself, not a temporary file beside it ("path.~0.tmp"): the player never sees those.
bool NamesPath(const std::wstring& text, const std::wstring& path) {
  for (std::size_t at = text.find(path); at != std::wstring::npos; at = text.find(path, at + 1)) {
    const std::size_t end = at + path.size();
    if (end == text.size() || text[end] != L'.') return true;
  }
  return false;
}

// A plural script "N_S.txt" in `folder`, S being any suffix.
bool NamesPluralScript(const std::wstring& text, const std::wstring& folder, int n) {
  const std::wstring prefix = folder + L"\\" + std::to_wstring(n) + L"_";
  for (std::size_t at = text.find(prefix); at != std::wstring::npos;
       at = text.find(prefix, at + 1)) {
    const std::size_t digits = at + prefix.size();
    const std::size_t end = text.find_first_not_of(L"0123456789", digits);
    if (end == std::wstring::npos || end == digits || text.compare(end, 4, L".txt") != 0) continue;
    if (NamesPath(text, text.substr(at, end + 4 - at))) return true;
  }
  return false;
}

// A message's words are in the run's face. Japanese: ASCII only in `paths` (the full paths it
// names) and what StrayAsciiWords allows. English: nothing past ASCII but in paths, so that it
// reads without a Japanese font.
void CheckFace(const std::wstring& text, const std::vector<std::wstring>& paths,
               const std::wstring& why) {
  if (g_english) {
    const std::vector<std::wstring> lines = rovanta::testing::NotEnglishLines(text, paths);
    Check(!text.empty() && lines.empty(), why + L": the message is English throughout",
          L"lines " + rovanta::testing::Joined(lines) + L" in " + Quoted(text));
    return;
  }
  const std::vector<std::wstring> stray = rovanta::testing::StrayAsciiWords(text, paths);
  Check(stray.empty(), why + L": the message is Japanese throughout",
        L"ASCII words " + rovanta::testing::Joined(stray) + L" in " + Quoted(text));
}

// The text of the message box that comes up over the dialog; empty when none does.
std::wstring AwaitMessageBoxText(const Rovanta& app) {
  HWND box = nullptr;
  WaitFor([&] { return (box = FindMessageBox(app.process_id(), app.dialog())) != nullptr; },
          kWindowTimeoutMs);
  return box != nullptr ? MessageBoxText(box) : L"";
}

// Waits for the message box a press shows and checks its text; dismisses it with Enter and
// checks that the dialog has its focus back, ready for the next press.
bool ExpectMessageBox(const Rovanta& app, const Said& expected, const std::wstring& why,
                      Way dismiss = Way::kKey) {
  HWND box = nullptr;
  WaitFor([&] { return (box = FindMessageBox(app.process_id(), app.dialog())) != nullptr; },
          kStepTimeoutMs);
  if (!Check(box != nullptr, why + L": a message box appears", L"none within 8 s")) return false;
  Check(GetWindow(box, GW_OWNER) == app.dialog(),
        why + L": the message box is owned by the dialog");
  Check(TextOf(box) == kCaption, why + L": the message box's caption reads " + Quoted(kCaption),
        Quoted(TextOf(box)));
  Check(expected.matches(MessageBoxText(box)), why + L": the message box " + expected.what,
        Quoted(MessageBoxText(box)));
  Check(!IsWindowEnabled(app.dialog()), why + L": the dialog is disabled under the message box");
  Check(WaitFor([&] { return GetForegroundWindow() == box; }, kStepTimeoutMs),
        why + L": the message box is in the foreground");
  if (dismiss == Way::kKey) {
    Tap(VK_RETURN);
  } else {
    HWND ok = nullptr;
    for (HWND child : ChildrenOf(box)) {
      if (ClassName(child) == L"Button") ok = child;
    }
    if (!Check(ok != nullptr, why + L": the message box has a button")) return false;
    Click(ok, why + L": OK");
  }
  const bool gone =
      WaitFor([&] { return !IsWindow(box) || !IsWindowVisible(box); }, kStepTimeoutMs);
  Check(gone, why + L": " + (dismiss == Way::kKey ? L"Enter" : L"a click on OK") +
                  L" dismisses the message box");
  const bool ready = WaitFor(
      [&] {
        return IsWindowEnabled(app.dialog()) && GetForegroundWindow() == app.dialog() &&
               FocusOf(app.dialog()) == app.edit();
      },
      kStepTimeoutMs);
  return Check(ready, why + L": the dialog is active again with the focus in the edit box",
               L"foreground " + ClassName(GetForegroundWindow()) + L", focus id " +
                   std::to_wstring(GetDlgCtrlID(FocusOf(app.dialog()))));
}

// A press that must write exactly one plural script "N_S.txt" and say so.
// Typed into an emptied box, or over its selection (`over`), and pressed `way`; the box that
// confirms it dismissed `dismiss`.
void PressWrites(const Rovanta& app, int n, std::ofstream& press_log, Way way = Way::kKey,
                 bool over = false, Way dismiss = Way::kKey) {
  const std::wstring random = app.folder() + L"\\script\\random";
  const std::wstring what = L"count " + std::to_wstring(n) + L" " + Named(way) +
                            (over ? L", typed over the selection" : L"");
  const std::vector<std::wstring> before = ListFolder(random);
  const std::wstring typed = std::to_wstring(n);
  if (!(over ? TypeOver(app, typed) : Enter(app, typed)) || !Press(app, way)) return;
  ExpectMessageBox(app, Exactly(Created()), what, dismiss);
  std::vector<std::wstring> added;
  for (const auto& name : ListFolder(random)) {
    if (!std::binary_search(before.begin(), before.end(), name)) added.push_back(name);
  }
  const std::wstring prefix = std::to_wstring(n) + L"_";
  bool well_named =
      added.size() == 1 && added[0].starts_with(prefix) && added[0].ends_with(L".txt");
  if (well_named) {
    const std::wstring suffix = added[0].substr(prefix.size(), added[0].size() - prefix.size() - 4);
    well_named = !suffix.empty() && suffix.size() <= 5 &&
                 suffix.find_first_not_of(L"0123456789") == std::wstring::npos &&
                 (suffix == L"0" || suffix[0] != L'0') && std::stoi(suffix) <= 32767;
  }
  if (Check(well_named, what + L": exactly one new file " + prefix + L"S.txt, S from 0 to 32767",
            L"new: " + Names(added))) {
    press_log << n << ' ' << Utf8(added[0]) << '\n';
    press_log.flush();
  }
}

// A press that must write nothing: with `expected` empty it must show nothing either.
void PressWritesNothing(const Rovanta& app, const std::wstring& text, const std::wstring& expected,
                        const std::wstring& next_text, Way way = Way::kKey,
                        Way dismiss = Way::kKey) {
  const std::wstring random = app.folder() + L"\\script\\random";
  const std::wstring what = Quoted(text) + L" " + Named(way);
  const std::vector<std::wstring> before = ListFolder(random);
  if (!Enter(app, text) || !Press(app, way)) return;
  if (expected.empty()) {
    // The next entry is typed at once: when the box shows it, the Enter before it has been
    // handled, and a message box it opened would have taken those keys.
    // And what the press posted to the dialog is handled before the look.
    Enter(app, next_text);
    Check(AwaitPostedMessages(app.edit(), kStepTimeoutMs),
          what + L": the dialog handles what the press posted");
    HWND box = FindMessageBoxShownOrNot(app.process_id(), app.dialog());
    Check(box == nullptr, what + L": no message box", box ? Quoted(MessageBoxText(box)) : L"");
    if (box != nullptr) {
      PostMessageW(box, WM_CLOSE, 0, 0);
      WaitFor([&] { return !IsWindow(box); }, kStepTimeoutMs);
    }
  } else {
    ExpectMessageBox(app, Exactly(expected), what, dismiss);
  }
  const std::vector<std::wstring> after = ListFolder(random);
  Check(after == before, what + L": nothing is written", L"now: " + Names(after));
}

// What the window's frame says is at a point of the screen.
LRESULT HitTest(HWND window, POINT at) {
  DWORD_PTR hit = HTNOWHERE;
  SendMessageTimeoutW(window, WM_NCHITTEST, 0, MAKELPARAM(at.x, at.y), SMTO_ABORTIFHUNG, 2000,
                      &hit);
  return static_cast<LRESULT>(hit);
}

// Finds the close box the way the system itself tells it: the points of the caption row where
// the frame answers HTCLOSE.
bool FindCloseBox(HWND dialog, POINT* centre) {
  RECT rect;
  GetWindowRect(dialog, &rect);
  const int band = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME) * 2 + 4;
  long sum_x = 0, sum_y = 0, hits = 0;
  for (int y = rect.top; y < rect.top + band && y < rect.bottom; ++y) {
    for (int x = rect.right - 1; x >= rect.right - 80 && x >= rect.left; --x) {
      if (HitTest(dialog, POINT{x, y}) == HTCLOSE) {
        sum_x += x;
        sum_y += y;
        ++hits;
      }
    }
  }
  if (hits == 0) return false;
  centre->x = sum_x / hits;
  centre->y = sum_y / hits;
  return true;
}

// The dialog's font as the dialog made it from its template: the face and size written there,
// at the screen's resolution. A font handle of another process means nothing in this one, so
// the driver makes its own and proves it the same by the template's dialog units: the button,
// which nothing resizes, must come out as large as its 40 x 16 units give in this font.
class DialogFont {
 public:
  explicit DialogFont(HWND button) {
    HDC screen = GetDC(nullptr);
    const int pixels = MulDiv(g_english ? 8 : 12, GetDeviceCaps(screen, LOGPIXELSY), 72);
    ReleaseDC(nullptr, screen);
    RECT actual{};
    if (button != nullptr) GetWindowRect(button, &actual);
    for (BYTE charset : {BYTE{DEFAULT_CHARSET}, BYTE{SHIFTJIS_CHARSET}}) {
      if (font_ != nullptr) DeleteObject(font_);
      font_ = CreateFontW(-pixels, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, charset, 0, 0,
                          PROOF_QUALITY, FF_DONTCARE, In(L"MS UI Gothic", L"MS Shell Dlg").c_str());
      const SIZE letters = Extent(L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
      base_x_ = (letters.cx / 26 + 1) / 2;
      base_y_ = height_;
      if (ToPixelsX(40) == actual.right - actual.left &&
          ToPixelsY(16) == actual.bottom - actual.top) {
        matches_ = true;
        break;
      }
    }
    Check(matches_, L"the driver's font is the dialog's (face " + face_ + L")",
          L"40 x 16 units are " + std::to_wstring(ToPixelsX(40)) + L" x " +
              std::to_wstring(ToPixelsY(16)) + L" px in it, the button is " +
              std::to_wstring(actual.right - actual.left) + L" x " +
              std::to_wstring(actual.bottom - actual.top));
  }
  ~DialogFont() {
    if (font_ != nullptr) DeleteObject(font_);
  }
  DialogFont(const DialogFont&) = delete;
  DialogFont& operator=(const DialogFont&) = delete;

  SIZE Extent(const std::wstring& text) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font_);
    SIZE size{};
    GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &size);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    height_ = metrics.tmHeight;
    wchar_t face[LF_FACESIZE] = {};
    GetTextFaceW(dc, LF_FACESIZE, face);
    face_ = face;
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return size;
  }
  int ToPixelsX(int units) const { return MulDiv(units, base_x_, 4); }
  int ToPixelsY(int units) const { return MulDiv(units, base_y_, 8); }
  bool matches() const { return matches_; }

 private:
  HFONT font_ = nullptr;
  int base_x_ = 0, base_y_ = 0, height_ = 0;
  bool matches_ = false;
  std::wstring face_;
};

RECT ClientRectOn(HWND dialog, HWND control) {
  RECT rect{};
  GetWindowRect(control, &rect);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

// The label's and the number box's texts against the room their controls give them. The
// label is centred, so what does not fit is cut at both ends; the box scrolls what does not
// fit out of sight.
void CheckTextsFit(const Rovanta& app, DialogFont& font, const std::wstring& when) {
  const std::wstring text = TextOf(app.edit());
  RECT format{};
  const bool answered =
      SendMessageTimeoutW(app.edit(), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format),
                          SMTO_ABORTIFHUNG, 5000, nullptr) != 0;
  const int width = font.Extent(text).cx;
  // The caret sits after the last digit: it needs a pixel of its own.
  Check(answered && width + 1 <= format.right - format.left,
        when + L": the number box's " + Quoted(text) + L" fits its text area",
        std::to_wstring(width) + L" px of text in " + std::to_wstring(format.right - format.left) +
            L" px");
  const LRESULT first = SendMessageW(app.edit(), EM_POSFROMCHAR, 0, 0);
  Check(static_cast<short>(LOWORD(first)) >= format.left,
        when + L": the number box shows its text from the first digit",
        L"the first digit is at x " + std::to_wstring(static_cast<short>(LOWORD(first))));

  HWND label = GetDlgItem(app.dialog(), 0xFFFF);
  RECT client{};
  GetClientRect(label, &client);
  const int label_width = font.Extent(Label()).cx;
  Check(label != nullptr && label_width + 2 <= client.right,
        when + L": the label's text fits its box with a pixel each side",
        std::to_wstring(label_width) + L" px of text in " + std::to_wstring(client.right) + L" px");
}

// Every control inside the dialog's client area, the up-down control against the box's right
// edge, the button's right edge in line with the up-down control's, the dialog on the screen.
void CheckLayout(const Rovanta& app, const DialogFont& font) {
  RECT client{};
  GetClientRect(app.dialog(), &client);
  HWND label = GetDlgItem(app.dialog(), 0xFFFF);
  std::wstring outside;
  for (HWND control : {label, app.edit(), app.spin(), app.button()}) {
    const RECT r = ClientRectOn(app.dialog(), control);
    if (r.left < 0 || r.top < 0 || r.right > client.right || r.bottom > client.bottom) {
      outside += L"control " + std::to_wstring(GetDlgCtrlID(control)) + L" " + Describe(r) + L" ";
    }
  }
  Check(outside.empty(), L"every control lies inside the dialog " + Describe(client), outside);
  const RECT edit = ClientRectOn(app.dialog(), app.edit());
  const RECT spin = ClientRectOn(app.dialog(), app.spin());
  const RECT button = ClientRectOn(app.dialog(), app.button());
  const RECT text = ClientRectOn(app.dialog(), label);
  Check(spin.left == edit.right && spin.top == edit.top,
        L"the up-down control sits against the number box's right edge",
        L"box " + Describe(edit) + L", up-down " + Describe(spin));
  Check(text.right <= edit.left, L"the label ends before the number box",
        L"label " + Describe(text) + L", box " + Describe(edit));
  Check(button.right - edit.right == font.ToPixelsX(132) - font.ToPixelsX(122),
        L"the button ends where the template puts it, 10 units right of the number box",
        L"button " + Describe(button) + L", box " + Describe(edit));
  RECT window{};
  GetWindowRect(app.dialog(), &window);
  Check(window.left >= 0 && window.top >= 0 && window.right <= GetSystemMetrics(SM_CXSCREEN) &&
            window.bottom <= GetSystemMetrics(SM_CYSCREEN),
        L"the dialog lies on the screen", Describe(window));
}

// With the template's layout, every control where its dialog units put it.
void CheckTemplateLayout(const Rovanta& app, const DialogFont& font) {
  struct Expected {
    HWND control;
    int x, y, cx, cy;
  } controls[] = {
      {app.edit(), g_english ? 110 : 102, 19, 20, 14},
      {app.spin(), g_english ? 130 : 122, 19, 9, 14},
      {app.button(), g_english ? 100 : 92, 45, 40, 16},
      {GetDlgItem(app.dialog(), 0xFFFF), g_english ? 12 : 20, 18, g_english ? 94 : 78, 13}};
  std::wstring moved;
  for (const Expected& e : controls) {
    RECT r = ClientRectOn(app.dialog(), e.control);
    // The up-down control makes itself as wide as the system's arrows: only its place counts.
    if (e.control == app.spin())
      r.right = r.left + (font.ToPixelsX(e.x + e.cx) - font.ToPixelsX(e.x));
    const RECT want{font.ToPixelsX(e.x), font.ToPixelsY(e.y), font.ToPixelsX(e.x + e.cx),
                    font.ToPixelsY(e.y + e.cy)};
    if (!EqualRect(&r, &want)) {
      moved += L"control " + std::to_wstring(GetDlgCtrlID(e.control)) + L" is at " + Describe(r) +
               L", not " + Describe(want) + L"; ";
    }
  }
  RECT client{};
  GetClientRect(app.dialog(), &client);
  const int width = g_english ? 154 : 148;
  if (client.right != font.ToPixelsX(width)) {
    moved += L"the dialog is " + std::to_wstring(client.right) + L" px wide, not " +
             std::to_wstring(font.ToPixelsX(width));
  }
  Check(moved.empty(), L"where everything fits, nothing has moved from the template", moved);
}

// Up in the box, as a player presses it; the box then shows what the up-down control wrote.
bool PressUp(const Rovanta& app, const std::wstring& expected) {
  Tap(VK_UP);
  const bool shown = WaitFor([&] { return TextOf(app.edit()) == expected; }, kStepTimeoutMs);
  return Check(shown, L"Up shows " + Quoted(expected),
               L"the box shows " + Quoted(TextOf(app.edit())));
}

std::wstring ThousandsSeparator() {
  wchar_t separator[8] = {};
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, separator, 8) <= 1) return L",";
  return separator;
}

// A count as the up-down control writes it: digits grouped by threes.
std::wstring Grouped(int n) {
  std::wstring digits = std::to_wstring(n);
  const std::wstring separator = ThousandsSeparator();
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) {
    digits.insert(static_cast<std::size_t>(at), separator);
  }
  return digits;
}

// The lines a message box shows, each as wide as it is drawn in the message font.
std::vector<int> LineWidths(const std::wstring& text, int* line_height) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  HFONT font = CreateFontIndirectW(&metrics.lfMessageFont);
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  *line_height = tm.tmHeight;
  std::vector<int> widths;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(L'\n', start);
    std::wstring line = text.substr(start, end == std::wstring::npos ? end : end - start);
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    SIZE size{};
    GetTextExtentPoint32W(dc, line.data(), static_cast<int>(line.size()), &size);
    widths.push_back(size.cx);
    if (end == std::wstring::npos) break;
    start = end + 1;
  }
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  DeleteObject(font);
  return widths;
}

// The start-up box of a folder with many problems: it must fit the screen, caption and button
// with it, and show one line a problem.
void CheckLongListBox(const Rovanta& app, int problems) {
  HWND box = nullptr;
  WaitFor([&] { return (box = FindMessageBox(app.process_id(), app.dialog())) != nullptr; },
          kWindowTimeoutMs);
  if (!Check(box != nullptr, L"start-up: a message box tells the problems")) return;
  const int screen_x = GetSystemMetrics(SM_CXSCREEN), screen_y = GetSystemMetrics(SM_CYSCREEN);
  Check(screen_x == 800 && screen_y == 600, L"the screen is 800 x 600",
        std::to_wstring(screen_x) + L" x " + std::to_wstring(screen_y));
  RECT window{};
  GetWindowRect(box, &window);
  Check(
      window.left >= 0 && window.top >= 0 && window.right <= screen_x && window.bottom <= screen_y,
      L"the message box, caption included, lies on the screen", Describe(window));
  HWND ok = nullptr, text = nullptr;
  for (HWND child : ChildrenOf(box)) {
    if (ClassName(child) == L"Button") ok = child;
    if (ClassName(child) == L"Static" && !TextOf(child).empty()) text = child;
  }
  RECT button{};
  if (ok != nullptr) GetWindowRect(ok, &button);
  Check(ok != nullptr && button.top >= window.top && button.bottom <= screen_y &&
            button.right <= screen_x,
        L"the message box's button lies on the screen", Describe(button));
  const std::wstring said = text != nullptr ? TextOf(text) : L"";
  const std::wstring more = In(L"ほか " + std::to_wstring(problems - 10) + L" 件",
                               std::to_wstring(problems - 10) + L" more");
  Check(Contains(said, more) && Contains(said, L"rovanta-cli check"),
        L"the message box says " + Quoted(more) + L" and where the whole list is seen",
        Quoted(said));
  CheckFace(said, {}, L"long names");
  // A Korean syllable is a character code page 932 lacks, not one no name may hold.
  Check(Contains(said, In(L"名前を Shift-JIS で表せません",
                          L"Its name cannot be written in Shift-JIS")) &&
            Contains(said, In(L"名前を変えてください", L"Rename them.")),
        L"the message box says the names cannot be held in Shift-JIS and to rename them",
        Quoted(said));
  int line_height = 0;
  const std::vector<int> widths = LineWidths(said, &line_height);
  RECT area{};
  if (text != nullptr) GetClientRect(text, &area);
  std::wstring wide;
  for (std::size_t i = 0; i < widths.size(); ++i) {
    if (widths[i] > area.right) {
      wide += L"line " + std::to_wstring(i + 1) + L" is " + std::to_wstring(widths[i]) + L" px; ";
    }
  }
  Check(text != nullptr && wide.empty() &&
            area.bottom < (static_cast<int>(widths.size()) + 1) * line_height,
        L"each line of the message box is one line on the screen (" +
            std::to_wstring(widths.size()) + L" lines)",
        wide + L"text area " + std::to_wstring(area.right) + L" x " + std::to_wstring(area.bottom) +
            L" px, lines " + std::to_wstring(line_height) + L" px high");
}

// After a refused count, and after a press that wrote, the box's text is selected, so the
// next digits replace it.
void CheckTextSelected(const Rovanta& app, const std::wstring& text, const std::wstring& after) {
  const DWORD selection = static_cast<DWORD>(SendMessageW(app.edit(), EM_GETSEL, 0, 0));
  Check(LOWORD(selection) == 0 && HIWORD(selection) == text.size(),
        Quoted(text) + L": after " + after + L" the box's whole text is selected",
        L"selected " + std::to_wstring(LOWORD(selection)) + L" to " +
            std::to_wstring(HIWORD(selection)));
  Type(L"1");
  Check(WaitFor([&] { return TextOf(app.edit()) == L"1"; }, kStepTimeoutMs),
        Quoted(text) + L": the next digit typed replaces it",
        L"the box shows " + Quoted(TextOf(app.edit())));
}

// The number box of a large folder: 0, 999, 1,000 and the largest count, as the up-down
// control writes them, each fitting the box.
void CheckLargeFolder(const std::wstring& folder, int count) {
  Rovanta app(folder);
  if (!app.Start()) return;
  DialogFont font(app.button());
  CheckRange(app, count);
  CheckLayout(app, font);
  CheckTextsFit(app, font, L"at start");
  if (Enter(app, L"998") && PressUp(app, L"999")) CheckTextsFit(app, font, L"at 999");
  if (PressUp(app, Grouped(1000))) CheckTextsFit(app, font, L"at 1,000");
  if (Enter(app, std::to_wstring(count - 1)) && PressUp(app, Grouped(count))) {
    CheckTextsFit(app, font, L"at the largest count");
  }
  PressWritesNothing(app, L"", L"", L"0");
  Tap(VK_ESCAPE);
  DWORD exit_code = 1;
  Check(app.WaitForExit(&exit_code) && exit_code == 0, L"Esc ends Rovanta.exe");
}

void CheckLongList(const std::wstring& folder, int problems) {
  Rovanta app(folder);
  if (!app.Start(true)) return;
  CheckLongListBox(app, problems);
  const Said listed{L"lists the problems", [](const std::wstring& t) {
                      return Contains(t, In(L"一覧に入っていません", L"not in the list"));
                    }};
  ExpectMessageBox(app, listed, L"start-up");
  Tap(VK_ESCAPE);
  DWORD exit_code = 1;
  Check(app.WaitForExit(&exit_code) && exit_code == 0, L"Esc ends Rovanta.exe");
}

// A start-up that must tell something over the dialog: what `expected` says, in Japanese, and
// then the dialog as ever, its number box ranging to `count`.
// With `press_log`, the box is dismissed by a click on OK, and the next digit typed and Enter
// must then write a plural script of that count.
void CheckStartupTells(const std::wstring& folder, int count, const Said& expected,
                       const std::vector<std::wstring>& paths, const std::wstring& why,
                       std::ofstream* press_log = nullptr) {
  Rovanta app(folder);
  if (!app.Start(true)) return;
  CheckFace(AwaitMessageBoxText(app), paths, why);
  ExpectMessageBox(app, expected, why, press_log != nullptr ? Way::kMouse : Way::kKey);
  CheckRange(app, count);
  if (press_log != nullptr && count > 0) PressWrites(app, 1, *press_log, Way::kKey, true);
  Tap(VK_ESCAPE);
  DWORD exit_code = 1;
  Check(app.WaitForExit(&exit_code) && exit_code == 0, why + L": Esc ends Rovanta.exe");
}

void CheckNoScriptFolder(const std::wstring& folder) {
  const std::wstring program_folder = folder + L"\\";
  const Said said{
      L"says the script folder is missing, where Rovanta.exe belongs, where it looked",
      [&](const std::wstring& t) {
        return Contains(t, In(L"script フォルダーが見つかりません",
                              L"The folder has no script folder.")) &&
               Contains(t, In(L"Rovanta.exe は、script フォルダーのある",
                              L"Put Rovanta.exe in the engine's folder,")) &&
               Contains(t, In(L"探したフォルダー：", L"Folder searched: ") + program_folder) &&
               !Contains(t, L"random");
      }};
  CheckStartupTells(folder, 0, said, {program_folder}, L"no script folder");
  // Otherwise the start is what it always is: an empty list, nothing else.
  std::string list;
  Check(ReadBytes(folder + L"\\list.txt", &list) && list.empty(),
        L"no script folder: list.txt is written empty");
}

void CheckEmptyCatalogue(const std::wstring& folder, int candidates) {
  const std::wstring looked_at =
      In(L"調べた .txt と .c のファイル：" + std::to_wstring(candidates) + L" 件",
         L".txt and .c files looked at: " + std::to_wstring(candidates));
  const Said said{L"says no usable script was found and " + Quoted(looked_at),
                  [&](const std::wstring& t) {
                    return Contains(t, In(L"使えるスクリプトが\nありません",
                                          L"The script folder has no usable scripts.")) &&
                           Contains(t, looked_at);
                  }};
  CheckStartupTells(folder, 0, said, {}, L"no usable script");
}

void CheckSavedAs(const std::wstring& folder, int count) {
  const Said said{
      L"tells the scripts saved as UTF-8 and UTF-16 and to save them in Shift-JIS, and those "
      L"with the version line too late or lines ending in CR alone",
      [](const std::wstring& t) {
        return Contains(t, In(L"UTF-8 で保存されています：\n\u3000script\\extra\\utf8.txt",
                              L"Saved as UTF-8:\n    script\\extra\\utf8.txt")) &&
               Contains(t, In(L"UTF-16 で保存されています：\n\u3000script\\extra\\utf16.txt",
                              L"Saved as UTF-16:\n    script\\extra\\utf16.txt")) &&
               Contains(
                   t, In(L"Shift-JIS で保存し直してください", L"Save them again\nas Shift-JIS.")) &&
               Contains(t, In(L"#ScriptVersion[2] がない：\n\u3000script\\extra\\late.txt",
                              L"No version line among lines 2 to 11:\n"
                              L"    script\\extra\\late.txt")) &&
               Contains(t, In(L"改行が CR だけ：\n\u3000script\\extra\\cr.txt",
                              L"Line ends are CR only:\n    script\\extra\\cr.txt"));
      }};
  // Beside the folder, for the checks of its plural script on the other side; each prefix's
  // run adds its own.
  std::ofstream press_log((folder + L".presses.txt").c_str(), std::ios::binary | std::ios::app);
  CheckStartupTells(folder, count, said, {}, L"saved as UTF-8 and UTF-16", &press_log);

  // Filters in Rovanta.ini that leave no script: told, and the box offers no count.
  const std::wstring settings = folder + L"\\Rovanta.ini";
  if (!Check(WriteBytes(settings, "[Rovanta]\r\nOnly=script\\none\\*\r\n"),
             L"a Rovanta.ini whose Only= matches no script is written")) {
    return;
  }
  const std::wstring left = In(
      L"Rovanta.ini の Only= で、\n一覧の " + std::to_wstring(count) +
          L" 件のスクリプトのうち、\n残ったのは 0 件です。",
      L"Rovanta.ini's Only= left\n0 of the " + std::to_wstring(count) + L" scripts in the list.");
  const Said filtered{L"names Only= and says it left 0 of the " + std::to_wstring(count),
                      [&](const std::wstring& t) {
                        return Contains(t, left) &&
                               Contains(t, In(L"Only= を見直してください", L"Check Only=."));
                      }};
  CheckStartupTells(folder, 0, filtered, {}, L"Only= that matches nothing");

  // A pattern with the wave dash, which Shift-JIS cannot hold, in a file saved as UTF-8: it is
  // kept and matches nothing, so nothing is left to draw; it is never told as ignored.
  if (Check(WriteBytes(settings, "[Rovanta]\r\nOnly=script\\\xE6\xB3\xA2\xE3\x80\x9C\\*\r\n"),
            L"a Rovanta.ini in UTF-8 whose Only= holds the wave dash is written")) {
    const Said kept{
        L"says the pattern, wave dash and all, was used as written, that it left 0, and never "
        L"無視",
        [&](const std::wstring& t) {
          return Contains(t,
                          In(L"Rovanta.ini の次のパターンは、書かれたとおり使いました：\n2 行目："
                             L"Only のパターン「script\\波〜\\*」",
                             L"These patterns of Rovanta.ini were used\nas written:\nLine 2: "
                             L"The Only pattern \"script\\波〜\\*\"")) &&
                 Contains(t, left) && !Contains(t, In(L"無視", L"ignored"));
        }};
    CheckStartupTells(folder, 0, kept, {In(L"Only", L"script\\波〜\\*")},
                      L"Only= with a character Shift-JIS cannot hold");
  }
  DeleteFileW(settings.c_str());
}

// Rovanta.ini with a key the program does not know and a value it does not take: both told,
// each with its line and what may stand there, and the start goes on without them.
void CheckBadSettings(const std::wstring& folder, int count) {
  const std::wstring unknown_key =
      In(L"2 行目：キー「Colour」は使えません（使えるキー：Fresh, EvenBy, Spread, Only, Exclude, "
         L"Cache, Language）",
         L"Line 2: There is no key \"Colour\"\n"
         L"(keys: Fresh, EvenBy, Spread, Only, Exclude, Cache, Language)");
  const std::wstring bad_value = In(L"3 行目：Fresh の値「maybe」は使えません（使える値：on, off）",
                                    L"Line 3: Fresh cannot be \"maybe\"\n(values: on, off)");
  const Said said{L"tells " + Quoted(unknown_key) + L" and " + Quoted(bad_value),
                  [&](const std::wstring& t) {
                    return Contains(t, In(L"Rovanta.ini の次の設定は使えないため無視しました：\n",
                                          L"These lines of Rovanta.ini were not\n"
                                          L"understood and were ignored:\n") +
                                           unknown_key + L"\n" + bad_value + L"\n");
                  }};
  CheckStartupTells(
      folder, count, said,
      {L"Rovanta.ini", L"Colour", L"maybe",
       L"Fresh, EvenBy, Spread, Only, Exclude, Cache, Language", L"Fresh", L"on, off"},
      L"a Rovanta.ini with an unknown key and a bad value");
}

// Rovanta.ini's Language= over the interface language: the other face's label and button for
// the one it names, and a value it does not take told in the run's face, which then stays. The
// folder's own Rovanta.ini is put back after, for the next prefix's run.
void CheckLanguageSetting(const std::wstring& folder, int count) {
  const std::wstring settings = folder + L"\\Rovanta.ini";
  std::string kept;
  if (!Check(ReadBytes(settings, &kept), L"the folder's Rovanta.ini is read, to be put back")) {
    return;
  }
  const char* other = g_english ? "ja" : "en";
  if (Check(WriteBytes(settings, std::string("[Rovanta]\r\nLanguage=") + other + "\r\n"),
            L"a Rovanta.ini with Language=" + std::wstring(g_english ? L"ja" : L"en") +
                L" is written")) {
    Rovanta app(folder);
    if (app.Start()) {
      const std::wstring label = g_english ? kJapaneseLabel : kEnglishLabel;
      const std::wstring button = g_english ? kJapaneseButton : kEnglishButton;
      std::wstring shown;
      HWND static_label = GetDlgItem(app.dialog(), 0xFFFF);
      if (static_label != nullptr) shown = TextOf(static_label);
      Check(shown == label && app.button() != nullptr && TextOf(app.button()) == button,
            L"Language= names the other face: the label reads " + Quoted(label) +
                L" and the button " + Quoted(button),
            Quoted(shown) + L", " + (app.button() ? Quoted(TextOf(app.button())) : L"no button"));
      CheckRange(app, count);
      Tap(VK_ESCAPE);
      DWORD exit_code = 1;
      Check(app.WaitForExit(&exit_code) && exit_code == 0, L"Language=: Esc ends Rovanta.exe");
    }
  }
  if (Check(WriteBytes(settings, "[Rovanta]\r\nLanguage=fr\r\n"),
            L"a Rovanta.ini with Language=fr is written")) {
    const std::wstring told = In(L"2 行目：Language の値「fr」は使えません（使える値：ja, en）",
                                 L"Line 2: Language cannot be \"fr\"\n(values: ja, en)");
    const Said said{L"tells " + Quoted(told),
                    [&](const std::wstring& t) { return Contains(t, told); }};
    Rovanta app(folder);
    if (app.Start(true)) {
      CheckFace(AwaitMessageBoxText(app), {L"Rovanta.ini", L"Language", L"fr", L"ja, en"},
                L"Language=fr");
      ExpectMessageBox(app, said, L"Language=fr");
      HWND static_label = GetDlgItem(app.dialog(), 0xFFFF);
      Check(static_label != nullptr && TextOf(static_label) == Label(),
            L"Language=fr is ignored: the label reads " + Quoted(Label()));
      Tap(VK_ESCAPE);
      DWORD exit_code = 1;
      Check(app.WaitForExit(&exit_code) && exit_code == 0, L"Language=fr: Esc ends Rovanta.exe");
    }
  }
  Check(WriteBytes(settings, kept), L"the folder's Rovanta.ini is put back");
}

// A click on the close box, as the player makes it. The pointer waits at the desktop's corner
// while the dialog comes up, so that its move onto the close box comes from outside the
// dialog, a move for which the desktop's process is told no old place. The close box is found
// just before the click, and the press must be taken by it: while the button is down the
// dialog holds the capture, neither in a move, as a press on the caption would put it, nor in
// its menu, as one on its icon would.
void CheckCloseBoxEnds(const std::wstring& folder, const std::string& expected_list) {
  const POINT corner{0, 0};
  if (!Check(MovePointer(corner), L"the pointer rests at the desktop's corner",
             L"it is at " + Describe(PointerAt()))) {
    return;
  }
  Rovanta app(folder);
  if (!app.Start()) return;
  CheckFilesAtStart(app, expected_list);
  RECT window{};
  GetWindowRect(app.dialog(), &window);
  Check(!PtInRect(&window, corner), L"the dialog came up away from the pointer", Describe(window));
  POINT close_box{};
  if (!Check(FindCloseBox(app.dialog(), &close_box) && MovePointer(close_box) &&
                 HitTest(app.dialog(), PointerAt()) == HTCLOSE,
             L"the caption has a close box, and the pointer rests on it",
             L"the pointer is at " + Describe(PointerAt()))) {
    return;
  }
  SendMouse(MOUSEEVENTF_LEFTDOWN, close_box);
  GUITHREADINFO info{};
  const bool tracked = WaitFor(
      [&] {
        info = GUITHREADINFO{};
        info.cbSize = sizeof info;
        return GetGUIThreadInfo(GetWindowThreadProcessId(app.dialog(), nullptr), &info) &&
               info.hwndCapture == app.dialog() &&
               (info.flags & (GUI_INMOVESIZE | GUI_INMENUMODE | GUI_SYSTEMMENUMODE)) == 0;
      },
      kStepTimeoutMs);
  Check(tracked, L"a press on the close box is held by it",
        L"capture " + ClassName(info.hwndCapture) + L", flags " + std::to_wstring(info.flags) +
            L", pointer at " + Describe(PointerAt()));
  SendMouse(MOUSEEVENTF_LEFTUP, close_box);
  DWORD exit_code = 1;
  const bool ended = app.WaitForExit(&exit_code);
  Check(ended && exit_code == 0, L"a click on the close box ends Rovanta.exe with exit code 0",
        ended ? L"exit code " + std::to_wstring(exit_code) : L"still running after 8 s");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 19 || !TakeFace(argv[18])) {
    Print(
        L"usage: gui_driver ENGINE_FOLDER COUNT EXPECTED_LIST PRESS_LOG SCREENSHOT_BMP "
        L"LAYOUT LARGE_FOLDER LARGE_COUNT LONG_LIST_FOLDER LONG_LIST_PROBLEMS "
        L"NO_SCRIPT_FOLDER EMPTY_FOLDER EMPTY_CANDIDATES ENCODINGS_FOLDER ENCODINGS_COUNT "
        L"SETTINGS_FOLDER SETTINGS_COUNT ja|en");
    return 2;
  }
  const bool template_layout = std::wstring(argv[6]) == L"template";
  const std::wstring large_folder = argv[7];
  const int large_count = std::stoi(argv[8]);
  const std::wstring long_list_folder = argv[9];
  const int long_list_problems = std::stoi(argv[10]);
  const std::wstring folder = argv[1];
  const int count = std::stoi(argv[2]);
  std::string expected_list;
  if (!ReadBytes(argv[3], &expected_list)) {
    Print(L"gui_driver: cannot read " + std::wstring(argv[3]));
    return 2;
  }
  std::ofstream press_log(argv[4], std::ios::binary | std::ios::trunc);

  {
    Print(L"== first run: the dialog, the presses, Esc");
    Rovanta app(folder);
    if (app.Start()) {
      std::wstring problem;
      Capture capture;
      if (Check(CaptureWindow(app.dialog(), &capture, &problem),
                L"the dialog can be seen on the screen", problem)) {
        Check(SaveBmp(capture, argv[5]), L"the screenshot is saved");
      }
      CheckDialogAtStart(app, count, capture.bits.empty() ? nullptr : &capture);
      DialogFont font(app.button());
      CheckLayout(app, font);
      if (template_layout) CheckTemplateLayout(app, font);
      CheckTextsFit(app, font, L"at start");
      CheckFilesAtStart(app, expected_list);
      PressWrites(app, 2, press_log);
      CheckTextSelected(app, L"2", L"the press");
      PressWrites(app, count, press_log);
      PressWritesNothing(app, L"", L"", L"0");
      PressWritesNothing(app, L"0", L"", L"abc");
      const std::wstring invalid =
          In(L"ファイル数は 0 から " + std::to_wstring(count) + L" までの整数で入力してください。",
             L"Enter a whole number of files from 0 to " + std::to_wstring(count) + L".");
      PressWritesNothing(app, L"abc", invalid, L"");
      CheckTextSelected(app, L"abc", L"the refusal");
      PressWritesNothing(app, std::to_wstring(count + 1), invalid, L"");
      CheckTextSelected(app, std::to_wstring(count + 1), L"the refusal");
      // By mouse the button takes the focus; after every message box the keyboard must be
      // back in the box, its text selected, so that the next digits and Enter make the next
      // count, never the old one again.
      PressWrites(app, 2, press_log, Way::kMouse);
      PressWrites(app, count, press_log, Way::kKey, true);
      PressWritesNothing(app, L"abc", invalid, L"", Way::kMouse, Way::kMouse);
      PressWrites(app, 1, press_log, Way::kKey, true);
      PressWrites(app, 3, press_log, Way::kMouse, true, Way::kMouse);
      PressWrites(app, 4, press_log, Way::kKey, true);
      Tap(VK_ESCAPE);
      DWORD exit_code = 1;
      const bool ended = app.WaitForExit(&exit_code);
      Check(ended && exit_code == 0, L"Esc ends Rovanta.exe with exit code 0",
            ended ? L"exit code " + std::to_wstring(exit_code) : L"still running after 8 s");
    }
  }
  Print(L"== second run: the close box");
  CheckCloseBoxEnds(folder, expected_list);
  {
    Print(L"== third run: list.txt cannot be replaced, then the output folder is gone");
    // A folder that holds a file: no rename can put list.txt in its place.
    const std::wstring list = folder + L"\\list.txt";
    const std::wstring kept_file = list + L"\\keep.txt";
    const std::string kept_bytes = "not Rovanta's\r\n";
    const bool spoilt =
        Check(DeleteFileW(list.c_str()) && CreateDirectoryW(list.c_str(), nullptr) &&
                  WriteBytes(kept_file, kept_bytes),
              L"list.txt is made a folder holding a file");
    const Tree before_start = TreeOf(folder);
    Rovanta app(folder);
    if (spoilt && app.Start(true)) {
      const std::wstring not_written =
          In(L"書き込めませんでした", L"list.txt could not be written.");
      const Said cannot_write{
          L"says " + not_written + L" and names " + list,
          [&](const std::wstring& t) { return Contains(t, not_written) && NamesPath(t, list); }};
      const std::wstring said = AwaitMessageBoxText(app);
      CheckFace(said, {list}, L"list.txt a folder");
      Check(rovanta::testing::Occurrences(said, list) == 1,
            L"list.txt a folder: its path is told once", Quoted(said));
      ExpectMessageBox(app, cannot_write, L"start-up");
      CheckRange(app, count);
      std::string bytes;
      Check(IsDirectory(list) && ReadBytes(kept_file, &bytes) && bytes == kept_bytes,
            L"the folder list.txt and its file are untouched");
      const Tree after_start = TreeOf(folder);
      Check(after_start == before_start,
            L"the start-up changes nothing in the engine folder: no temporary file is left",
            Changes(before_start, after_start));

      // Moved out of script\, so that the scan of another run would not see it either.
      const std::wstring random = folder + L"\\script\\random";
      const std::wstring moved = folder + L"\\random.moved";
      if (Check(MoveFileW(random.c_str(), moved.c_str()) && WriteBytes(random, "not a folder\r\n"),
                L"script\\random is made a plain file while the dialog runs")) {
        const int n = count > 2 ? 3 : 1;
        const std::wstring what = L"count " + std::to_wstring(n) + L" with no output folder";
        // The cause, not the new file the system only says it could not find the path of.
        const std::wstring not_created =
            In(L"作成できませんでした", L"The file could not be created.");
        const Said cannot_create{
            L"says " + not_created + L" and that " + random +
                L" is a file, not a folder, and names no new file",
            [&](const std::wstring& t) {
              return Contains(t, not_created) &&
                     Contains(t, In(L"フォルダー：", L"Folder: ") + random + L"\n") &&
                     Contains(t, In(L"フォルダーではなくファイルです",
                                    L"It is a file, not a folder.")) &&
                     !NamesPluralScript(t, random, n);
            }};
        const Tree before_press = TreeOf(folder);
        if (Enter(app, std::to_wstring(n))) {
          Tap(VK_RETURN);
          ExpectMessageBox(app, cannot_create, what);
        }
        const Tree after_press = TreeOf(folder);
        Check(after_press == before_press, what + L": nothing is written",
              Changes(before_press, after_press));
        // With its folder back, the dialog must write from the catalogue it built at start,
        // the count typed over the one the failure left selected.
        if (Check(DeleteFileW(random.c_str()) && MoveFileW(moved.c_str(), random.c_str()),
                  L"script\\random is a folder again")) {
          PressWrites(app, count, press_log, Way::kKey, true);
        }
      }
      Tap(VK_ESCAPE);
      DWORD exit_code = 1;
      const bool ended = app.WaitForExit(&exit_code);
      Check(ended && exit_code == 0, L"Esc ends Rovanta.exe with exit code 0",
            ended ? L"exit code " + std::to_wstring(exit_code) : L"still running after 8 s");
    }
  }
  Print(L"== a folder of " + std::to_wstring(large_count) + L" scripts: the number box");
  CheckLargeFolder(large_folder, large_count);
  Print(L"== a folder of " + std::to_wstring(long_list_problems) +
        L" problems with long names: the start-up message box");
  CheckLongList(long_list_folder, long_list_problems);
  Print(L"== a folder without a script folder");
  CheckNoScriptFolder(argv[11]);
  Print(L"== a script folder without a usable script");
  CheckEmptyCatalogue(argv[12], std::stoi(argv[13]));
  Print(L"== scripts saved as UTF-8 and UTF-16");
  CheckSavedAs(argv[14], std::stoi(argv[15]));
  Print(L"== a Rovanta.ini with an unknown key and a bad value");
  CheckBadSettings(argv[16], std::stoi(argv[17]));
  Print(L"== Rovanta.ini's Language= over the interface language");
  CheckLanguageSetting(argv[16], std::stoi(argv[17]));
  Print(L"gui_driver: " + std::to_wstring(g_checks) + L" checks, " + std::to_wstring(g_failures) +
        L" failed");
  return g_failures == 0 ? 0 : 1;
}
