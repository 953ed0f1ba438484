// The real notification area and the program's message windows: the hidden window
// other copies find by its class, its queue of messages, the icon, balloons and the
// popup menu.
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "winlayer/win32/lazy.h"
#include "winlayer/win32/wide.h"
#include "winlayer/window_events.h"
#include "winlayer/hot_keys.h"
#include "winlayer/winlayer.h"

namespace hushden {

namespace {

struct MessageWindow {
  std::set<unsigned> queued_kinds;
  std::vector<WindowMessage> queue;
  std::function<void()> on_queued;
};

// Message windows live on the UI thread, as their procedure runs there.
std::map<HWND, MessageWindow>& message_windows() {
  static std::map<HWND, MessageWindow> windows;
  return windows;
}

LRESULT CALLBACK message_window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto it = message_windows().find(window);
  if (it != message_windows().end()) {
    if (message == WM_DESTROY) {
      message_windows().erase(it);
      return 0;
    }
    if (it->second.queued_kinds.count(message)) {
      it->second.queue.push_back({message, static_cast<uintptr_t>(wparam), static_cast<intptr_t>(lparam)});
      if (it->second.on_queued) {
        std::function<void()> note = it->second.on_queued;  // it may destroy the window
        note();
      }
      return 0;
    }
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

// Copies text into a fixed field of the record: cut to fit with its terminator,
// never between the two halves of a surrogate pair, and ending at a NUL.
template <size_t N>
void fill_field(wchar_t (&field)[N], const std::string& text) {
  std::wstring w = widen(text);
  size_t n = std::min(w.size(), N - 1);
  size_t nul = w.find(L'\0');
  if (nul != std::wstring::npos) n = std::min(n, nul);
  if (n > 0 && n < w.size() && IS_HIGH_SURROGATE(w[n - 1])) --n;
  std::copy(w.begin(), w.begin() + static_cast<std::ptrdiff_t>(n), field);
  field[n] = L'\0';
}

}  // namespace

unsigned register_window_message(const std::string& name) { return RegisterWindowMessageW(widen(name).c_str()); }

WindowHandle create_message_window(const std::string& window_class, const std::string& title,
                                   const std::vector<unsigned>& queued_messages) {
  std::wstring class_name = widen(window_class);
  HINSTANCE module = GetModuleHandleW(nullptr);
  WNDCLASSW wc{};
  wc.lpfnWndProc = message_window_procedure;
  wc.hInstance = module;
  wc.lpszClassName = class_name.c_str();
  if (!RegisterClassW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return 0;
  HWND window = CreateWindowExW(0, class_name.c_str(), widen(title).c_str(), 0, 0, 0, 0, 0, nullptr, nullptr, module,
                                nullptr);
  if (!window) return 0;
  message_windows()[window].queued_kinds = {queued_messages.begin(), queued_messages.end()};
  return reinterpret_cast<WindowHandle>(window);
}

void on_queued_message(WindowHandle window, std::function<void()> on_queued) {
  auto it = message_windows().find(reinterpret_cast<HWND>(window));
  if (it != message_windows().end()) it->second.on_queued = std::move(on_queued);
}

std::vector<WindowMessage> take_queued_messages(WindowHandle window) {
  auto it = message_windows().find(reinterpret_cast<HWND>(window));
  if (it == message_windows().end()) return {};
  std::vector<WindowMessage> taken;
  taken.swap(it->second.queue);
  return taken;
}

bool post_to_window_of_class(const std::string& window_class, unsigned message, std::string* error) {
  if (holds_nul(window_class)) return false;
  // The top-level windows of the class in z-order, as FindWindowW would take them,
  // passing over this process's own.
  const std::wstring wide_class = widen(window_class);
  const DWORD own = GetCurrentProcessId();
  for (HWND window = FindWindowExW(nullptr, nullptr, wide_class.c_str(), nullptr); window;
       window = FindWindowExW(nullptr, window, wide_class.c_str(), nullptr)) {
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid == own) continue;
    if (PostMessageW(window, message, 0, 0)) return true;
    if (error) *error = system_error_text(GetLastError());
    return false;
  }
  return false;
}

bool allow_set_foreground(ProcessId pid) { return AllowSetForegroundWindow(pid) != 0; }

bool register_hot_key(WindowHandle window, int id, unsigned modifiers, unsigned virtual_key) {
  return RegisterHotKey(reinterpret_cast<HWND>(window), id, modifiers, virtual_key) != 0;
}

void unregister_hot_key(WindowHandle window, int id) { UnregisterHotKey(reinterpret_cast<HWND>(window), id); }

IconHandle load_icon_file(const std::string& path) {
  HANDLE icon = LoadImageW(nullptr, widen(path).c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE | LR_DEFAULTSIZE);
  return reinterpret_cast<IconHandle>(icon);
}

void destroy_icon(IconHandle icon) {
  if (icon) DestroyIcon(reinterpret_cast<HICON>(icon));
}

bool notify_icon(NotifyIconAction action, const NotifyIcon& icon) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;  // the whole current layout, guidItem and hBalloonIcon included
  data.hWnd = reinterpret_cast<HWND>(icon.window);
  data.uID = icon.id;
  data.uFlags = icon.flags;
  data.uCallbackMessage = icon.callback_message;
  data.hIcon = reinterpret_cast<HICON>(icon.icon);
  fill_field(data.szTip, icon.tip);
  fill_field(data.szInfoTitle, icon.info_title);
  fill_field(data.szInfo, icon.info_text);
  data.dwInfoFlags = 0;
  HUSHDEN_LAZY(L"shell32.dll", Shell_NotifyIconW);
  return Shell_NotifyIconW_fn && Shell_NotifyIconW_fn(static_cast<DWORD>(action), &data);
}

bool show_popup_menu(WindowHandle owner, const std::vector<MenuItem>& items) {
  HWND window = reinterpret_cast<HWND>(owner);
  POINT at{};
  GetCursorPos(&at);
  HMENU menu = CreatePopupMenu();
  if (!menu) return false;
  for (const MenuItem& item : items) AppendMenuW(menu, 0, item.id, widen(item.text).c_str());
  SetForegroundWindow(window);
  BOOL shown = TrackPopupMenu(menu, TPM_RIGHTALIGN | TPM_BOTTOMALIGN, at.x, at.y, 0, window, nullptr);
  // Lets the menu close properly when the person clicks elsewhere.
  PostMessageW(window, WM_NULL, 0, 0);
  DestroyMenu(menu);
  return shown != 0;
}

}  // namespace hushden
