// The program's own thin layer over Windows. One header of plain functions; the
// backend (win32 or sim) is chosen at link time. Nothing here throws or logs: a call
// that Windows refuses answers empty, absent, false or 0 and the caller decides.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace hushden {

// ---- clock: every reading of "now" in the program goes through these ----------
// Local wall-clock time as microseconds since 1970-01-01 00:00 *local* (no zone).
int64_t local_now_us();
// A monotonic millisecond count for timers and durations.
int64_t steady_now_ms();

// ---- the process itself ----------------------------------------------------------
// Value of an environment variable; absent when unset.
std::optional<std::string> env_var(const std::string& name);
// Full path of the running program's executable (UTF-8).
std::string own_executable_path();
// The Windows system folder ("C:\Windows\System32"); the programs the program starts
// itself (cmd.exe, PowerShell) are started from there by their full path, never
// looked up by name (which would try the program's and the current folder first).
std::string system_folder();
// Programs of the system folder, by their path below it.
inline constexpr std::string_view COMMAND_INTERPRETER = "cmd.exe";
inline constexpr std::string_view POWERSHELL = "WindowsPowerShell\\v1.0\\powershell.exe";
inline std::string system_program(std::string_view below) { return system_folder() + "\\" + std::string(below); }
uint32_t own_pid();
// The command-line arguments after the program's name, in UTF-8.
std::vector<std::string> program_arguments(int argc, char** argv);
// A crash nobody caught (an access violation, say) calls handler with a
// description before the process ends.
void set_crash_handler(void (*handler)(const std::string& description));

// ---- the Windows taskbar ----------------------------------------------------------
void set_windows_taskbar_visible(bool visible);
bool windows_taskbar_visible();
int get_windows_taskbar_height(int default_height = 56);

// ---- screens ------------------------------------------------------------------------
std::pair<int, int> screen_size();
bool is_remote_session();

// A rectangle as Windows gives it: right and bottom are one past the last pixel.
struct ScreenRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool operator==(const ScreenRect&) const = default;
};
struct VirtualScreen {
  int left = 0, top = 0, width = 0, height = 0;
  bool operator==(const VirtualScreen&) const = default;
};
// Width and height of the main monitor; absent when Windows cannot tell.
std::optional<std::pair<int, int>> monitor_size();
// The rectangle around all screens.
VirtualScreen virtual_screen();
// One rectangle per screen, the main screen first, the others in Windows' order;
// empty when the screens cannot be listed.
std::vector<ScreenRect> monitors();

// ---- windows ---------------------------------------------------------------------------
// A window handle (HWND) held as an integer; 0 is no window.
using WindowHandle = intptr_t;
using ProcessId = uint32_t;

// ---- the shell's application desktop toolbars (appbars) ---------------------------
// SHAppBarMessage's messages, edges and states (Windows' ABM_*, ABE_*, ABS_* values).
enum class AppbarMessage : uint32_t { New = 0, Remove = 1, QueryPos = 2, SetPos = 3, GetState = 4, GetTaskbarPos = 5 };
inline constexpr uint32_t APPBAR_EDGE_LEFT = 0, APPBAR_EDGE_TOP = 1, APPBAR_EDGE_RIGHT = 2, APPBAR_EDGE_BOTTOM = 3;
inline constexpr uint32_t APPBAR_STATE_AUTOHIDE = 1;
// The fields of APPBARDATA the program uses (no callback message); rect in the
// shell's real pixels.
struct AppbarData {
  WindowHandle window = 0;
  uint32_t edge = 0;
  ScreenRect rect{};
};
// SHAppBarMessage with the record's size set: answers the call's result (0 when the
// shell refuses) and writes back what the shell put into the record.
uintptr_t appbar_message(AppbarMessage message, AppbarData& data);

// ---- the shell -------------------------------------------------------------------------
// Asks the shell to open a document, folder, program or address ("ms-controlcenter:")
// without any error dialogue of its own; false with the reason in error when it cannot
// (also when the target holds a NUL, where Windows would read only the part before it).
bool shell_open(const std::string& target, std::string* error = nullptr);

