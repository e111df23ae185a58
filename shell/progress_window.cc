#include "shell/progress_window.h"

#include <chrono>
#include <string>

#include "resources/resource.h"
#include "shell/ui_text.h"

namespace rovanta {

namespace {

constexpr wchar_t kCaption[] = L"Rovanta";

// A few times a second: often enough to be seen moving, seldom enough to cost the start
// nothing.
constexpr auto kRedrawInterval = std::chrono::milliseconds(200);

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

StartProgressWindow::StartProgressWindow() : pace_(ProgressPace::Clock::now(), kRedrawInterval) {}

StartProgressWindow::~StartProgressWindow() { Close(); }

void StartProgressWindow::Update(std::size_t files, std::size_t scripts) {
  if (failed_ || !pace_.Due(ProgressPace::Clock::now())) return;
  if (window_ == nullptr) {
    // A window that cannot be made is no reason to stop a start: it simply goes without.
    failed_ = !Create(files, scripts);
    if (failed_) return;
  } else {
    SetWindowTextW(text_, DescribeStartProgress(files, scripts).c_str());
  }
  Pump();
}

void StartProgressWindow::Close() {
  if (window_ != nullptr) DestroyWindow(window_);
  window_ = nullptr;
  text_ = nullptr;
  if (font_ != nullptr) DeleteObject(font_);
  font_ = nullptr;
}

bool StartProgressWindow::Create(std::size_t files, std::size_t scripts) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  if (!RegisterWindowClass(instance)) return false;

  // The font of message boxes, which the player's system chose for its Japanese.
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
    font_ = CreateFontIndirectW(&metrics.lfMessageFont);
  }
  HGDIOBJ font = font_ != nullptr ? static_cast<HGDIOBJ>(font_) : GetStockObject(DEFAULT_GUI_FONT);

  // Sized once, for the widest counts, so that the window does not change as they grow.
  const std::wstring widest = DescribeStartProgress(kWidestCount, kWidestCount);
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
  if (window_ == nullptr) {
    Close();
    return false;
  }
  text_ = CreateWindowExW(0, L"STATIC", DescribeStartProgress(files, scripts).c_str(),
                          WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, margin_x, margin_y,
                          text.right, text.bottom, window_, nullptr, instance, nullptr);
  if (text_ != nullptr) SendMessageW(text_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  // Shown without ShowWindow, whose first call in a process is the one the program's
  // shortcut may set: that one stays the dialog's.
  SetWindowPos(window_, HWND_TOP, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  return true;
}

// Handles what was sent or posted to the window and its text, and paints them now: only
// theirs, so that nothing meant for the dialog runs before the dialog has started.
void StartProgressWindow::Pump() {
  MSG message;
  while (PeekMessageW(&message, window_, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  UpdateWindow(window_);
}

}  // namespace rovanta
