#include "shell/rovanta_app.h"

#include "shell/rovanta_dlg.h"

CRovantaApp theApp;

namespace {

// Loaded here rather than imported: the system loads what a program imports before its first
// line runs, and this library brings the display's driver and the visual styles with it,
// which take a good part of a small folder's start. Loaded after the start has begun, they
// load while it runs.
void LoadCommonControls() {
  using InitFunction = void(WINAPI*)();
  HMODULE controls = LoadLibraryW(L"comctl32.dll");
  const FARPROC init =
      controls != nullptr ? GetProcAddress(controls, "InitCommonControls") : nullptr;
  if (init != nullptr) reinterpret_cast<InitFunction>(reinterpret_cast<void (*)()>(init))();
}

}  // namespace

bool CRovantaApp::InitInstance() {
  Application::InitInstance();
  // The dialog hosts no embedded component controls, so there is no container to enable.
  CRovantaDlg dlg;
  dlg.BeginStart();
  // The up-down control's window class must exist before the dialog is made.
  LoadCommonControls();
  dlg.AwaitLanguage();
  SetMainDialog(&dlg);
  dlg.DoModal();
  SetMainDialog(nullptr);
  return false;
}
