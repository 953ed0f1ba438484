// The real Windows: icons drawn out of executables, and child processes started
// without a console window.
#include <windows.h>
#include <shellapi.h>

#include <vector>

#include "common/text.h"
#include "winlayer/win32/lazy.h"
#include "winlayer/win32/wide.h"
#include "winlayer/winlayer.h"

namespace hushden {

std::optional<IconPixels> exe_icon_pixels(const std::string& path, int size) {
  // A size of zero or less gives no pixels at once. Any later failure also gives nullopt, and
  // every GDI object and icon is released whichever path is taken.
  if (size <= 0) return std::nullopt;
  HICON large = nullptr, small = nullptr;
  std::wstring file = widen(path);
  // The shell library is loaded on the first icon, not with the program.
  HUSHDEN_LAZY(L"shell32.dll", ExtractIconExW);
  UINT got = ExtractIconExW_fn ? ExtractIconExW_fn(file.c_str(), 0, &large, &small, 1) : 0;
  std::optional<IconPixels> out;
  HDC screen = nullptr, memory = nullptr;
  HBITMAP dib = nullptr;
  // Both 0 and UINT(-1) count as nothing extracted. Only the large icon is drawn; the small one is
  // just released.
  if (got != 0 && got != UINT(-1) && large) {
    screen = GetDC(nullptr);
    memory = screen ? CreateCompatibleDC(screen) : nullptr;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = size;
    info.bmiHeader.biHeight = -size;  // rows from the top
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    dib = memory ? CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
    if (dib && bits) {
      HGDIOBJ previous = SelectObject(memory, dib);
      BOOL drawn = DrawIconEx(memory, 0, 0, large, size, size, 0, nullptr, DI_NORMAL);
      SelectObject(memory, previous);
      if (drawn) {
        // The GDI batch is flushed so the drawing has reached the section's bits before they are
        // read.
        GdiFlush();
        IconPixels px{size, size, std::vector<uint8_t>(size_t(size) * size * 4)};
        const uint8_t* bgra = static_cast<const uint8_t*>(bits);
        // Swaps bytes 0 and 2 of each pixel: B,G,R,A becomes R,G,B,A.
        for (size_t i = 0; i < px.rgba.size(); i += 4) {
          px.rgba[i] = bgra[i + 2];
          px.rgba[i + 1] = bgra[i + 1];
          px.rgba[i + 2] = bgra[i];
          px.rgba[i + 3] = bgra[i + 3];
        }
        out = std::move(px);
      }
    }
  }
  if (dib) DeleteObject(dib);
  if (memory) DeleteDC(memory);
  if (screen) ReleaseDC(nullptr, screen);
  if (large) DestroyIcon(large);
  if (small) DestroyIcon(small);
  return out;
}

bool start_process_without_console(const std::string& command_line, std::string* error) {
  // A NUL is refused before widening, since it would end the wide command line early.
  if (holds_nul(command_line)) {
    if (error) *error = std::string(HOLDS_A_NUL);
    return false;
  }
  std::wstring line = widen(command_line);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  // No application name: the program is looked up as Windows looks up the first
  // word of a command line, and the line is ours, each part quoted.
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                      &info)) {
    if (error) *error = system_error_text(GetLastError());
    return false;
  }
  // Both handles are closed at once; nothing here waits for the child.
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return true;
}