inline constexpr std::string_view FRAME_HOST_PROCESS = "applicationframehost.exe";
inline constexpr std::string_view FRAME_WINDOW_CLASS = "ApplicationFrameWindow";
inline constexpr std::array<std::string_view, 2> CONTENT_WINDOW_CLASSES = {"Windows.UI.Core.CoreWindow",
                                                                          "Windows.UI.Core.AppWindow"};
inline constexpr std::string_view FILE_BROWSER_PROCESS = "explorer.exe";
inline constexpr std::array<std::string_view, 2> FILE_BROWSER_CLASSES = {"CabinetWClass", "ExploreWClass"};
// Longest wait for an app to answer a minimise or restore request.
inline constexpr int WINDOW_REQUEST_TIMEOUT_MS = 500;

bool is_content_class(std::string_view window_class);
bool is_file_browser_class(std::string_view window_class);

struct WindowEntry {
  WindowHandle window = 0;
  std::string title;
  bool operator==(const WindowEntry&) const = default;
};
// A Store app's frame and the process shown in it (absent when it cannot be told).
struct FrameEntry {
  WindowHandle frame = 0;
  std::optional<ProcessId> hosted_pid;
  bool operator==(const FrameEntry&) const = default;
};

ProcessId window_pid(WindowHandle window);
std::string window_title(WindowHandle window);
std::string window_class(WindowHandle window);
bool is_minimised(WindowHandle window);
// (width, height) of the window as it is now; (0, 0) when it cannot be read.
std::pair<int, int> current_size(WindowHandle window);
// (width, height) the window has when not minimised (valid while it is minimised).
std::pair<int, int> restored_size(WindowHandle window);
// "visible=True minimised=False hidden by Windows=0 rect=(0,0,800,600)" for the log.
std::string window_state(WindowHandle window);
// The top-level window that holds a native window (the window itself when it is one);
// 0 when there is no such window.
WindowHandle top_level_window(WindowHandle native);

// Store-app frames and their content windows.
std::optional<ProcessId> hosted_content_pid(WindowHandle frame);
std::vector<FrameEntry> frame_windows();
std::vector<WindowHandle> detached_content_windows(std::string_view process_name);
// Every top-level window (visible or not) by process, each list in z-order, front first.
std::unordered_map<ProcessId, std::vector<WindowHandle>> windows_by_pid();
// The windows a user would call the app's windows, its main window first.
std::vector<WindowEntry> windows_for_process(std::string_view process_name);
std::vector<WindowHandle> file_browser_windows();

// True when the window is an app's main window in view: visible, not minimised, of
// some size, and either WS_EX_APPWINDOW or an unowned captioned non-tool window.
bool looks_like_an_app_window(WindowHandle window);
// Every top-level window, front first: one enumeration, nothing asked of the windows.
std::vector<WindowHandle> top_level_windows();
// looks_like_an_app_window for a top-level window, with the same answers but the
// cheapest question first: one style read tells visible, minimised and caption, and
// most windows (hidden or minimised) need nothing more.
bool top_level_app_window(WindowHandle window);
// Asks the app to minimise (or restore) its window, never waiting more than
// WINDOW_REQUEST_TIMEOUT_MS; true when the window's minimised state now matches.
bool set_minimised(WindowHandle window, bool minimised);
// True when the window passed the app-window test and was asked to minimise.
bool minimise_window(WindowHandle window);
// Minimises the process's app windows (a fresh windows_by_pid entry, or the list
// given); Store content windows are left to their frames. True when at least one
// window was asked to minimise.
bool minimise_process_windows(ProcessId pid);
bool minimise_process_windows(ProcessId pid, const std::vector<WindowHandle>& windows);
// The same for many lists at once, in two steps so that the caller can do other work
// while the apps carry their minimises out side by side: every app is asked without
// waiting for it, then all are waited for together (WINDOW_REQUEST_TIMEOUT_MS from the
// asking, windows still in view after MINIMISE_FALLBACK_AFTER_MS queued as
// set_minimised's fallback queues them).
struct MinimiseRequest {
  std::vector<bool> asked;  // per list, whether one of its windows was asked
  std::vector<WindowHandle> waiting;
  int64_t asked_at_ms = 0;
};
MinimiseRequest ask_windows_to_minimise(const std::vector<std::vector<WindowHandle>>& lists);
void wait_until_minimised(MinimiseRequest& request);
inline constexpr int MINIMISE_FALLBACK_AFTER_MS = 100;
// Restores a minimised window and brings it to the foreground; true when it got it.
bool focus_window(WindowHandle window);
struct ForegroundApp {
  std::string process_name;  // lower case; a Store app under its own name
  std::string title;
  bool operator==(const ForegroundApp&) const = default;
};
// The window in front, whoever owns it; 0 when none.
WindowHandle foreground_window();
// The app in front; absent when nothing is, or when it is one of our own windows.
std::optional<ForegroundApp> get_foreground();
// Posts WM_CLOSE; the app may still ask to save or ignore it.
bool close_window(WindowHandle window);

