// Test-only controls of the simulated Windows. Included by tests only.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace hushden::sim {

struct Taskbar {
  bool exists = true;
  bool visible = true;
  int left = 0, top = 0, right = 0, bottom = 0;
};

struct World {
  // clock
  int64_t local_us = 0;   // local wall clock
  int64_t steady_ms = 0;  // monotonic
  // the process
  std::map<std::string, std::string> environment;
  std::string executable_path = "C:\\Program Files\\Hushden\\Hushden.exe";
  uint32_t pid = 4242;
  // taskbars: the main one, then secondary ones
  Taskbar main_taskbar{true, true, 0, 752, 1280, 800};
  std::vector<Taskbar> secondary_taskbars;
  // screens
  int screen_width = 1280, screen_height = 800;
  bool remote_session = false;
  // what was asked of the simulated Windows, one line per request
  std::vector<std::string> requests;
};

// The one simulated Windows of the process.
World& world();
// Back to a fresh Windows: clock at 2026-03-02 09:00 local, default taskbar and screen.
void reset();
// Moves both clocks forward.
void advance_clock_ms(int64_t ms);
// Sets the local wall clock to a given date and time (steady clock unchanged).
void set_local_time(int year, int month, int day, int hour, int minute, int second = 0, int microsecond = 0);

}  // namespace hushden::sim
