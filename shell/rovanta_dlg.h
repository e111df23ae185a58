#pragma once

#include <memory>
#include <string>

#include "app/session.h"
#include "generator/random_source.h"
#include "platform/file_system.h"
#include "shell/background_start.h"
#include "shell/progress_window.h"
#include "shell/ui_text.h"
#include "shell/win/dialog.h"

/// The main dialog: the number box and the button "作成" ("Create" in the English face).
class CRovantaDlg : public rovanta::win::ModalDialog {
 public:
  explicit CRovantaDlg(HWND parent = nullptr);
  ~CRovantaDlg() override;

  /// Begins the start (the catalogue, list.txt) on a thread of its own, to be made while the
  /// dialog is; the dialog waits for it before it shows. Before DoModal, once.
  void BeginStart();

  /// Waits until the start has read Rovanta.ini, and takes the template and the words of the
  /// language it chose, or the user's interface language's. After BeginStart, before DoModal.
  void AwaitLanguage();

 protected:
  const rovanta::win::MessageMapEntry* GetMessageMap() const override;
  void DoDataExchange(rovanta::win::DataExchange& dx) override;
  BOOL OnInitDialog() override;

  bool OnPaint();
  HCURSOR OnQueryDragIcon();
  void OnBnClickedCreate();

 private:
  static const rovanta::win::MessageMapEntry kMessageMap[];

  /// Widens the label, the number box and the dialog where their texts need more room than
  /// the template gives; moves nothing where everything fits.
  void FitLayoutToTexts();

  /// The room a message box has and still fits the work area of the screen the dialog is
  /// on, in the system's message font.
  rovanta::MessageRoom MessageRoomOnScreen() const;

  /// Shows what the start met, once the dialog is on the screen.
  void OnShowStartProblems();

  /// A message box over the dialog; once it is gone, the keyboard is in the number box with
  /// its text selected, whatever had the focus before.
  void Tell(const std::wstring& text, UINT type);

  HICON m_hIcon;
  rovanta::win::SpinButton m_spinCount;

  std::unique_ptr<rovanta::FileSystem> file_system_;
  /// The one random sequence of the run: seeded once at the start, drawn by every press.
  rovanta::MsvcRandom random_;
  /// The catalogue and the presses; started once, by BeginStart.
  rovanta::Session session_;
  rovanta::StartReport start_report_;
  /// A start that takes long tells how far it has come; it is over before the dialog shows.
  rovanta::StartProgressWindow progress_;
  /// Last, so that the start has ended before anything it uses goes.
  rovanta::BackgroundStart start_;
  std::wstring start_problems_;
  /// The interface language's face, until the start has read Rovanta.ini; written by the
  /// start's thread before it tells that it is ready.
  rovanta::Face face_ = rovanta::Face::kJapanese;
};
