// Test-only controls of the simulated Windows. Included by tests only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "winlayer/window_events.h"
#include "winlayer/winlayer.h"

namespace hushden::sim {

// Window styles by their Windows names, for setting up simulated windows.
inline constexpr uint32_t WS_POPUP = 0x80000000;
inline constexpr uint32_t WS_CHILD = 0x40000000;
inline constexpr uint32_t WS_CAPTION = 0x00C00000;
inline constexpr uint32_t WS_OVERLAPPEDWINDOW = 0x00CF0000;
inline constexpr uint32_t WS_VISIBLE = 0x10000000;
inline constexpr uint32_t WS_MINIMIZE = 0x20000000;
inline constexpr uint32_t WS_EX_TOOLWINDOW = 0x80;
inline constexpr uint32_t WS_EX_APPWINDOW = 0x40000;
inline constexpr uint32_t WS_EX_NOACTIVATE = 0x08000000;

// A simulated window. The fields before `handle` are the options of add_window; the
// defaults make a visible, captioned, unowned app window of some size.
struct Window {
  std::string class_name = "SimAppWindow";
  uint32_t style = WS_OVERLAPPEDWINDOW;
  uint32_t ex_style = 0;
  WindowHandle owner = 0;
  WindowHandle parent = 0;  // not 0: a child window of parent
  ScreenRect rect{100, 100, 900, 700};
  bool visible = true;
  bool minimised = false;
  int cloaked = 0;              // what DWMWA_CLOAKED reads
  bool hung = false;            // answers no message until set_hung(window, false)
  bool ignores_syscommand = false;  // answers SC_MINIMIZE / SC_RESTORE without acting
  bool thumbnail_size_readable = true;
  // Kept by the simulated Windows:
  WindowHandle handle = 0;
  ProcessId pid = 0;
  std::string title{};
  std::vector<WindowHandle> children{};  // in order
  ScreenRect normal_rect{};            // the restored rectangle
  std::vector<std::string> queued{};   // requests the window's app has not handled yet
  int corner_preference = 0;           // DWMWA_WINDOW_CORNER_PREFERENCE as set
  bool own = false;                    // one of our program's own windows (see OwnWindowSource)
  WindowHandle detached_from = 0;      // Store content standing alone while its frame is minimised
};

// A simulated process. The fields before `name` are the options of add_process.
struct Process {
  ProcessId pid = 0;     // 0: the next free id; an id in use is reused (its process ends)
  ProcessId parent = 0;  // 0: none
  std::string executable_path{};  // empty: "C:\Program Files\{name without .exe}\{name}"
  int64_t created_us = 0;       // 0: now (local microseconds)
  bool denies_access = false;   // listed, but its path, times and name by id cannot be read
  bool vanishes_when_listed = false;  // ends right after the next listing
  bool suspended = false;             // every thread suspended (a Store app asleep)
  std::string name{};
};

struct Monitor {
  ScreenRect rect{};
  bool primary = false;
  bool info_readable = true;  // GetMonitorInfoW answers for it
};

struct Thumbnail {
  WindowHandle destination = 0, source = 0;
  ScreenRect rect{};
  int opacity = 0;
  bool visible = false;
};

struct Taskbar {
  bool exists = true;
  bool visible = true;
  int left = 0, top = 0, right = 0, bottom = 0;  // in the shell's real pixels
  uint32_t edge = APPBAR_EDGE_BOTTOM;             // what ABM_GETTASKBARPOS tells
  bool autohide = false;                          // ABM_GETSTATE's ABS_AUTOHIDE
};

// A registered appbar: the edge and the rectangle it reserves (empty until ABM_SETPOS).
struct Appbar {
  WindowHandle window = 0;
  uint32_t edge = 0;
  ScreenRect reserved{};
};

// A value of the simulated registry. Text types hold UTF-8 text, the others raw bytes.
inline constexpr uint32_t REG_SZ = 1;
inline constexpr uint32_t REG_EXPAND_SZ = 2;
inline constexpr uint32_t REG_BINARY = 3;
inline constexpr uint32_t REG_DWORD = 4;
inline constexpr uint32_t REG_MULTI_SZ = 7;
struct RegistryValue {
  uint32_t type = REG_SZ;
  std::string data{};
};
struct RegistryKeyData {
  std::string name;                              // as written, for enumeration
  std::map<std::string, RegistryValue> values;  // by lower-case value name ("" the default)
  bool denied = false;                          // exists, but opening it is refused
};

// A child process run by run_hidden_process.
struct ChildRun {
  std::string program;
  std::vector<std::string> arguments;
  std::vector<std::pair<std::string, std::string>> extra_environment;
};

// The desktop's watchdog while it runs: what it was started with.
struct Watchdog {
  std::string program;
  WindowHandle strip = 0;
  std::string log_path;
};

struct World {
  // clock
  int64_t local_us = 0;   // local wall clock
  int64_t steady_ms = 0;  // monotonic
  // the process
  std::map<std::string, std::string> environment;
  std::string executable_path = "C:\\Program Files\\Hushden\\Hushden.exe";
  std::string system_folder = "C:\\Windows\\System32";
  uint32_t pid = 4242;
  // taskbars: the main one, then secondary ones
  Taskbar main_taskbar{true, true, 0, 752, 1280, 800};
  std::vector<Taskbar> secondary_taskbars;
  // screens
  int screen_width = 1280, screen_height = 800;
  bool remote_session = false;
  // what was asked of the simulated Windows, one line per request
  std::vector<std::string> requests;
  // the window and process calls answered, queries and requests alike (windows_calls_made)
  uint64_t api_calls = 0;

