#include <windows.h>

#include "shell/win/application.h"

// The program takes no command line: whatever it is given is ignored.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  rovanta::win::Application* app = rovanta::win::Application::Current();
  return app != nullptr ? app->Run(instance) : 1;
}
