#pragma once

#include <windows.h>

#include <exception>
#include <functional>

#include "shell/progress_window.h"

namespace rovanta {

/// The start of a session run on a thread of its own, so that the dialog is made while the
/// catalogue is built, and waited for before the dialog is shown.
class BackgroundStart {
 public:
  BackgroundStart() = default;
  /// Waits for a start that was begun and not finished.
  ~BackgroundStart();
  BackgroundStart(const BackgroundStart&) = delete;
  BackgroundStart& operator=(const BackgroundStart&) = delete;

  /// Runs `start` on a new thread, returning once that thread runs; where no thread can be
  /// made, runs it here and now. Once per object.
  void Begin(std::function<void()> start);

  /// Tells, from the start's thread, that what the windows to come depend on is known (the
  /// language Rovanta.ini asks for): AwaitReady returns.
  void Ready();

  /// Waits until the start has called Ready, or has ended.
  void AwaitReady();

  /// Waits for the start to end, showing `progress` when it is due and handling meanwhile
  /// what is sent to this thread's windows; closes `progress`, then throws what the start
  /// threw, if anything.
  void Finish(StartProgressWindow& progress);

 private:
  static DWORD WINAPI Run(void* self);
  void Join();

  std::function<void()> start_;
  std::exception_ptr failure_;
  HANDLE thread_ = nullptr;
  HANDLE running_ = nullptr;
  HANDLE ready_ = nullptr;
};

}  // namespace rovanta
