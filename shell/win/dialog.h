#pragma once

#include <windows.h>

#include <cstdint>

#include "shell/win/application.h"
#include "shell/words.h"

namespace rovanta::win {

class ModalDialog;

/// One row of a dialog's message map: which message (and, for WM_COMMAND, which
/// notification from which control) goes to which member. `handler` is a small adaptor that
/// calls the member; it answers false to leave the message to the default handling.
struct MessageMapEntry {
  UINT message;
  WORD notification;
  WORD control_id;
  bool (*handler)(ModalDialog& dialog, WPARAM wparam, LPARAM lparam, INT_PTR* result);
};

/// An up-down control bound to a dialog's control; all values are 16-bit, as the control
/// takes them.
class SpinButton {
 public:
  HWND hwnd() const { return hwnd_; }
  void Attach(HWND hwnd) { hwnd_ = hwnd; }
  /// The range from `lower` to `upper`, both included.
  void SetRange(int lower, int upper) const;
  void SetPos(int position) const;
  /// The position in the low 16 bits; the high 16 bits are nonzero when the buddy box holds
  /// text that is no valid position.
  DWORD GetPos() const;

 private:
  HWND hwnd_ = nullptr;
};

/// The binding of a dialog's controls to its members, run when the dialog starts.
class DataExchange {
 public:
  explicit DataExchange(HWND dialog) : dialog_(dialog) {}
  HWND dialog() const { return dialog_; }

 private:
  HWND dialog_;
};

/// Binds `control` to the dialog's control `id`, the first time the exchange runs.
void DDX_Control(DataExchange& dx, int id, SpinButton& control);

/// A modal dialog on a template of the program's own resources, over DialogBoxParam. The
/// dialog procedure routes messages through the derived class's message map, then through
/// this base's (Esc and the close box end the dialog). A failure that escapes a handler is
/// told in a message box, and the dialog stays open.
class ModalDialog : public Window {
 public:
  ModalDialog(int template_id, HWND parent);
  virtual ~ModalDialog();
  ModalDialog(const ModalDialog&) = delete;
  ModalDialog& operator=(const ModalDialog&) = delete;

  /// Runs the dialog until it is closed; gives the code it was ended with.
  INT_PTR DoModal();

  HWND hwnd() const override { return hwnd_; }

 protected:
  /// The template the dialog is made from, and the language its failures are told in; before
  /// DoModal.
  void set_template_id(int template_id) { template_id_ = template_id; }
  void set_face(Face face) { face_ = face; }
  Face face() const { return face_; }

  virtual void DoDataExchange(DataExchange& dx);
  /// Runs the data exchange. A true result gives the focus to the first tab stop.
  virtual BOOL OnInitDialog();
  virtual void OnCancel();
  /// The derived class's message map, ended by an entry whose message is 0.
  virtual const MessageMapEntry* GetMessageMap() const;

 private:
  static const MessageMapEntry kBaseMessageMap[];
  static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  bool Dispatch(UINT message, WPARAM wparam, LPARAM lparam, INT_PTR* result);

  int template_id_;
  Face face_ = Face::kJapanese;
  HWND parent_;
  HWND hwnd_ = nullptr;
};

}  // namespace rovanta::win
