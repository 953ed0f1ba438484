// The real Windows: clock, process, taskbar and screen.
#include <windows.h>
#include <shellapi.h>

#include "common/localtime.h"
#include "common/text.h"
#include "winlayer/win32/filetime.h"
#include "winlayer/win32/lazy.h"
#include "winlayer/win32/wide.h"
#include "winlayer/winlayer.h"

namespace hushden {

// Reads precise UTC and converts it with local_us_of; if that fails, falls back to GetLocalTime,
// which has only millisecond precision, scaled by 1000 to microseconds.
int64_t local_now_us() {
  FILETIME now{};
  GetSystemTimePreciseAsFileTime(&now);
  if (auto us = local_us_of(now)) return *us;
  SYSTEMTIME local{};
  GetLocalTime(&local);
  return local_us_from(local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond,
                       local.wMilliseconds * 1000);
}

// Milliseconds since the system started, unaffected by clock changes; the 64-bit count does not
// wrap.
int64_t steady_now_ms() { return static_cast<int64_t>(GetTickCount64()); }

// Returns nullopt only when the variable is missing; one that exists but is empty, or any other
// failure, gives an empty string. The first call with no buffer returns the size needed,
// terminator included.
std::optional<std::string> env_var(const std::string& name) {
  std::wstring wname = widen(name);
  DWORD n = GetEnvironmentVariableW(wname.c_str(), nullptr, 0);
  if (n == 0) {
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::string();
  }
  std::wstring value(n, L'\0');
  DWORD got = GetEnvironmentVariableW(wname.c_str(), value.data(), n);
  // On success got is the length without the terminator, so it is below n; if the value grew
  // between the two calls, got is the new required size, not below n, and the result becomes
  // empty.
  value.resize(got < n ? got : 0);
  return narrow(value);
}

// A return equal to the buffer size means the path was cut, so the buffer doubles and the call
// repeats: 260, 520, 1040 characters and so on. Failure gives an empty string.
std::string own_executable_path() {
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return {};
    if (n < buf.size()) {
      buf.resize(n);
      return narrow(buf);
    }
    buf.resize(buf.size() * 2);
  }
}

std::string system_folder() {
  wchar_t buf[MAX_PATH];
  UINT n = GetSystemDirectoryW(buf, MAX_PATH);
  // Falls back to the fixed folder when the call fails or the path would not fit.
  if (n == 0 || n >= MAX_PATH) return "C:\\Windows\\System32";
  return narrow(std::wstring(buf, n));
}

uint32_t own_pid() { return GetCurrentProcessId(); }

// Split here rather than by the shell's splitter: the shell library would be loaded
// at start-up for it.
std::vector<std::string> program_arguments(int, char**) { return command_line_arguments(narrow(GetCommandLineW())); }

// Set by set_crash_handler and read inside the exception filter.
static void (*crash_handler)(const std::string&) = nullptr;

// The interlocked flag lets the handler run at most once, even when several threads fail or the
// handler itself faults. Returning EXCEPTION_EXECUTE_HANDLER from the top-level filter ends the
// process without the system's error dialog.
static LONG WINAPI on_unhandled_exception(EXCEPTION_POINTERS* info) {
  static LONG entered = 0;
  if (crash_handler && InterlockedExchange(&entered, 1) == 0) {
    // 96 characters hold the formatted text: a fixed 8-digit code plus a pointer of at most 16 hex
    // digits.
    char buf[96] = "unknown crash";
    if (info && info->ExceptionRecord)
      wsprintfA(buf, "exception 0x%08lX at address %p", info->ExceptionRecord->ExceptionCode,
                info->ExceptionRecord->ExceptionAddress);
    crash_handler(buf);
  }
  return EXCEPTION_EXECUTE_HANDLER;
}

void set_crash_handler(void (*handler)(const std::string& description)) {
  crash_handler = handler;
  SetUnhandledExceptionFilter(on_unhandled_exception);
}

