/*
 * Owns one top-level window and the message loop of the thread that created it. The constructor
 * creates the window hidden, passing `this` along so that windowProc can tie the handle to the
 * object and forward later messages to handle(). Work from other threads travels as a
 * heap-allocated task inside a posted message and runs when the loop dispatches it. Closing
 * destroys the window, which ends the loop with code 0, while quit() ends it with a code of its
 * own.
 */
#include "host_window.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "yazvil/app_info.h"
#include "yazvil/win_text.h"

namespace yazvil::win {
namespace {

constexpr wchar_t kClassName[] = L"com.inkvale.yazvil";
// Private message whose lParam is a Task pointer; whoever receives it owns the task.
constexpr UINT kRunTask = WM_APP + 1;

// The outer size whose client area is `width` x `height` at `dpi`.
SIZE outerSize(int width, int height, UINT dpi, DWORD style, DWORD exStyle) {
  // 96 DPI is 100 %: a width of 800 at 144 DPI becomes 1200. The adjustment then pushes the edges
  // outwards, so left and top turn negative and the size has to be taken as differences.
  RECT rect{0, 0, MulDiv(width, static_cast<int>(dpi), 96), MulDiv(height, static_cast<int>(dpi), 96)};
  AdjustWindowRectExForDpi(&rect, style, FALSE, exStyle, dpi);
  return {rect.right - rect.left, rect.bottom - rect.top};
}

}  // namespace

HostWindow::HostWindow(WindowContent& content) : content_(content) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = &HostWindow::windowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  windowClass.lpszClassName = kClassName;
  // The result is not checked: without the class CreateWindowExW fails, and that is what throws.
  RegisterClassExW(&windowClass);

  // Centred on the work area of the monitor the pointer is on, where the
  // learner just started the program; never larger than that area.
  POINT pointer{};
  GetCursorPos(&pointer);
  const HMONITOR monitor = MonitorFromPoint(pointer, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  GetMonitorInfoW(monitor, &info);
  const UINT dpi = GetDpiForSystem();
  const DWORD style = WS_OVERLAPPEDWINDOW;
  SIZE size = outerSize(app::kWindowWidth, app::kWindowHeight, dpi, style, 0);
  const RECT& area = info.rcWork;
  // Clamped before centring, so the offsets below cannot be negative. A width of 1000 in an area
  // of 1920 leaves 460 on each side.
  size.cx = std::min<LONG>(size.cx, area.right - area.left);
  size.cy = std::min<LONG>(size.cy, area.bottom - area.top);
  const int x = area.left + (area.right - area.left - size.cx) / 2;
  const int y = area.top + (area.bottom - area.top - size.cy) / 2;

  window_ = CreateWindowExW(0, kClassName, widen(app::kWindowTitle).c_str(), style, x, y, size.cx, size.cy, nullptr,
                            nullptr, instance, this);
  if (window_ == nullptr) throw std::runtime_error("cannot create the window (error " + std::to_string(GetLastError()) + ")");
  // Creation itself can already send WM_SIZE, so the content may see resize() before attach().
  content_.attach(window_);
}

HostWindow::~HostWindow() {
  // Null once WM_NCDESTROY has been handled, so a window the learner closed is not destroyed
  // twice.
  if (window_ != nullptr) DestroyWindow(window_);
}

void HostWindow::show() {
  ShowWindow(window_, SW_SHOWNORMAL);
  UpdateWindow(window_);
}

void HostWindow::raise() {
  // Restoring only a minimised window leaves a maximised one as it is.
  if (IsIconic(window_)) ShowWindow(window_, SW_RESTORE);
  SetForegroundWindow(window_);
}

void HostWindow::post(Task task) {
  auto owned = std::make_unique<Task>(std::move(task));
  // A successful post passes ownership to the queue. If posting fails, `owned` still frees the
  // task, which then never runs.
  if (PostMessageW(window_, kRunTask, 0, reinterpret_cast<LPARAM>(owned.get()))) owned.release();
}

int HostWindow::run() {
  MSG message{};
  // The result is 0 for WM_QUIT and -1 for an error; both end the loop.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}

// Posts to the calling thread's queue, so it must be called on the thread that is in run().
void HostWindow::quit(int code) { PostQuitMessage(code); }

LRESULT CALLBACK HostWindow::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    auto* self = static_cast<HostWindow*>(create->lpCreateParams);
    self->window_ = window;  // the messages of the creation itself need it
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<HostWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // Some messages, such as WM_GETMINMAXINFO, arrive before WM_NCCREATE has stored the pointer.
  if (self == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  return self->handle(message, wParam, lParam);
}

LRESULT HostWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_GETMINMAXINFO: {
      const SIZE minimum = outerSize(app::kMinWidth, app::kMinHeight, GetDpiForWindow(window_),
                                     static_cast<DWORD>(GetWindowLongW(window_, GWL_STYLE)), 0);
      auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
      limits->ptMinTrackSize = {minimum.cx, minimum.cy};
      return 0;
    }
    case WM_SIZE: {
      RECT client{};
      GetClientRect(window_, &client);
      content_.resize(client);
      return 0;
    }
    case WM_DPICHANGED: {
      const auto* suggested = reinterpret_cast<const RECT*>(lParam);
      // The suggested rectangle is already scaled for the new DPI. The size change comes back as
      // WM_SIZE, which resizes the content.
      SetWindowPos(window_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case kRunTask: {
      // Takes back the ownership that post() released; the task is freed after it has run.
      std::unique_ptr<Task> task(reinterpret_cast<Task*>(lParam));
      (*task)();
      return 0;
    }
    case WM_CLOSE:
      DestroyWindow(window_);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    case WM_NCDESTROY: {
      // The last message of the window: both links are cut, and the local copy of the handle
      // serves the default handling.
      const HWND window = std::exchange(window_, nullptr);
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      return DefWindowProcW(window, message, wParam, lParam);
    }
  }
  return DefWindowProcW(window_, message, wParam, lParam);
}

}  // namespace yazvil::win
