// The simulated Windows' windows, processes, screens, thumbnails, input, mutexes,
// battery and network. It answers the calls of winlayer/operations.h as Windows
// would, and records each request the program makes of it.
#include <algorithm>
#include <cmath>

#include "common/localtime.h"
#include "winlayer/sim/sim.h"
#include "winlayer/winlayer.h"

namespace hushden::sim {

namespace {

// Where Windows parks a minimised window.
constexpr ScreenRect MINIMISED_RECT{-32000, -32000, -31840, -31972};

// A call of the program into Windows: counted, as windows_calls_made tells.
void tally(uint64_t calls = 1) { world().api_calls += calls; }
// Counts the request as one call and also records its text, so every noted request shows in both
// api_calls and the requests that count_requests searches by prefix.
void note(std::string line) {
  tally();
  world().requests.push_back(std::move(line));
}
std::string num(intptr_t v) { return std::to_string(v); }

// Keeps the text after the last backslash or slash, so "C:\Apps\x.exe" gives "x.exe"; a path with
// neither separator comes back whole, and one ending in a separator gives an empty name.
std::string file_name_of_path(const std::string& path) {
  size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The program's own process, unless a test added it explicitly.
Process own_process() {
  Process p;
  p.pid = world().pid;
  p.executable_path = world().executable_path;
  // The creation time is built from fixed values, not from world().local_us, so every call gives
  // the own process the same creation time however far the clock has moved.
  p.created_us = local_us_from(2026, 3, 2, 9, 0, 0);
  p.name = file_name_of_path(world().executable_path);
  return p;
}

// Processes a test added are looked up first, so a test that adds the program's own pid overrides
// the built one. Otherwise the own process is written into the caller's slot, and the returned
// pointer is only good while that slot lives. Pid 0 never matches the own process.
const Process* process_of(ProcessId pid, Process& own_slot) {
  auto it = world().processes.find(pid);
  if (it != world().processes.end()) return &it->second;
  if (pid != 0 && pid == world().pid) {
    own_slot = own_process();
    return &own_slot;
  }
  return nullptr;
}

// Threads exist only as main threads derived from pids by main_thread. A thread exists exactly
// when it is the main thread of the program or of a listed process.
bool thread_exists(uint32_t thread) {
  if (thread == main_thread(world().pid)) return true;
  for (const auto& [pid, p] : world().processes)
    if (main_thread(pid) == thread) return true;
  return false;
}

OwnWindowSource& own_window_source() {
  // A function-local static, so reset() leaves the source in place; only set_own_window_source
  // replaces it.
  static OwnWindowSource source;
  return source;
}

OwnWindow describe_own(WindowHandle native) {
  const OwnWindowSource& source = own_window_source();
  // Without a describe callback, the answer is a default-built OwnWindow. mirror and live then act
  // on its exists flag as they would on a real description.
  return source.describe ? source.describe(native) : OwnWindow{};
}

void mirror(WindowHandle native);

}  // namespace

// Replaces both callbacks at once. A source with only one of them set turns off the other.
void set_own_window_source(OwnWindowSource source) { own_window_source() = std::move(source); }

namespace {

// Our own windows are windows of our process, as on Windows.
void mirror_own_windows() {
  // Without a handles callback, nothing is mirrored and the program's windows stay out of
  // enumeration until top_level_window mirrors them one by one.
  if (!own_window_source().handles) return;
  for (WindowHandle native : own_window_source().handles()) mirror(native);
}

void mirror(WindowHandle native) {
  // A null handle, one already known, or one not described as existing is left alone, so mirroring
  // twice adds nothing. Unlike add_window, no window event is reported. Title, visibility and rect
  // are filled in later by live.
  if (!native || world().windows.count(native) || !describe_own(native).exists) return;
  Window w;
  w.class_name = "HushdenWindow";
  w.style = WS_POPUP;
  w.handle = native;
  w.pid = world().pid;
  w.own = true;
  world().windows[native] = w;
  world().z_order.insert(world().z_order.begin(), native);
}

// The window, brought up to date from its description when it is one of our own; null when
// there is no such window.
Window* live(WindowHandle handle) {
  auto it = world().windows.find(handle);
  if (it == world().windows.end()) return nullptr;
  Window& w = it->second;
  // The program's own windows follow their description on every lookup. One no longer described as
  // existing is destroyed right here, so any lookup can remove windows and everything that depends
  // on them.
  if (w.own) {
    OwnWindow now = describe_own(handle);
    if (!now.exists) {
      destroy_window(handle);
      return nullptr;
    }
    w.title = now.title;
    w.visible = now.visible;
    // A minimised own window keeps the parked rect instead of the described one, so restore_now
    // can still bring back normal_rect.
    if (!w.minimised) w.rect = now.rect;
  }
  return &w;
}

void lift(WindowHandle h) {
  // Index 0 of z_order is the topmost window. Handles not in z_order, such as children, are
  // ignored.
  auto& z = world().z_order;
  auto it = std::find(z.begin(), z.end(), h);
  if (it == z.end()) return;
  z.erase(it);
  z.insert(z.begin(), h);
}

void sink(WindowHandle h) {
  // Moves the window to the end of z_order, the bottom. Handles not in z_order are ignored, as in
  // lift.
  auto& z = world().z_order;
  auto it = std::find(z.begin(), z.end(), h);
  if (it == z.end()) return;
  z.erase(it);
  z.push_back(h);
}

// When the foreground passes between the program and another app, Windows tells
// every top-level window of the program's thread (WM_ACTIVATEAPP, with whether the
// program now has it); the hidden message windows hear it too.
void move_foreground(WindowHandle to) {
  // A live window of the program's pid; handle 0 never counts as the program's.
  auto ours = [](WindowHandle h) {
    auto it = world().windows.find(h);
    return h && it != world().windows.end() && it->second.pid == world().pid;
  };
  const bool was_ours = ours(world().foreground);
  world().foreground = to;
  // Only a change in which side holds the foreground is announced. Moving between two of the
  // program's windows, or between two other apps' windows, sends nothing.
  if (was_ours == ours(to)) return;
  std::vector<WindowHandle> told;
  // The handles are copied first, so the loop does not walk message_windows while send_message
  // runs.
  for (const auto& [window, _] : world().message_windows) told.push_back(window);
  // wParam is 1 when the program gains the foreground and 0 when it loses it.
  for (WindowHandle window : told) send_message(window, WM_ACTIVATEAPP_MESSAGE, ours(to) ? 1 : 0);
}

// When the foreground window goes away or is minimised, the next window in view
// in the z-order takes the foreground.
void pass_foreground_on(WindowHandle from) {
  // Only the window that currently holds the foreground hands it on.
  if (world().foreground != from) return;
  // Walks a copy of z_order because live can destroy own windows and change the order mid-walk.
  for (WindowHandle h : std::vector<WindowHandle>(world().z_order)) {
    if (h == from) continue;
    Window* w = live(h);
    if (w && w->visible && !w->minimised) {
      move_foreground(h);
      return;
    }
  }
  // With no other visible, unminimised window, the foreground becomes 0.
  move_foreground(0);
}

bool frames_content(const Window& frame, const Window& child) {
  // This is the shape add_store_app builds: a frame-class window holding a content-class child
  // that belongs to another process.
  return frame.class_name == FRAME_WINDOW_CLASS && is_content_class(child.class_name) && child.pid != frame.pid;
}

void minimise_now(Window& w) {
  if (w.minimised) return;
  // The current rect is saved first so restore_now can bring it back. Then the window is parked,
  // sent to the bottom, and gives up the foreground if it had it.
  w.normal_rect = w.rect;
  w.rect = MINIMISED_RECT;
  w.minimised = true;
  sink(w.handle);
  pass_foreground_on(w.handle);
  // A Store app's content leaves its minimised frame and stands alone.
  for (WindowHandle c : std::vector<WindowHandle>(w.children)) {
    Window* child = live(c);
    if (!child || !frames_content(w, *child)) continue;
    // Iterates a copy of children because entries are erased here.
    w.children.erase(std::find(w.children.begin(), w.children.end(), c));
    child->parent = 0;
    // detached_from remembers the frame so restore_now can take the content back. Meanwhile the
    // content stands at the bottom of z_order as a top-level window.
    child->detached_from = w.handle;
    world().z_order.push_back(c);
  }
}

void restore_now(Window& w) {
  if (!w.minimised) return;
  w.minimised = false;
  w.rect = w.normal_rect;
  lift(w.handle);
  move_foreground(w.handle);
  // RESTORED is reported before FOREGROUND, after the window is already lifted and holds the
  // foreground.
  report_window_event(w.handle, WindowEvent::RESTORED);
  report_window_event(w.handle, WindowEvent::FOREGROUND);
  // Every window detached from this frame leaves z_order and becomes its child again. This undoes
  // what minimise_now did to Store app content.
  for (auto& [h, other] : world().windows) {
    if (other.detached_from != w.handle) continue;
    other.detached_from = 0;
    other.parent = w.handle;
    auto& z = world().z_order;
    z.erase(std::remove(z.begin(), z.end(), h), z.end());
    w.children.push_back(h);
  }
}

// A request the window's app carries out now, or once it pumps again when hung.
void deliver(Window& w, const std::string& request) {
  // A hung app keeps requests in arrival order. handle_queued replays them once set_hung clears
  // the flag or messages are pumped.
  if (w.hung) {
    w.queued.push_back(request);
    return;
  }
  // A request other than these three is dropped without effect.
  if (request == "SW_MINIMIZE") minimise_now(w);
  else if (request == "SW_RESTORE") restore_now(w);
  else if (request == "WM_CLOSE") destroy_window(w.handle);
}

bool visible_with_parents(const Window& w) {
  // A window counts as visible only if it and every ancestor are visible. A parent handle that no
  // longer exists makes the window invisible.
  if (!w.visible) return false;
  if (!w.parent) return true;
  Window* parent = live(w.parent);
  return parent && visible_with_parents(*parent);
}

template <class F>
bool each_descendant(const Window& w, F& f) {
  // Depth-first over a copy of children: each child is offered to f before its own children. When
  // f returns false, the whole walk stops and false is returned. Children that live finds gone are
  // skipped.
  for (WindowHandle c : std::vector<WindowHandle>(w.children)) {
    Window* child = live(c);
    if (!child) continue;
    if (!f(c) || !each_descendant(*child, f)) return false;
  }
  return true;
}

}  // namespace

// ---- test controls ---------------------------------------------------------------------

uint32_t main_thread(ProcessId pid) { return 100000 + pid; }

// A pid of 0 asks for a fresh one. next_pid steps by 4, skipping pids already taken and the
// program's own: with next_pid 8 and 8 taken, the process gets 12 and next_pid becomes 16. A given
// pid already in use first ends the old process, with its windows and mutexes.
ProcessId add_process(const std::string& name, Process options) {
  World& wd = world();
  Process p = std::move(options);
  p.name = name;
  if (p.pid == 0) {
    while (wd.processes.count(wd.next_pid) || wd.next_pid == wd.pid) wd.next_pid += 4;
    p.pid = wd.next_pid;
    wd.next_pid += 4;
  } else if (wd.processes.count(p.pid)) {
    end_process(p.pid);
  }
  if (p.executable_path.empty()) {
    // A name longer than four characters that ends in ".exe" loses that suffix for the folder, so
    // "tool.exe" lives at C:\Program Files\tool\tool.exe. Any other name is used whole.
    std::string stem = name.size() > 4 && name.substr(name.size() - 4) == ".exe" ? name.substr(0, name.size() - 4) : name;
    p.executable_path = "C:\\Program Files\\" + stem + "\\" + name;
  }
  // A creation time of 0 stands for "now" in the world's local clock.
  if (p.created_us == 0) p.created_us = wd.local_us;
  ProcessId pid = p.pid;
  wd.processes[pid] = std::move(p);
  return pid;
}

void end_process(ProcessId pid) {
  World& wd = world();
  wd.processes.erase(pid);
  // Windows are collected first because destroy_window erases entries from the same map.
  std::vector<WindowHandle> gone;
  for (const auto& [h, w] : wd.windows)
    if (w.pid == pid) gone.push_back(h);
  for (WindowHandle h : gone) destroy_window(h);
  // Mutex handles the process held are closed, so create_mutex no longer reports their names as
  // existing.
  for (intptr_t h : wd.held_mutexes[pid]) wd.mutex_handles.erase(h);
  wd.held_mutexes.erase(pid);
  uint32_t thread = main_thread(pid);
  // Drops every input attachment in which the process's main thread is on either side.
  std::erase_if(wd.attached_threads, [&](const auto& pair) { return pair.first == thread || pair.second == thread; });
}

Process* find_process(ProcessId pid) {
  auto it = world().processes.find(pid);
  return it == world().processes.end() ? nullptr : &it->second;
}

WindowHandle add_window(ProcessId pid, const std::string& title, Window options) {
  World& wd = world();
  Window w = std::move(options);
  // Handles step by 0x10 from next_window. Any handle given in options is overwritten, and so are
  // the pid and title.
  w.handle = wd.next_window;
  wd.next_window += 0x10;
  w.pid = pid;
  w.title = title;
  // normal_rect starts as the given rect. A window created minimised is parked at once, like one
  // minimised later.
  w.normal_rect = w.rect;
  if (w.minimised) w.rect = MINIMISED_RECT;
  WindowHandle h = w.handle;
  WindowHandle parent = w.parent;
  bool minimised = w.minimised;
  // The window is moved into the map, so from here on it is reached through wd.windows[h].
  wd.windows[h] = std::move(w);
  // A parent that exists takes the window as a child. A child is not in z_order and reports no
  // events. Otherwise the parent link is cleared and the window goes to the top of z_order, or the
  // bottom if minimised. CREATED is reported, then SHOWN if it is visible.
  if (Window* p = parent ? live(parent) : nullptr) {
    p->children.push_back(h);
  } else {
    wd.windows[h].parent = 0;
    if (minimised) wd.z_order.push_back(h);
    else wd.z_order.insert(wd.z_order.begin(), h);
    report_window_event(h, WindowEvent::CREATED);
    if (wd.windows[h].visible) report_window_event(h, WindowEvent::SHOWN);
  }
  return h;
}

void destroy_window(WindowHandle handle) {
  World& wd = world();
  auto it = wd.windows.find(handle);
  if (it == wd.windows.end()) return;
  // Children and owned windows are destroyed first, depth first.
  std::vector<WindowHandle> dependants = it->second.children;
  for (const auto& [h, w] : wd.windows)
    if (w.owner == handle) dependants.push_back(h);
  for (WindowHandle d : dependants) destroy_window(d);
  // The window is looked up again because the recursive calls may already have erased it.
  it = wd.windows.find(handle);
  if (it == wd.windows.end()) return;
  if (WindowHandle parent = it->second.parent) {
    auto p = wd.windows.find(parent);
    if (p != wd.windows.end()) std::erase(p->second.children, handle);
  }
  // Clears links from detached content to this frame, so no content waits to rejoin a frame that
  // is gone.
  for (auto& [h, w] : wd.windows)
    if (w.detached_from == handle) w.detached_from = 0;
  std::erase(wd.z_order, handle);
  bool was_foreground = wd.foreground == handle;
  wd.windows.erase(it);
  // The foreground is passed on only after the erase, so the departed window cannot be picked
  // again.
  if (was_foreground) pass_foreground_on(handle);
}

Window* find_window(WindowHandle window) { return live(window); }

// The window's app handles what waits in its queue (nothing while it is hung).
static void handle_queued(WindowHandle window) {
  Window* w = live(window);
  if (!w || w->hung) return;
  // The queue is moved out before replaying. A request replayed now that queues again starts a
  // fresh queue rather than growing the one being walked.
  std::vector<std::string> queued = std::move(w->queued);
  w->queued.clear();
  for (const auto& request : queued) {
    // The window is looked up again before each request, since WM_CLOSE can destroy it. Requests
    // left after it is gone are dropped.
    w = live(window);
    if (w) deliver(*w, request);
  }
}

void set_hung(WindowHandle window, bool hung) {
  Window* w = live(window);
  if (!w) return;
  w->hung = hung;
  // Clearing the flag replays the waiting requests at once, without waiting for a pump.
  if (!hung) handle_queued(window);
}

void pump_messages() {
  std::vector<WindowHandle> waiting;
  for (const auto& [h, w] : world().windows)
    if (!w.queued.empty() && !w.hung) waiting.push_back(h);
  // Sorting by handle makes the order fixed, whatever the map's iteration order.
  std::sort(waiting.begin(), waiting.end());
  for (WindowHandle h : waiting) handle_queued(h);
}

void activate(WindowHandle window) {
  Window* w = live(window);
  if (!w) return;
  // restore_now already moves the foreground and reports RESTORED and FOREGROUND, so the
  // foreground check below then returns early.
  if (w->minimised) restore_now(*w);
  lift(window);
  if (world().foreground == window) return;
  move_foreground(window);
  // FOREGROUND is reported only when the foreground actually changes; lifting happens either way.
  report_window_event(window, WindowEvent::FOREGROUND);
}

StoreApp add_store_app(const std::string& name, const std::string& title, bool minimised) {
  ProcessId host = 0;
  // The last matching frame-host process found is reused. Only when there is none is one added.
  for (const auto& [pid, p] : world().processes)
    if (p.name == FRAME_HOST_PROCESS) host = pid;
  if (!host) host = add_process(std::string(FRAME_HOST_PROCESS));
  StoreApp app;
  app.pid = add_process(name);
  app.frame = add_window(host, title, {.class_name = std::string(FRAME_WINDOW_CLASS)});
  app.content = add_window(app.pid, title,
                           {.class_name = std::string(CONTENT_WINDOW_CLASSES[0]), .style = WS_CHILD, .parent = app.frame});
  // A Store app that starts minimised goes through minimise_now, so its content is detached from
  // the frame at once.
  if (minimised) minimise_now(*live(app.frame));
  return app;
}

void set_idle_seconds(double seconds) {
  // Rounded to whole milliseconds: 2.5 seconds at steady_ms 1000000 gives a last_input_ms of
  // 997500.
  world().last_input_ms = world().steady_ms - static_cast<int64_t>(std::llround(seconds * 1000));
}

size_t count_requests(std::string_view prefix) {
  // A prefix match, so "PostMessageW" counts both WM_SYSCOMMAND and WM_CLOSE posts.
  return static_cast<size_t>(std::count_if(world().requests.begin(), world().requests.end(),
                                           [&](const std::string& r) { return r.starts_with(prefix); }));
}

}  // namespace hushden::sim

namespace hushden {

namespace {

using sim::live;
using sim::note;
using sim::num;
using sim::world;

// A field of a window that exists, or what Windows answers for one that does not.
template <class T>
T field(WindowHandle h, T sim::Window::*member) {
  // One call is counted whether or not the window exists. A missing window yields a
  // value-initialised T: 0, false or an empty string.
  sim::tally();
  sim::Window* w = live(h);
  return w ? w->*member : T{};
}

// Collects the simulated answers as static members. Those that stand for a Windows call count it
// through tally, or through note when the request itself is recorded too.
struct Api {
  static bool exists(WindowHandle h) {
    sim::tally();
    return live(h) != nullptr;
  }
  static bool is_visible(WindowHandle h) {
    sim::tally();
    sim::Window* w = live(h);
    return w && sim::visible_with_parents(*w);
  }
  static bool is_iconic(WindowHandle h) { return field(h, &sim::Window::minimised); }
  static std::optional<ScreenRect> window_rect(WindowHandle h) {
    sim::tally();
    sim::Window* w = live(h);
    if (!w) return std::nullopt;
    return w->rect;
  }
  static std::optional<ScreenRect> normal_rect(WindowHandle h) {
    sim::tally();
    sim::Window* w = live(h);
    if (!w) return std::nullopt;
    // A minimised window reports the rect it will restore to, not the parked one.
    return w->minimised ? w->normal_rect : w->rect;
  }
  // GetWindowLongW(GWL_STYLE) carries the window's state too: WS_VISIBLE and WS_MINIMIZE.
  static uint32_t style(WindowHandle h) {
    sim::tally();
    sim::Window* w = live(h);
    if (!w) return 0;
    // The stored style's visibility and minimised bits are replaced by the live state. A stored
    // WS_VISIBLE on a hidden window is dropped, and WS_MINIMIZE appears only while the window is
    // minimised.
    uint32_t state_bits = sim::WS_VISIBLE | sim::WS_MINIMIZE;
    return (w->style & ~state_bits) | (w->visible ? sim::WS_VISIBLE : 0) | (w->minimised ? sim::WS_MINIMIZE : 0);
  }
  static uint32_t ex_style(WindowHandle h) { return field(h, &sim::Window::ex_style); }
  static WindowHandle owner(WindowHandle h) { return field(h, &sim::Window::owner); }
  static ProcessId pid_of(WindowHandle h) { return field(h, &sim::Window::pid); }
  static uint32_t thread_of(WindowHandle h) {
    ProcessId pid = pid_of(h);  // the same GetWindowThreadProcessId: counted there
    return pid ? sim::main_thread(pid) : 0;
  }
  // Class names are cut to 255 characters.
  static std::string class_of(WindowHandle h) { return field(h, &sim::Window::class_name).substr(0, 255); }
  static std::string title_of(WindowHandle h) {
    // Together with the call counted in field, this counts two calls.
    sim::tally();  // GetWindowTextLengthW, then GetWindowTextW
    return field(h, &sim::Window::title);
  }
  static int cloaked(WindowHandle h) { return field(h, &sim::Window::cloaked); }

