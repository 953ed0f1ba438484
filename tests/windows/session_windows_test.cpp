// A session for "write" run by the real program's units against real fake apps: the
// desk is cleared at the start, a blocked app restored by hand is minimised again by
// the next pass, the room's own app stays, and nothing is ever closed or ended.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "base/log.h"
#include "base/paths.h"
#include "app/startup.h"
#include "common/files.h"
#include "fakeapp_launch.h"
#include "history/history.h"
#include "session/enforcement.h"
#include "session/focus.h"
#include "session/lifecycle.h"
#include "session/state.h"
#include "settings/appconfig.h"
#include "winlayer/winlayer.h"

namespace hushden {
namespace {

using fakeapp::App;
using fakeapp::eventually;

int count_lines(const std::string& log, const std::string& message) {
  int n = 0;
  for (size_t at = log.find(message); at != std::string::npos; at = log.find(message, at + 1)) ++n;
  return n;
}

TEST(RealSession, KeepsTheRoomsAppAndMinimisesTheRestAgainAndAgain) {
  namespace fs = std::filesystem;
  std::string dir = path_text(fs::temp_directory_path() / "hushden-session-test");
  fs::remove_all(to_path(dir));
  ASSERT_TRUE(make_folders(dir));
  SetEnvironmentVariableW(L"ROOM_HOME", to_path(dir).wstring().c_str());
  const Paths& p = resolve_paths();
  setup_log(p.LOG_PATH);
  reset_session_state();
  reset_enforcement_state();
  reset_focus_state();
  config() = DEFAULT_CONFIG();
  take_working_values(config());
  app().STRIP_HEIGHT = get_windows_taskbar_height(56);
  init_db();
  build_program_windows();

  App word(L"winword.exe", {L"captioned=Report - Word"});
  App chrome(L"chrome.exe", {L"captioned=Inbox - Chrome"});
  HWND report = word.window(L"Report - Word"), inbox = chrome.window(L"Inbox - Chrome");
  ASSERT_TRUE(report && inbox);

  begin_session("write", 1);
  ASSERT_TRUE(session().active());
  EXPECT_TRUE(eventually([&] { return IsIconic(report) && IsIconic(inbox); })) << "the desk is cleared";
  EXPECT_FALSE(windows_taskbar_visible());

  // Both restored by hand: the next pass puts away only the app outside the room.
  for (int round = 0; round < 2; ++round) {
    ShowWindow(report, SW_RESTORE);
    ShowWindow(inbox, SW_RESTORE);
    ASSERT_TRUE(eventually([&] { return !IsIconic(report) && !IsIconic(inbox); }));
    session_tick();
    EXPECT_TRUE(eventually([&] { return IsIconic(inbox) != FALSE; })) << "round " << round;
    Sleep(200);
    EXPECT_FALSE(IsIconic(report)) << "round " << round;
  }
  close_log();
  std::string log = read_file(p.LOG_PATH).value_or("");
  setup_log(p.LOG_PATH);
  EXPECT_EQ(count_lines(log, "Minimised: chrome.exe"), 2) << log;
  EXPECT_EQ(count_lines(log, "Minimised: winword.exe"), 0) << log;

  end_session("manual_release");
  EXPECT_TRUE(windows_taskbar_visible());
  EXPECT_EQ(word.wait_for_exit(0), STILL_ACTIVE);
  EXPECT_EQ(chrome.wait_for_exit(0), STILL_ACTIVE);
  EXPECT_TRUE(IsWindow(report) && IsWindow(inbox)) << "nothing was closed";
  close_log();
}

}  // namespace
}  // namespace hushden
