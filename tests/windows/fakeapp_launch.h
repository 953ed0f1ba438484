// Starting and ending the fake app (a copy found next to the running program) from
// the Windows tests and benchmarks. Each App ends its process when it goes away.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace fakeapp {

// Sent to a fake app's window: it stops pumping messages for wParam milliseconds.
constexpr UINT FAKEAPP_HANG = WM_APP + 7;
// Posted to a fake app's window: it opens a new window and shows it wParam ms later.
constexpr UINT FAKEAPP_OPEN = WM_APP + 8;
// Sent after FAKEAPP_OPEN: microseconds from that ShowWindow to the window being
// minimised, or -1 while it is not.
constexpr UINT FAKEAPP_LAG = WM_APP + 9;

inline std::wstring own_folder() {
  wchar_t buf[MAX_PATH * 4];
  DWORD n = GetModuleFileNameW(nullptr, buf, static_cast<DWORD>(std::size(buf)));
  std::wstring path(buf, n);
  size_t cut = path.find_last_of(L"\\/");
  return cut == std::wstring::npos ? L"." : path.substr(0, cut);
}

// Handles the calling thread's own window messages for a moment.
inline void pump_messages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// Waits (pumping the calling thread's messages) until the condition holds; false on
// time-out.
template <class F>
bool eventually(F condition, DWORD wait_ms = 10000) {
  DWORD start = GetTickCount();
  while (!condition()) {
    if (GetTickCount() - start > wait_ms) return false;
    pump_messages();
    Sleep(20);
  }
  return true;
}

struct Search {
  DWORD pid;
  std::wstring title;
  HWND found = nullptr;
};

inline BOOL CALLBACK find_window_of(HWND hwnd, LPARAM lp) {
  auto* s = reinterpret_cast<Search*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid != s->pid) return TRUE;
  wchar_t buf[512];
  int n = GetWindowTextW(hwnd, buf, 512);
  if (std::wstring(buf, n > 0 ? n : 0) != s->title) return TRUE;
  s->found = hwnd;
  return FALSE;
}

class App {
 public:
  // Starts the copy named exe_name (for example L"winword.exe") with the arguments.
  App(const std::wstring& exe_name, const std::vector<std::wstring>& args) {
    path_ = own_folder() + L"\\" + exe_name;
    std::wstring command = L"\"" + path_ + L"\"";
    for (const auto& a : args) command += L" \"" + a + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    if (CreateProcessW(path_.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi_)) {
      started_ = true;
      WaitForInputIdle(pi_.hProcess, 10000);
    }
  }
  App(const App&) = delete;
  App& operator=(const App&) = delete;
  ~App() { end(); }

  bool started() const { return started_; }
  DWORD pid() const { return pi_.dwProcessId; }
  HANDLE process() const { return pi_.hProcess; }
  const std::wstring& path() const { return path_; }

  // The app's top-level window with this title (shown or not), waiting for it.
  HWND window(const std::wstring& title, DWORD wait_ms = 10000) const {
    DWORD start = GetTickCount();
    for (;;) {
      Search s{pid(), title};
      EnumWindows(find_window_of, reinterpret_cast<LPARAM>(&s));
      if (s.found || GetTickCount() - start > wait_ms) return s.found;
      pump_messages();
      Sleep(20);
    }
  }

  // The exit code once the process ended within wait_ms, else STILL_ACTIVE.
  DWORD wait_for_exit(DWORD wait_ms) const {
    DWORD code = STILL_ACTIVE;
    if (started_ && WaitForSingleObject(pi_.hProcess, wait_ms) == WAIT_OBJECT_0) GetExitCodeProcess(pi_.hProcess, &code);
    return code;
  }

  void end() {
    if (!started_) return;
    if (WaitForSingleObject(pi_.hProcess, 0) != WAIT_OBJECT_0) {
      TerminateProcess(pi_.hProcess, 1);
      WaitForSingleObject(pi_.hProcess, 10000);
    }
    CloseHandle(pi_.hThread);
    CloseHandle(pi_.hProcess);
    started_ = false;
  }

 private:
  std::wstring path_;
  PROCESS_INFORMATION pi_{};
  bool started_ = false;
};

}  // namespace fakeapp
