#include "shell/background_start.h"

#include <utility>

namespace rovanta {

BackgroundStart::~BackgroundStart() { Join(); }

void BackgroundStart::Begin(std::function<void()> start) {
  start_ = std::move(start);
  running_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // Without it, AwaitReady waits for the start's end: later, but never wrong.
  ready_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (running_ != nullptr) {
    thread_ = CreateThread(nullptr, 0, &BackgroundStart::Run, this, 0, nullptr);
  }
  if (thread_ == nullptr) {
    Run(this);
    return;
  }
  // A new thread's first steps wait for any module the caller loads meanwhile: it is let
  // take them first, so that the start runs beside that loading rather than after it.
  WaitForSingleObject(running_, INFINITE);
}

DWORD WINAPI BackgroundStart::Run(void* param) {
  auto* self = static_cast<BackgroundStart*>(param);
  if (self->running_ != nullptr) SetEvent(self->running_);
  // Nothing may end the process from this thread: what the start throws is thrown where it
  // is waited for, as it was when the start ran there.
  try {
    self->start_();
  } catch (...) {
    self->failure_ = std::current_exception();
  }
  self->Ready();
  return 0;
}

void BackgroundStart::Ready() {
  if (ready_ != nullptr) SetEvent(ready_);
}

void BackgroundStart::AwaitReady() {
  if (thread_ == nullptr) return;
  const HANDLE either[] = {thread_, ready_};
  WaitForMultipleObjects(ready_ != nullptr ? 2 : 1, either, FALSE, INFINITE);
}

void BackgroundStart::Finish(StartProgressWindow& progress) {
  while (thread_ != nullptr) {
    const DWORD woke = MsgWaitForMultipleObjects(1, &thread_, FALSE,
                                                 progress.MillisecondsUntilDue(), QS_SENDMESSAGE);
    if (woke == WAIT_OBJECT_0 + 1) {
      // Only what other threads sent: what was posted waits for the dialog's own loop.
      MSG message;
      PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    } else if (woke == WAIT_TIMEOUT) {
      progress.ShowWhenDue();
    } else {
      Join();
    }
  }
  progress.Close();
  Join();
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

void BackgroundStart::Join() {
  if (thread_ != nullptr) {
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    thread_ = nullptr;
  }
  if (running_ != nullptr) CloseHandle(running_);
  running_ = nullptr;
  if (ready_ != nullptr) CloseHandle(ready_);
  ready_ = nullptr;
}

}  // namespace rovanta
