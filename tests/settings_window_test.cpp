// The settings window, "Options": opening it (behind the settings password), its
// General page, saving, Cancel and Escape, the pages' commits, and a saved room
// reaching a running session.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>

#include "app/startup.h"
#include "catalogue/apps.h"
#include "controls/chip.h"
#include "controls/lists.h"
#include "history/history.h"
#include "itinerary/itinerary.h"
#include "itinerary/today.h"
#include "session/lifecycle.h"
#include "session/state.h"
#include "settings/appconfig.h"
#include "settings/passwords.h"
#include "settings/working.h"
#include "settingswindow/rooms_page.h"
#include "settingswindow/window.h"
#include "strip/appbuttons.h"
#include "strip/quickmenu.h"
#include "strip/room.h"
#include "support/accessible_tree.h"
#include "support/fixture.h"
#include "toolkit/headless/headless.h"
#include "tray/door.h"
#include "winlayer/winlayer.h"

namespace hushden {
namespace {

namespace hl = tk::headless;

class Options : public testing::RoomTest {
 protected:
  void SetUp() override {
    RoomTest::SetUp();
    reset_quick_menu();
    reset_list_controls();
    app().STRIP_HEIGHT = 48;
    save_config(config());
    before_ = read_text(CONFIG_PATH());
  }
  void TearDown() override {
    reset_settings_window();
    reset_quick_menu();
    RoomTest::TearDown();
  }
  OpenSettings& open(const std::string& tab = "General", const std::string& password = "") {
    build_settings_window(password, tab);
    EXPECT_TRUE(settings_window_open());
    return *settings_window_state().open;
  }
  OpenSettings& window() { return *settings_window_state().open; }
  GeneralPage& general() { return *window().general; }
  static tk::ElementId by_key(const std::vector<std::pair<std::string, tk::ElementId>>& fields, const std::string& key) {
    for (const auto& [k, e] : fields)
      if (k == key) return e;
    ADD_FAILURE() << "no control for " << key;
    return 0;
  }
  tk::ElementId number(const std::string& key) {
    for (const NumberField& n : general().numbers)
      if (n.key == key) return n.field;
    ADD_FAILURE() << "no field for " << key;
    return 0;
  }
  tk::ElementId flag(const std::string& key) { return by_key(general().flags, key); }
  tk::ElementId password(const std::string& key) { return by_key(general().passwords, key); }
  std::string banner() { return tk::text(window().banner); }
  bool logged(const std::string& message) {
    for (const auto& m : log_messages())
      if (m == message) return true;
    return false;
  }
  Json saved() { return Json::parse(read_text(CONFIG_PATH())); }
  std::string file_now() { return read_text(CONFIG_PATH()); }
  // The shown window holding this text (0 when none).
  tk::WindowId window_showing(const std::string& text) {
    for (tk::WindowId w : hl::all_windows())
      if (tk::is_shown(w) && hl::find_by_text(w, text)) return w;
    return 0;
  }
  std::string before_;  // config.json as the test began
};

TEST_F(Options, NumbersMustBeWholeAndNotNegative) {
  struct Case {
    std::string typed, banner;
    int saved = -1;  // the value written, when the save goes through
  };
  const Case cases[] = {
      {"12.5", "Please enter whole numbers (Max session duration (minutes) holds '12.5')"},
      {"-1", "Please enter whole numbers (Max session duration (minutes) can't be negative)"},
      {"", "Please enter whole numbers (Max session duration (minutes) is empty)"},
      {"seven\x01\xC2\x85\xE2\x80\xAE", "Please enter whole numbers (Max session duration (minutes) holds 'seven?" "??')"},
      {"99999999999",
       "Please enter whole numbers (Max session duration (minutes) holds '99999999999', which is too large)"},
      {" 7 ", "", 7},
      {"0", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    open("Rooms");
    const tk::ElementId field = number("max_duration_minutes");
    tk::set_text(field, c.typed);
    hl::click(window().save);
    if (c.banner.empty()) {
      EXPECT_FALSE(settings_window_open());
      EXPECT_EQ(saved()["max_duration_minutes"], c.saved);
      EXPECT_EQ(app().MAX_DURATION_MINUTES, c.saved);
    } else {
      ASSERT_TRUE(settings_window_open()) << "the window stays open";
      EXPECT_EQ(window().shown, "General");
      EXPECT_EQ(banner(), c.banner);
      EXPECT_EQ(file_now(), before_);
      EXPECT_EQ(tk::text(field), c.typed) << "what was typed stays";
      EXPECT_TRUE(tk::is_viewable(field)) << "the folded further options open on the field";
      EXPECT_EQ(tk::focused_element(window().window), field);
      close_settings();
    }
  }
}

TEST_F(Options, OnlyWhatThePersonCanSeeAndChangeStopsASave) {
  hl::set_screen_size(1280, 1000);
  // Hand-edited negatives show as they are and are put right on Save.
  config()["daily_check_budget"] = -1;
  config()["countdown_warning_minutes"] = -5;
  open();
  EXPECT_EQ(tk::text(number("daily_check_budget")), "-1");
  // Text typed into the countdown's row before "Countdown always visible" hid it again.
  hl::click(general().further_button);
  hl::click(flag("countdown_always_visible"));
  tk::set_text(number("countdown_warning_minutes"), "soon");
  hl::click(flag("countdown_always_visible"));
  hl::click(general().further_button);
  hl::click(window().save);
  ASSERT_FALSE(settings_window_open()) << banner();
  EXPECT_EQ(saved()["daily_check_budget"], 0);
  EXPECT_EQ(saved()["countdown_warning_minutes"], 0);

  // A negative the person typed is theirs to put right.
  config()["daily_check_budget"] = -1;
  open();
  tk::set_text(number("daily_check_budget"), "-2");
  hl::click(window().save);
  EXPECT_EQ(banner(), "Please enter whole numbers (Daily quick-check budget can't be negative)");
  EXPECT_EQ(tk::focused_element(window().window), number("daily_check_budget"));
}

TEST_F(Options, SeparatePasswordsNeverLeaveTheDoorWithoutItsGuard) {
  hl::set_screen_size(1280, 1000);
  config()["settings_password_hash"] = hash_password("secret");
  config()["door_can_be_unlocked"] = true;
  save_config(config());
  before_ = file_now();
  open("General", "secret");
  hl::click(general().further_button);
  hl::click(flag("one_password"));
  hl::click(window().save);
  ASSERT_TRUE(settings_window_open());
  EXPECT_EQ(banner(), "With separate passwords the door needs its own: please fill in \"Door unlock\"");
  EXPECT_EQ(tk::focused_element(window().window), password("unlock_password"));
  EXPECT_TRUE(tk::is_viewable(password("unlock_password")));
  EXPECT_EQ(file_now(), before_);
  tk::set_text(password("unlock_password"), "door");
  hl::click(window().save);
  ASSERT_FALSE(settings_window_open());
  EXPECT_TRUE(check_password("unlock", "door"));
  EXPECT_TRUE(check_password("options", "secret"));

  // A door password already stored stays when its field is left empty.
  config()["one_password"] = true;
  open("General", "secret");
  hl::click(general().further_button);
  hl::click(flag("one_password"));
  hl::click(window().save);
  EXPECT_FALSE(settings_window_open());
  EXPECT_TRUE(check_password("unlock", "door"));
}

TEST_F(Options, PasswordsAreSetChangedAndRemovedUnderTheOnePasswordRule) {
  open();
  EXPECT_EQ(tk::text(general().password_heading), "Password");
  EXPECT_FALSE(tk::is_viewable(password("quick_check_password"))) << "one password: one field";
  tk::set_text(password("settings_password_hash"), "secret");
  tk::set_text(password("quick_check_password"), "typed earlier");
  EXPECT_TRUE(tk::is_masked(password("settings_password_hash")));
  hl::click(window().save);
  EXPECT_EQ(saved()["settings_password_hash"], hash_password("secret"));
  EXPECT_EQ(saved()["quick_check_password"], hash_password("typed earlier")) << "a hidden field is saved too";

  // Now Options asks first, and the window shows the typed password.
  open_settings();
  EXPECT_FALSE(settings_window_open());
  tk::WindowId prompt = window_showing("Options password:");
  ASSERT_NE(prompt, 0u);
  hl::type_text(prompt, "secret");
  hl::press_key(prompt, tk::Key::Return);
  ASSERT_TRUE(settings_window_open());
  EXPECT_EQ(tk::text(password("settings_password_hash")), "secret");
  EXPECT_EQ(tk::text(password("quick_check_password")), "") << "the stored passwords are never shown";

  // Two passwords: all three rows; an empty Quick check keeps its own, and the door,
  // guarded by the one password until now, is given one of its own.
  hl::click(general().further_button);
  hl::click(flag("one_password"));
  EXPECT_EQ(tk::text(general().password_heading), "Passwords");
  EXPECT_TRUE(tk::is_viewable(password("unlock_password")));
  tk::set_text(password("settings_password_hash"), "new one");
  tk::set_text(password("unlock_password"), "door");
  hl::click(window().save);
  EXPECT_EQ(saved()["settings_password_hash"], hash_password("new one"));
  EXPECT_EQ(saved()["quick_check_password"], hash_password("typed earlier"));
  EXPECT_EQ(saved()["unlock_password"], hash_password("door"));
  EXPECT_FALSE(saved()["one_password"].get<bool>());

  // An empty Options field removes the settings password: the next opening asks nothing.
  open("General", "new one");
  tk::set_text(password("settings_password_hash"), "");
  hl::click(window().save);
  EXPECT_TRUE(saved()["settings_password_hash"].is_null());
  open_settings();
  EXPECT_TRUE(settings_window_open());
}

TEST_F(Options, CancelEscapeAndClosingLeaveConfigJsonByteForByte) {
  const std::function<void()> ways_out[] = {
      [this] { hl::click(window().cancel); },
      [this] {
        tk::focus_element(number("daily_check_budget"));
        hl::press_key(window().window, tk::Key::Escape);
      },
      [this] { hl::request_close(window().window); },
  };
  for (const auto& leave : ways_out) {
    open();
    tk::set_text(number("daily_check_budget"), "9");
    hl::click(flag("open_with_itinerary"));
    tk::set_text(password("settings_password_hash"), "typed");
    general().start_at_login.choose("Don't start");
    leave();
    EXPECT_FALSE(settings_window_open());
    EXPECT_EQ(file_now(), before_);
    EXPECT_EQ(config(), Json::parse(before_));
  }
}

TEST_F(Options, SavingWithoutAChangeWritesTheSameValues) {
  const Json was = config();
  open();
  hl::click(window().save);
  EXPECT_EQ(saved(), was);
  EXPECT_EQ(config(), was);
}

TEST_F(Options, StartAtLoginShowsItsChoiceAndSavesItsKey) {
  const std::pair<Json, std::string> cases[] = {
      {"tray", "Start quietly in the tray"},
      {"off", "Don't start"},
      {"sometimes", "Show the opening screen"},
      {42, "Show the opening screen"},
  };
  for (const auto& [stored, shown] : cases) {
    SCOPED_TRACE(stored.dump());
    config()["start_at_login"] = stored;
    open();
    EXPECT_EQ(tk::text(general().start_at_login.label), shown);
    EXPECT_EQ(tk::text(general().method_line), "Starting at login isn't set up on this computer.");
    hl::click(window().save);
    EXPECT_EQ(saved()["start_at_login"], stored.is_string() && stored != "sometimes" ? stored : Json("opening_screen"));
  }
  open();
  general().start_at_login.choose("Start quietly in the tray");
  hl::click(window().save);
  EXPECT_EQ(saved()["start_at_login"], "tray");
}

TEST_F(Options, FurtherOptionsAndTheCountdownRowShowAndHideWithTheScrollBar) {
  // A screen tall enough for either column, but not for the longer one with the
  // countdown's row: measured on a tall one first, in the fonts of the moment.
  hl::set_screen_size(1280, 2000);
  open();
  hl::click(general().further_button);
  const int without = tk::scroll_extent(general().area);
  hl::click(flag("countdown_always_visible"));
  const int with = tk::scroll_extent(general().area);
  const int around = 2000 - tk::element_rect(general().area).height;
  ASSERT_GT(with, without);
  close_settings();
  config() = Json::parse(before_);
  hl::set_screen_size(1280, around + (without + with) / 2);
  open();
  EXPECT_FALSE(tk::is_viewable(general().further_column));
  EXPECT_FALSE(general().scrollbar_shown);
  hl::click(general().further_button);
  EXPECT_EQ(tk::text(general().further_button), "Hide further options");
  EXPECT_FALSE(tk::is_viewable(general().countdown_row)) << "the countdown is always visible";
  hl::click(flag("countdown_always_visible"));
  ASSERT_TRUE(tk::is_viewable(general().countdown_row));
  const tk::Rect always = tk::element_rect(tk::parent(flag("countdown_always_visible")));
  EXPECT_EQ(tk::element_rect(general().countdown_row).y, always.y + always.height + 3 + 3) << "right under it";
  EXPECT_TRUE(general().scrollbar_shown) << "the longer column no longer fits";
  hl::click(flag("countdown_always_visible"));
  EXPECT_FALSE(tk::is_viewable(general().countdown_row));
  EXPECT_FALSE(general().scrollbar_shown);
  hl::click(general().further_button);
  EXPECT_EQ(tk::text(general().further_button), "Further options");
  EXPECT_FALSE(general().scrollbar_shown);
}

TEST_F(Options, KeysChooseBetweenSaveAndCancelOnlyOutsideTextFields) {
  open();
  tk::set_text(number("daily_check_budget"), "4");
  tk::focus_element(number("daily_check_budget"));
  hl::press_key(window().window, tk::Key::Return);
  EXPECT_TRUE(settings_window_open()) << "Return in a text field does not save";
  tk::focus_element(password("settings_password_hash"));
  hl::press_key(window().window, tk::Key::Return);
  EXPECT_TRUE(settings_window_open());

  tk::focus_element(tk::root(window().window));
  hl::press_key(window().window, tk::Key::Right);
  hl::press_key(window().window, tk::Key::Return);
  EXPECT_FALSE(settings_window_open()) << "Right chose Cancel";
  EXPECT_EQ(file_now(), before_);

  open();
  tk::set_text(number("daily_check_budget"), "4");
  hl::press_key(window().window, tk::Key::Right);
  hl::press_key(window().window, tk::Key::Left);
  hl::press_key(window().window, tk::Key::Return);
  EXPECT_FALSE(settings_window_open());
  EXPECT_EQ(saved()["daily_check_budget"], 4);
}

TEST_F(Options, PagesAreBuiltOnceWhenShownOrInTheBackgroundAndTheirCommitsRunOnSave) {
  int rooms_built = 0, itinerary_built = 0;
  std::optional<std::string> refusal = "A room needs at least one app.";
  page_builders().rooms = [&](tk::ElementId) -> PageCommit {
    ++rooms_built;
    return [&](Json& settings) -> std::optional<std::string> {
      if (refusal) return refusal;
      settings["rooms"]["write"]["apps"].push_back("notepad.exe");
      return std::nullopt;
    };
  };
  page_builders().itinerary = [&](tk::ElementId) -> PageCommit {
    ++itinerary_built;
    return [](Json& settings) -> std::optional<std::string> {
      settings["itinerary"] = Json::object();
      return std::nullopt;
    };
  };
  open("Rooms");
  EXPECT_EQ(rooms_built, 1) << "the tab asked for is built at once";
  hl::advance(TAB_PREBUILD_FALLBACK_MS + TAB_PREBUILD_DELAY_MS + TAB_PREBUILD_GAP_MS + 10);
  EXPECT_EQ(rooms_built, 1) << "the background finds it built";
  EXPECT_EQ(itinerary_built, 1);
  EXPECT_EQ(window().shown, "Rooms");

  show_tab("General");
  tk::set_text(number("daily_check_budget"), "5");
  hl::click(window().save);
  EXPECT_EQ(window().shown, "Rooms");
  EXPECT_EQ(banner(), "A room needs at least one app.");
  EXPECT_EQ(file_now(), before_) << "a refusal changes nothing";
  show_tab("General");
  EXPECT_EQ(banner(), "") << "showing a tab clears the banner";

  refusal.reset();
  hl::click(window().save);
  EXPECT_FALSE(settings_window_open());
  EXPECT_EQ(saved()["daily_check_budget"], 5);
  EXPECT_EQ(saved()["rooms"]["write"]["apps"].back(), "notepad.exe");
  EXPECT_EQ(saved()["itinerary"], Json::object());

  // The first paint starts the background builds sooner; a window closed between
  // them builds nothing more.
  open();
  hl::paint_window(window().window);
  hl::advance(TAB_PREBUILD_DELAY_MS + 5);
  EXPECT_EQ(rooms_built, 2);
  close_settings();
  hl::advance(TAB_PREBUILD_GAP_MS + 1000);
  EXPECT_EQ(itinerary_built, 1);
}

TEST_F(Options, ASavedRoomReachesTheRunningSession) {
  AppPaths installed;
  for (const char* name : {"winword.exe", "microsoft.notes.exe", "slack.exe"})
    installed[name] = std::string("C:\\Program Files\\Apps\\") + name;
  store_installed_apps(installed, {});
  begin_session("write", 60);
  ASSERT_TRUE(session().active());
  ASSERT_TRUE(app_buttons().buttons.count("winword.exe"));
  session().current_session_denylist.insert("slack.exe");
  page_builders().rooms = [](tk::ElementId) -> PageCommit {
    return [](Json& settings) -> std::optional<std::string> {
      settings["rooms"]["write"]["apps"] = Json::array({"microsoft.notes.exe", "slack.exe"});
      return std::nullopt;
    };
  };
  open("Rooms");
  EXPECT_FALSE(tk::is_shown(app().strip_window)) << "the strip steps aside for Options";
  hl::click(window().save);

  EXPECT_TRUE(logged("The room changed in Options: 1 app(s) added, 1 taken out"));
  const SessionState& s = session();
  EXPECT_TRUE(s.current_session_allowlist.count("slack.exe"));
  EXPECT_FALSE(s.current_session_allowlist.count("winword.exe"));
  EXPECT_FALSE(s.current_session_denylist.count("slack.exe"));
  EXPECT_TRUE(app_buttons().buttons.count("slack.exe"));
  EXPECT_FALSE(app_buttons().buttons.count("winword.exe"));
  EXPECT_TRUE(tk::is_shown(app().strip_window)) << "the strip is back";
}

TEST_F(Options, OddSettingsOpenAndSaveAsACleanFile) {
  Json odd = config();
  odd["daily_check_budget"] = "three";
  odd["max_extra_checks"] = 1e300;
  odd["countdown_always_visible"] = "no";
  odd["quick_menu"] = Json::array({1, 2});
  odd["one_password"] = nullptr;
  odd["settings_password_hash"] = Json::object();
  const std::string long_name(5000, 'x');
  for (int i = 0; i < 1000; ++i)
    odd["rooms"][long_name + std::to_string(i)] = {{"trigger_words", {long_name}}, {"apps", {"notepad.exe"}}};
  config() = odd;
  open();
  EXPECT_EQ(tk::text(number("daily_check_budget")), "3");
  EXPECT_EQ(tk::text(number("max_extra_checks")), "2");
  EXPECT_TRUE(tk::is_checked(flag("countdown_always_visible")));
  hl::click(window().save);
  ASSERT_FALSE(settings_window_open());
  const Json clean = saved();
  EXPECT_EQ(clean["daily_check_budget"], 3);
  EXPECT_EQ(clean["max_extra_checks"], 2);
  EXPECT_EQ(clean["countdown_always_visible"], true);
  EXPECT_EQ(clean["quick_menu"], DEFAULT_CONFIG()["quick_menu"]);
  EXPECT_EQ(clean["one_password"], true);
  EXPECT_TRUE(clean["settings_password_hash"].is_null());
  EXPECT_EQ(clean["rooms"].size(), odd["rooms"].size()) << "the rooms stay as they were";
}

TEST_F(Options, OpensFromTheQuickMenuAndTheTrayAndKeepsTheItineraryAway) {
  link_settings_window();
  tray_links().open_settings();
  ASSERT_TRUE(settings_window_open());
  EXPECT_TRUE(logged("Options shown: " + window_state(tray_links().settings_window())));
  EXPECT_EQ(tk::title(settings_window()), "Options");
  EXPECT_TRUE(tk::is_topmost(settings_window()));
  EXPECT_EQ(run_itinerary_block(make_block("write", 600), local_now_us()), "skipped");
  EXPECT_TRUE(logged("Itinerary: skipped -- Options is open"));
  close_settings();

  begin_session("write", 60);
  open_quick_menu(strip_parts().menu_chip);
  hl::click(hl::find_by_text(quick_menu_window(), "Options"));
  EXPECT_TRUE(settings_window_open());
}

TEST_F(Options, DeletingTheHistoryAsksAndThenSaysHowMuchWent) {
  hl::set_screen_size(1280, 1000);
  open();
  hl::click(general().further_button);
  hl::click(general().delete_history);
  tk::WindowId ask = window_showing(DELETE_HISTORY_QUESTION);
  ASSERT_NE(ask, 0u);
  hl::press_key(ask, tk::Key::Return);
  EXPECT_EQ(window_showing(DELETE_HISTORY_QUESTION), 0u);
  EXPECT_EQ(window_showing("Right you are"), 0u) << "Return chose \"Keep it\"";
  hl::click(general().delete_history);
  hl::click(hl::find_by_text(window_showing(DELETE_HISTORY_QUESTION), "Delete it all"));
  tk::WindowId notice = window_showing("Right you are");
  ASSERT_NE(notice, 0u);
  EXPECT_NE(hl::find_by_text(notice, "Deleted. 0 recorded things are gone."), 0u);
  hl::click(hl::find_by_text(notice, "Right you are"));
  EXPECT_FALSE(tk::window_exists(notice));
  EXPECT_TRUE(settings_window_open()) << "independent of Save or Cancel";
}

TEST_F(Options, DeletedHistoryStaysDeletedWhenSavedAfterwards) {
  hl::set_screen_size(1280, 1000);
  for (const char* intention : {"plan budget", "write essay"})
    log_session_end(log_session_start(intention, 30, std::nullopt), "timer", std::set<std::string>{"excel.exe"});
  config()["suite_allowlists"] = {{"write essay", {"winword.exe"}}};
  config()["hidden_suite_files"] = {{"plan budget", {"Budget.xlsx"}}};
  save_config(config());
  page_builders().rooms = build_rooms_page;
  int told = 0;
  open("Rooms");
  when_history_changes(window().pages["Rooms"], [&told] { ++told; });
  auto tailored = [] {
    std::vector<std::string> names;
    for (const TailoredSuite& s : rooms_page().tailored) names.push_back(s.intention);
    std::sort(names.begin(), names.end());
    return names;
  };
  ASSERT_EQ(tailored(), (std::vector<std::string>{"plan budget", "write essay"}));
  // A room demoted on the page before the deletion is the person's own change.
  const ListRow& present = rooms_page().room_rows.at("present");
  hl::hover(present.frame);
  hl::click(present.controls().at(0));
  ASSERT_EQ(tailored(), (std::vector<std::string>{"plan budget", "present", "write essay"}));

  show_tab("General");
  hl::click(general().further_button);
  hl::click(general().delete_history);
  hl::click(hl::find_by_text(window_showing(DELETE_HISTORY_QUESTION), "Delete it all"));
  hl::click(hl::find_by_text(window_showing("Right you are"), "Right you are"));
  EXPECT_EQ(told, 1) << "every page built is told";
  EXPECT_EQ(tailored(), (std::vector<std::string>{"present", "write essay"}));

  hl::click(window().save);
  ASSERT_FALSE(settings_window_open()) << banner();
  const Json after = saved();
  EXPECT_EQ(after["hidden_suite_files"], Json::object());
  EXPECT_EQ(after["suite_allowlists"].size(), 2u);
  EXPECT_EQ(after["suite_allowlists"]["present"], Json::array({"powerpnt.exe"}));
  EXPECT_EQ(after["suite_allowlists"]["write essay"], Json::array({"winword.exe"}));
  for (const TailoredSuite& s : get_tailored_suites()) EXPECT_NE(s.intention, "plan budget");
  history_changed();
  EXPECT_EQ(told, 1) << "a closed window's pages are forgotten";
}

// Contrast of two colours as the accessibility guidelines measure it (1 to 21).
double contrast(tk::Colour a, tk::Colour b) {
  auto luminance = [](tk::Colour c) {
    auto channel = [](uint8_t v) {
      const double s = v / 255.0;
      return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
  };
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST_F(Options, LabelsEndClearOfTheirControlsAndTheShapesOfControlsShow) {
  hl::set_screen_size(1280, 1000);
  open();
  hl::click(general().further_button);
  hl::click(flag("countdown_always_visible"));  // the countdown's row shows too
  const std::vector<hl::DrawOp> ops = hl::paint_window(window().window);

  std::vector<tk::ElementId> controls;
  for (const NumberField& n : general().numbers) controls.push_back(n.field);
  for (const auto* list : {&general().flags, &general().quick_menu})
    for (const auto& [key, control] : *list) controls.push_back(control);
  for (tk::ElementId control : controls) {
    const tk::ElementId label = tk::children(tk::parent(control)).front();
    const tk::Rect row = tk::element_rect(tk::parent(control)), box = tk::element_rect(label);
    int drawn = 0;
    for (const hl::DrawOp& op : ops) {
      if (op.op != hl::Op::Text || op.element != label) continue;
      ++drawn;
      EXPECT_LE(op.x + tk::text_width(op.font, op.text) + SETTING_LABEL_GAP, tk::element_rect(control).x) << op.text;
      EXPECT_GE(op.y, box.y) << op.text << ": not cut above";
      EXPECT_LE(op.y + tk::line_height(op.font), row.y + row.height) << op.text << ": not cut below";
    }
    EXPECT_GT(drawn, 0) << tk::text(label);
  }
  // The start-at-login choice ends before its chevron.
  const Dropdown& menu = general().start_at_login;
  for (const hl::DrawOp& op : ops) {
    if (op.op == hl::Op::Text && op.element == menu.label) {
      EXPECT_LT(op.x + tk::text_width(op.font, op.text), tk::element_rect(menu.chevron).x);
    }
  }

  int unticked = 0;
  for (const hl::DrawOp& op : ops)
    if (op.op == hl::Op::RoundedOutline && tk::role(op.element) == tk::Role::CheckBox) {
      ++unticked;
      EXPECT_GE(contrast(op.colour, tk::Colour{0, 0, 0}), 3.0) << "an unticked box's edge on the black page";
    }
  EXPECT_GE(unticked, 3);

  // Fields, the dropdown and the secondary button are filled nearly as black as the
  // page: their edges show their shapes.
  std::vector<std::pair<tk::ElementId, std::string>> shapes{{general().start_at_login.box, "the dropdown"},
                                                            {general().further_button, "a secondary button"}};
  for (const NumberField& n : general().numbers) shapes.push_back({n.field, "a field"});
  for (auto [shape, what] : shapes) {
    double edge = 0;
    for (const hl::DrawOp& op : ops)
      if (op.op == hl::Op::RoundedOutline && op.element == shape) edge = contrast(op.colour, tk::Colour{0, 0, 0});
    EXPECT_GE(edge, 3.0) << what << " has an edge that shows on the black page";
  }
}

// A dropdown in a window of its own.
class OptionsDropdown : public ::testing::Test {
 protected:
  void SetUp() override {
    tk::reset();
    tk::WindowOptions o;
    o.width = 600;
    o.height = 400;
    w = tk::create_window(o);
    tk::show(w);
  }
  void TearDown() override { tk::reset(); }
  tk::WindowId w = 0;
};

TEST_F(OptionsDropdown, AsWideAsItsLongestValueNeeds) {
  const std::vector<std::string> values = {"short", "a value much longer than the box was asked to be"};
  Dropdown d = build_dropdown(tk::root(w), values, std::make_shared<std::string>(values[1]), 100);
  tk::pack(d.box);
  tk::update_layout(w);
  EXPECT_GE(tk::element_rect(d.chevron).x,
            tk::element_rect(d.label).x + tk::text_width(FONT_BODY, values[1]) + DROPDOWN_GAP);
}

TEST_F(OptionsDropdown, APressOnAnotherControlClosesAnOpenList) {
  auto a_value = std::make_shared<std::string>("one"), b_value = std::make_shared<std::string>("two");
  Dropdown a = build_dropdown(tk::root(w), {"one", "two"}, a_value, 150);
  Dropdown b = build_dropdown(tk::root(w), {"one", "two"}, b_value, 150);
  int chip_pressed = 0;
  tk::ElementId chip = create_status_chip(tk::root(w), [&] { ++chip_pressed; });
  set_status_chip(chip, "Chip", "");
  tk::pack(a.box, {.side = tk::Side::Left, .anchor = tk::Anchor::N});
  tk::pack(b.box, {.side = tk::Side::Left, .anchor = tk::Anchor::N, .padx = {10, 0}});
  tk::pack(chip, {.side = tk::Side::Left, .anchor = tk::Anchor::N, .padx = {10, 0}});
  tk::update_layout(w);
  hl::click(a.box);
  ASSERT_TRUE(a.is_open());
  hl::click(b.box);
  EXPECT_FALSE(a.is_open()) << "one list at a time";
  EXPECT_TRUE(b.is_open());
  hl::click(chip);
  EXPECT_FALSE(b.is_open());
  EXPECT_EQ(chip_pressed, 1) << "the chip still gets its press";
}

TEST_F(OptionsDropdown, ItsChoicesAreReadAsRowsAndChosenByTheirDefaultAction) {
  auto value = std::make_shared<std::string>("Weekly");
  Dropdown d = build_dropdown(tk::root(w), {"Daily", "Weekly", "Never"}, value, 150);
  tk::pack(d.box);
  tk::focus_element(d.box);
  ASSERT_TRUE(tk::activate(d.box));
  ASSERT_TRUE(d.is_open());
  auto read = [&] {
    std::vector<std::tuple<std::string, tk::AccessRole, uint32_t>> rows;
    for (const auto& n : hl::accessible_tree(w))
      if (n.element == d.list && n.part) rows.emplace_back(n.name, n.role, n.state);
    return rows;
  };
  using tk::AccessRole;
  namespace a = tk::access;
  EXPECT_EQ(read(), (std::vector<std::tuple<std::string, AccessRole, uint32_t>>{
                        {"Daily", AccessRole::ListItem, a::FOCUSABLE},
                        {"Weekly", AccessRole::ListItem, a::FOCUSABLE | a::SELECTED | a::FOCUSED},
                        {"Never", AccessRole::ListItem, a::FOCUSABLE}}));
  testing::expect_every_control_read(w);
  hl::press_key(w, tk::Key::Down);
  EXPECT_TRUE(tk::access::state(d.list, 3) & a::FOCUSED);
  const auto events = hl::accessible_events(w);
  EXPECT_EQ(std::count(events.begin(), events.end(), hl::AccessEvent{d.list, a::Event::Focus, 3}), 1);

  tk::access::action(d.list, 1)();
  EXPECT_EQ(*value, "Daily");
  EXPECT_FALSE(d.is_open());
  for (const auto& n : hl::accessible_tree(w)) EXPECT_NE(n.element, d.list) << "a closed list is not read";
  tk::reset();
}

TEST_F(Options, AScreenReaderReadsEveryPageTicksABoxAndSaves) {
  const tk::WindowId w = open().window;
  testing::expect_every_control_read(w);
  const tk::ElementId general = testing::seen_named(w, "General");
  EXPECT_EQ(tk::access::role(general), tk::AccessRole::Tab);
  EXPECT_TRUE(tk::access::state(general) & tk::access::SELECTED);
  const tk::ElementId itinerary = testing::seen_named(w, "Show itinerary");
  ASSERT_EQ(itinerary, flag("open_with_itinerary"));
  EXPECT_EQ(tk::access::role(itinerary), tk::AccessRole::CheckBox);
  EXPECT_EQ(tk::access::name(number("daily_check_budget")), "Daily quick-check budget");

  for (const char* tab : {"Rooms", "Itinerary"}) {
    ASSERT_TRUE(tk::activate(testing::seen_named(w, tab))) << tab;
    EXPECT_EQ(window().shown, tab);
    EXPECT_TRUE(tk::access::state(testing::seen_named(w, tab)) & tk::access::SELECTED);
    EXPECT_FALSE(tk::access::state(general) & tk::access::SELECTED);
    testing::expect_every_control_read(w);
  }
  ASSERT_TRUE(tk::activate(general));
  EXPECT_FALSE(tk::access::state(itinerary) & tk::access::CHECKED);
  ASSERT_TRUE(tk::activate(itinerary));
  EXPECT_TRUE(tk::access::state(itinerary) & tk::access::CHECKED);
  const tk::ElementId save = testing::seen_named(w, "Save");
  EXPECT_EQ(tk::access::role(save), tk::AccessRole::Button);
  ASSERT_TRUE(tk::activate(save));
  EXPECT_FALSE(settings_window_open());
  EXPECT_EQ(saved()["open_with_itinerary"], true);
}

}  // namespace
}  // namespace hushden
