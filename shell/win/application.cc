/*
 * Keeps a pointer to the process's current Application and supplies what its user interface
 * shares: a name, a main window, message boxes and conversions to UTF-16. The constructor
 * registers the object, Run fills in the instance and name and then calls InitInstance, and
 * ShowMessageBox reads both name and main window through Current.
 */
#include "shell/win/application.h"

#include <vector>

namespace rovanta::win {

namespace {

Application* g_application = nullptr;

std::wstring ExecutableBaseName(HINSTANCE instance) {
  std::vector<wchar_t> path(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(instance, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return L"Rovanta";
    // A result equal to the buffer's size means the path was cut short, so the buffer doubles and
    // the call is repeated: 260, 520, 1040 characters.
    if (n < path.size()) {
      std::wstring full(path.data(), n);
      // With no separator, npos + 1 is 0 and nothing is erased. C:\Games\Rovanta.exe becomes
      // Rovanta.exe here and Rovanta below.
      full.erase(0, full.find_last_of(L"\\/") + 1);
      const std::size_t dot = full.find_last_of(L'.');
      if (dot != std::wstring::npos && dot > 0) full.erase(dot);
      return full;
    }
    path.resize(path.size() * 2);
  }
}

}  // namespace

Application::Application() { g_application = this; }

Application::~Application() {
  // An object constructed later has taken the pointer over and must keep it.
  if (g_application == this) g_application = nullptr;
}

Application* Application::Current() { return g_application; }

bool Application::InitInstance() { return true; }

int Application::Run(HINSTANCE instance) {
  instance_ = instance;
  name_ = ExecutableBaseName(instance);
  // Runs last, since dialogs and message boxes opened in it use instance_ and name_.
  InitInstance();
  return 0;
}

HWND Application::main_window() const {
  return main_dialog_ != nullptr ? main_dialog_->hwnd() : nullptr;
}

int ShowMessageBox(HWND owner, const std::wstring& text, UINT type) {
  const Application* app = Application::Current();
  const std::wstring caption = app != nullptr ? app->name() : L"Rovanta";
  if (owner == nullptr && app != nullptr) owner = app->main_window();
  return MessageBoxW(owner, text.c_str(), caption.c_str(), type);
}

std::wstring WideFromCodePage932(const std::string& text) {
  // Not CP_ACP: on a Windows set to another code page that would garble every Japanese path.
  constexpr UINT kCodePage = 932;
  if (text.empty()) return std::wstring();
  // This first call only measures. The explicit length keeps a terminator out of the count.
  const int size =
      MultiByteToWideChar(kCodePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
  if (size > 0) {
    MultiByteToWideChar(kCodePage, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                        size);
  }
  return wide;
}

std::wstring WideFromUtf8(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
  if (size > 0) {
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  }
  return wide;
}

}  // namespace rovanta::win