// ---- window placement, style, thumbnails ----------------------------------------------
void send_window_to_bottom(WindowHandle window);
// Adds WS_EX_NOACTIVATE; true when the bit reads back set.
bool stop_window_taking_focus(WindowHandle window);
// Asks for rounded corners where Windows draws them (Windows 11); elsewhere nothing.
void round_corners(WindowHandle window);
// A live thumbnail of source drawn in destination.
struct Preview {
  intptr_t thumbnail = 0;
  int width = 0, height = 0;  // size of the source
};
std::optional<Preview> start_preview(WindowHandle destination, WindowHandle source);
// Places the thumbnail in the destination's client coordinates, opaque and visible.
bool place_preview(intptr_t thumbnail, int left, int top, int right, int bottom);
void stop_preview(intptr_t thumbnail);

// ---- icons and child processes ----------------------------------------------------------
// Straight (not premultiplied) RGBA pixels, rows from the top.
struct IconPixels {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
};
// The first icon of a file (an executable's own, or the one the shell shows for it),
// drawn at size x size with its transparency; absent when the file has none.
std::optional<IconPixels> exe_icon_pixels(const std::string& path, int size);
// The no-console creation flag (CREATE_NO_WINDOW).
inline constexpr uint32_t CREATE_NO_WINDOW_FLAG = 0x08000000;
// The reason given when text handed to Windows holds a NUL.
inline constexpr std::string_view HOLDS_A_NUL = "it holds a NUL character";
inline bool holds_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }
inline bool holds_nul(const std::string& program, const std::vector<std::string>& arguments,
                      const std::vector<std::pair<std::string, std::string>>& environment) {
  bool nul = holds_nul(program);
  for (const auto& a : arguments) nul = nul || holds_nul(a);
  for (const auto& [name, value] : environment) nul = nul || holds_nul(name) || holds_nul(value);
  return nul;
}
// Starts a command line (its first word the program; see command_line in
// common/text.h for quoting arguments) without a console window and without handing
// the child any of our handles; does not wait for it. False with the reason in error
// when it could not start or the line holds a NUL.
bool start_process_without_console(const std::string& command_line, std::string* error = nullptr);
// Runs program with these arguments without a console window, our environment plus
// extra, and answers what it wrote to its standard output once it ends; absent (the
// reason in error) when it could not start, a part of its command line or
// environment holds a NUL, or it ran longer than timeout_ms (it is then ended).
std::optional<std::string> run_hidden_process(const std::string& program, const std::vector<std::string>& arguments,
                                              const std::vector<std::pair<std::string, std::string>>& extra,
                                              int timeout_ms, std::string* error = nullptr);

// ---- photographs of the screen ------------------------------------------------------
struct ScreenPicture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // rows top to bottom, opaque
};
// What the screens show now: the main screen, or all screens at once (the virtual
// screen). Nothing, with the reason in error, when it cannot be read.
std::optional<ScreenPicture> photograph_screens(bool all_screens, std::string* error = nullptr);

