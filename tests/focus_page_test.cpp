// The Options window's Focus page on the headless toolkit: the placeholder until the
// worker answers, today's bar split by room, the totals, the rooms and their last
// sessions, going through the weeks by key, an emptied history, and the export
// through the save dialogue.
#include <gtest/gtest.h>

#include "app/startup.h"
#include "base/paths.h"
#include "base/worker.h"
#include "common/files.h"
#include "common/localtime.h"
#include "controls/chip.h"
#include "history/history.h"
#include "settingswindow/focus_page.h"
#include "settingswindow/forget.h"
#include "settingswindow/window.h"
#include "support/fixture.h"
#include "support/page_window.h"
#include "toolkit/accessible.h"
#include "toolkit/headless/headless.h"
#include "winlayer/sim/dialogs.h"
#include "winlayer/sim/sim.h"
#include "winlayer/winlayer.h"

namespace hushden {
namespace {

namespace hl = tk::headless;

class FocusPageTest : public testing::RoomTest {
 protected:
  void SetUp() override {
    RoomTest::SetUp();
    hl::set_screen_size(1280, 800);
  }
  void TearDown() override {
    wait_for_workers(5000);
    reset_settings_window();
    reset_focus_page();
    reset_chips();
    RoomTest::TearDown();
  }
  // A session of a minute as a person has it: focus on the room's app, then its end.
  void session(const std::string& intention, const std::string& app, double focused, const std::string& reason,
               std::set<std::string> featured) {
    const int64_t id = log_session_start(intention, 1, std::nullopt);
    const int64_t start = local_now_us();
    sim::advance_clock_ms(int64_t(focused * 1000));
    save_interval(id, app, "Document", start, local_now_us(), focused, std::nullopt);
    sim::advance_clock_ms(60000 - int64_t(focused * 1000));
    log_session_end(id, reason, featured);
  }
  void three_sessions() {
    session("write", "winword.exe", 50, "timer", {"winword.exe", "microsoft.notes.exe"});
    session("write", "winword.exe", 40, "timer", {"winword.exe", "microsoft.notes.exe"});
    session("read", "acrord32.exe", 25, "manual_release", {"acrord32.exe"});
  }
  void build() {
    window = testing::page_window();
    build_focus_page(tk::root(window));
    focus_page_shown();
    tk::update_layout(window);
  }
  // The worker's answer handed to the page.
  void answered() {
    ASSERT_TRUE(wait_for_workers(5000));
    hl::advance(WORKER_COLLECT_INTERVAL_MS);
    tk::update_layout(window);
  }
  bool shows(const std::string& text) { return hl::find_by_text(window, text) != 0; }
  std::vector<std::string> tags(tk::ElementId canvas) {
    std::vector<std::string> out;
    for (tk::ItemId item : tk::canvas_items(canvas))
      if (std::string tag = tk::canvas_item_tag(canvas, item); !tag.empty()) out.push_back(tag);
    return out;
  }
  tk::WindowId window = 0;
};

TEST_F(FocusPageTest, TodaysBarSplitsByRoomOnceTheWorkerHasAnswered) {
  three_sessions();
  build();
  EXPECT_TRUE(shows(FOCUS_READING_TEXT));
  EXPECT_FALSE(tk::is_viewable(focus_page().content));

  answered();
  EXPECT_FALSE(shows(FOCUS_READING_TEXT));
  EXPECT_TRUE(tk::is_viewable(focus_page().content));
  // Monday 2 March, today: write below read, the other days empty.
  EXPECT_EQ(tags(focus_page().days[0]), (std::vector<std::string>{"write", "read"}));
  for (size_t d = 1; d < 7; ++d) EXPECT_TRUE(tags(focus_page().days[d]).empty()) << d;
  EXPECT_TRUE(shows("This week, 2\xE2\x80\x93" "8 March 2026"));
  EXPECT_TRUE(shows("2 m focused"));
  EXPECT_TRUE(shows("2 finished by the timer, 1 ended early"));
  EXPECT_TRUE(shows("0 quick checks, 3 a day allowed"));
  EXPECT_TRUE(shows("1 day in a row with a finished session"));
  EXPECT_TRUE(shows("write"));
  EXPECT_TRUE(shows("read"));
  EXPECT_FALSE(tk::is_enabled(focus_page().previous));  // nothing recorded before this week
  EXPECT_FALSE(tk::is_enabled(focus_page().next));

  hl::hover(focus_page().days[0]);
  ASSERT_NE(hover_popup_window(), 0u);
  EXPECT_EQ(day_tip(*focus_page().week, 0),
            "Monday 2 March: 2 m focused\n"
            "09:00  write  \xC2\xB7  1 m  \xC2\xB7  finished\n"
            "09:01  write  \xC2\xB7  1 m  \xC2\xB7  finished\n"
            "09:02  read  \xC2\xB7  0 m  \xC2\xB7  ended early");
  // A reader, who cannot point, hears the same figures from the day's bar.
  EXPECT_EQ(tk::access::name(focus_page().days[0]), day_tip(*focus_page().week, 0));
  EXPECT_TRUE(tk::access::exposed(focus_page().days[0]));
}

TEST_F(FocusPageTest, TheItinerarysPlanIsAMarkOnItsDays) {
  config()["itinerary"] = Json::parse(R"({"mon": [{"start": "10:00", "minutes": 30, "intention": "write"}],
                                          "wed": [{"start": "10:00", "minutes": 90, "intention": "read"}]})");
  three_sessions();
  build();
  answered();
  const WeekFigures& week = *focus_page().week;
  EXPECT_EQ(week.days[0].planned_minutes, 30);
  EXPECT_EQ(week.days[1].planned_minutes, std::nullopt);
  EXPECT_EQ(week.days[2].planned_minutes, 90);
  EXPECT_EQ(tags(focus_page().days[2]), (std::vector<std::string>{"plan"}));
  EXPECT_EQ(tags(focus_page().days[1]), (std::vector<std::string>{}));
}

TEST_F(FocusPageTest, AnEmptyHistorySaysSoInWords) {
  build();
  answered();
  EXPECT_TRUE(shows(FOCUS_EMPTY_WEEK_TEXT));
  EXPECT_FALSE(tk::is_viewable(focus_page().content));
}

TEST_F(FocusPageTest, LeftAndRightGoThroughTheRecordedWeeks) {
  three_sessions();
  Database(paths().DB_PATH)
      .exec("INSERT INTO sessions (intention, started_at, ended_at, end_reason) "
            "VALUES ('write', '2026-02-17T10:00:00', '2026-02-17T10:30:00', 'timer')");
  build();
  answered();
  hl::press_key(window, tk::Key::Left);
  EXPECT_TRUE(shows(FOCUS_READING_TEXT));
  answered();
  EXPECT_TRUE(shows("Last week, 23 February \xE2\x80\x93 1 March 2026"));
  EXPECT_TRUE(shows(FOCUS_EMPTY_WEEK_TEXT));
  hl::press_key(window, tk::Key::Left);
  answered();
  EXPECT_TRUE(shows("Week of 16\xE2\x80\x93" "22 February 2026"));
  EXPECT_FALSE(tk::is_enabled(focus_page().previous));
  hl::press_key(window, tk::Key::Left);  // the first recorded week: no further
  EXPECT_EQ(focus_page().monday_us, local_us_from(2026, 2, 16));
  hl::press_key(window, tk::Key::Right);
  hl::press_key(window, tk::Key::Right);
  answered();
  EXPECT_EQ(focus_page().monday_us, local_us_from(2026, 3, 2));
  EXPECT_TRUE(shows("2 m focused"));
  hl::press_key(window, tk::Key::Right);  // never past this week
  EXPECT_EQ(focus_page().monday_us, local_us_from(2026, 3, 2));
}

// A key held down goes through weeks faster than they are read: one worker reads at a
// time, and the week the person stopped at is the one drawn.
TEST_F(FocusPageTest, WeeksGoneThroughQuicklyAreReadByOneWorker) {
  three_sessions();
  Database(paths().DB_PATH)
      .exec("INSERT INTO sessions (intention, started_at, ended_at, end_reason) "
            "VALUES ('read', '2026-01-05T10:00:00', '2026-01-05T10:45:00', 'timer')");
  build();
  answered();
  for (int i = 0; i < 8; ++i) {
    hl::press_key(window, tk::Key::Left);
    EXPECT_LE(running_workers(), 1) << i;
  }
  answered();
  EXPECT_EQ(focus_page().monday_us, local_us_from(2026, 1, 5));
  EXPECT_TRUE(shows("Week of 5\xE2\x80\x93" "11 January 2026"));
  EXPECT_TRUE(shows("1 finished by the timer, 0 ended early"));
}

TEST_F(FocusPageTest, AClickOnARoomListsItsLastSessions) {
  three_sessions();
  build();
  answered();
  hl::click(hl::find_by_text(window, "write"));
  answered();
  EXPECT_TRUE(shows("Last sessions: write"));
  ASSERT_EQ(focus_page().room_sessions.size(), 2u);
  EXPECT_TRUE(shows("Mon 2 March, 09:01  \xC2\xB7  1 m planned, 1 m focused  \xC2\xB7  finished"));
  EXPECT_FALSE(shows("Mon 2 March, 09:02  \xC2\xB7  1 m planned, 0 m focused  \xC2\xB7  ended early"));
}

TEST_F(FocusPageTest, DeletingTheHistoryEmptiesThePage) {
  three_sessions();
  build();
  answered();
  forget_everything();
  answered();
  EXPECT_TRUE(shows(FOCUS_EMPTY_WEEK_TEXT));
}

// The worker keeps room.db open while the page shows; Windows would refuse to remove a
// file still open, as an uninstall does.
TEST_F(FocusPageTest, ClosingThePageLetsGoOfTheHistoryFile) {
  three_sessions();
  build();
  answered();
  tk::destroy(window);
  EXPECT_TRUE(remove_file(paths().DB_PATH));
}

TEST_F(FocusPageTest, ExportWritesEverySessionToTheFileChosen) {
  three_sessions();
  build();
  answered();
  const std::string target = file("week.csv");
  sim::save_dialogs().answer = [&](const SaveFileRequest&) -> std::optional<std::string> { return target; };
  hl::click(hl::find_by_text(window, FOCUS_EXPORT_TEXT));
  answered();
  ASSERT_EQ(sim::save_dialogs().asked.size(), 1u);
  EXPECT_EQ(sim::save_dialogs().asked[0].extension, "csv");
  EXPECT_EQ(sim::save_dialogs().asked[0].suggested_name, "Hushden sessions 2026-03-02.csv");
  const std::string csv = read_text(target);
  EXPECT_EQ(csv.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_NE(csv.find("2026-03-02 09:02:00,2026-03-02 09:03:00,read,read,1,0.4,ended early,0\r\n"), std::string::npos)
      << csv;
  EXPECT_TRUE(shows("Exported 3 sessions to week.csv."));

  // Cancelled: nothing written, nothing said.
  sim::save_dialogs().answer = nullptr;
  remove_file(target);
  hl::click(hl::find_by_text(window, FOCUS_EXPORT_TEXT));
  answered();
  EXPECT_FALSE(file_exists(target));
  EXPECT_EQ(sim::save_dialogs().asked.size(), 2u);
}

TEST_F(FocusPageTest, TheFocusTabIsTheFourthAndReadsWhenShown) {
  three_sessions();
  page_builders() = {nullptr, nullptr, build_focus_page, focus_page_shown};
  build_settings_window("", "General");
  OpenSettings& o = *settings_window_state().open;
  window = o.window;
  ASSERT_TRUE(o.tabs.count("Focus"));
  hl::click(o.tabs["Focus"]);
  EXPECT_EQ(o.shown, "Focus");
  answered();
  EXPECT_TRUE(shows("2 m focused"));
  hl::press_key(window, tk::Key::Escape);  // Escape still closes the window from the page
  EXPECT_FALSE(settings_window_open());
}

}  // namespace
}  // namespace hushden
