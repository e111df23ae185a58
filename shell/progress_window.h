#pragma once

#include <windows.h>

#include <cstddef>

#include "app/progress_pace.h"

namespace rovanta {

/// The small window that tells how far a long start has come: none at all for a quick one.
/// It is shown once the start has run for kProgressDelay and is closed when the start ends,
/// before the dialog appears. Everything runs on the thread that builds the catalogue, which
/// is the dialog's: each update also handles what the window was sent, so that it paints and
/// the system does not take the program for hung.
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

  /// How far the start has come: the files looked at and the usable scripts found so far.
  /// Shows the window when it is time to, and redraws it a few times a second at most.
  void Update(std::size_t files, std::size_t scripts);

  /// Closes the window, when it was shown.
  void Close();

 private:
  bool Create(std::size_t files, std::size_t scripts);
  void Pump();

  ProgressPace pace_;
  HWND window_ = nullptr;
  HWND text_ = nullptr;
  HFONT font_ = nullptr;
  bool failed_ = false;
};

}  // namespace rovanta