  template <class F>
  static void each_window(F&& f) {
    sim::tally();
    // The program's own windows are mirrored first, so they show up in the walk.
    sim::mirror_own_windows();
    // Only windows in z_order, the top-level ones, are visited, topmost first, over a copy. f
    // returning false stops the walk.
    for (WindowHandle h : std::vector<WindowHandle>(world().z_order))
      if (live(h) && !f(h)) return;
  }
  template <class F>
  static void each_child(WindowHandle parent, F&& f) {
    sim::tally();
    sim::Window* w = live(parent);
    // Visits every descendant, not only direct children.
    if (w) sim::each_descendant(*w, f);
  }

  static bool send_syscommand(WindowHandle h, bool minimise) {
    note("SendMessageTimeoutW " + num(h) + (minimise ? " WM_SYSCOMMAND SC_MINIMIZE" : " WM_SYSCOMMAND SC_RESTORE"));
    sim::Window* w = live(h);
    // A hung window makes the send fail without queueing anything, unlike post_syscommand.
    if (!w || w->hung) return false;  // a hung app lets the request time out
    // A window that ignores WM_SYSCOMMAND still reports success, but nothing changes.
    if (!w->ignores_syscommand) sim::deliver(*w, minimise ? "SW_MINIMIZE" : "SW_RESTORE");
    return true;
  }
  static void post_syscommand(WindowHandle h, bool minimise) {
    note("PostMessageW " + num(h) + (minimise ? " WM_SYSCOMMAND SC_MINIMIZE" : " WM_SYSCOMMAND SC_RESTORE"));
    sim::Window* w = live(h);
    // The app handles it when it next pumps its messages, unless it ignores it.
    if (w && !w->ignores_syscommand) w->queued.push_back(minimise ? "SW_MINIMIZE" : "SW_RESTORE");
  }
  static void show_without_waiting(WindowHandle h, bool minimise) {
    note("ShowWindowAsync " + num(h) + (minimise ? " SW_MINIMIZE" : " SW_RESTORE"));
    sim::Window* w = live(h);
    if (!w) return;
    const std::string request = minimise ? "SW_MINIMIZE" : "SW_RESTORE";
    // Our own thread carries the change out at once; another app only when it next
    // pumps its messages.
    if (thread_of(h) == current_thread()) sim::deliver(*w, request);
    else w->queued.push_back(request);
  }
  static int64_t now_ms() { return world().steady_ms; }
  // Time passes, and meanwhile every app that is not hung pumps its messages.
  static void wait_ms(int ms) {
    // The clock moves first; then every app that is not hung handles its queue.
    sim::advance_clock_ms(ms);
    sim::pump_messages();
  }

