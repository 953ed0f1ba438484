// The operations of the Windows layer, written once over Windows' own calls.
//
// Each backend defines a `struct Api` of static functions, one per Windows call the
// operations need (the real calls in win32, the simulated Windows in sim), and then
// includes this file in exactly one of its source files. So the rules below (which
// window is an app window, how a minimise falls back, how Store frames are paired,
// how the foreground is taken) run unchanged against both.
//
// What Api gives, by the Windows call each stands for:
//   exists(w) IsWindow · is_visible(w) IsWindowVisible · is_iconic(w) IsIconic
//   window_rect(w) GetWindowRect · normal_rect(w) GetWindowPlacement's rcNormalPosition
//   style(w), ex_style(w) GetWindowLongW(GWL_STYLE / GWL_EXSTYLE) · owner(w) GetWindow(GW_OWNER)
//   pid_of(w), thread_of(w) GetWindowThreadProcessId · class_of(w) GetClassNameW
//   title_of(w) GetWindowTextLengthW + GetWindowTextW · cloaked(w) DwmGetWindowAttribute(DWMWA_CLOAKED)
//   each_window(f) EnumWindows · each_child(w, f) EnumChildWindows (f answers false to stop)
//   send_syscommand(w, minimise) SendMessageTimeoutW(WM_SYSCOMMAND, SMTO_ABORTIFHUNG)
//   post_syscommand(w, minimise) PostMessageW(WM_SYSCOMMAND)
//   show_without_waiting(w, minimise) ShowWindowAsync
//   now_ms() GetTickCount64 · wait_ms(ms) Sleep (the sim lets time pass and its apps pump)
//   foreground() GetForegroundWindow · set_foreground(w) SetForegroundWindow
//   current_thread() GetCurrentThreadId · attach_input(a, b, on) AttachThreadInput
//   bring_to_top(w) BringWindowToTop
//   read_ex_style(w), write_ex_style(w, v) GetWindowLongPtrW / SetWindowLongPtrW(GWL_EXSTYLE)
//   snapshot() CreateToolhelp32Snapshot · image_path(pid) QueryFullProcessImageNameW
//   creation_time(pid) GetProcessTimes · lower(text) CharLowerBuffW
//   each_monitor(f(rect, primary)) EnumDisplayMonitors + GetMonitorInfoW
//   register_thumbnail, thumbnail_source_size, unregister_thumbnail: the Dwm*Thumbnail calls
//   create_mutex(name, &already_exists) CreateMutexW · close_handle(h) CloseHandle
//   held_mutexes(): this process's list of single-instance handles
//   last_input_tick() GetLastInputInfo · tick_count() GetTickCount
//   tray_icon_rect(window, id) Shell_NotifyIconGetRect · cursor_pos() GetCursorPos
#pragma once

#include <algorithm>
#include <string>
#include <unordered_map>

#include "winlayer/winlayer.h"

