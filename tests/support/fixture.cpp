/*
 * Gives each test a clean, isolated program. ProgramTest::SetUp makes a fresh temporary folder
 * named after the suite, the test and a process-wide counter, resets the simulated Windows, the
 * toolkit and the modules' global state, and restores the default configuration. Only then does it
 * point the data folder at that folder, resolving paths and opening the log. TearDown waits for
 * workers, closes the log and deletes the folder. RoomTest layers session, itinerary and strip
 * resets, a stub app scanner, the database and the built windows on top of that base.
 */
#include "support/fixture.h"

#include <atomic>
#include <fstream>
#include <sstream>

#include "base/frame.h"
#include "base/log.h"
#include "base/paths.h"
#include "app/startup.h"
#include "base/worker.h"
#include "catalogue/apps.h"
#include "catalogue/launch.h"
#include "common/files.h"
#include "controls/appgrid.h"
#include "session/tick.h"
#include "settings/appconfig.h"
#include "toolkit/headless/headless.h"
#include "history/history.h"
#include "icons/icons.h"
#include "itinerary/summary.h"
#include "itinerary/today.h"
#include "strip/appbuttons.h"
#include "strip/room.h"
#include "controls/look.h"
#include "strip/status.h"
#include "session/enforcement.h"
#include "session/focus.h"
#include "session/rooms.h"
#include "session/screen.h"
#include "session/state.h"
#include "settingswindow/window.h"
#include "toolkit/toolkit.h"
#include "tray/door.h"
#include "winlayer/sim/sim.h"

namespace hushden::testing {

namespace fs = std::filesystem;

void ProgramTest::SetUp() {
  // The counter makes each SetUp in the process get its own folder, even when the same test name
  // runs again.
  static std::atomic<int> counter{0};
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  // Parameterized test names contain '/', which would otherwise create nested folders.
  for (char& c : name)
    if (c == '/') c = '_';
  fs::path base = fs::temp_directory_path() / "hushden-tests";
  dir_ = path_text(base / (name + "-" + std::to_string(counter++)));
  // This clears leftovers from an earlier run that used the same folder name.
  fs::remove_all(to_path(dir_));
  fs::create_directories(to_path(dir_));
  sim::reset();
  tk::reset();
  reset_app_state();
  reset_catalogue();
  reset_icon_cache();
  reset_launching();
  reset_app_buttons();
  reset_tray();
  reset_look();
  reset_status_pictures();
  reset_settings_window();
  page_builders() = {};
  forget_exit_duties();
  clear_config_steps();
  clear_tick_steps();
  stop_monitor_tick();
  set_app_grid_sources({});
  config() = DEFAULT_CONFIG();
  // The program's own folder lives inside the test folder, and the next line creates it.
  sim::world().executable_path = join_path(join_path(dir_, "program"), "Hushden.exe");
  make_folders(join_path(dir_, "program"));
  // This comes after the configuration reset, because it resolves paths and opens the log.
  use_data_folder(join_path(dir_, "data"));
}

void ProgramTest::TearDown() {
  // A worker still running would outlive the test's world.
  EXPECT_TRUE(wait_for_workers(60000)) << "a worker thread did not end";
  // The log's file sits inside the folder about to be removed. The error_code form below keeps a
  // failed removal from throwing.
  close_log();
  tk::reset();
  std::error_code ec;
  fs::remove_all(to_path(dir_), ec);
}

std::string ProgramTest::file(const std::string& name) const { return join_path(paths().SCRIPT_DIR, name); }

void ProgramTest::use_data_folder(const std::string& folder) {
  make_folders(folder);
  sim::world().environment["ROOM_HOME"] = folder;
  // resolve_paths reads ROOM_HOME from the simulated environment, so it must follow the
  // assignment. setup_log then uses the resulting LOG_PATH.
  resolve_paths();
  setup_log(paths().LOG_PATH);
}

std::vector<std::string> ProgramTest::log_lines() const {
  std::vector<std::string> lines;
  auto text = read_file(paths().LOG_PATH);
  // When no log file exists yet, this gives an empty list.
  if (!text) return lines;
  std::istringstream in(*text);
  std::string line;
  while (std::getline(in, line)) {
    // This drops the carriage return left by CRLF line endings.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> ProgramTest::log_messages() const {
  std::vector<std::string> out;
  for (auto& l : log_lines()) {
    // "2026-03-02 09:00:00,000 message": 23 characters of time stamp and a space.
    if (l.size() > 24 && l[4] == '-' && l[19] == ',')
      out.push_back(l.substr(24));
    else
      out.push_back(l);  // a trace line
  }
  return out;
}

void ProgramTest::write_text(const std::string& path, const std::string& text) const {
  // Binary mode writes the text byte for byte, without newline translation.
  std::ofstream out(to_path(path), std::ios::binary);
  out << text;
}

std::string ProgramTest::read_text(const std::string& path) const { return read_file(path).value_or(""); }

void RoomTest::SetUp() {
  // The base setup runs first, so these resets and builds act on the fresh world and default
  // config.
  ProgramTest::SetUp();
  reset_session_state();
  reset_question_screen();
  reset_itinerary_state();
  reset_itinerary_panel();
  reset_rooms_state();
  reset_focus_state();
  reset_enforcement_state();
  reset_strip();
  take_working_values(config());
  // The tick's background scan would read the simulated Windows from another thread.
  replace_installed_apps_scanner([] { return InstalledAppsScan{}; });
  set_app_grid_sources(computer_app_grid_sources(false));
  init_db();
  build_program_windows();
  tk::show(app().question_window);
}

void RoomTest::TearDown() {
  // The session is reset before the base teardown waits for workers and removes the folder.
  reset_session_state();
  reset_question_screen();
  ProgramTest::TearDown();
}

}  // namespace hushden::testing
