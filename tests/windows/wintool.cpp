// Questions the end-to-end tests ask of the Windows side, one per run:
//   wintool taskbar-visible             prints 1 or 0
//   wintool work-area                   prints the work area: left top right bottom
//   wintool working-set NAME            prints the working set and its peak, in KB, of the
//                                        first process with that executable name
//   wintool wait-window TITLE MS        waits for a visible window titled TITLE; prints
//                                        its pid and rectangle, exit 1 on time-out
//   wintool window-count TITLE          prints how many windows with that title exist
//   wintool close TITLE                 posts WM_CLOSE to the window titled TITLE
//   wintool hide-taskbar                hides Shell_TrayWnd (as a crashed run would leave it)
//   wintool state TITLE                 prints "minimised", "shown", "hidden" or "none"
//   wintool restore TITLE               restores the window titled TITLE, as a click on its
//                                        taskbar button would, and waits until its owner has
//                                        done it; prints the state it left (a watcher may
//                                        minimise it again a moment later), exit 1 if there
//                                        is no such window or it did not come back
//   wintool wait-state TITLE STATE MS   waits until the window is in STATE; prints the
//                                        milliseconds it took, exit 1 on time-out
//   wintool wait-foreground TITLE MS    waits until the window titled TITLE is in front
//                                        (has the keyboard); exit 1 on time-out
//   wintool set-clipboard FILE          puts the UTF-8 text of FILE on the clipboard, for
//                                        a paste (Ctrl+V) as a person would make one
//   wintool foreground                  prints the title of the window in front
//   wintool window-at X Y               prints the title of the top-level window under the
//                                        screen point (X, Y), as a click there would reach it
//   wintool entry-text TITLE            prints the text of the shown entry field (EDIT
//                                        control) of the window titled TITLE, as UTF-8
//   wintool lnk PATH                    prints a shortcut's target (read by the program's
//                                        own link reader), a tab and its arguments (asked
//                                        of the shell); exit 1 when it has no target
//   wintool start COMMAND-LINE MS       starts a command line as Windows' list of installed
//                                        apps starts an uninstall command (CreateProcessW on
//                                        the text, no program name apart); waits up to MS for
//                                        it to end and prints its exit code; exit 1 when it
//                                        could not start or did not end
#include <windows.h>
#include <objbase.h>
#include <psapi.h>
#include <tlhelp32.h>
#include <shobjidl.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "catalogue/lnk.h"