  static WindowHandle foreground() {
    sim::tally();
    // A foreground handle whose window has gone reads as 0.
    return live(world().foreground) ? world().foreground : 0;
  }
  static bool set_foreground(WindowHandle h) {
    note("SetForegroundWindow " + num(h));
    // A missing window or a world that refuses foreground changes fails at once, after the request
    // is recorded.
    if (!live(h) || world().foreground_refused) return false;
    if (world().foreground_lock) {
      WindowHandle front = foreground();
      uint32_t me = current_thread();
      // Under the foreground lock the change is allowed only when nothing holds the foreground,
      // when the program holds it, or when the current thread is attached to the foreground
      // window's thread, in that direction.
      bool allowed = !front || pid_of(front) == world().pid ||
                     world().attached_threads.count({me, thread_of(front)}) > 0;
      if (!allowed) return false;
    }
    bool changed = world().foreground != h;
    sim::move_foreground(h);
    // The window is lifted even when it already held the foreground. FOREGROUND is reported only
    // on a change.
    sim::lift(h);
    if (changed) sim::report_window_event(h, WindowEvent::FOREGROUND);
    return true;
  }
  static uint32_t current_thread() {
    sim::tally();
    return sim::main_thread(world().pid);
  }
  static bool attach_input(uint32_t from, uint32_t to, bool attach) {
    note("AttachThreadInput " + num(from) + " " + num(to) + (attach ? " attach" : " detach"));
    // Zero threads, a thread paired with itself, or an unknown target thread are refused; the
    // source thread is not checked.
    if (!from || !to || from == to || !sim::thread_exists(to)) return false;
    // Attaching an existing pair still returns true. Detaching returns whether the pair was
    // attached.
    if (attach) world().attached_threads.insert({from, to});
    else return world().attached_threads.erase({from, to}) > 0;
    return true;
  }
  static void bring_to_top(WindowHandle h) {
    note("BringWindowToTop " + num(h));
    if (live(h)) sim::lift(h);
  }