void set_windows_taskbar_visible(bool visible) {
  // ShowWindow on the shell's window is a call into the shell's process, slow while the
  // shell is busy: a taskbar already as asked is left alone.
  const int how = visible ? SW_SHOW : SW_HIDE;
  // Compares before calling, so a taskbar already in the asked state gets no ShowWindow.
  auto set = [&](HWND bar) {
    if (bool(IsWindowVisible(bar)) != visible) ShowWindow(bar, how);
  };
  if (HWND main = FindWindowW(L"Shell_TrayWnd", nullptr)) set(main);
  HWND previous = nullptr;
  // Passing the last window found as the start makes each call return the next secondary taskbar,
  // until none is left.
  while (HWND next = FindWindowExW(nullptr, previous, L"Shell_SecondaryTrayWnd", nullptr)) {
    set(next);
    previous = next;
  }
}

// True when any taskbar, main or secondary, is visible.
bool windows_taskbar_visible() {
  HWND main = FindWindowW(L"Shell_TrayWnd", nullptr);
  if (main && IsWindowVisible(main)) return true;
  HWND previous = nullptr;
  while (HWND next = FindWindowExW(nullptr, previous, L"Shell_SecondaryTrayWnd", nullptr)) {
    if (IsWindowVisible(next)) return true;
    previous = next;
  }
  return false;
}

int get_windows_taskbar_height(int default_height) {
  HWND main = FindWindowW(L"Shell_TrayWnd", nullptr);
  RECT r{};
  // Falls back to default_height when the main taskbar is missing or its rectangle cannot be read,
  // and also when the height is zero or negative.
  if (!main || !GetWindowRect(main, &r)) return default_height;
  int h = r.bottom - r.top;
  return h > 0 ? h : default_height;
}

std::pair<int, int> screen_size() { return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

bool is_remote_session() { return GetSystemMetrics(SM_REMOTESESSION) != 0; }

// Copies the caller's record into APPBARDATA and copies edge and rectangle back, since some
// messages fill them in. Returns 0 when SHAppBarMessage cannot be loaded from shell32.dll.
uintptr_t appbar_message(AppbarMessage message, AppbarData& data) {
  APPBARDATA record{};
  record.cbSize = sizeof record;
  record.hWnd = reinterpret_cast<HWND>(data.window);
  record.uEdge = data.edge;
  record.rc = RECT{data.rect.left, data.rect.top, data.rect.right, data.rect.bottom};
  HUSHDEN_LAZY(L"shell32.dll", SHAppBarMessage);
  if (!SHAppBarMessage_fn) return 0;
  UINT_PTR result = SHAppBarMessage_fn(static_cast<DWORD>(message), &record);
  data.edge = record.uEdge;
  data.rect = {record.rc.left, record.rc.top, record.rc.right, record.rc.bottom};
  return static_cast<uintptr_t>(result);
}

bool shell_open(const std::string& target, std::string* error) {
  // A NUL inside the target would end the wide string early, so such targets are refused.
  if (holds_nul(target)) {
    if (error) *error = std::string(HOLDS_A_NUL);
    return false;
  }
  std::wstring file = widen(target);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  // NO_UI keeps the shell from showing its own error dialogs; NOASYNC makes the call finish its
  // work before returning.
  info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
  info.lpVerb = L"open";
  info.lpFile = file.c_str();
  info.nShow = SW_SHOWNORMAL;
  HUSHDEN_LAZY(L"shell32.dll", ShellExecuteExW);
  if (ShellExecuteExW_fn && ShellExecuteExW_fn(&info)) return true;
  // ERROR_MOD_NOT_FOUND stands for ShellExecuteExW being unavailable, since no call then sets a
  // last error.
  if (error) *error = system_error_text(ShellExecuteExW_fn ? GetLastError() : ERROR_MOD_NOT_FOUND);
  return false;
}

}  // namespace hushden
