// The desktop's watchdog: a tiny program of its own, started by Hushden each time the
// room closes (the Windows taskbar hidden, the strip holding the screen's bottom edge).
// It waits on Hushden's process and on the room's "open" signal. When the room opens
// it ends; when Hushden ends first (a crash, or ended from the Task Manager), it shows
// the Windows taskbar again, frees the edge the strip reserved, and writes one line to
// Hushden's log. It uses nothing but the system's own libraries.
//
// Usage: HushdenWatchdog.exe PID CREATION_TIME SIGNAL_NAME STRIP_WINDOW LOG_PATH
//   CREATION_TIME is the process's creation time (FILETIME as a number), which tells
//   Hushden from a later process given the same id; SIGNAL_NAME names the event Hushden
//   sets when the room opens; STRIP_WINDOW is the strip's window handle (0: none).
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

unsigned long long number(const wchar_t* text) { return text ? std::wcstoull(text, nullptr, 10) : 0; }

unsigned long long created_at(HANDLE process) {
  FILETIME created{}, ended{}, kernel{}, user{};
  if (!GetProcessTimes(process, &created, &ended, &kernel, &user)) return 0;
  return (static_cast<unsigned long long>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

void show_taskbars() {
  if (HWND main = FindWindowW(L"Shell_TrayWnd", nullptr)) ShowWindow(main, SW_SHOW);
  HWND previous = nullptr;
  while (HWND next = FindWindowExW(nullptr, previous, L"Shell_SecondaryTrayWnd", nullptr)) {
    ShowWindow(next, SW_SHOW);
    previous = next;
  }
}

void free_the_edge(HWND strip) {
  if (!strip) return;
  APPBARDATA record{};
  record.cbSize = sizeof record;
  record.hWnd = strip;
  SHAppBarMessage(ABM_REMOVE, &record);
}

// One line in the log's own format, appended; nothing when the log cannot be opened.
void log_line(const wchar_t* path, const char* text) {
  if (!path || !*path) return;
  HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  SYSTEMTIME t;
  GetLocalTime(&t);
  char line[256];
  int n = std::snprintf(line, sizeof line, "%04u-%02u-%02u %02u:%02u:%02u,%03u %s\r\n", t.wYear, t.wMonth,
                        t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds, text);
  DWORD written = 0;
  if (n > 0) WriteFile(file, line, static_cast<DWORD>(n < int(sizeof line) ? n : int(sizeof line) - 1), &written, nullptr);
  CloseHandle(file);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  int count = 0;
  wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!args || count < 6) return 2;
  const DWORD pid = static_cast<DWORD>(number(args[1]));
  const unsigned long long created = number(args[2]);
  HWND strip = reinterpret_cast<HWND>(static_cast<uintptr_t>(number(args[4])));
  const wchar_t* log_path = args[5];

  HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (process && created_at(process) != created) {
    // The id belongs to another process now: Hushden has ended already.
    CloseHandle(process);
    process = nullptr;
  }
  // The signal goes with its last handle: missing while Hushden runs, the room has
  // opened; missing because Hushden has ended, the desktop is given back (which does
  // no harm when the room had opened too).
  HANDLE opened = OpenEventW(SYNCHRONIZE, FALSE, args[3]);
  bool hushden_ended = true;
  if (process) {
    if (opened) {
      HANDLE both[2] = {opened, process};
      hushden_ended = WaitForMultipleObjects(2, both, FALSE, INFINITE) != WAIT_OBJECT_0;
    } else {
      hushden_ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    }
    CloseHandle(process);
  }
  // The room opened just as Hushden ended: the desktop is whole already.
  if (hushden_ended && opened && WaitForSingleObject(opened, 0) == WAIT_OBJECT_0) hushden_ended = false;
  if (opened) CloseHandle(opened);
  if (!hushden_ended) return 0;

  show_taskbars();
  free_the_edge(strip);
  log_line(log_path, "Hushden ended while the room was closed: the watchdog showed the Windows taskbar again");
  return 0;
}