  static std::optional<intptr_t> read_ex_style(WindowHandle h) {
    sim::tally();
    sim::Window* w = live(h);
    if (!w) return std::nullopt;
    // Unlike ex_style, a missing window gives nullopt instead of 0.
    return static_cast<intptr_t>(w->ex_style);
  }
  static bool write_ex_style(WindowHandle h, intptr_t value) {
    note("SetWindowLongPtrW " + num(h) + " GWL_EXSTYLE " + num(value));
    sim::Window* w = live(h);
    if (!w) return false;
    // Only the low 32 bits are stored.
    w->ex_style = static_cast<uint32_t>(value);
    return true;
  }

  static std::vector<ProcessEntry> snapshot() {
    std::vector<ProcessEntry> out;
    bool own_listed = world().processes.count(world().pid) > 0;
    for (const auto& [pid, p] : world().processes) {
      // The program's own process, unless a test listed it, goes in before the first listed pid
      // above its own, or at the end.
      if (!own_listed && pid > world().pid) {
        out.push_back({world().pid, 0, sim::own_process().name});
        own_listed = true;
      }
      out.push_back({pid, p.parent, p.name});
    }
    if (!own_listed) out.push_back({world().pid, 0, sim::own_process().name});
    // CreateToolhelp32Snapshot, Process32FirstW, a Process32NextW per further entry
    // and the one that ends the walk, CloseHandle.
    sim::tally(out.size() + 3);
    // Processes that end just after the snapshot was taken.
    std::vector<ProcessId> vanishing;
    for (const auto& [pid, p] : world().processes)
      if (p.vanishes_when_listed) vanishing.push_back(pid);
    // These processes end after the list is built, so they appear in this snapshot and are gone
    // for the next lookup.
    for (ProcessId pid : vanishing) sim::end_process(pid);
    return out;
  }
  static std::optional<std::string> image_path(ProcessId pid) {
    sim::Process own;
    const sim::Process* p = sim::process_of(pid, own);
    // OpenProcess; then GetExitCodeProcess, QueryFullProcessImageNameW, CloseHandle.
    sim::tally(!p || p->denies_access ? 1 : 4);
    if (!p || p->denies_access) return std::nullopt;
    return p->executable_path;
  }
  static std::optional<int64_t> creation_time(ProcessId pid) {
    sim::Process own;
    const sim::Process* p = sim::process_of(pid, own);
    // OpenProcess; then GetExitCodeProcess, GetProcessTimes, CloseHandle.
    sim::tally(!p || p->denies_access ? 1 : 4);
    if (!p || p->denies_access) return std::nullopt;
    return p->created_us;
  }
  static std::string lower(std::string_view text) {
    sim::tally();
    std::string out(text);
    // Only ASCII A to Z are lowered; every other byte stays as it is.
    for (char& c : out)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
  }

