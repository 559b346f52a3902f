// The program's one window on Win32: the title, size, minimum size and
// centring the desktop program has everywhere, scaled to the monitor's
// DPI; what fills it (the web view) is handed in. Second starts' arguments
// arrive from the pipe's thread and are handled here, on the window's.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "yazvil/main_loop.h"

namespace yazvil::win {

class WindowContent {
 public:
  virtual ~WindowContent() = default;
  // The window exists (hidden); the content makes itself inside it.
  virtual void attach(HWND window) = 0;
  // The client area changed size.
  virtual void resize(const RECT& client) = 0;
};

class HostWindow final : public MainLoop {
 public:
  explicit HostWindow(WindowContent& content);
  ~HostWindow() override;
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;

  HWND handle() const { return window_; }
  void show();
  // Brings the window to the front (a second start handed over).
  void raise();
  // Safe from any thread.
  void post(Task task) override;
  // Runs the message loop until quit(); returns its code.
  int run();
  void quit(int code);

  // Called with a second start's arguments on the window's thread.
  std::function<void(std::vector<std::string>)> onHandOver;

 private:
  static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);

  WindowContent& content_;
  HWND window_ = nullptr;
};

}  // namespace yazvil::win