namespace hushden {

// Windows' own values, spelled apart from <windows.h>'s macros of the same meaning.
inline constexpr uint32_t CAPTION_STYLE = 0x00C00000;         // WS_CAPTION
inline constexpr uint32_t TOOL_WINDOW_EXSTYLE = 0x80;         // WS_EX_TOOLWINDOW
inline constexpr uint32_t APP_WINDOW_EXSTYLE = 0x40000;       // WS_EX_APPWINDOW
inline constexpr uint32_t NO_ACTIVATE_EXSTYLE = 0x08000000;   // WS_EX_NOACTIVATE
inline constexpr uint32_t VISIBLE_STYLE = 0x10000000;         // WS_VISIBLE
inline constexpr uint32_t MINIMISED_STYLE = 0x20000000;       // WS_MINIMIZE
// How often set_minimised looks whether a queued change has been carried out.
inline constexpr int WINDOW_STATE_POLL_MS = 10;

namespace {

std::string file_name_part(const std::string& path) {
  size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

template <size_t N>
bool one_of(std::string_view value, const std::array<std::string_view, N>& names) {
  return std::find(names.begin(), names.end(), value) != names.end();
}

}  // namespace

bool is_content_class(std::string_view window_class) { return one_of(window_class, CONTENT_WINDOW_CLASSES); }
bool is_file_browser_class(std::string_view window_class) { return one_of(window_class, FILE_BROWSER_CLASSES); }

// ---- reading a window ------------------------------------------------------------------

ProcessId window_pid(WindowHandle window) { return Api::pid_of(window); }
std::string window_title(WindowHandle window) { return Api::title_of(window); }
std::string window_class(WindowHandle window) { return Api::class_of(window); }
bool is_minimised(WindowHandle window) { return Api::is_iconic(window); }

std::pair<int, int> current_size(WindowHandle window) {
  auto r = Api::window_rect(window);
  return r ? std::pair{r->width(), r->height()} : std::pair{0, 0};
}

std::pair<int, int> restored_size(WindowHandle window) {
  auto r = Api::normal_rect(window);
  return r ? std::pair{r->width(), r->height()} : std::pair{0, 0};
}

std::string window_state(WindowHandle window) {
  auto yes_no = [](bool b) { return b ? "True" : "False"; };
  ScreenRect r = Api::window_rect(window).value_or(ScreenRect{});
  return std::string("visible=") + yes_no(Api::is_visible(window)) + " minimised=" + yes_no(Api::is_iconic(window)) +
         " hidden by Windows=" + std::to_string(Api::cloaked(window)) + " rect=(" + std::to_string(r.left) + "," +
         std::to_string(r.top) + "," + std::to_string(r.right) + "," + std::to_string(r.bottom) + ")";
}

// ---- processes --------------------------------------------------------------------------

std::vector<ProcessEntry> list_processes() { return Api::snapshot(); }

std::optional<std::string> process_executable_path(ProcessId pid) { return Api::image_path(pid); }
std::optional<int64_t> process_creation_time(ProcessId pid) { return Api::creation_time(pid); }

std::optional<std::string> process_name(ProcessId pid) {
  auto path = Api::image_path(pid);
  if (!path) return std::nullopt;
  std::string name = file_name_part(*path);
  if (name.empty()) return std::nullopt;
  return Api::lower(name);
}

static ProcessDetails details_of(const ProcessEntry& e) {
  return {e.pid, e.parent_pid, e.name, Api::image_path(e.pid), Api::creation_time(e.pid)};
}

std::vector<ProcessDetails> list_processes_with_details() {
  std::vector<ProcessDetails> out;
  for (const auto& e : Api::snapshot()) out.push_back(details_of(e));
  return out;
}

std::optional<ProcessDetails> process_details(ProcessId pid) {
  for (const auto& e : Api::snapshot())
    if (e.pid == pid) return details_of(e);
  return std::nullopt;
}

std::set<ProcessId> pids_for_process(std::string_view process_name) {
  std::set<ProcessId> pids;
  for (const auto& e : Api::snapshot())
    if (Api::lower(e.name) == process_name) pids.insert(e.pid);
  return pids;
}

// ---- Store-app frames and window lists -----------------------------------------------------

std::optional<ProcessId> hosted_content_pid(WindowHandle frame) {
  ProcessId frame_pid = Api::pid_of(frame);
  std::optional<ProcessId> hosted;
  Api::each_child(frame, [&](WindowHandle child) {
    if (!is_content_class(Api::class_of(child))) return true;
    ProcessId pid = Api::pid_of(child);
    if (pid == 0 || pid == frame_pid) return true;
    hosted = pid;
    return false;
  });
  return hosted;
}

std::vector<FrameEntry> frame_windows() {
  std::vector<WindowHandle> frames;
  // A minimised Store app's content leaves its frame and stands alone under the
  // frame's title: the first such window seen keeps the title.
  std::unordered_map<std::string, ProcessId> content_by_title;
  Api::each_window([&](WindowHandle w) {
    std::string cls = Api::class_of(w);
    if (cls == FRAME_WINDOW_CLASS) {
      frames.push_back(w);
    } else if (is_content_class(cls)) {
      std::string title = Api::title_of(w);
      ProcessId pid = Api::pid_of(w);
      if (!title.empty() && pid != 0) content_by_title.try_emplace(title, pid);
    }
    return true;
  });
  std::vector<FrameEntry> out;
  for (WindowHandle frame : frames) {
    std::optional<ProcessId> hosted = hosted_content_pid(frame);
    if (!hosted) {
      auto it = content_by_title.find(Api::title_of(frame));
      if (it != content_by_title.end()) hosted = it->second;
    }
    out.push_back({frame, hosted});
  }
  return out;
}

std::vector<WindowHandle> detached_content_windows(std::string_view process_name) {
  std::vector<WindowHandle> out;
  std::set<ProcessId> pids = pids_for_process(process_name);
  if (pids.empty()) return out;
  Api::each_window([&](WindowHandle w) {
    if (pids.count(Api::pid_of(w)) && is_content_class(Api::class_of(w))) out.push_back(w);
    return true;
  });
  return out;
}

std::unordered_map<ProcessId, std::vector<WindowHandle>> windows_by_pid() {
  std::unordered_map<ProcessId, std::vector<WindowHandle>> by_pid;
  Api::each_window([&](WindowHandle w) {
    if (ProcessId pid = Api::pid_of(w)) by_pid[pid].push_back(w);
    return true;
  });
  return by_pid;
}

std::vector<WindowEntry> windows_for_process(std::string_view process_name) {
  std::vector<WindowEntry> out;
  std::set<ProcessId> pids = pids_for_process(process_name);
  if (pids.empty()) return out;
  // The shell's own windows (desktop, taskbar) never count as the file browser's.
  bool browser_only = process_name == FILE_BROWSER_PROCESS;
  auto counts = [&](WindowHandle w) { return !browser_only || is_file_browser_class(Api::class_of(w)); };
  for (const FrameEntry& f : frame_windows())
    if (f.hosted_pid && pids.count(*f.hosted_pid) && Api::is_visible(f.frame) && counts(f.frame))
      out.push_back({f.frame, Api::title_of(f.frame)});
  Api::each_window([&](WindowHandle w) {
    if (!Api::is_visible(w) || !pids.count(Api::pid_of(w))) return true;
    std::string cls = Api::class_of(w);
    if (is_content_class(cls) || (browser_only && !is_file_browser_class(cls))) return true;
    std::string title = Api::title_of(w);
    if (!title.empty()) out.push_back({w, std::move(title)});
    return true;
  });
  return out;
}

std::vector<WindowHandle> file_browser_windows() {
  std::vector<WindowHandle> out;
  Api::each_window([&](WindowHandle w) {
    if (is_file_browser_class(Api::class_of(w))) out.push_back(w);
    return true;
  });
  return out;
}

// ---- acting on windows ---------------------------------------------------------------------

bool looks_like_an_app_window(WindowHandle window) {
  if (!Api::is_visible(window) || Api::is_iconic(window)) return false;
  auto r = Api::window_rect(window);
  if (!r || r->width() <= 0 || r->height() <= 0) return false;
  uint32_t ex = Api::ex_style(window);
  if (ex & APP_WINDOW_EXSTYLE) return true;
  if (ex & TOOL_WINDOW_EXSTYLE) return false;
  if (Api::owner(window)) return false;
  return (Api::style(window) & CAPTION_STYLE) != 0;
}

std::vector<WindowHandle> top_level_windows() {
  std::vector<WindowHandle> out;
  Api::each_window([&](WindowHandle w) {
    out.push_back(w);
    return true;
  });
  return out;
}

bool top_level_app_window(WindowHandle window) {
  // A top-level window's parent is the desktop, so its own WS_VISIBLE bit is what
  // IsWindowVisible answers, and WS_MINIMIZE is what IsIconic answers.
  uint32_t style = Api::style(window);
  if (!(style & VISIBLE_STYLE) || (style & MINIMISED_STYLE)) return false;
  uint32_t ex = Api::ex_style(window);
  if (!(ex & APP_WINDOW_EXSTYLE) && ((ex & TOOL_WINDOW_EXSTYLE) || !(style & CAPTION_STYLE) || Api::owner(window)))
    return false;
  auto r = Api::window_rect(window);
  return r && r->width() > 0 && r->height() > 0;
}

bool set_minimised(WindowHandle window, bool minimised) {
  if (!Api::exists(window)) return false;
  const int64_t start = Api::now_ms();
  // The app handles the request as if its caption button had been pressed; a hung
  // app costs at most WINDOW_REQUEST_TIMEOUT_MS.
  Api::send_syscommand(window, minimised);
  if (Api::is_iconic(window) != minimised) {
    // The fallback must not wait for a hung app either (a plain ShowWindow on
    // another thread's window waits for it), so it only queues the change, which
    // the app carries out when it next pumps its messages. That is waited for
    // within what is left of the budget; our own thread carries it out at once.
    Api::show_without_waiting(window, minimised);
    if (Api::thread_of(window) != Api::current_thread()) {
      while (Api::exists(window) && Api::is_iconic(window) != minimised) {
        const int64_t left = WINDOW_REQUEST_TIMEOUT_MS - (Api::now_ms() - start);
        if (left <= 0) break;
        Api::wait_ms(static_cast<int>(std::min<int64_t>(left, WINDOW_STATE_POLL_MS)));
      }
    }
  }
  return Api::exists(window) && Api::is_iconic(window) == minimised;
}

bool minimise_window(WindowHandle window) {
  if (!looks_like_an_app_window(window)) return false;
  set_minimised(window, true);
  return true;
}

bool minimise_process_windows(ProcessId pid, const std::vector<WindowHandle>& windows) {
  bool asked = false;
  for (WindowHandle w : windows) {
    // A Store app's content window goes with its frame, never on its own.
    if (!looks_like_an_app_window(w) || is_content_class(Api::class_of(w))) continue;
    set_minimised(w, true);
    asked = true;
  }
  return asked;
}

MinimiseRequest ask_windows_to_minimise(const std::vector<std::vector<WindowHandle>>& lists) {
  MinimiseRequest request;
  request.asked.assign(lists.size(), false);
  for (size_t i = 0; i < lists.size(); ++i)
    for (WindowHandle w : lists[i]) {
      if (!looks_like_an_app_window(w) || is_content_class(Api::class_of(w))) continue;
      Api::post_syscommand(w, true);
      request.waiting.push_back(w);
      request.asked[i] = true;
    }
  request.asked_at_ms = Api::now_ms();
  return request;
}

void wait_until_minimised(MinimiseRequest& request) {
  auto& waiting = request.waiting;
  bool fell_back = false;
  for (;;) {
    std::erase_if(waiting, [](WindowHandle w) { return !Api::exists(w) || Api::is_iconic(w); });
    const int64_t spent = Api::now_ms() - request.asked_at_ms;
    if (waiting.empty() || spent >= WINDOW_REQUEST_TIMEOUT_MS) break;
    if (!fell_back && spent >= MINIMISE_FALLBACK_AFTER_MS) {
      for (WindowHandle w : waiting) Api::show_without_waiting(w, true);
      fell_back = true;
    }
    Api::wait_ms(WINDOW_STATE_POLL_MS);
  }
}

bool minimise_process_windows(ProcessId pid) {
  auto all = windows_by_pid();
  auto it = all.find(pid);
  return it != all.end() && minimise_process_windows(pid, it->second);
}

bool focus_window(WindowHandle window) {
  if (Api::is_iconic(window)) set_minimised(window, false);
  if (Api::set_foreground(window)) return true;
  // Windows hands the foreground over more readily to a thread that shares the
  // input queue of the current foreground window (and of the target).
  uint32_t me = Api::current_thread();
  uint32_t candidates[2] = {Api::thread_of(Api::foreground()), Api::thread_of(window)};
  std::vector<uint32_t> attached;
  for (int i = 0; i < 2; ++i) {
    uint32_t t = candidates[i];
    if (t == 0 || t == me || (i == 1 && t == candidates[0])) continue;
    if (Api::attach_input(me, t, true)) attached.push_back(t);
  }
  Api::bring_to_top(window);
  bool done = Api::set_foreground(window);
  for (uint32_t t : attached) Api::attach_input(me, t, false);
  return done;
}

WindowHandle foreground_window() { return Api::foreground(); }

std::optional<ForegroundApp> get_foreground() {
  WindowHandle front = Api::foreground();
  if (!front) return std::nullopt;
  ProcessId pid = Api::pid_of(front);
  if (pid == 0 || pid == own_pid()) return std::nullopt;
  std::optional<std::string> name = process_name(pid);
  if (name && *name == FRAME_HOST_PROCESS)
    if (auto hosted = hosted_content_pid(front)) name = process_name(*hosted);
  if (!name) return std::nullopt;
  return ForegroundApp{*name, Api::title_of(front)};
}

bool foreground_belongs_to_us() {
  WindowHandle front = Api::foreground();
  return front && Api::pid_of(front) == own_pid();
}

bool stop_window_taking_focus(WindowHandle window) {
  auto ex = Api::read_ex_style(window);
  if (!ex || !Api::write_ex_style(window, *ex | NO_ACTIVATE_EXSTYLE)) return false;
  auto back = Api::read_ex_style(window);
  return back && (*back & NO_ACTIVATE_EXSTYLE) != 0;
}

// ---- screens, thumbnails, input, the tray, the single instance ------------------------------

std::vector<ScreenRect> monitors() {
  std::vector<ScreenRect> main, others;
  bool listed = Api::each_monitor([&](const ScreenRect& r, bool primary) {
    (primary && main.empty() ? main : others).push_back(r);
  });
  if (!listed) return {};
  main.insert(main.end(), others.begin(), others.end());
  return main;
}

std::optional<Preview> start_preview(WindowHandle destination, WindowHandle source) {
  std::optional<intptr_t> thumbnail = Api::register_thumbnail(destination, source);
  if (!thumbnail) return std::nullopt;
  // Only a registered thumbnail may be asked for its size (some implementations
  // do not survive the question otherwise).
  auto size = Api::thumbnail_source_size(*thumbnail);
  if (!size) {
    Api::unregister_thumbnail(*thumbnail);
    return std::nullopt;
  }
  return Preview{*thumbnail, size->first, size->second};
}

void stop_preview(intptr_t thumbnail) { Api::unregister_thumbnail(thumbnail); }

double seconds_since_input() {
  std::optional<uint32_t> last = Api::last_input_tick();
  if (!last) return 0.0;
  // Unsigned 32-bit arithmetic: the difference stays right across the tick
  // count's wrap after 49.7 days.
  uint32_t elapsed_ms = Api::tick_count() - *last;
  return elapsed_ms / 1000.0;
}

std::optional<bool> pointer_on_tray_icon(WindowHandle tray_window, unsigned icon_id, double scale) {
  std::optional<ScreenRect> icon = Api::tray_icon_rect(tray_window, icon_id);
  if (!icon) return std::nullopt;
  auto pointer = Api::cursor_pos();
  if (!pointer) return std::nullopt;
  double x = pointer->first * scale, y = pointer->second * scale;
  return icon->left <= x && x < icon->right && icon->top <= y && y < icon->bottom;
}

// ---- child processes -----------------------------------------------------------------------

std::optional<std::string> run_hidden_process(const std::string& program, const std::vector<std::string>& arguments,
                                              const std::vector<std::pair<std::string, std::string>>& extra,
                                              int timeout_ms, std::string* error) {
  auto result = run_hidden_process_with_code(program, arguments, extra, timeout_ms, error);
  if (!result) return std::nullopt;
  return std::move(result->output);
}

bool claim_single_instance(const std::string& name) {
  bool already_exists = false;
  intptr_t handle = Api::create_mutex(name, &already_exists);
  if (!handle) return true;  // fails open: the pid file is the second guard
  if (already_exists) {
    Api::close_handle(handle);
    return false;
  }
  Api::held_mutexes().push_back(handle);
  return true;
}

void release_single_instance() {
  for (intptr_t handle : Api::held_mutexes()) Api::close_handle(handle);
  Api::held_mutexes().clear();
}

}  // namespace hushden