  template <class F>
  static bool each_monitor(F&& f) {
    // When enumeration fails, f is never called. A monitor is passed as primary only when its info
    // is also readable.
    if (world().monitor_enumeration_fails) return false;
    for (const auto& m : world().monitors) f(m.rect, m.primary && m.info_readable);
    return true;
  }

  static std::optional<intptr_t> register_thumbnail(WindowHandle destination, WindowHandle source) {
    note("DwmRegisterThumbnail " + num(destination) + " " + num(source));
    // The request is recorded even when DWM is off or a window is missing; then no id is used up.
    if (!world().dwm_available || !live(destination) || !live(source)) return std::nullopt;
    intptr_t id = world().next_thumbnail++;
    // A new thumbnail has no rect, zero opacity and is hidden until place_preview places it.
    world().thumbnails[id] = {destination, source, {}, 0, false};
    return id;
  }
  static std::optional<std::pair<int, int>> thumbnail_source_size(intptr_t thumbnail) {
    note("DwmQueryThumbnailSourceSize " + num(thumbnail));
    auto it = world().thumbnails.find(thumbnail);
    if (it == world().thumbnails.end()) return std::nullopt;
    sim::Window* source = live(it->second.source);
    if (!source || !source->thumbnail_size_readable) return std::nullopt;
    // A minimised source reports its restored size, not the parked rect's.
    ScreenRect r = source->minimised ? source->normal_rect : source->rect;
    return std::pair{r.width(), r.height()};
  }
  static void unregister_thumbnail(intptr_t thumbnail) {
    note("DwmUnregisterThumbnail " + num(thumbnail));
    world().thumbnails.erase(thumbnail);
  }

