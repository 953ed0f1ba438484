// The simulated Windows: an in-memory world that tests set up and inspect.
#include "common/localtime.h"
#include "winlayer/host_refusals.h"
#include "winlayer/sim/dialogs.h"
#include "winlayer/sim/hot_keys.h"
#include "winlayer/sim/sim.h"
#include "winlayer/winlayer.h"

namespace hushden::sim {

HotKeys& hot_keys() {
  // Function-local statics. reset() replaces both with fresh values but keeps the same objects.
  static HotKeys keys;
  return keys;
}

static World& the_world() {
  static World w;
  return w;
}

World& world() { return the_world(); }

void reset() {
  // Window events are stopped before the world is replaced. Then both clocks start at fixed
  // values, and host refusals, save dialogs and hot keys go back to their defaults.
  stop_window_events();
  the_world() = World{};
  the_world().local_us = local_us_from(2026, 3, 2, 9, 0, 0);
  the_world().steady_ms = 1000000;
  host_refusals() = HostRefusals{};
  save_dialogs() = SaveDialogs{};
  hot_keys() = HotKeys{};
}

void advance_clock_ms(int64_t ms) {
  // Both clocks move together: 1500 ms adds 1500000 µs to the local clock.
  the_world().local_us += ms * 1000;
  the_world().steady_ms += ms;
}

void set_local_time(int year, int month, int day, int hour, int minute, int second, int microsecond) {
  // Only the local clock moves; steady_ms, and so idle time and deadlines, stay where they are.
  the_world().local_us = local_us_from(year, month, day, hour, minute, second, microsecond);
}

}  // namespace hushden::sim

namespace hushden {

using sim::world;

int64_t local_now_us() { return world().local_us; }
int64_t steady_now_ms() { return world().steady_ms; }

std::optional<std::string> env_var(const std::string& name) {
  auto it = world().environment.find(name);
  if (it == world().environment.end()) return std::nullopt;
  return it->second;
}

std::string own_executable_path() { return world().executable_path; }
uint32_t own_pid() { return world().pid; }
std::string system_folder() { return world().system_folder; }
// argv[0] is skipped when there is one; an argc of 0 gives no arguments.
std::vector<std::string> program_arguments(int argc, char** argv) { return {argv + (argc > 0 ? 1 : 0), argv + argc}; }
// The handler is not kept; setting it is only recorded.
void set_crash_handler(void (*)(const std::string&)) { world().requests.push_back("crash handler set"); }

void set_windows_taskbar_visible(bool visible) {
  world().requests.push_back(visible ? "show taskbars" : "hide taskbars");
  // Only taskbars that exist change.
  if (world().main_taskbar.exists) world().main_taskbar.visible = visible;
  for (auto& t : world().secondary_taskbars)
    if (t.exists) t.visible = visible;
}

bool windows_taskbar_visible() {
  if (world().main_taskbar.exists && world().main_taskbar.visible) return true;
  for (auto& t : world().secondary_taskbars)
    if (t.exists && t.visible) return true;
  return false;
}

int get_windows_taskbar_height(int default_height) {
  const auto& t = world().main_taskbar;
  if (!t.exists) return default_height;
  // A missing taskbar, or one with zero or negative height, gives default_height.
  int h = t.bottom - t.top;
  return h > 0 ? h : default_height;
}

std::pair<int, int> screen_size() { return {world().screen_width, world().screen_height}; }
bool is_remote_session() { return world().remote_session; }

}  // namespace hushden
