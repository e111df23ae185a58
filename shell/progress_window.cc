#include "shell/progress_window.h"

#include <chrono>
#include <string>

#include "app/progress_pace.h"
#include "resources/resource.h"
#include "shell/ui_text.h"

namespace rovanta {

namespace {

constexpr wchar_t kCaption[] = L"Rovanta";

using Clock = std::chrono::steady_clock;

// A few times a second: often enough to be seen moving, seldom enough to cost the start
// nothing.
constexpr auto kRedrawInterval = std::chrono::milliseconds(200);

// Whole milliseconds, rounded up, so that a wait of this long has always passed `span`.
DWORD CeilMilliseconds(Clock::duration span) {
  return static_cast<DWORD>(std::chrono::ceil<std::chrono::milliseconds>(span).count());
}

// The text's room: as many digits as a folder of millions of files needs.
constexpr std::size_t kWidestCount = 9999999;

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // The window goes when the start ends, not before: the start goes on whatever it is told.
  if (message == WM_CLOSE) return 0;
  return DefWindowProcW(window, message, wparam, lparam);
}

bool RegisterWindowClass(HINSTANCE instance) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = &WindowProc;
  window_class.hInstance = instance;
  window_class.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDR_MAINFRAME));
  window_class.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_WAIT));
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  window_class.lpszClassName = StartProgressWindow::kClassName;
  return RegisterClassExW(&window_class) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

StartProgressWindow::StartProgressWindow() : started_(Clock::now()) {}

StartProgressWindow::~StartProgressWindow() { Close(); }

void StartProgressWindow::Tell(std::size_t files, std::size_t scripts) {
  files_.store(files, std::memory_order_relaxed);
  scripts_.store(scripts, std::memory_order_relaxed);
}

DWORD StartProgressWindow::MillisecondsUntilDue() const {
  if (shown_) return INFINITE;
  const Clock::duration ran = Clock::now() - started_;
  return ran >= kProgressDelay ? 0 : CeilMilliseconds(kProgressDelay - ran);
}

void StartProgressWindow::ShowWhenDue() {
  if (MillisecondsUntilDue() != 0) return;
  shown_ = true;
  quit_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (quit_ == nullptr) return;
  thread_ = CreateThread(nullptr, 0, &StartProgressWindow::Run, this, 0, nullptr);
  if (thread_ == nullptr) {
    CloseHandle(quit_);
    quit_ = nullptr;
  }
}

void StartProgressWindow::Close() {
  shown_ = true;
  if (thread_ != nullptr) {
    SetEvent(quit_);
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    thread_ = nullptr;
  }
  if (quit_ != nullptr) CloseHandle(quit_);
  quit_ = nullptr;
  window_ = nullptr;
  text_ = nullptr;
  // Its text's font, which outlives the windows that were drawn with it.
  if (font_ != nullptr) DeleteObject(font_);
  font_ = nullptr;
}

DWORD WINAPI StartProgressWindow::Run(void* param) {
  auto* self = static_cast<StartProgressWindow*>(param);
  if (!self->Create()) return 0;
  Clock::time_point next = Clock::now() + kRedrawInterval;
  for (;;) {
    const Clock::time_point now = Clock::now();
    const DWORD wait = now >= next ? 0 : CeilMilliseconds(next - now);
    const DWORD woke = MsgWaitForMultipleObjects(1, &self->quit_, FALSE, wait, QS_ALLINPUT);
    if (woke == WAIT_OBJECT_0 || woke == WAIT_FAILED) break;
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    if (Clock::now() >= next) {
      self->Redraw();
      next = Clock::now() + kRedrawInterval;
    }
  }
  // Not DestroyWindow, which hides the window first: under Wine on an X server without a
  // window manager that hide waits 2 s for a manager to answer, and the dialog with it. The
  // end of the thread that made the window takes it away at once, on Windows as under Wine.
  return 0;
}

void StartProgressWindow::Redraw() {
  const std::size_t files = files_.load(std::memory_order_relaxed);
  const std::size_t scripts = scripts_.load(std::memory_order_relaxed);
  if (files == drawn_files_ && scripts == drawn_scripts_) return;
  drawn_files_ = files;
  drawn_scripts_ = scripts;
  if (text_ != nullptr) SetWindowTextW(text_, DescribeStartProgress(files, scripts, face_).c_str());
}

bool StartProgressWindow::Create() {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  if (!RegisterWindowClass(instance)) return false;
  // The font of message boxes, which the player's system chose for its own language.
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
    font_ = CreateFontIndirectW(&metrics.lfMessageFont);
  }
  HGDIOBJ font = font_ != nullptr ? static_cast<HGDIOBJ>(font_) : GetStockObject(DEFAULT_GUI_FONT);

  // Sized once, for the widest counts, so that the window does not change as they grow.
  const std::wstring widest = DescribeStartProgress(kWidestCount, kWidestCount, face_);
  RECT text{};
  TEXTMETRICW font_metrics{};
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  DrawTextW(dc, widest.c_str(), static_cast<int>(widest.size()), &text, DT_CALCRECT | DT_NOPREFIX);
  GetTextMetricsW(dc, &font_metrics);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  const int margin_x = font_metrics.tmHeight + 4;
  const int margin_y = font_metrics.tmHeight;

  constexpr DWORD kStyle = WS_POPUP | WS_CAPTION;
  // Never the active window: the dialog that follows it is activated as it always was.
  constexpr DWORD kExStyle = WS_EX_NOACTIVATE;
  RECT frame{0, 0, text.right + 2 * margin_x, text.bottom + 2 * margin_y};
  AdjustWindowRectEx(&frame, kStyle, FALSE, kExStyle);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const int left = work.left + (work.right - work.left - width) / 2;
  const int top = work.top + (work.bottom - work.top - height) / 2;

  window_ = CreateWindowExW(kExStyle, kClassName, kCaption, kStyle, left, top, width, height,
                            nullptr, nullptr, instance, nullptr);
  if (window_ == nullptr) return false;
  drawn_files_ = files_.load(std::memory_order_relaxed);
  drawn_scripts_ = scripts_.load(std::memory_order_relaxed);
  text_ = CreateWindowExW(0, L"STATIC",
                          DescribeStartProgress(drawn_files_, drawn_scripts_, face_).c_str(),
                          WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, margin_x, margin_y,
                          text.right, text.bottom, window_, nullptr, instance, nullptr);
  if (text_ != nullptr) SendMessageW(text_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  // Shown without ShowWindow, whose first call in a process is the one the program's
  // shortcut may set: that one stays the dialog's.
  SetWindowPos(window_, HWND_TOP, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  UpdateWindow(window_);
  return true;
}

}  // namespace rovanta