std::optional<ChildResult> run_hidden_process_with_code(const std::string& program,
                                                        const std::vector<std::string>& arguments,
                                                        const std::vector<std::pair<std::string, std::string>>& extra,
                                                        int timeout_ms, std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<ChildResult> {
    if (error) *error = why;
    return std::nullopt;
  };
  // A NUL anywhere in the program, arguments or extra variables refuses the run before anything is
  // created.
  if (holds_nul(program, arguments, extra)) return fail(std::string(HOLDS_A_NUL));
  // The environment block: ours, with the extra variables replacing any of the same name.
  std::wstring block;
  if (wchar_t* env = GetEnvironmentStringsW()) {
    for (const wchar_t* p = env; *p; p += wcslen(p) + 1) {
      std::wstring entry = p;
      bool replaced = false;
      for (const auto& [name, value] : extra) {
        std::wstring prefix = widen(name) + L"=";
        // Names compare without regard to case, as Windows environment names do. An entry is
        // dropped when it starts with any extra name followed by "=".
        if (entry.size() >= prefix.size() && CompareStringOrdinal(entry.c_str(), int(prefix.size()), prefix.c_str(),
                                                                  int(prefix.size()), TRUE) == CSTR_EQUAL)
          replaced = true;
      }
      // Each entry ends with a NUL, and the block ends with one more.
      if (!replaced) block += entry + L'\0';
    }
    FreeEnvironmentStringsW(env);
  }
  for (const auto& [name, value] : extra) block += widen(name) + L"=" + widen(value) + L'\0';
  block += L'\0';

  // Standard output and standard error each through a pipe of their own: what a
  // program warns about never mixes into its answer.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE read_end = nullptr, write_end = nullptr, error_read_end = nullptr, error_write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inherit, 0)) return fail(system_error_text(GetLastError()));
  if (!CreatePipe(&error_read_end, &error_write_end, &inherit, 0)) {
    const DWORD pipe_error = GetLastError();
    CloseHandle(read_end);
    CloseHandle(write_end);
    return fail(system_error_text(pipe_error));
  }
  // The read ends stay with this process only; the child gets just the write ends.
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(error_read_end, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdOutput = write_end;
  startup.StartupInfo.hStdError = error_write_end;
  startup.StartupInfo.hStdInput = nullptr;
  // Only the pipes' write ends go to the child.
  HANDLE handed[2] = {write_end, error_write_end};
  SIZE_T list_size = 0;
  // This first call only reports the size the list needs.
  InitializeProcThreadAttributeList(nullptr, 1, 0, &list_size);
  std::vector<char> list_bytes(list_size);
  auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_bytes.data());
  bool have_list = InitializeProcThreadAttributeList(list, 1, 0, &list_size) &&
                   UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handed, sizeof handed,
                                             nullptr, nullptr);
  if (have_list) startup.lpAttributeList = list;
  std::wstring line = widen(command_line(program, arguments));
  PROCESS_INFORMATION info{};
  // Without a list, the child still starts but inherits every inheritable handle of this process.
  DWORD flags = CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | (have_list ? EXTENDED_STARTUPINFO_PRESENT : 0);
  BOOL started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, flags, block.data(), nullptr,
                                &startup.StartupInfo, &info);
  // The error is taken before the cleanup calls below can change it.
  DWORD start_error = GetLastError();
  if (have_list) DeleteProcThreadAttributeList(list);
  // This process's copies of the write ends are closed, so a pipe reports closed once the child
  // and anything it passed them to exit; drain relies on that to stop.
  CloseHandle(write_end);
  CloseHandle(error_write_end);
  if (!started) {
    CloseHandle(read_end);
    CloseHandle(error_read_end);
    return fail(system_error_text(start_error));
  }
  CloseHandle(info.hThread);
  std::string output, error_output;
  // Takes what waits in a pipe; false once the child closed it.
  auto drain = [](HANDLE pipe, std::string& into, bool& read_some) {
    DWORD available = 0;
    if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) return false;
    if (!available) return true;
    std::string chunk(available, '\0');
    DWORD got = 0;
    if (!ReadFile(pipe, chunk.data(), available, &got, nullptr)) return false;
    into.append(chunk.data(), got);
    read_some = true;
    return true;
  };
  // A timeout of zero or less puts the deadline at now, so the run times out unless both pipes are
  // already closed.
  const ULONGLONG deadline = GetTickCount64() + ULONGLONG(timeout_ms > 0 ? timeout_ms : 0);
  bool timed_out = false, out_open = true, errors_open = true;
  while (out_open || errors_open) {
    bool read_some = false;
    if (out_open) out_open = drain(read_end, output, read_some);
    if (errors_open) errors_open = drain(error_read_end, error_output, read_some);
    // After any data, the pipes are read again at once, without checking the deadline.
    if (read_some) continue;
    if (GetTickCount64() >= deadline) {
      timed_out = true;
      break;
    }
    // Waits at most 20 ms on the process between polls, ending early if it exits.
    if (out_open || errors_open) WaitForSingleObject(info.hProcess, 20);
  }
  if (!timed_out) {
    ULONGLONG now = GetTickCount64();
    // With both pipes closed, waits for the exit only as long as the deadline still allows.
    if (WaitForSingleObject(info.hProcess, DWORD(deadline > now ? deadline - now : 0)) == WAIT_TIMEOUT) timed_out = true;
  }
  DWORD code = 0;
  if (timed_out)
    TerminateProcess(info.hProcess, 1);
  else if (!GetExitCodeProcess(info.hProcess, &code))
    code = DWORD(-1);
  CloseHandle(info.hProcess);
  CloseHandle(read_end);
  CloseHandle(error_read_end);
  // Whole seconds, rounded down: a timeout of 2500 ms reads "timed out after 2 seconds".
  if (timed_out) return fail("timed out after " + std::to_string(timeout_ms / 1000) + " seconds");
  return ChildResult{static_cast<int>(code), std::move(output), std::move(error_output)};
}

