#include "shell/rovanta_app.h"

#include <commctrl.h>

#include "shell/rovanta_dlg.h"

CRovantaApp theApp;

bool CRovantaApp::InitInstance() {
  // The up-down control's window class must exist before the dialog is made.
  InitCommonControls();
  Application::InitInstance();
  // The dialog hosts no embedded component controls, so there is no container to enable.
  CRovantaDlg dlg;
  SetMainDialog(&dlg);
  dlg.DoModal();
  SetMainDialog(nullptr);
  return false;
}
