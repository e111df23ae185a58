#pragma once

#include <windows.h>

#include <string>

namespace rovanta::win {

/// A window the application can take for its main one: the main dialog, while it runs.
class Window {
 public:
  virtual HWND hwnd() const = 0;

 protected:
  ~Window() = default;
};

/// The process's one application object, in place of a class library's: constructed as a
/// global, found by the entry point, which runs its InitInstance. Its name, the executable's
/// base name, is the caption of every message box.
class Application {
 public:
  Application();
  virtual ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  /// The process's application object, or null before one is constructed.
  static Application* Current();

  /// Starts the application; its result tells whether to go on to a message loop of its
  /// own, which this layer does not have: the program ends when it returns.
  virtual bool InitInstance();

  /// Called by the entry point.
  int Run(HINSTANCE instance);

  HINSTANCE instance() const { return instance_; }
  const std::wstring& name() const { return name_; }
  /// The dialog that is the application's main window while it runs.
  void SetMainDialog(const Window* dialog) { main_dialog_ = dialog; }
  /// The main window, when it is on the screen; message boxes without an owner take it.
  HWND main_window() const;

 private:
  HINSTANCE instance_ = nullptr;
  std::wstring name_;
  const Window* main_dialog_ = nullptr;
};

/// A modal message box captioned with the application's name; gives the button pressed.
int ShowMessageBox(HWND owner, const std::wstring& text, UINT type);

/// Code page 932 bytes (paths, titles, the core's messages: the engine's code page, whatever
/// the system's) as UTF-16 for the user interface.
std::wstring WideFromCodePage932(const std::string& text);

/// UTF-8 text (what a UTF-8 Rovanta.ini holds) as the dialog shows it.
std::wstring WideFromUtf8(const std::string& text);

}  // namespace rovanta::win