  static intptr_t create_mutex(const std::string& name, bool* already_exists) {
    note("CreateMutexW " + name);
    // When creation fails, already_exists is left untouched.
    if (world().mutex_creation_fails) return 0;
    *already_exists = std::any_of(world().mutex_handles.begin(), world().mutex_handles.end(),
                                  [&](const auto& entry) { return entry.second == name; });
    intptr_t handle = world().next_handle;
    world().next_handle += 4;
    world().mutex_handles[handle] = name;
    return handle;
  }
  static void close_handle(intptr_t handle) {
    note("CloseHandle " + num(handle));
    world().mutex_handles.erase(handle);
  }
  // A reference into the program's own list, created on first use.
  static std::vector<intptr_t>& held_mutexes() { return world().held_mutexes[world().pid]; }

  static std::optional<uint32_t> last_input_tick() {
    if (!world().last_input_readable) return std::nullopt;
    // With no input recorded, the last input reads as now. The value is cut to 32 bits, as the
    // tick count wraps.
    return static_cast<uint32_t>(world().last_input_ms.value_or(world().steady_ms));
  }
  static uint32_t tick_count() { return static_cast<uint32_t>(world().steady_ms); }

  static std::optional<ScreenRect> tray_icon_rect(WindowHandle tray_window, unsigned icon_id) {
    auto it = world().tray_icons.find({tray_window, icon_id});
    if (it == world().tray_icons.end()) return std::nullopt;
    return it->second;
  }
  static std::optional<std::pair<int, int>> cursor_pos() { return world().cursor; }
};

}  // namespace

}  // namespace hushden

#include "winlayer/operations.h"

namespace hushden {

WindowHandle top_level_window(WindowHandle native) {
  // The window is mirrored first. The same handle comes back if it exists, otherwise 0; no
  // ancestor is looked up.
  sim::mirror(native);
  return native && live(native) ? native : 0;
}

bool close_window(WindowHandle window) {
  // Recorded as a post, so a hung window only queues WM_CLOSE. The result is true whenever the
  // window exists.
  note("PostMessageW " + num(window) + " WM_CLOSE");
  sim::Window* w = live(window);
  if (!w) return false;
  sim::deliver(*w, "WM_CLOSE");
  return true;
}

void send_window_to_bottom(WindowHandle window) {
  note("SetWindowPos " + num(window) + " HWND_BOTTOM");
  if (live(window)) sim::sink(window);
}

void round_corners(WindowHandle h) {
  note("DwmSetWindowAttribute " + num(h) + " DWMWA_WINDOW_CORNER_PREFERENCE DWMWCP_ROUND");
  // The request is always recorded, but the preference (2) is stored only when DWM is available.
  if (sim::Window* w = live(h); w && world().dwm_available) w->corner_preference = 2;
}

bool place_preview(intptr_t thumbnail, int left, int top, int right, int bottom) {
  note("DwmUpdateThumbnailProperties " + num(thumbnail) + " (" + num(left) + "," + num(top) + "," + num(right) + "," +
       num(bottom) + ")");
  auto it = world().thumbnails.find(thumbnail);
  if (it == world().thumbnails.end()) return false;
  // Placing a thumbnail also makes it fully opaque and visible.
  it->second.rect = {left, top, right, bottom};
  it->second.opacity = 255;
  it->second.visible = true;
  return true;
}

std::optional<std::pair<int, int>> monitor_size() {
  // MonitorFromPoint((0, 0), MONITOR_DEFAULTTOPRIMARY), then GetMonitorInfoW.
  const sim::Monitor* found = nullptr;
  // The first monitor containing point (0,0) is chosen, with right and bottom edges excluded. Of
  // monitors (-1920,0,0,1080) and (0,0,2560,1440), the second is chosen. Without such a monitor,
  // the first primary one is used.
  for (const auto& m : world().monitors)
    if (m.rect.left <= 0 && 0 < m.rect.right && m.rect.top <= 0 && 0 < m.rect.bottom) found = found ? found : &m;
  for (const auto& m : world().monitors)
    if (!found && m.primary) found = &m;
  if (!found || !found->info_readable) return std::nullopt;
  return std::pair{found->rect.width(), found->rect.height()};
}

VirtualScreen virtual_screen() {
  const auto& ms = world().monitors;
  // Without monitors, the screen size is used at the origin.
  if (ms.empty()) return {0, 0, world().screen_width, world().screen_height};
  ScreenRect box = ms.front().rect;
  // The bounding box of all monitors. The two monitors above give left -1920, top 0, width 4480
  // and height 1440.
  for (const auto& m : ms) {
    box.left = std::min(box.left, m.rect.left);
    box.top = std::min(box.top, m.rect.top);
    box.right = std::max(box.right, m.rect.right);
    box.bottom = std::max(box.bottom, m.rect.bottom);
  }
  return {box.left, box.top, box.width(), box.height()};
}

uint64_t windows_calls_made() { return world().api_calls; }

// Counts no call, and the program's own pid is always alive.
bool process_alive(ProcessId pid) { return pid != 0 && (pid == world().pid || world().processes.count(pid) > 0); }

bool process_suspended(ProcessId pid) {
  // Counts one call directly, whether or not the process exists.
  ++world().api_calls;
  const sim::Process* p = sim::find_process(pid);
  return p && p->suspended;
}

std::optional<BatteryStatus> battery_status() { return world().battery; }
std::optional<std::vector<NetworkInterface>> network_interfaces() { return world().network; }

bool network_may_have_changed() {
  auto& w = world();
  const bool first = !w.network_announced;
  // The first call always reports a change. Later calls report one only when the network differs
  // from the last copy announced and announcements are not being lost.
  const bool changed = first || *w.network_announced != w.network;
  // The announced copy is updated on every call, so a change lost once is not reported later.
  w.network_announced = w.network;
  return first || (changed && !w.network_announcements_lost);
}

}  // namespace hushden