// ---- HTTPS ---------------------------------------------------------------------------
struct HttpsAnswer {
  int status = 0;
  std::string body;  // at most the bytes asked for
};
// One GET of an https address with certificates checked; a redirect is followed only to
// another https address. The whole GET, redirects and every read included, gives up after
// timeout_ms. Reads at most max_bytes of the body. Nothing (the reason in error) on failure.
std::optional<HttpsAnswer> https_get(const std::string& url, int timeout_ms, size_t max_bytes,
                                     std::string* error = nullptr);

// Starts a command line without a console window and detached from our console, so
// that it outlives us (CREATE_NO_WINDOW | DETACHED_PROCESS); does not wait for it.
bool start_detached_process(const std::string& command_line, std::string* error = nullptr);

// The desktop's watchdog, a program of its own: started as the room closes, it waits
// on this process and, should it end before stop_watchdog, shows the Windows taskbar
// again and frees the edge the strip window reserved (log_path gets a line). A
// watchdog already running is stopped first. False, with the reason in error, when the
// program could not be started.
bool start_watchdog(const std::string& program, WindowHandle strip, const std::string& log_path,
                    std::string* error = nullptr);
// The room opened: the running watchdog ends by itself. Nothing when none runs.
void stop_watchdog();
// Like run_hidden_process, and also tells the child's exit code and what it wrote to
// its standard error (read apart from its standard output).
struct ChildResult {
  int exit_code = 0;
  std::string output;
  std::string error_output;
};
std::optional<ChildResult> run_hidden_process_with_code(const std::string& program,
                                                        const std::vector<std::string>& arguments,
                                                        const std::vector<std::pair<std::string, std::string>>& extra,
                                                        int timeout_ms, std::string* error = nullptr);

// ---- installing: shortcuts, known folders, elevation ---------------------------------
// A shell-link file's properties; the icon is icon_path's icon at icon_index.
struct ShellLink {
  std::string path;
  std::string target;
  std::string arguments;
  std::string working_folder;
  std::string icon_path;
  int icon_index = 0;
  std::string description;
};
// Writes the shortcut through the shell's link object (IShellLinkW); false with the
// reason in error. The folder must exist and no property hold a NUL.
bool write_shell_link(const ShellLink& link, std::string* error = nullptr);
// The user's desktop folder (FOLDERID_Desktop); absent with the reason in error.
std::optional<std::string> desktop_folder_path(std::string* error = nullptr);
// Whether the account is an administrator: the process token's elevation type says
// full or limited (an administrator's), else the shell's own test. No when the token
// cannot be read; absent, with the reason in error, when the shell's test cannot be made.
std::optional<bool> account_is_administrator(std::string* error = nullptr);
enum class ElevatedRun { Done, Declined, Failed };
// Starts program with parameters through the elevation prompt ("runas"), hidden, and
// waits up to timeout_ms for it: Done when it ended with exit code 0, Declined when
// the user said no to the prompt, Failed otherwise (also when the wait ran out).
ElevatedRun run_elevated(const std::string& program, const std::string& parameters, int timeout_ms);

// ---- input, focus, the tray, the single instance ---------------------------------------
double seconds_since_input();
bool foreground_belongs_to_us();
// Whether the pointer rests on our notification icon; absent when the shell cannot
// tell where the icon is. scale converts the pointer into the shell's pixels.
std::optional<bool> pointer_on_tray_icon(WindowHandle tray_window, unsigned icon_id, double scale);
// Takes the named mutex; false only when another holder has it already (a mutex
// that cannot be created lets the process run).
bool claim_single_instance(const std::string& name);
// Closes the held mutex handles.
void release_single_instance();

// ---- the notification area and the program's message window ----------------------
// A message as a window procedure received it.
struct WindowMessage {
  unsigned message = 0;
  uintptr_t wparam = 0;
  intptr_t lparam = 0;
  bool operator==(const WindowMessage&) const = default;
};
// The number Windows gives a named message (RegisterWindowMessageW); 0 when refused.
unsigned register_window_message(const std::string& name);
// A top-level window of its own class that is never shown, so that other processes
// can find it by the class. Its procedure only queues the messages named (answering
// 0); every other message gets Windows' default handling. 0 when it cannot be made.
WindowHandle create_message_window(const std::string& window_class, const std::string& title,
                                   const std::vector<unsigned>& queued_messages);
