/*
 * Runs a modal dialog and turns its window messages into calls on a C++ object. DoModal passes the
 * object as the creation parameter; DialogProc stores it in the window's user data at
 * WM_INITDIALOG and reads it back for later messages, so the object must outlive the dialog.
 * Dispatch walks the derived class's map before the base one. SpinButton sends its messages to the
 * handle that DDX_Control looked up.
 */
#include "shell/win/dialog.h"

#include <commctrl.h>

#include <exception>
#include <string>

#include "shell/win/application.h"

namespace rovanta::win {

namespace {

bool Matches(const MessageMapEntry& entry, UINT message, WPARAM wparam) {
  if (entry.message != message) return false;
  if (message != WM_COMMAND) return true;
  // WM_COMMAND carries the control's id in the low word and the notification in the high word. Esc
  // arrives as IDCANCEL with notification 0, the value of BN_CLICKED, so one row serves both it
  // and a cancel button.
  return entry.control_id == LOWORD(wparam) && entry.notification == HIWORD(wparam);
}

}  // namespace

// The base map: the default cancel, which Esc and the close box reach.
const MessageMapEntry ModalDialog::kBaseMessageMap[] = {
    {WM_COMMAND, BN_CLICKED, IDCANCEL,
     [](ModalDialog& dialog, WPARAM, LPARAM, INT_PTR*) {
       dialog.OnCancel();
       return true;
     }},
    {0, 0, 0, nullptr},
};

void SpinButton::SetRange(int lower, int upper) const {
  // The upper limit goes in the low word: SetRange(0, 100) sends 0x00000064.
  SendMessageW(hwnd_, UDM_SETRANGE, 0,
               MAKELPARAM(static_cast<WORD>(upper), static_cast<WORD>(lower)));
}

void SpinButton::SetPos(int position) const {
  SendMessageW(hwnd_, UDM_SETPOS, 0, MAKELPARAM(static_cast<WORD>(position), 0));
}

DWORD SpinButton::GetPos() const {
  return static_cast<DWORD>(SendMessageW(hwnd_, UDM_GETPOS, 0, 0));
}

void DDX_Control(DataExchange& dx, int id, SpinButton& control) {
  if (control.hwnd() == nullptr) control.Attach(GetDlgItem(dx.dialog(), id));
}

ModalDialog::ModalDialog(int template_id, HWND parent)
    : template_id_(template_id), parent_(parent) {}

ModalDialog::~ModalDialog() = default;

INT_PTR ModalDialog::DoModal() {
  const Application* app = Application::Current();
  HINSTANCE instance = app != nullptr ? app->instance() : GetModuleHandleW(nullptr);
  return DialogBoxParamW(instance, MAKEINTRESOURCEW(template_id_), parent_, &DialogProc,
                         reinterpret_cast<LPARAM>(this));
}

void ModalDialog::DoDataExchange(DataExchange&) {}

BOOL ModalDialog::OnInitDialog() {
  DataExchange dx(hwnd_);
  DoDataExchange(dx);
  return TRUE;
}

void ModalDialog::OnCancel() { EndDialog(hwnd_, IDCANCEL); }

const MessageMapEntry* ModalDialog::GetMessageMap() const { return kBaseMessageMap; }

bool ModalDialog::Dispatch(UINT message, WPARAM wparam, LPARAM lparam, INT_PTR* result) {
  for (const MessageMapEntry* map : {GetMessageMap(), &kBaseMessageMap[0]}) {
    for (const MessageMapEntry* entry = map; entry->message != 0; ++entry) {
      // The first matching row decides: if its handler answers false, neither later rows nor the
      // base map are tried.
      if (Matches(*entry, message, wparam)) return entry->handler(*this, wparam, lparam, result);
    }
  }
  return false;
}

INT_PTR CALLBACK ModalDialog::DialogProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  ModalDialog* dialog;
  if (message == WM_INITDIALOG) {
    dialog = reinterpret_cast<ModalDialog*>(lparam);
    dialog->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, lparam);
  } else {
    dialog = reinterpret_cast<ModalDialog*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // Messages such as WM_SETFONT arrive before WM_INITDIALOG, when no object is stored yet.
    if (dialog == nullptr) return FALSE;
  }
  // Nothing may unwind through the platform's dialog code: a failure ends the handler, is
  // told, and the dialog goes on.
  try {
    if (message == WM_INITDIALOG) return dialog->OnInitDialog();
    INT_PTR result = 0;
    // A handled message whose result is 0 still returns TRUE, because FALSE would ask for the
    // default handling.
    return dialog->Dispatch(message, wparam, lparam, &result) ? (result ? result : TRUE) : FALSE;
  } catch (const std::exception& e) {
    ShowMessageBox(hwnd, Say(Words::kCannotGoOn, dialog->face_, {WideFromCodePage932(e.what())}),
                   MB_OK | MB_ICONERROR);
  } catch (...) {
    ShowMessageBox(hwnd, Say(Words::kCannotGoOnAtAll, dialog->face_), MB_OK | MB_ICONERROR);
  }
  // After a failed WM_INITDIALOG, TRUE still lets the system set the focus.
  return message == WM_INITDIALOG ? TRUE : FALSE;
}

}  // namespace rovanta::win
