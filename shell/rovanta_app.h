#pragma once

#include "shell/win/application.h"

/// The application: registers the common controls and runs the main dialog.
class CRovantaApp : public rovanta::win::Application {
 public:
  CRovantaApp() = default;
  ~CRovantaApp() override = default;

  /// Runs the main dialog modally; false, so the program ends when the dialog closes.
  bool InitInstance() override;
};

extern CRovantaApp theApp;