// The messages queued for the window since the last call, oldest first.
std::vector<WindowMessage> take_queued_messages(WindowHandle window);
// Posts the message, both parameters 0, to the topmost top-level window of the class
// (any title) that belongs to another process; this process's own windows of the
// class are passed over. False when there is no such window, and false with the
// reason in error when the post was refused.
bool post_to_window_of_class(const std::string& window_class, unsigned message, std::string* error = nullptr);
// Lets the process take the foreground (AllowSetForegroundWindow).
bool allow_set_foreground(ProcessId pid);

using IconHandle = intptr_t;
// An icon file at the shell's default icon size; 0 when it cannot be loaded.
IconHandle load_icon_file(const std::string& path);
void destroy_icon(IconHandle icon);

// Shell_NotifyIconW's actions and flags (Windows' NIM_* and NIF_* values).
enum class NotifyIconAction : uint32_t { Add = 0, Modify = 1, Delete = 2 };
inline constexpr uint32_t NOTIFY_MESSAGE = 1, NOTIFY_ICON = 2, NOTIFY_TIP = 4, NOTIFY_INFO = 16;
struct NotifyIcon {
  WindowHandle window = 0;
  unsigned id = 0;
  uint32_t flags = 0;
  unsigned callback_message = 0;
  IconHandle icon = 0;
  std::string tip{};         // cut to what the record holds
  std::string info_title{};  // a balloon's title and text, cut likewise
  std::string info_text{};
};
// Shell_NotifyIconW with the record's whole current layout; true when the shell took it.
bool notify_icon(NotifyIconAction action, const NotifyIcon& icon);

struct MenuItem {
  unsigned id = 0;
  std::string text;
  bool operator==(const MenuItem&) const = default;
};
// A popup menu of the items at the pointer, right- and bottom-aligned, owned by the
// window (made the foreground first); the chosen item reaches the window as
// WM_COMMAND. The menu is gone when this returns. False when it could not be shown.
bool show_popup_menu(WindowHandle owner, const std::vector<MenuItem>& items);
inline constexpr unsigned WM_COMMAND_MESSAGE = 273;

// ---- processes and the system -------------------------------------------------------
struct ProcessEntry {
  ProcessId pid = 0;
  ProcessId parent_pid = 0;  // 0 when it has none
  std::string name;          // the executable's file name as Windows lists it
};
// The running processes, from one snapshot.
std::vector<ProcessEntry> list_processes();
struct ProcessDetails {
  ProcessId pid = 0;
  ProcessId parent_pid = 0;
  std::string name;
  // Absent when the process denies access or has ended since the snapshot.
  std::optional<std::string> executable_path;
  std::optional<int64_t> created_us;  // local microseconds, as local_now_us
};
std::vector<ProcessDetails> list_processes_with_details();
// One process in detail; absent when no such process is listed.
std::optional<ProcessDetails> process_details(ProcessId pid);
// Lower-cased executable file name; absent when the process ended or denies access.
std::optional<std::string> process_name(ProcessId pid);
std::optional<std::string> process_executable_path(ProcessId pid);
std::optional<int64_t> process_creation_time(ProcessId pid);
// Ids of running processes whose lower-cased name equals the given lower-case name.
std::set<ProcessId> pids_for_process(std::string_view process_name);
// Whether a process with this id runs (one that denies access counts).
bool process_alive(ProcessId pid);
// Whether every thread of the process is suspended (a Store app put to sleep in the
// background); false when it runs, is not listed or the system will not say.
bool process_suspended(ProcessId pid);

struct BatteryStatus {
  int percent = 0;
  bool on_mains = false;
  bool operator==(const BatteryStatus&) const = default;
};
// Absent when the machine has no battery or its state cannot be read.
std::optional<BatteryStatus> battery_status();
struct NetworkInterface {
  std::string name;
  bool up = false;
  bool operator==(const NetworkInterface&) const = default;
};
// Absent when the interfaces cannot be read.
std::optional<std::vector<NetworkInterface>> network_interfaces();
// Whether the system announced a change of the network's addresses since the last
// ask; also true at the first ask and whenever the system cannot announce changes.
bool network_may_have_changed();

