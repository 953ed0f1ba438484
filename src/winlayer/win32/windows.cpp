// The real Windows: windows, processes, screens, thumbnails, input, the tray icon's
// place, the single-instance mutex, battery and network. The rules themselves are in
// winlayer/operations.h; this file gives them Windows' calls.
#include <winsock2.h>
#include <windows.h>
#include <dwmapi.h>
#include <iphlpapi.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <type_traits>
#include <vector>

#include "common/localtime.h"
#include "winlayer/win32/filetime.h"
#include "winlayer/win32/lazy.h"
#include "winlayer/win32/wide.h"
#include "winlayer/winlayer.h"

namespace hushden {

namespace {

// Passed to DwmSetWindowAttribute by round_corners.
constexpr DWORD CORNER_PREFERENCE_ATTRIBUTE = 33;  // DWMWA_WINDOW_CORNER_PREFERENCE
constexpr int ROUND_CORNERS = 2;                   // DWMWCP_ROUND

// Relaxed order is enough: the count is only a running total read by windows_calls_made and orders
// no other data.
std::atomic<uint64_t> calls_made{0};
// Counts the Windows calls made for the window and process operations.
void tally(uint64_t calls = 1) { calls_made.fetch_add(calls, std::memory_order_relaxed); }

// WindowHandle holds the HWND's value, so both directions are plain casts.
HWND hw(WindowHandle w) { return reinterpret_cast<HWND>(w); }
WindowHandle handle_of(HWND h) { return reinterpret_cast<WindowHandle>(h); }
ScreenRect rect_of(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

// A kernel handle closed on every path out of the scope that opened it.
struct OwnedHandle {
  // Empty is either null or INVALID_HANDLE_VALUE: OpenProcess fails with the first,
  // CreateToolhelp32Snapshot with the second.
  HANDLE h;
  explicit OwnedHandle(HANDLE handle) : h(handle) {}
  // The moved-from object is left null, so only one destructor closes the handle.
  OwnedHandle(OwnedHandle&& other) noexcept : h(other.h) { other.h = nullptr; }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  ~OwnedHandle() {
    if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
  explicit operator bool() const { return h && h != INVALID_HANDLE_VALUE; }
};

// A process that still runs, opened for queries; empty when it ended (a process
// object outlives its end while anyone holds a handle), denies access or never was.
OwnedHandle open_running_process(ProcessId pid) {
  // The smallest access right that GetExitCodeProcess, GetProcessTimes and
  // QueryFullProcessImageNameW all accept.
  OwnedHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  tally(process ? 3 : 1);  // with GetExitCodeProcess and, later, CloseHandle
  DWORD code = 0;
  if (process && (!GetExitCodeProcess(process.h, &code) || code != STILL_ACTIVE)) {
    // Closed here and nulled so the destructor does not close it again; the returned object then
    // reads as empty.
    CloseHandle(process.h);
    process.h = nullptr;
  }
  return process;
}

// The system's process list as NtQuerySystemInformation gives it: one record per
// process, its threads right behind it. Only the fields read here are named; the
// offsets and sizes are those of 64-bit Windows. (Wine leaves every thread's state
// at 0, so there nothing counts as suspended.)
struct ThreadRecord {
  unsigned char before_state[0x44];
  ULONG state;
  ULONG wait_reason;
  ULONG padding;
};
// Any change to the field sizes fails to compile instead of reading the wrong bytes.
static_assert(sizeof(ThreadRecord) == 0x50 && offsetof(ThreadRecord, state) == 0x44);
struct ProcessRecord {
  ULONG next_offset;
  ULONG thread_count;
  // 0x30 bytes, placing image_name_bytes at offset 0x38.
  unsigned char before_name[0x38 - 8];
  USHORT image_name_bytes;  // the executable's file name: a counted string
  USHORT image_name_capacity;
  const wchar_t* image_name;
  LONG base_priority;
  HANDLE pid;
  HANDLE parent_pid;
  // Pads the record to 0x100 bytes, where its thread records begin; process_suspended reads them
  // right after it.
  unsigned char rest[0x100 - 0x60];
};
static_assert(sizeof(ProcessRecord) == 0x100 && offsetof(ProcessRecord, pid) == 0x50 &&
              offsetof(ProcessRecord, image_name) == 0x40 && offsetof(ProcessRecord, parent_pid) == 0x58);
constexpr ULONG SYSTEM_PROCESS_INFORMATION_CLASS = 5;
// The NTSTATUS returned when the buffer is too small for the list.
constexpr LONG STATUS_INFO_LENGTH_MISMATCH = static_cast<LONG>(0xC0000004);
// A thread counts as suspended only when its state is waiting and its wait reason is suspended.
constexpr ULONG THREAD_WAITING = 5, WAITING_SUSPENDED = 5;

// Declared for its type; HUSHDEN_LAZY takes this name and yields NtQuerySystemInformation_fn used
// below.
extern "C" LONG NTAPI NtQuerySystemInformation(ULONG info_class, PVOID buffer, ULONG length, PULONG needed);

// The records of every process into buf; false when the system does not answer.
bool system_process_records(std::vector<unsigned char>& buf) {
  HUSHDEN_LAZY(L"ntdll.dll", NtQuerySystemInformation);
  if (!NtQuerySystemInformation_fn) return false;
  // Starts at 256 KiB; each too-small answer grows the buffer to twice its size or needed plus 64
  // KiB, whichever is larger, the slack covering processes started in between. Needed 600 KiB
  // after the first try gives 664 KiB. After four attempts a remaining mismatch returns false.
  buf.resize(256 * 1024);
  LONG status = STATUS_INFO_LENGTH_MISMATCH;
  for (int attempt = 0; attempt < 4 && status == STATUS_INFO_LENGTH_MISMATCH; ++attempt) {
    ULONG needed = 0;
    tally();
    status = NtQuerySystemInformation_fn(SYSTEM_PROCESS_INFORMATION_CLASS, buf.data(), ULONG(buf.size()), &needed);
    if (status == STATUS_INFO_LENGTH_MISMATCH) buf.resize(std::max<size_t>(buf.size() * 2, needed + 64 * 1024));
  }
  // A non-negative NTSTATUS means success.
  return status >= 0;
}

// Calls f with each record while it answers true.
template <class F>
void walk_process_records(const std::vector<unsigned char>& buf, F&& f) {
  // next_offset counts from the current record and is 0 on the last one; the walk also stops when
  // a whole record would not fit in buf.
  for (size_t at = 0; at + sizeof(ProcessRecord) <= buf.size();) {
    const auto* p = reinterpret_cast<const ProcessRecord*>(buf.data() + at);
    if (!f(*p) || p->next_offset == 0) break;
    at += p->next_offset;
  }
}

// lp carries a pointer to the caller's functor; its answer becomes TRUE to go on or FALSE to stop
// the enumeration.
template <class F>
BOOL CALLBACK window_callback(HWND h, LPARAM lp) {
  return (*reinterpret_cast<F*>(lp))(handle_of(h)) ? TRUE : FALSE;
}

// Passes each monitor's rectangle and whether it is primary, and always continues; a monitor whose
// info cannot be read counts as not primary.
template <class F>
BOOL CALLBACK monitor_callback(HMONITOR monitor, HDC, LPRECT rect, LPARAM lp) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  bool primary = GetMonitorInfoW(monitor, &info) && (info.dwFlags & MONITORINFOF_PRIMARY);
  (*reinterpret_cast<F*>(lp))(rect_of(*rect), primary);
  return TRUE;
}

// Thin static wrappers over Windows calls; most window and process ones call tally once per call
// made, so windows_calls_made counts them.
struct Api {
  // The comma operator counts the call, then returns its result.
  static bool exists(WindowHandle w) { return tally(), IsWindow(hw(w)); }
  static bool is_visible(WindowHandle w) { return tally(), IsWindowVisible(hw(w)); }
  static bool is_iconic(WindowHandle w) { return tally(), IsIconic(hw(w)); }

  static std::optional<ScreenRect> window_rect(WindowHandle w) {
    RECT r{};
    tally();
    if (!GetWindowRect(hw(w), &r)) return std::nullopt;
    return rect_of(r);
  }

  // The window's restored rectangle, available while it is minimised or maximised.
  static std::optional<ScreenRect> normal_rect(WindowHandle w) {
    tally();
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    if (!GetWindowPlacement(hw(w), &placement)) return std::nullopt;
    return rect_of(placement.rcNormalPosition);
  }

  static uint32_t style(WindowHandle w) { return tally(), static_cast<uint32_t>(GetWindowLongW(hw(w), GWL_STYLE)); }
  static uint32_t ex_style(WindowHandle w) {
    return tally(), static_cast<uint32_t>(GetWindowLongW(hw(w), GWL_EXSTYLE));
  }
  static WindowHandle owner(WindowHandle w) { return tally(), handle_of(GetWindow(hw(w), GW_OWNER)); }

  // A null handle, or a window that no longer exists, gives 0; no call is counted for the null
  // case.
  static ProcessId pid_of(WindowHandle w) {
    DWORD pid = 0;
    if (!w) return 0;
    tally();
    if (!GetWindowThreadProcessId(hw(w), &pid)) return 0;
    return pid;
  }
  static uint32_t thread_of(WindowHandle w) { return w ? (tally(), GetWindowThreadProcessId(hw(w), nullptr)) : 0; }

  // Class names are at most 256 characters, so the fixed buffer always holds one.
  static std::string class_of(WindowHandle w) {
    wchar_t buf[256];
    tally();
    int n = GetClassNameW(hw(w), buf, 256);
    return n > 0 ? narrow(std::wstring_view(buf, static_cast<size_t>(n))) : std::string();
  }

  // The length comes first, then a buffer with room for the terminator; the title may shrink
  // between the two calls, so the buffer is cut to what was copied. Each call is counted.
  static std::string title_of(WindowHandle w) {
    tally();
    int n = GetWindowTextLengthW(hw(w));
    if (n <= 0) return {};
    tally();
    std::wstring buf(static_cast<size_t>(n) + 1, L'\0');
    int got = GetWindowTextW(hw(w), buf.data(), n + 1);
    if (got <= 0) return {};
    buf.resize(static_cast<size_t>(got));
    return narrow(buf);
  }

  // The DWM cloak value, or 0 when DWM is unavailable or the query fails, so any non-zero value
  // means cloaked.
  static int cloaked(WindowHandle w) {
    DWORD value = 0;
    HUSHDEN_LAZY(L"dwmapi.dll", DwmGetWindowAttribute);
    if (!DwmGetWindowAttribute_fn || FAILED(DwmGetWindowAttribute_fn(hw(w), DWMWA_CLOAKED, &value, sizeof value)))
      return 0;
    return static_cast<int>(value);
  }

  // The desktop's list as one answer: Wine's EnumWindows asks its server again about
  // every window before handing it over, a round trip each.
  template <class F>
  static void each_window(F&& f) {
    using Fn = std::remove_reference_t<F>;
    // The whole enumeration counts as one call, however many windows it visits; f lives on the
    // caller's stack and the enumeration finishes before this returns.
    tally();
    EnumDesktopWindows(nullptr, window_callback<Fn>, reinterpret_cast<LPARAM>(&f));
  }

  template <class F>
  static void each_child(WindowHandle parent, F&& f) {
    using Fn = std::remove_reference_t<F>;
    tally();
    // EnumChildWindows also visits the children's children.
    EnumChildWindows(hw(parent), window_callback<Fn>, reinterpret_cast<LPARAM>(&f));
  }

  static bool send_syscommand(WindowHandle w, bool minimise) {
    DWORD_PTR result = 0;
    tally();
    // SMTO_ABORTIFHUNG returns at once from a hung window, and the timeout bounds the wait for a
    // slow one; true means the message was handled in time.
    return SendMessageTimeoutW(hw(w), WM_SYSCOMMAND, minimise ? SC_MINIMIZE : SC_RESTORE, 0, SMTO_ABORTIFHUNG,
                               WINDOW_REQUEST_TIMEOUT_MS, &result) != 0;
  }
  static void post_syscommand(WindowHandle w, bool minimise) {
    tally();
    // Returns at once; whether the window acts on it is not reported.
    PostMessageW(hw(w), WM_SYSCOMMAND, minimise ? SC_MINIMIZE : SC_RESTORE, 0);
  }
  static void show_without_waiting(WindowHandle w, bool minimise) {
    tally();
    // The change is queued to the window's own thread, so a hung owner does not block here.
    ShowWindowAsync(hw(w), minimise ? SW_MINIMIZE : SW_RESTORE);
  }
  // Clock and sleep are not window calls, so they are not counted.
  static int64_t now_ms() { return static_cast<int64_t>(GetTickCount64()); }
  static void wait_ms(int ms) { Sleep(static_cast<DWORD>(ms)); }

  static WindowHandle foreground() { return tally(), handle_of(GetForegroundWindow()); }
  static bool set_foreground(WindowHandle w) { return tally(), SetForegroundWindow(hw(w)); }
  static uint32_t current_thread() { return GetCurrentThreadId(); }
  static bool attach_input(uint32_t from, uint32_t to, bool attach) { return AttachThreadInput(from, to, attach); }
  static void bring_to_top(WindowHandle w) { BringWindowToTop(hw(w)); }

  // 0 is a valid extended style, so the last error is cleared first to tell a real 0 from a
  // failure.
  static std::optional<intptr_t> read_ex_style(WindowHandle w) {
    SetLastError(0);
    LONG_PTR value = GetWindowLongPtrW(hw(w), GWL_EXSTYLE);
    if (value == 0 && GetLastError() != 0) return std::nullopt;
    return value;
  }
  // A previous style of 0 is also valid, so success is a non-zero previous value or a clear last
  // error.
  static bool write_ex_style(WindowHandle w, intptr_t value) {
    SetLastError(0);
    LONG_PTR previous = SetWindowLongPtrW(hw(w), GWL_EXSTYLE, value);
    return previous != 0 || GetLastError() == 0;
  }

  // One question to the system for every process: a Toolhelp snapshot asks the same
  // and then maps its copy once per entry walked (under Wine a round trip each).
  static std::vector<ProcessEntry> snapshot() {
    std::vector<ProcessEntry> out;
    std::vector<unsigned char> buf;
    // Falls back to a Toolhelp snapshot when the system query is unavailable or fails.
    if (!system_process_records(buf)) return snapshot_by_toolhelp();
    walk_process_records(buf, [&](const ProcessRecord& p) {
      const ProcessId pid = ProcessId(reinterpret_cast<uintptr_t>(p.pid));
      // The name's length is in bytes, halved for UTF-16 characters: 24 bytes are 12 characters. A
      // null pointer gives an empty name.
      std::wstring_view name(p.image_name, p.image_name ? p.image_name_bytes / sizeof(wchar_t) : 0);
      // The idle process has no name; Toolhelp calls it "[System Process]".
      out.push_back({pid, ProcessId(reinterpret_cast<uintptr_t>(p.parent_pid)),
                     pid == 0 && name.empty() ? std::string("[System Process]") : narrow(name)});
      return true;
    });
    return out;
  }

  static std::vector<ProcessEntry> snapshot_by_toolhelp() {
    std::vector<ProcessEntry> out;
    OwnedHandle snap(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    tally();
    if (!snap) return out;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snap.h, &entry); more; more = Process32NextW(snap.h, &entry))
      out.push_back({entry.th32ProcessID, entry.th32ParentProcessID, narrow(entry.szExeFile)});
    // For 120 processes this adds 122 to the one counted for the snapshot.
    tally(out.size() + 2);  // each entry, the walk's end, CloseHandle
    return out;
  }

  static std::optional<std::string> image_path(ProcessId pid) {
    OwnedHandle process = open_running_process(pid);
    if (!process) return std::nullopt;
    // Capacities tried are 260, 1040, 4160 and 16640 characters; the next, 66560, passes the
    // limit. Any error other than a short buffer stops at once.
    for (DWORD capacity = MAX_PATH; capacity <= 32768; capacity *= 4) {
      std::wstring buf(capacity, L'\0');
      DWORD n = capacity;
      tally();
      // n goes in as the capacity and comes back as the characters written, terminator excluded.
      if (QueryFullProcessImageNameW(process.h, 0, buf.data(), &n)) {
        buf.resize(n);
        return narrow(buf);
      }
      if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) break;
    }
    return std::nullopt;
  }

