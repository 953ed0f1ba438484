// The win32 backend: one HWND per top-level window, timers on the message loop.
#include <windows.h>

#include "toolkit/core.h"
#include "winlayer/win32/wide.h"
#include "winlayer/winlayer.h"

namespace hushden::tk {

namespace {

constexpr wchar_t WINDOW_CLASS[] = L"HushdenWindow";
constexpr wchar_t TIMER_CLASS[] = L"HushdenTimerWindow";
constexpr UINT_PTR LOOP_TIMER = 1;

struct Host {
  HWND hwnd = nullptr;
  HBRUSH brush = nullptr;
  WindowId id = 0;
};

struct Win32State {
  HWND timer_window = nullptr;
  bool classes_registered = false;
};

Win32State& w32() {
  static Win32State s;
  return s;
}

Host* host_of(core::WindowState& w) { return static_cast<Host*>(w.host); }

Key translate_key(WPARAM vk) {
  switch (vk) {
    case VK_RETURN: return Key::Return;
    case VK_ESCAPE: return Key::Escape;
    case VK_TAB: return Key::Tab;
    case VK_LEFT: return Key::Left;
    case VK_RIGHT: return Key::Right;
    case VK_UP: return Key::Up;
    case VK_DOWN: return Key::Down;
    case VK_BACK: return Key::Backspace;
    case VK_DELETE: return Key::Delete;
    case VK_F4: return Key::F4;
    default: return Key::Other;
  }
}

LRESULT CALLBACK window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto id = static_cast<WindowId>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  core::WindowState* ws = id ? core::find(id) : nullptr;
  switch (msg) {
    case WM_NCHITTEST:
      return HTCLIENT;
    case WM_ERASEBKGND: {
      RECT r;
      GetClientRect(hwnd, &r);
      if (ws && host_of(*ws)->brush) FillRect(reinterpret_cast<HDC>(wp), &r, host_of(*ws)->brush);
      return 1;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (ws) {
        KeyEvent e;
        e.key = translate_key(wp);
        e.alt = (GetKeyState(VK_MENU) & 0x8000) != 0 || msg == WM_SYSKEYDOWN;
        e.ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
        e.shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
        core::key_pressed(id, e);
        return 0;
      }
      break;
    case WM_CLOSE:
      if (ws) {
        core::close_requested(id);
        return 0;
      }
      break;
    case WM_DESTROY:
      // Destroyed from outside the toolkit (the toolkit clears the id first).
      if (ws) {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        if (auto* h = host_of(*ws)) {
          if (h->brush) DeleteObject(h->brush);
          delete h;
          ws->host = nullptr;
        }
        core::window_gone(id);
      }
      return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

LRESULT CALLBACK timer_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_TIMER && wp == LOOP_TIMER) {
    KillTimer(hwnd, LOOP_TIMER);
    core::run_due_timers();
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

void register_classes() {
  if (w32().classes_registered) return;
  HINSTANCE inst = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = window_proc;
  wc.hInstance = inst;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hIcon = LoadIconW(inst, MAKEINTRESOURCEW(1));
  wc.lpszClassName = WINDOW_CLASS;
  RegisterClassExW(&wc);
  WNDCLASSEXW tc{};
  tc.cbSize = sizeof tc;
  tc.lpfnWndProc = timer_proc;
  tc.hInstance = inst;
  tc.lpszClassName = TIMER_CLASS;
  RegisterClassExW(&tc);
  w32().classes_registered = true;
}

HWND timer_window() {
  if (!w32().timer_window) {
    register_classes();
    w32().timer_window =
        CreateWindowExW(0, TIMER_CLASS, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
  }
  return w32().timer_window;
}

}  // namespace

namespace backend {

void create(core::WindowState& w) {
  register_classes();
  auto* h = new Host;
  h->id = w.id;
  w.host = h;
  const auto& o = w.options;
  DWORD style = o.borderless ? WS_POPUP : WS_OVERLAPPEDWINDOW;
  DWORD ex = o.topmost ? WS_EX_TOPMOST : 0;
  h->brush = CreateSolidBrush(RGB(parse_colour(o.background).r, parse_colour(o.background).g,
                                  parse_colour(o.background).b));
  h->hwnd = CreateWindowExW(ex, WINDOW_CLASS, widen(o.title).c_str(), style, o.x, o.y, o.width, o.height, nullptr,
                            nullptr, GetModuleHandleW(nullptr), nullptr);
  if (h->hwnd) SetWindowLongPtrW(h->hwnd, GWLP_USERDATA, static_cast<LONG_PTR>(w.id));
}

void destroy(core::WindowState& w) {
  Host* h = host_of(w);
  if (!h) return;
  w.host = nullptr;
  if (h->hwnd) {
    SetWindowLongPtrW(h->hwnd, GWLP_USERDATA, 0);
    DestroyWindow(h->hwnd);
  }
  if (h->brush) DeleteObject(h->brush);
  delete h;
}

void apply_visibility(core::WindowState& w) {
  if (Host* h = host_of(w); h && h->hwnd) ShowWindow(h->hwnd, w.shown ? SW_SHOW : SW_HIDE);
}

void apply_geometry(core::WindowState& w) {
  if (Host* h = host_of(w); h && h->hwnd) {
    const auto& o = w.options;
    SetWindowPos(h->hwnd, nullptr, o.x, o.y, o.width, o.height, SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(h->hwnd, nullptr, TRUE);
  }
}

void apply_style(core::WindowState& w) {
  Host* h = host_of(w);
  if (!h || !h->hwnd) return;
  SetWindowTextW(h->hwnd, widen(w.options.title).c_str());
  SetWindowPos(h->hwnd, w.options.topmost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  Colour c = parse_colour(w.options.background);
  if (h->brush) DeleteObject(h->brush);
  h->brush = CreateSolidBrush(RGB(c.r, c.g, c.b));
  InvalidateRect(h->hwnd, nullptr, TRUE);
}

void raise(core::WindowState& w) {
  if (Host* h = host_of(w); h && h->hwnd)
    SetWindowPos(h->hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void focus(core::WindowState& w) {
  if (Host* h = host_of(w); h && h->hwnd) {
    SetForegroundWindow(h->hwnd);
    SetFocus(h->hwnd);
  }
}

intptr_t native_id(const core::WindowState& w) {
  auto* h = static_cast<const Host*>(w.host);
  return h ? reinterpret_cast<intptr_t>(h->hwnd) : 0;
}

std::pair<int, int> screen_size() { return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

void timers_changed() {
  HWND tw = timer_window();
  if (!tw) return;
  int64_t due = core::next_timer_due();
  if (due < 0) {
    KillTimer(tw, LOOP_TIMER);
    return;
  }
  int64_t delay = due - steady_now_ms();
  if (delay < 0) delay = 0;
  SetTimer(tw, LOOP_TIMER, static_cast<UINT>(delay), nullptr);
}

void run_loop(WindowId main_window) {
  MSG msg;
  while (core::find(main_window)) {
    BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0 || got == -1) break;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void reset() {
  if (w32().timer_window) KillTimer(w32().timer_window, LOOP_TIMER);
}

}  // namespace backend
}  // namespace hushden::tk
