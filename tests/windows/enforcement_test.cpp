// Enforcement against real windows and processes: fake apps copied as winword.exe
// and chrome.exe stand in for a session's allowed and blocked apps.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/log.h"
#include "app/startup.h"
#include "common/files.h"
#include "fakeapp_launch.h"
#include "../support/session_setup.h"
#include "session/enforcement.h"
#include "session/state.h"
#include "session/window_events.h"
#include "settings/appconfig.h"
#include "toolkit/win32/render.h"
#include "winlayer/window_events.h"
#include "winlayer/winlayer.h"

namespace hushden {
namespace {

using fakeapp::App;

WindowHandle as_handle(HWND h) { return reinterpret_cast<WindowHandle>(h); }

using fakeapp::eventually;

bool still_running(const App& app) { return WaitForSingleObject(app.process(), 0) == WAIT_TIMEOUT; }

// A session for "write" (the essentials and winword.exe), its log in a file of its own.
class RealEnforcement : public ::testing::Test {
 protected:
  void SetUp() override {
    config() = DEFAULT_CONFIG();
    testing::running_session_allowing({"winword.exe"});
    log_path_ = path_text(std::filesystem::temp_directory_path() /
                          ("hushden-enforcement-" + std::to_string(GetCurrentProcessId()) + ".log"));
    std::filesystem::remove(to_path(log_path_));
    ASSERT_TRUE(setup_log(log_path_));
  }
  void TearDown() override {
    close_log();
    std::error_code ec;
    std::filesystem::remove(to_path(log_path_), ec);
    reset_session_state();
  }

  // The log's lines that start with prefix, the time stamp cut off.
  std::vector<std::string> logged(const std::string& prefix) const {
    std::vector<std::string> out;
    std::ifstream in(to_path(log_path_));
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.size() > 24 && line.compare(24, prefix.size(), prefix) == 0) out.push_back(line.substr(24));
    }
    return out;
  }

 private:
  std::string log_path_;
};

TEST_F(RealEnforcement, ABlockedAppIsMinimisedAgainAfterEveryRestoreAndNothingIsClosed) {
  App word(L"winword.exe", {L"captioned=Report"});
  App chrome(L"chrome.exe", {L"captioned=News", L"owned=Find"});
  ASSERT_TRUE(word.started() && chrome.started());
  HWND report = word.window(L"Report"), news = chrome.window(L"News"), find = chrome.window(L"Find");
  ASSERT_TRUE(report && news && find);

  enforce_blocking();
  EXPECT_TRUE(eventually([&] { return IsIconic(news) != FALSE; }));
  EXPECT_FALSE(IsIconic(report));
  EXPECT_EQ(logged("Minimised:"), std::vector<std::string>{"Minimised: chrome.exe"});

  // Restored by hand: the next pass puts it away again and says so again.
  ASSERT_TRUE(set_minimised(as_handle(news), false));
  enforce_blocking();
  EXPECT_TRUE(eventually([&] { return IsIconic(news) != FALSE; }));
  EXPECT_EQ(logged("Minimised:"), (std::vector<std::string>{"Minimised: chrome.exe", "Minimised: chrome.exe"}));

  // A pass with nothing in view to put away asks nothing and says nothing.
  enforce_blocking();
  EXPECT_EQ(logged("Minimised:").size(), 2u);

  EXPECT_TRUE(still_running(word) && still_running(chrome));
  EXPECT_TRUE(IsWindow(find));
  for (HWND h : {report, news}) EXPECT_TRUE(IsWindowVisible(h));
  EXPECT_FALSE(IsIconic(report));
}

TEST_F(RealEnforcement, WindowsMinimisedOnTheirEventsAreLoggedAsThePassLogsThem) {
  App chrome(L"chrome.exe", {L"captioned=News"});
  ASSERT_TRUE(chrome.started());
  HWND news = chrome.window(L"News");
  ASSERT_TRUE(news);
  watch_windows_coming_into_view();
  if (!window_events_started()) GTEST_SKIP() << "Windows refused to report windows coming into view";
  // Forty new windows one after another, no pass between them.
  const DWORD start = GetTickCount();
  for (int i = 0; i < 40; ++i) {
    PostMessageW(news, fakeapp::FAKEAPP_OPEN, 0, 0);
    tk::win32::pump_messages(25);
  }
  // The last one is minimised on its event (the UI loop judging it).
  DWORD_PTR lag = DWORD_PTR(-1);
  for (int wait = 0; wait < 60 && static_cast<LRESULT>(lag) < 0; ++wait) {
    tk::win32::pump_messages(50);
    if (!SendMessageTimeoutW(news, fakeapp::FAKEAPP_LAG, 0, 0, SMTO_ABORTIFHUNG, 2000, &lag)) lag = DWORD_PTR(-1);
  }
  const DWORD seconds = (GetTickCount() - start) / 1000 + 1;
  EXPECT_GE(static_cast<LRESULT>(lag), 0) << "the last window was not minimised";
  stop_watching_windows();
  const size_t lines = logged("Minimised: chrome.exe").size();
  EXPECT_GE(lines, 1u);
  EXPECT_LE(lines, seconds + 1);  // one line per app a second at most
}

TEST_F(RealEnforcement, ClearingTheDeskPutsAwayAllowedAndBlockedAppsAlike) {
  App word(L"winword.exe", {L"captioned=Report"});
  App chrome(L"chrome.exe", {L"captioned=News"});
  ASSERT_TRUE(word.started() && chrome.started());
  HWND report = word.window(L"Report"), news = chrome.window(L"News");
  ASSERT_TRUE(report && news);
  MinimiseRequest request = start_clearing_the_desk();
  finish_clearing_the_desk(request);
  EXPECT_TRUE(eventually([&] { return IsIconic(report) && IsIconic(news); }));
  auto lines = logged("Cleared the desk: ");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(still_running(word) && still_running(chrome));
  EXPECT_TRUE(IsWindow(report) && IsWindow(news));
}

TEST_F(RealEnforcement, TheQuickAppWindowTestAgreesWithTheFullOneOnRealWindows) {
  App word(L"winword.exe", {L"captioned=Doc", L"captionless=Splash", L"owned=Find", L"tool=Palette",
                            L"appwindow=Owned app", L"zero=Zero", L"hidden=Hidden", L"minimised=Parked"});
  ASSERT_TRUE(word.started());
  for (const wchar_t* title : {L"Doc", L"Splash", L"Find", L"Palette", L"Owned app", L"Zero", L"Hidden", L"Parked"}) {
    SCOPED_TRACE(::testing::PrintToString(std::wstring(title)));
    HWND hwnd = word.window(title);
    ASSERT_NE(hwnd, nullptr);
    EXPECT_EQ(top_level_app_window(as_handle(hwnd)), looks_like_an_app_window(as_handle(hwnd)));
  }
  HWND doc = word.window(L"Doc");
  ASSERT_TRUE(set_minimised(as_handle(doc), true));
  EXPECT_FALSE(top_level_app_window(as_handle(doc)));
  EXPECT_FALSE(top_level_app_window(0));
}

}  // namespace
}  // namespace hushden