namespace {

struct Found {
  std::wstring title;
  HWND hwnd = nullptr;
  int count = 0;
  bool visible_only = true;
};

BOOL CALLBACK find_by_title(HWND hwnd, LPARAM lp) {
  auto* f = reinterpret_cast<Found*>(lp);
  wchar_t buf[512];
  GetWindowTextW(hwnd, buf, 512);
  if (f->title == buf && (!f->visible_only || IsWindowVisible(hwnd))) {
    ++f->count;
    if (!f->hwnd) f->hwnd = hwnd;
  }
  return TRUE;
}

std::wstring wide(const char* s) {
  int n = MultiByteToWideChar(CP_UTF8, 0, s, -1, nullptr, 0);
  std::wstring w(n > 0 ? n - 1 : 0, L'\0');
  if (n > 1) MultiByteToWideChar(CP_UTF8, 0, s, -1, w.data(), n);
  return w;
}

Found find(const char* title, bool visible_only) {
  Found f;
  f.title = wide(title);
  f.visible_only = visible_only;
  EnumWindows(find_by_title, reinterpret_cast<LPARAM>(&f));
  return f;
}

const char* state_of(HWND hwnd) {
  if (!hwnd) return "none";
  if (!IsWindowVisible(hwnd)) return "hidden";
  return IsIconic(hwnd) ? "minimised" : "shown";
}

std::string narrow(const std::wstring& w) {
  int n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(n > 0 ? n : 0, '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, w.c_str(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}

bool set_clipboard(const std::wstring& text) {
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
  if (!mem) return false;
  std::memcpy(GlobalLock(mem), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
  GlobalUnlock(mem);
  if (!OpenClipboard(nullptr)) return false;
  EmptyClipboard();
  const bool set = SetClipboardData(CF_UNICODETEXT, mem) != nullptr;
  CloseClipboard();
  return set;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::string cmd = argv[1];
  if (cmd == "taskbar-visible") {
    HWND tray = FindWindowW(L"Shell_TrayWnd", nullptr);
    std::printf("%d\n", tray && IsWindowVisible(tray) ? 1 : 0);
    return 0;
  }
  if (cmd == "work-area") {
    RECT r{};
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0)) return 1;
    std::printf("%ld %ld %ld %ld\n", r.left, r.top, r.right, r.bottom);
    return 0;
  }
  if (cmd == "working-set" && argc >= 3) {
    std::wstring name(argv[2], argv[2] + std::strlen(argv[2]));
    HANDLE all = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    DWORD pid = 0;
    for (BOOL more = Process32FirstW(all, &entry); more && !pid; more = Process32NextW(all, &entry))
      if (_wcsicmp(entry.szExeFile, name.c_str()) == 0) pid = entry.th32ProcessID;
    CloseHandle(all);
    HANDLE process = pid ? OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_VM_READ, FALSE, pid) : nullptr;
    PROCESS_MEMORY_COUNTERS counters{};
    if (!process || !GetProcessMemoryInfo(process, &counters, sizeof counters)) return 1;
    CloseHandle(process);
    std::printf("%zu %zu\n", counters.WorkingSetSize / 1024, counters.PeakWorkingSetSize / 1024);
    return 0;
  }
  if (cmd == "hide-taskbar") {
    HWND tray = FindWindowW(L"Shell_TrayWnd", nullptr);
    if (tray) ShowWindow(tray, SW_HIDE);
    return tray ? 0 : 1;
  }
  if (cmd == "wait-window" && argc >= 4) {
    DWORD limit = static_cast<DWORD>(std::atoi(argv[3]));
    DWORD start = GetTickCount();
    for (;;) {
      Found f = find(argv[2], true);
      if (f.hwnd) {
        DWORD pid = 0;
        GetWindowThreadProcessId(f.hwnd, &pid);
        RECT r{};
        GetWindowRect(f.hwnd, &r);
        std::printf("%lu %ld %ld %ld %ld\n", pid, r.left, r.top, r.right, r.bottom);
        return 0;
      }
      if (GetTickCount() - start > limit) return 1;
      Sleep(50);
    }
  }
  if (cmd == "window-count" && argc >= 3) {
    std::printf("%d\n", find(argv[2], false).count);
    return 0;
  }
  if (cmd == "state" && argc >= 3) {
    std::printf("%s\n", state_of(find(argv[2], false).hwnd));
    return 0;
  }
  if (cmd == "restore" && argc >= 3) {
    Found f = find(argv[2], false);
    if (!f.hwnd) return 1;
    // ShowWindow on another process's window is carried out by that window's thread and
    // returns when it is done, so the state read right after is the restore's own result.
    ShowWindow(f.hwnd, SW_RESTORE);
    const char* now = state_of(f.hwnd);
    std::printf("%s\n", now);
    return std::string(now) == "shown" ? 0 : 1;
  }
  if (cmd == "wait-state" && argc >= 5) {
    DWORD limit = static_cast<DWORD>(std::atoi(argv[4]));
    DWORD start = GetTickCount();
    for (;;) {
      if (std::string(state_of(find(argv[2], false).hwnd)) == argv[3]) {
        std::printf("%lu\n", GetTickCount() - start);
        return 0;
      }
      if (GetTickCount() - start > limit) return 1;
      Sleep(20);
    }
  }
  if (cmd == "wait-foreground" && argc >= 4) {
    DWORD limit = static_cast<DWORD>(std::atoi(argv[3]));
    DWORD start = GetTickCount();
    std::wstring title = wide(argv[2]);
    for (;;) {
      wchar_t buf[512] = L"";
      HWND fg = GetForegroundWindow();
      if (fg) GetWindowTextW(fg, buf, 512);
      if (title == buf) return 0;
      if (GetTickCount() - start > limit) return 1;
      Sleep(20);
    }
  }
  if (cmd == "set-clipboard" && argc >= 3) {
    std::ifstream in(argv[2], std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return in && set_clipboard(wide(text.str().c_str())) ? 0 : 1;
  }
  if (cmd == "entry-text" && argc >= 3) {
    // The entry that shows: a window may hold hidden ones too, and others may sit
    // on child windows of its own.
    struct Entries {
      HWND shown = nullptr;
    } entries;
    const HWND window = find(argv[2], true).hwnd;
    if (window)
      EnumChildWindows(
          window,
          [](HWND child, LPARAM lp) -> BOOL {
            wchar_t cls[16] = L"";
            GetClassNameW(child, cls, 16);
            RECT r{};
            GetClientRect(child, &r);
            if (lstrcmpiW(cls, L"EDIT") != 0 || !IsWindowVisible(child) || r.right < 8) return TRUE;
            reinterpret_cast<Entries*>(lp)->shown = child;
            return FALSE;
          },
          reinterpret_cast<LPARAM>(&entries));
    const HWND edit = entries.shown;
    if (!edit) return 1;
    // Asked by message: GetWindowText gives only the caption of another process's control.
    std::wstring text(static_cast<size_t>(SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0)) + 1, L'\0');
    text.resize(static_cast<size_t>(
        SendMessageW(edit, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()))));
    std::printf("%s\n", narrow(text).c_str());
    return 0;
  }
  if (cmd == "foreground") {
    wchar_t buf[512] = L"";
    if (HWND fg = GetForegroundWindow()) GetWindowTextW(fg, buf, 512);
    std::printf("%s\n", narrow(buf).c_str());
    return 0;
  }
  if (cmd == "window-at" && argc >= 4) {
    POINT p{std::atoi(argv[2]), std::atoi(argv[3])};
    HWND hit = WindowFromPoint(p);
    HWND top = hit ? GetAncestor(hit, GA_ROOT) : nullptr;
    if (!top) return 1;
    wchar_t buf[512] = L"";
    GetWindowTextW(top, buf, 512);
    std::printf("%s\n", narrow(buf).c_str());
    return 0;
  }
  if (cmd == "lnk" && argc >= 3) {
    auto target = hushden::parse_lnk_target(argv[2]);
    if (!target) return 1;
    std::wstring arguments;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IShellLinkW* link = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&link)))) {
      IPersistFile* file = nullptr;
      if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
        wchar_t buffer[1024] = L"";
        if (SUCCEEDED(file->Load(wide(argv[2]).c_str(), STGM_READ)) &&
            SUCCEEDED(link->GetArguments(buffer, 1024)))
          arguments = buffer;
        file->Release();
      }
      link->Release();
    }
    CoUninitialize();
    std::printf("%s\t%s\n", target->c_str(), narrow(arguments).c_str());
    return 0;
  }
  if (cmd == "start" && argc >= 4) {
    std::wstring line = wide(argv[2]);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
      return 1;
    CloseHandle(process.hThread);
    DWORD waited = WaitForSingleObject(process.hProcess, static_cast<DWORD>(std::atoi(argv[3])));
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    if (waited != WAIT_OBJECT_0) return 1;
    std::printf("%lu\n", code);
    return 0;
  }
  if (cmd == "close" && argc >= 3) {
    Found f = find(argv[2], false);
    return f.hwnd && PostMessageW(f.hwnd, WM_CLOSE, 0, 0) ? 0 : 1;
  }
  return 2;
}