  static std::optional<int64_t> creation_time(ProcessId pid) {
    OwnedHandle process = open_running_process(pid);
    FILETIME created{}, exited{}, kernel{}, user{};
    if (process) tally();
    if (!process || !GetProcessTimes(process.h, &created, &exited, &kernel, &user)) return std::nullopt;
    int64_t local = local_us_of(created).value_or(0);
    // A result of 0 also means the conversion to local time failed, so it is treated as no answer.
    if (local == 0) return std::nullopt;
    return local;
  }

  static std::string lower(std::string_view text) {
    std::wstring w = widen(text);
    tally();
    // CharLowerBuffW works on UTF-16 in place, so letters beyond ASCII are lowered as well.
    if (!w.empty()) CharLowerBuffW(w.data(), static_cast<DWORD>(w.size()));
    return narrow(w);
  }

  template <class F>
  static bool each_monitor(F&& f) {
    using Fn = std::remove_reference_t<F>;
    return EnumDisplayMonitors(nullptr, nullptr, monitor_callback<Fn>, reinterpret_cast<LPARAM>(&f));
  }

  static std::optional<intptr_t> register_thumbnail(WindowHandle destination, WindowHandle source) {
    HTHUMBNAIL thumbnail = nullptr;
    HUSHDEN_LAZY(L"dwmapi.dll", DwmRegisterThumbnail);
    if (!DwmRegisterThumbnail_fn || FAILED(DwmRegisterThumbnail_fn(hw(destination), hw(source), &thumbnail)) ||
        !thumbnail)
      return std::nullopt;
    return reinterpret_cast<intptr_t>(thumbnail);
  }
  static std::optional<std::pair<int, int>> thumbnail_source_size(intptr_t thumbnail) {
    SIZE size{};
    HUSHDEN_LAZY(L"dwmapi.dll", DwmQueryThumbnailSourceSize);
    if (!DwmQueryThumbnailSourceSize_fn ||
        FAILED(DwmQueryThumbnailSourceSize_fn(reinterpret_cast<HTHUMBNAIL>(thumbnail), &size)))
      return std::nullopt;
    return std::pair{static_cast<int>(size.cx), static_cast<int>(size.cy)};
  }
  static void unregister_thumbnail(intptr_t thumbnail) {
    HUSHDEN_LAZY(L"dwmapi.dll", DwmUnregisterThumbnail);
    if (DwmUnregisterThumbnail_fn) DwmUnregisterThumbnail_fn(reinterpret_cast<HTHUMBNAIL>(thumbnail));
  }

