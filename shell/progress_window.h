#pragma once

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstddef>

#include "shell/words.h"

namespace rovanta {

/// The small window that tells how far a long start has come: none at all for a quick one.
/// It is shown once the start has run for kProgressDelay and is gone when the start ends,
/// before the dialog appears. It lives on a thread of its own, which redraws it a few times a
/// second from the counts the start last told and answers the system whatever the start is
/// doing, so that the program is never taken for hung.
class StartProgressWindow {
 public:
  /// The window's class: a class of its own, no dialog's, so that nothing that looks for the
  /// dialog or a message box takes it for one.
  static constexpr wchar_t kClassName[] = L"RovantaProgress";

  /// The start's clock runs from here.
  StartProgressWindow();
  ~StartProgressWindow();
  StartProgressWindow(const StartProgressWindow&) = delete;
  StartProgressWindow& operator=(const StartProgressWindow&) = delete;

  /// The language the window speaks in; before ShowWhenDue.
  void SetFace(Face face) { face_ = face; }

  /// How far the start has come: the files looked at and the usable scripts found so far.
  /// Called from any thread; the window shows the last counts told at its next redraw.
  void Tell(std::size_t files, std::size_t scripts);

  /// How long until the window is due, in milliseconds: 0 once it is, INFINITE once it has
  /// been shown (or closed).
  DWORD MillisecondsUntilDue() const;

  /// Shows the window when it is due and has not been shown; a window that cannot be made is
  /// no reason to stop a start, which then goes without. On the thread that closes it.
  void ShowWhenDue();

  /// Closes the window, when it was shown, and returns once it is gone.
  void Close();

 private:
  static DWORD WINAPI Run(void* self);
  bool Create();
  void Redraw();

  std::chrono::steady_clock::time_point started_;
  std::atomic<std::size_t> files_{0};
  std::atomic<std::size_t> scripts_{0};
  Face face_ = Face::kJapanese;
  bool shown_ = false;
  HANDLE thread_ = nullptr;
  HANDLE quit_ = nullptr;
  // The window's own thread's, while it runs.
  HWND window_ = nullptr;
  HWND text_ = nullptr;
  HFONT font_ = nullptr;
  std::size_t drawn_files_ = 0, drawn_scripts_ = 0;
};

}  // namespace rovanta