// How many Windows calls this layer has made so far (benchmarks compare passes by it).
uint64_t windows_calls_made();

// ---- the registry, text in the ANSI code page, version resources ---------------
// Read access only. Keys are opened in the registry view native to the build.
enum class RegistryHive { LOCAL_MACHINE, CURRENT_USER };
// Closes a key handle that open_registry_key gave (0 is no key).
void close_registry_handle(intptr_t handle);
// An open registry key, closed when it goes; false when it could not be opened.
class RegistryKey {
 public:
  RegistryKey() = default;
  explicit RegistryKey(intptr_t handle) : handle_(handle) {}
  RegistryKey(RegistryKey&& other) noexcept : handle_(other.handle_) { other.handle_ = 0; }
  RegistryKey& operator=(RegistryKey&& other) noexcept {
    if (this != &other) {
      close_registry_handle(handle_);
      handle_ = other.handle_;
      other.handle_ = 0;
    }
    return *this;
  }
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;
  ~RegistryKey() { close_registry_handle(handle_); }
  explicit operator bool() const { return handle_ != 0; }
  intptr_t handle() const { return handle_; }

 private:
  intptr_t handle_ = 0;
};
RegistryKey open_registry_key(RegistryHive hive, const std::string& path);
RegistryKey open_registry_key(const RegistryKey& parent, const std::string& subkey);
// The name of the subkey at index (from 0); absent once enumeration fails there.
std::optional<std::string> registry_subkey_name(const RegistryKey& key, uint32_t index);
// The name of the value at index (from 0; "" is the default value); absent once
// enumeration fails there.
std::optional<std::string> registry_value_name(const RegistryKey& key, uint32_t index);
// A text value ("" names the default value): REG_SZ as stored, REG_EXPAND_SZ with its
// variables expanded. Absent when the value is missing or of another type.
std::optional<std::string> registry_text(const RegistryKey& key, const std::string& value_name);

// The writing side, for the current user's keys. A value to write: text (REG_SZ) or
// a number (REG_DWORD).
struct RegistryWrite {
  std::string name;
  std::optional<std::string> text;
  uint32_t number = 0;
};
// Creates or opens the key with the right to set values and writes the values; false
// with the reason in error.
bool write_registry_values(RegistryHive hive, const std::string& path, const std::vector<RegistryWrite>& values,
                           std::string* error = nullptr);
// Deletes the key with its subkeys and values; false (the reason in error) when it is
// missing or refuses.
bool delete_registry_tree(RegistryHive hive, const std::string& path, std::string* error = nullptr);

// Bytes in the system's ANSI code page as UTF-8; absent when they do not decode.
std::optional<std::string> ansi_to_utf8(std::string_view bytes);

// A text of an executable's version resource, such as "FileDescription": looked up
// under the resource's first translation, then English with the Unicode and the
// Western code page; the first lookup that answers with some text decides (the text
// as stored, untrimmed). Absent when the file has no such resource or text.
std::optional<std::string> version_resource_text(const std::string& path, const std::string& name);

// ---- host services: real files and digests on both backends ---------------------
// Writes bytes to path, flushes and forces them to disk before closing.
bool write_file_durably(const std::string& path, std::string_view bytes, std::string* error);
// Replaces target by source in one atomic rename (write-through on Windows).
bool replace_file_atomically(const std::string& source, const std::string& target, std::string* error);
// Copies a file keeping its timestamps.
bool copy_file_with_times(const std::string& source, const std::string& target, std::string* error);
// Last-modified time of a file in local microseconds (same scale as local_now_us).
std::optional<int64_t> file_modified_local_us(const std::string& path);
// What is at a path, the entry itself, no link followed: a link is a symbolic link,
// a junction or any other reparse point, whatever it points at.
enum class EntryKind { Missing, File, Folder, Link, Other };
EntryKind entry_kind(const std::string& path);
// Lower-case hexadecimal SHA-256 digest of bytes.
std::string sha256_hex(std::string_view bytes);

}  // namespace hushden