  static intptr_t create_mutex(const std::string& name, bool* already_exists) {
    // Asks for initial ownership; GetLastError read right after the call tells whether the named
    // mutex already existed. already_exists must not be null.
    HANDLE h = CreateMutexW(nullptr, TRUE, widen(name).c_str());
    *already_exists = GetLastError() == ERROR_ALREADY_EXISTS;
    return reinterpret_cast<intptr_t>(h);
  }
  static void close_handle(intptr_t h) { CloseHandle(reinterpret_cast<HANDLE>(h)); }
  static std::vector<intptr_t>& held_mutexes() {
    static std::vector<intptr_t> held;
    return held;
  }

  // Pairs with tick_count: both use the same 32-bit millisecond clock, so their unsigned
  // difference stays right across its wrap.
  static std::optional<uint32_t> last_input_tick() {
    LASTINPUTINFO info{};
    info.cbSize = sizeof info;
    if (!GetLastInputInfo(&info)) return std::nullopt;
    return info.dwTime;
  }
  static uint32_t tick_count() { return GetTickCount(); }

  // The icon is found by the window and id it was added with; nullopt when the call is unavailable
  // or fails.
  static std::optional<ScreenRect> tray_icon_rect(WindowHandle tray_window, unsigned icon_id) {
    NOTIFYICONIDENTIFIER icon{};
    icon.cbSize = sizeof icon;
    icon.hWnd = hw(tray_window);
    icon.uID = icon_id;
    RECT r{};
    HUSHDEN_LAZY(L"shell32.dll", Shell_NotifyIconGetRect);
    if (!Shell_NotifyIconGetRect_fn || FAILED(Shell_NotifyIconGetRect_fn(&icon, &r))) return std::nullopt;
    return rect_of(r);
  }
  static std::optional<std::pair<int, int>> cursor_pos() {
    POINT p{};
    if (!GetCursorPos(&p)) return std::nullopt;
    return std::pair{static_cast<int>(p.x), static_cast<int>(p.y)};
  }
};

}  // namespace

}  // namespace hushden