  // processes (the program's own is listed from pid and executable_path unless added)
  std::map<ProcessId, Process> processes;
  ProcessId next_pid = 1000;
  // windows: every window by handle; the top-level ones in z-order, front first
  std::unordered_map<WindowHandle, Window> windows;
  std::vector<WindowHandle> z_order;
  WindowHandle next_window = 0x7000010;
  // the foreground and its rules
  WindowHandle foreground = 0;
  bool foreground_lock = false;     // only a thread sharing the foreground's input queue may change it
  bool foreground_refused = false;  // every change of the foreground is refused
  std::set<std::pair<uint32_t, uint32_t>> attached_threads;  // (attaching, attached to)
  // screens
  std::vector<Monitor> monitors{{{0, 0, 1280, 800}, true, true}};
  bool monitor_enumeration_fails = false;
  // input and the pointer
  std::optional<int64_t> last_input_ms;  // steady clock of the last input; absent: this very moment
  bool last_input_readable = true;
  std::optional<std::pair<int, int>> cursor{{640, 400}};
  std::map<std::pair<WindowHandle, unsigned>, ScreenRect> tray_icons;  // Shell_NotifyIconGetRect answers
  // DWM
  bool dwm_available = true;
  std::map<intptr_t, Thumbnail> thumbnails;
  intptr_t next_thumbnail = 1;
  // named mutexes across the simulated processes
  std::map<intptr_t, std::string> mutex_handles;            // open handle -> the mutex's name
  std::map<ProcessId, std::vector<intptr_t>> held_mutexes;  // each process's single-instance handles
  intptr_t next_handle = 0x100;
  bool mutex_creation_fails = false;
  // appbars registered with the shell, in order of registration
  std::vector<Appbar> appbars;
  // the URL schemes the shell can open ("ms-controlcenter"); anything else is refused
  std::set<std::string> shell_schemes{"ms-controlcenter", "http", "https", "mailto"};
  // power and network
  std::optional<BatteryStatus> battery;  // absent: a desktop without battery
  std::optional<std::vector<NetworkInterface>> network =
      std::vector<NetworkInterface>{{"Ethernet", true}, {"Loopback Pseudo-Interface 1", true}};
  // The system announces a change of the interfaces once (as Windows does for an
  // address gained or lost); with announcements lost a change goes unannounced.
  bool network_announcements_lost = false;
  std::optional<std::optional<std::vector<NetworkInterface>>> network_announced;
  // the registry: every key by its lower-case full path ("hklm\software\..."), and
  // the open key handles
  std::map<std::string, RegistryKeyData> registry;
  std::map<intptr_t, std::string> registry_handles;
  // version resource texts: by lower-case file path, then by name; answered only
  // while the (real) file exists
  std::map<std::string, std::map<std::string, std::string>> version_texts;
  // window events: as under Wine, only creation is reported when set
  bool only_creation_events = false;
  // icons of files, by lower-case path; answered only while the (real) file exists
  std::map<std::string, IconPixels> file_icons;
  // Store apps the shell opens as "shell:AppsFolder\{identity}"
  std::set<std::string> store_app_ids;
  // the notification area: the icons it shows by (window, id), and whether it takes
  // any (the shell may not run yet)
  struct ShownIcon {
    IconHandle icon = 0;
    std::string tip{};
    std::string info_title{}, info_text{};  // the last balloon
    unsigned callback_message = 0;
  };
  std::map<std::pair<WindowHandle, unsigned>, ShownIcon> notify_icons;
  bool notify_icons_refused = false;
  // icon files loaded and not yet destroyed, by handle (loaded only while the real file exists)
  std::map<IconHandle, std::string> loaded_icons;
  // named messages, and the program's message windows with what they queue
  std::map<std::string, unsigned> registered_messages;
  struct MessageWindow {
    std::set<unsigned> queued_kinds;
    std::vector<WindowMessage> queue;
    std::function<void()> on_queued;
  };
  std::map<WindowHandle, MessageWindow> message_windows;
  // a message posted to another process's window is refused
  bool posting_fails = false;
  // popup menus shown, each as its items
  std::vector<std::vector<MenuItem>> menus_shown;
  // child processes: the command lines started, and whether starting fails
  bool process_creation_fails = false;
  // what a run of run_hidden_process answers (absent: the program cannot be started);
  // a run whose answer takes longer than its time-out fails as timed out
  std::function<std::optional<std::string>(const ChildRun&)> child_answer;
  // what a run writes to its standard error besides (absent: nothing)
  std::function<std::string(const ChildRun&)> child_error_output;
  int child_run_ms = 0;
  std::vector<ChildRun> child_runs;
  // the desktop's watchdog, while one runs
  std::optional<Watchdog> watchdog;
  // what https_get answers for an address (absent: the server could not be reached,
  // its reason in error); the addresses asked, in order. Both are read and written
  // under https_lock(), since workers ask.
  std::function<std::optional<HttpsAnswer>(const std::string& url, std::string* error)> https_answer;
  std::vector<std::string> https_requests;
  // what photograph_screens answers (absent: the screens cannot be read)
  std::function<std::optional<ScreenPicture>(bool all_screens)> screen_picture;
  // the exit code of a run (absent: 0)
  std::function<int(const ChildRun&)> child_exit_code;
  // installing: shortcuts written through the shell (by lower-case path; the file is
  // written too), whether writing one fails, the desktop's known folder (absent: the
  // call fails), the administrator test, what the elevation prompt answers (absent:
  // the start fails), whether registry writes are refused
  std::map<std::string, ShellLink> shell_links;
  bool shell_link_fails = false;
  std::optional<std::string> desktop_folder;
  bool administrator = false;
  bool administrator_test_fails = false;  // the shell's administrator test cannot be made
  std::function<ElevatedRun(const std::string& program, const std::string& parameters)> elevated_answer;
  bool registry_writes_fail = false;
  // a message posted to another process's window: (its process, the message)
  std::function<void(ProcessId, unsigned)> on_posted_message;
};

// Guards World::https_answer and World::https_requests.
std::mutex& https_lock();

// The one simulated Windows of the process.
World& world();

// Our program's own windows, which Windows lists among the windows of our process. The
// toolkit that makes them describes them here, and the simulated Windows asks again on
// every look, so a title or a position changed by the toolkit is seen at once. The
// source outlives reset().
struct OwnWindow {
  bool exists = false;
  std::string title{};
  bool visible = false;
  ScreenRect rect{};
};
struct OwnWindowSource {
  std::function<std::vector<WindowHandle>()> handles;
  std::function<OwnWindow(WindowHandle)> describe;
};
void set_own_window_source(OwnWindowSource source);
// Back to a fresh Windows: clock at 2026-03-02 09:00 local, default taskbar and screen.
void reset();
// Moves both clocks forward.
void advance_clock_ms(int64_t ms);
// Sets the local wall clock to a given date and time (steady clock unchanged).
void set_local_time(int year, int month, int day, int hour, int minute, int second = 0, int microsecond = 0);

// ---- processes and windows -------------------------------------------------------------
// A running process; answers its id. add_process("chrome.exe", {.parent = p}).
ProcessId add_process(const std::string& name, Process options = {});
// The process ends: its windows go, its mutex handles close.
void end_process(ProcessId pid);
Process* find_process(ProcessId pid);
// A window of a process; answers its handle. add_window(p, "Title", {.owner = w}).
WindowHandle add_window(ProcessId pid, const std::string& title, Window options = {});
void destroy_window(WindowHandle window);
Window* find_window(WindowHandle window);
// A hung window handles nothing; when it pumps again it carries out what was queued.
void set_hung(WindowHandle window, bool hung);
// Every app that is not hung pumps its messages: what was queued for its windows
// (ShowWindowAsync, posted closes) is carried out. Time passing in the Windows
// layer's own waits does the same.
void pump_messages();
// The user clicks a window: it comes to the top and takes the foreground.
void activate(WindowHandle window);
// The main thread of a simulated process (windows belong to it).
uint32_t main_thread(ProcessId pid);

// A Store app: its process, its frame (owned by the frame host process, made when
// missing) and its content window, a child of the frame, or standing alone under the
// frame's title while the frame is minimised.
struct StoreApp {
  ProcessId pid = 0;
  WindowHandle frame = 0;
  WindowHandle content = 0;
};
StoreApp add_store_app(const std::string& name, const std::string& title, bool minimised = false);

// ---- window events -------------------------------------------------------------------
// A hidden window is shown (and reported so), or a shown one hidden.
void show_window(WindowHandle window, bool visible = true);
// Windows reports an event of a top-level window of another process to the program,
// when it listens: handed over at once, from inside the call that caused it.
void report_window_event(WindowHandle window, WindowEvent event);
// Whether the program listens to window events now.
bool window_events_hooked();

// ---- the registry and version resources ------------------------------------------------
// Keys are named from their hive: "HKEY_LOCAL_MACHINE\SOFTWARE\..." or "HKLM\...",
// "HKEY_CURRENT_USER\..." or "HKCU\...". Making a key makes its parents.
void add_registry_key(const std::string& key);
void set_registry_value(const std::string& key, const std::string& name, RegistryValue value);
void set_registry_text(const std::string& key, const std::string& name, const std::string& text);
// The key exists but refuses to be opened (access denied).
void deny_registry_key(const std::string& key);
// A text of a file's version resource ("FileDescription").
void set_version_text(const std::string& path, const std::string& name, const std::string& text);

// ---- icons ------------------------------------------------------------------------------
// The file's first icon: a size x size square of one colour (alpha 255), drawn at any
// size asked for.
struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 255;
};
void set_file_icon(const std::string& path, Rgba colour, int size = 32);

// ---- the notification area --------------------------------------------------------------
// A message reaches a window's procedure (the shell's callback, a menu's WM_COMMAND,
// another process's post); only the program's message windows take note of it.
void send_message(WindowHandle window, unsigned message, uintptr_t wparam = 0, intptr_t lparam = 0);
// The shell restarts: the notification area forgets every icon and "TaskbarCreated"
// goes to every window that registered it.
void restart_shell();
// The one icon shown for (window, id); null when none is.
const World::ShownIcon* shown_icon(WindowHandle window, unsigned id);

// ---- input and the record ----------------------------------------------------------------
void set_idle_seconds(double seconds);
// How many recorded requests start with prefix.
size_t count_requests(std::string_view prefix);
// The registered appbar of a window; null when it has none.
const Appbar* find_appbar(WindowHandle window);

}  // namespace hushden::sim
