// A stand-in app for the Windows tests, copied under other names (winword.exe,
// chrome.exe, explorer.exe) so that it runs as those processes. Each argument opens
// one window or sets an option, in order:
//   captioned=TITLE     an ordinary app window
//   captionless=TITLE   a popup without any caption bit (not even a border)
//   owned=TITLE         a captioned window owned by the first window
//   tool=TITLE          a captioned tool window
//   appwindow=TITLE     an owned, captionless window with WS_EX_APPWINDOW
//   zero=TITLE          a captioned window of no size
//   hidden=TITLE        a captioned window that is never shown
//   minimised=TITLE     a captioned window shown minimised
//   stubborn=TITLE      a captioned window that answers WM_SYSCOMMAND SC_MINIMIZE and
//                       SC_RESTORE without acting on them
//   class=NAME          the window class of the windows that follow
//   claim=NAME          takes the single-instance mutex first (through the program's own
//                       call); exits with code 3 at once when another process holds it
// Without arguments it opens one captioned window, "Document". It carries an icon.
// The app ends when its first window is destroyed. FAKEAPP_HANG sent to any of its
// windows stops it pumping messages for wParam milliseconds. FAKEAPP_OPEN posted to
// it opens a new captioned window (closing the one it opened before) and shows it
// wParam milliseconds later; FAKEAPP_LAG then answers the microseconds from that
// ShowWindow to the window being minimised, or -1 while it is not.
#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "winlayer/winlayer.h"

namespace {

constexpr UINT FAKEAPP_HANG = WM_APP + 7;
constexpr UINT FAKEAPP_OPEN = WM_APP + 8;
constexpr UINT FAKEAPP_LAG = WM_APP + 9;
constexpr UINT_PTR SHOW_TIMER = 1;
HWND first_window = nullptr;
std::set<HWND> stubborn_windows;

// The window FAKEAPP_OPEN opened last, and when it was shown and minimised.
HWND opened = nullptr;
int opened_count = 0;
int64_t shown_at_us = 0, minimised_at_us = 0;

int64_t now_us() {
  LARGE_INTEGER f, t;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&t);
  return t.QuadPart / f.QuadPart * 1000000 + t.QuadPart % f.QuadPart * 1000000 / f.QuadPart;
}

void show_opened() {
  if (!opened) return;
  minimised_at_us = 0;
  shown_at_us = now_us();
  ShowWindow(opened, SW_SHOWNORMAL);
}

void open_window(HWND any, WPARAM delay_ms);

LRESULT CALLBACK window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_SYSCOMMAND:
      if (stubborn_windows.count(hwnd) && ((wp & 0xFFF0) == SC_MINIMIZE || (wp & 0xFFF0) == SC_RESTORE)) return 0;
      break;
    case FAKEAPP_HANG:
      Sleep(static_cast<DWORD>(wp));
      return 1;
    case FAKEAPP_OPEN:
      open_window(hwnd, wp);
      return 1;
    case FAKEAPP_LAG:
      return minimised_at_us ? static_cast<LRESULT>(minimised_at_us - shown_at_us) : -1;
    case WM_TIMER:
      if (wp != SHOW_TIMER) break;
      KillTimer(hwnd, SHOW_TIMER);
      show_opened();
      return 0;
    case WM_SIZE:
      if (hwnd == opened && wp == SIZE_MINIMIZED && shown_at_us && !minimised_at_us) minimised_at_us = now_us();
      break;
    case WM_DESTROY:
      if (hwnd == first_window) PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

void register_class(const std::wstring& name) {
  static std::set<std::wstring> registered;
  if (!registered.insert(name).second) return;
  WNDCLASSW wc{};
  wc.lpfnWndProc = window_proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = name.c_str();
  RegisterClassW(&wc);
}

std::string narrow_arg(const wchar_t* w) {
  int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
  std::string s(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, w, -1, s.data(), n, nullptr, nullptr);
  return s;
}

void open_window(HWND any, WPARAM delay_ms) {
  if (opened) DestroyWindow(opened);
  shown_at_us = minimised_at_us = 0;
  register_class(L"FakeAppWindow");
  std::wstring title = L"New " + std::to_wstring(++opened_count);
  opened = CreateWindowExW(0, L"FakeAppWindow", title.c_str(), WS_OVERLAPPEDWINDOW, 200, 150, 420, 300, nullptr,
                           nullptr, GetModuleHandleW(nullptr), nullptr);
  if (delay_ms) SetTimer(any, SHOW_TIMER, static_cast<UINT>(delay_ms), nullptr);
  else show_opened();
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::wstring window_class = L"FakeAppWindow";
  int count = 0;
  // Started bare, as the shell starts an app, it opens one ordinary window.
  std::vector<std::wstring> args;
  for (int i = 1; argv && i < argc; ++i) args.push_back(argv[i]);
  if (args.empty()) args.push_back(L"captioned=Document");
  for (const std::wstring& arg : args) {
    size_t eq = arg.find(L'=');
    if (eq == std::wstring::npos) continue;
    std::wstring kind = arg.substr(0, eq), value = arg.substr(eq + 1);
    if (kind == L"class") {
      window_class = value;
      continue;
    }
    if (kind == L"claim") {
      if (!hushden::claim_single_instance(narrow_arg(value.c_str()))) return 3;
      continue;
    }
    DWORD style = WS_OVERLAPPEDWINDOW, ex_style = 0;
    HWND owner = nullptr;
    int x = 120 + 30 * count, y = 90 + 30 * count, w = 420, h = 300;
    int show = SW_SHOWNORMAL;
    if (kind == L"captionless") style = WS_POPUP;
    else if (kind == L"owned") owner = first_window;
    else if (kind == L"tool") ex_style = WS_EX_TOOLWINDOW;
    else if (kind == L"appwindow") style = WS_POPUP, ex_style = WS_EX_APPWINDOW, owner = first_window;
    else if (kind == L"zero") style = WS_POPUP, w = 0, h = 0;
    else if (kind == L"hidden") show = SW_HIDE;
    else if (kind == L"minimised") show = SW_SHOWMINNOACTIVE;
    else if (kind != L"captioned" && kind != L"stubborn") continue;
    register_class(window_class);
    HWND hwnd = CreateWindowExW(ex_style, window_class.c_str(), value.c_str(), style, x, y, w, h, owner, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    if (!hwnd) continue;
    if (!first_window) first_window = hwnd;
    if (kind == L"stubborn") stubborn_windows.insert(hwnd);
    ShowWindow(hwnd, show);
    ++count;
  }
  if (argv) LocalFree(argv);
  if (!first_window) return 0;
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}