#include "winlayer/operations.h"

namespace hushden {

WindowHandle top_level_window(WindowHandle native) {
  // GA_ROOT climbs the parent chain to the top-level window; a null input, or a failed lookup,
  // returns the input unchanged.
  HWND root = native ? GetAncestor(hw(native), GA_ROOT) : nullptr;
  return root ? handle_of(root) : native;
}

uint64_t windows_calls_made() { return calls_made.load(std::memory_order_relaxed); }

// WM_CLOSE is posted, so true means only that it was queued; the window may still refuse to close.
bool close_window(WindowHandle window) { return PostMessageW(hw(window), WM_CLOSE, 0, 0); }

void send_window_to_bottom(WindowHandle window) {
  // The flags keep position and size and do not activate the window.
  SetWindowPos(hw(window), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void round_corners(WindowHandle window) {
  int preference = ROUND_CORNERS;
  HUSHDEN_LAZY(L"dwmapi.dll", DwmSetWindowAttribute);
  // The result is not checked, so where the attribute is unsupported nothing changes.
  if (DwmSetWindowAttribute_fn)
    DwmSetWindowAttribute_fn(hw(window), CORNER_PREFERENCE_ATTRIBUTE, &preference, sizeof preference);
}

// Shows the thumbnail fully opaque in the given rectangle of the destination window; false when
// DWM's call is unavailable or fails.
bool place_preview(intptr_t thumbnail, int left, int top, int right, int bottom) {
  DWM_THUMBNAIL_PROPERTIES props{};
  props.dwFlags = DWM_TNP_RECTDESTINATION | DWM_TNP_VISIBLE | DWM_TNP_OPACITY;
  props.rcDestination = RECT{left, top, right, bottom};
  props.opacity = 255;
  props.fVisible = TRUE;
  HUSHDEN_LAZY(L"dwmapi.dll", DwmUpdateThumbnailProperties);
  return DwmUpdateThumbnailProperties_fn &&
         SUCCEEDED(DwmUpdateThumbnailProperties_fn(reinterpret_cast<HTHUMBNAIL>(thumbnail), &props));
}

std::optional<std::pair<int, int>> monitor_size() {
  // The primary monitor has its origin at (0,0); MONITOR_DEFAULTTOPRIMARY also returns it if no
  // monitor held that point.
  HMONITOR monitor = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (!monitor || !GetMonitorInfoW(monitor, &info)) return std::nullopt;
  return std::pair{static_cast<int>(info.rcMonitor.right - info.rcMonitor.left),
                   static_cast<int>(info.rcMonitor.bottom - info.rcMonitor.top)};
}

VirtualScreen virtual_screen() {
  return {GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
          GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

// Pid 0 never counts. A running process opens and says so; otherwise a second open tells the cases
// apart: an ended process that is still present opens and gives false, an access denial gives true
// because the process exists, and an unknown pid gives false.
bool process_alive(ProcessId pid) {
  if (pid == 0) return false;
  if (open_running_process(pid)) return true;
  OwnedHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  return !process && GetLastError() == ERROR_ACCESS_DENIED;  // it exists, it only will not say more
}

// True only when the process's records are found and every one of its threads waits for the
// suspended reason; no threads, records running past the buffer or no answer give false.
bool process_suspended(ProcessId pid) {
  std::vector<unsigned char> buf;
  if (pid == 0 || !system_process_records(buf)) return false;
  bool suspended = false;
  // The walk stops at the first record with a matching pid, whatever it finds there.
  walk_process_records(buf, [&](const ProcessRecord& p) {
    if (ProcessId(reinterpret_cast<uintptr_t>(p.pid)) != pid) return true;
    const auto* threads = reinterpret_cast<const ThreadRecord*>(&p + 1);
    const size_t at = size_t(reinterpret_cast<const unsigned char*>(&p) - buf.data());
    // Three threads need 0x100 plus 3 times 0x50, that is 0x190 bytes, from the record's start.
    if (p.thread_count == 0 || at + sizeof(ProcessRecord) + p.thread_count * sizeof(ThreadRecord) > buf.size())
      return false;
    suspended = true;
    for (ULONG i = 0; i < p.thread_count; ++i)
      if (threads[i].state != THREAD_WAITING || threads[i].wait_reason != WAITING_SUSPENDED) suspended = false;
    return false;
  });
  return suspended;
}

std::optional<BatteryStatus> battery_status() {
  SYSTEM_POWER_STATUS status{};
  if (!GetSystemPowerStatus(&status)) return std::nullopt;
  constexpr BYTE NO_SYSTEM_BATTERY = 128, UNKNOWN = 255;
  // No answer when the flags are unknown, report no battery, or the percentage is unknown.
  if (status.BatteryFlag == UNKNOWN || (status.BatteryFlag & NO_SYSTEM_BATTERY) ||
      status.BatteryLifePercent == UNKNOWN)
    return std::nullopt;
  // AC power counts as on only when ACLineStatus is 1.
  return BatteryStatus{static_cast<int>(status.BatteryLifePercent), status.ACLineStatus == 1};
}

std::optional<std::vector<NetworkInterface>> network_interfaces() {
  HUSHDEN_LAZY(L"iphlpapi.dll", GetAdaptersAddresses);
  if (!GetAdaptersAddresses_fn) return std::nullopt;
  // Only the names and states are read: the addresses (the costly part) are left out.
  const ULONG flags = GAA_FLAG_SKIP_UNICAST | GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
  // Starts at 16 KiB; on overflow the call writes the size it needs into size, which the next of
  // at most four attempts uses.
  ULONG size = 16 * 1024;
  std::vector<unsigned char> buf;
  ULONG result = ERROR_BUFFER_OVERFLOW;
  for (int attempt = 0; attempt < 4 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
    buf.assign(size, 0);
    result = GetAdaptersAddresses_fn(AF_UNSPEC, flags, nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buf.data()),
                                  &size);
  }
  // No adapters at all is an empty list, not a failure.
  if (result == ERROR_NO_DATA) return std::vector<NetworkInterface>{};
  if (result != NO_ERROR) return std::nullopt;
  std::vector<NetworkInterface> out;
  // The records form a list through Next inside buf, which stays alive until the walk ends.
  for (auto* a = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buf.data()); a; a = a->Next)
    out.push_back({a->FriendlyName ? narrow(a->FriendlyName) : std::string(), a->OperStatus == IfOperStatusUp});
  return out;
}

// The system's notice of an address gained or lost: one request kept pending, its
// event looked at when asked (one cheap wait, where reading the interfaces costs
// milliseconds).
bool network_may_have_changed() {
  HUSHDEN_LAZY(L"iphlpapi.dll", NotifyAddrChange);
  // Static because the pending request keeps using the event and the OVERLAPPED after this
  // returns; the manual-reset event stays signalled until reset here.
  static HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  static OVERLAPPED pending{};
  static bool armed = false;
  // While a request is pending and its event is unsignalled, nothing has changed. The first call,
  // and each call after a change, re-arms and returns true.
  if (armed && WaitForSingleObject(event, 0) == WAIT_TIMEOUT) return false;
  armed = false;
  if (NotifyAddrChange_fn && event) {
    ResetEvent(event);
    pending = OVERLAPPED{};
    pending.hEvent = event;
    HANDLE notice = nullptr;
    // Armed only when the request is left pending; otherwise, including when NotifyAddrChange is
    // unavailable, every later call returns true.
    armed = NotifyAddrChange_fn(&notice, &pending) == ERROR_IO_PENDING;
  }
  return true;
}

}  // namespace hushden