bool start_detached_process(const std::string& command_line, std::string* error) {
  std::wstring line = widen(command_line);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  // No console window and detached from this process's console; both handles are closed right
  // away.
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW | DETACHED_PROCESS, nullptr,
                      nullptr, &startup, &info)) {
    if (error) *error = system_error_text(GetLastError());
    return false;
  }
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return true;
}

namespace {

// The signal the running watchdog waits on beside this process; set when the room opens.
HANDLE& watchdog_signal() {
  static HANDLE signal = nullptr;
  return signal;
}

}  // namespace

bool start_watchdog(const std::string& program, WindowHandle strip, const std::string& log_path, std::string* error) {
  // Any earlier watchdog is signalled and released first, so at most one signal is held at a time.
  stop_watchdog();
  if (holds_nul(program) || holds_nul(log_path)) {
    if (error) *error = std::string(HOLDS_A_NUL);
    return false;
  }
  // A name of its own for each closing: a watchdog of the last one, still ending,
  // never meets the next one's signal.
  static unsigned closings = 0;
  const DWORD pid = GetCurrentProcessId();
  // The name carries the pid and a count of calls: the second call in process 4242 ends in
  // ".4242.2".
  const std::string name = "Local\\Hushden.room-open." + std::to_string(pid) + "." + std::to_string(++closings);
  // A manual-reset event, unset at first, so once SetEvent runs it stays signalled for any waiter.
  HANDLE signal = CreateEventW(nullptr, TRUE, FALSE, widen(name).c_str());
  if (!signal) {
    if (error) *error = system_error_text(GetLastError());
    return false;
  }
  FILETIME created{}, ended{}, kernel{}, user{};
  GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user);
  // The creation time's two 32-bit halves are joined into one 64-bit number, passed beside the
  // pid.
  const unsigned long long created_at =
      (static_cast<unsigned long long>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
  std::wstring line = widen(command_line(program, {std::to_string(pid), std::to_string(created_at), name,
                                                   std::to_string(static_cast<unsigned long long>(strip)), log_path}));
  std::wstring application = widen(program);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  // Out of any job this process runs in where the job allows it, so that ending the
  // job's processes together does not end the watchdog with them.
  BOOL started = CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, FALSE,
                                CREATE_NO_WINDOW | CREATE_BREAKAWAY_FROM_JOB, nullptr, nullptr, &startup, &info);
  // Starting outside the job is refused with ERROR_ACCESS_DENIED when the job forbids it. Then the
  // watchdog starts again, inside the job.
  if (!started && GetLastError() == ERROR_ACCESS_DENIED)
    started = CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                             nullptr, &startup, &info);
  if (!started) {
    if (error) *error = system_error_text(GetLastError());
    CloseHandle(signal);
    return false;
  }
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  // The signal is kept until stop_watchdog; the child's handles are not.
  watchdog_signal() = signal;
  return true;
}

void stop_watchdog() {
  HANDLE& signal = watchdog_signal();
  // Without a running watchdog, nothing happens. Otherwise the event is set before it is closed,
  // so a waiting watchdog finds it signalled.
  if (!signal) return;
  SetEvent(signal);
  CloseHandle(signal);
  signal = nullptr;
}

}  // namespace hushden
