// The program's windows from the keyboard alone: Options (its tabs, the dropdown, the
// choice between Save and Cancel whatever was clicked last), the strip reached with its
// key combination, the quick menu, list rows with their controls, and the app grid.
#include <gtest/gtest.h>

#include <string>

#include "app/startup.h"
#include "controls/appgrid.h"
#include "controls/chip.h"
#include "controls/lists.h"
#include "session/lifecycle.h"
#include "session/state.h"
#include "settings/appconfig.h"
#include "settings/working.h"
#include "settingswindow/planner_page.h"
#include "settingswindow/rooms_page.h"
#include "settingswindow/window.h"
#include "strip/keyboard.h"
#include "strip/quickmenu.h"
#include "strip/room.h"
#include "support/fixture.h"
#include "toolkit/headless/headless.h"
#include "toolkit/headless/keys.h"
#include "toolkit/keyboard.h"
#include "toolkit/native.h"
#include "winlayer/hot_keys.h"
#include "winlayer/sim/hot_keys.h"
#include "winlayer/sim/sim.h"
#include "winlayer/winlayer.h"

namespace hushden {
namespace {

namespace hl = tk::headless;

// Space arrives as a Text key whose text is a single space, not as a named key.
tk::KeyEvent space() {
  tk::KeyEvent k;
  k.key = tk::Key::Text;
  k.text = " ";
  return k;
}

// SetUp clears the quick menu, list controls and chips so nothing from an earlier test carries
// over. It then saves the config and keeps the file's text in before_, so a case can tell a save
// from a cancel by comparing the file with it.
class Keyboard : public testing::RoomTest {
 protected:
  void SetUp() override {
    RoomTest::SetUp();
    reset_quick_menu();
    reset_list_controls();
    reset_chips();
    app().STRIP_HEIGHT = 48;
    link_settings_window();
    // Saving first makes before_ the file exactly as the current config writes it, so only a real
    // change makes the file differ.
    save_config(config());
    before_ = read_text(CONFIG_PATH());
  }
  void TearDown() override {
    reset_settings_window();
    reset_quick_menu();
    RoomTest::TearDown();
  }
  // Builds Options showing the General tab and hands back the state of the open window.
  OpenSettings& options() {
    build_settings_window("", "General");
    return *settings_window_state().open;
  }
  // A shown window with the keyboard.
  static tk::WindowId plain_window(int width, int height) {
    tk::WindowOptions wo;
    wo.width = width;
    wo.height = height;
    const tk::WindowId w = tk::create_window(wo);
    tk::show(w);
    tk::focus(w);
    return w;
  }
  // Matches a whole message exactly, not a prefix.
  bool logged(const std::string& message) {
    for (const auto& m : log_messages())
      if (m == message) return true;
    return false;
  }
  std::string before_;
};

// Each case makes one change, clicks somewhere, presses keys, and then checks that the window is
// open, or that the file is unchanged (Cancel) or changed (Save).
TEST_F(Keyboard, OptionsKeysDoTheirWorkWhateverWasClickedLast) {
  enum class Then { Open, Cancelled, Saved };
  struct Case {
    const char* what;
    std::function<void(OpenSettings&)> before;
    std::vector<tk::KeyEvent> keys;
    Then then;
  };
  auto key = [](tk::Key k) {
    tk::KeyEvent e;
    e.key = k;
    return e;
  };
  // The quick-menu entries are pairs whose second member is the check box element.
  auto first_check_box = [](OpenSettings& o) { return o.general->quick_menu.front().second; };
  const Case cases[] = {
      {"Escape with the dropdown opened by a click closes only the dropdown",
       [](OpenSettings& o) { hl::click(o.general->start_at_login.box); }, {key(tk::Key::Escape)}, Then::Open},
      {"a second Escape closes Options", [](OpenSettings& o) { hl::click(o.general->start_at_login.box); },
       {key(tk::Key::Escape), key(tk::Key::Escape)}, Then::Cancelled},
      {"Right then Return after a click on a check box choose Cancel",
       [first_check_box](OpenSettings& o) { hl::click(first_check_box(o)); },
       {key(tk::Key::Right), key(tk::Key::Return)}, Then::Cancelled},
      {"Return after a click on a button saves", [](OpenSettings& o) { hl::click(o.general->further_button); },
       {key(tk::Key::Return)}, Then::Saved},
      {"Return after a click in a field and then on a check box saves",
       [first_check_box](OpenSettings& o) {
         hl::click(o.general->numbers.front().field);
         hl::click(first_check_box(o));
       },
       {key(tk::Key::Return)}, Then::Saved},
      {"Return in a field does nothing", [](OpenSettings& o) { hl::click(o.general->numbers.front().field); },
       {key(tk::Key::Return)}, Then::Open},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenSettings& o = options();
    const tk::WindowId w = o.window;
    // A change to keep or to drop, made where no case clicks.
    const tk::ElementId changed = o.general->quick_menu.back().second;
    tk::set_checked(changed, !tk::is_checked(changed));
    c.before(o);
    for (const tk::KeyEvent& k : c.keys) hl::press_key(w, k);
    EXPECT_EQ(settings_window_open(), c.then == Then::Open);
    if (c.then == Then::Open) {
      // A case that leaves Options open must also have left the dropdown closed; the window is
      // then closed so the next case builds a fresh one.
      EXPECT_FALSE(settings_window_state().open->general->start_at_login.is_open());
      close_settings();
    }
    if (c.then == Then::Cancelled) {
      EXPECT_EQ(read_text(CONFIG_PATH()), before_);
    }
    if (c.then == Then::Saved) {
      EXPECT_NE(read_text(CONFIG_PATH()), before_);
    }
    // The file and the config go back to before_, so each case starts from the same saved state.
    write_text(CONFIG_PATH(), before_);
    config() = load_config();
  }
}

// Space opens the focused dropdown, and Down then Return picks the next entry and closes the list.
// The label must change while Options stays open.
TEST_F(Keyboard, TheDropdownOpensChoosesAndClosesFromTheKeyboard) {
  OpenSettings& o = options();
  const tk::WindowId w = o.window;
  Dropdown& d = o.general->start_at_login;
  tk::focus_element(d.box);
  hl::press_key(w, space());
  ASSERT_TRUE(d.is_open());
  const std::string was = tk::text(d.label);
  hl::press_key(w, tk::Key::Down);
  hl::press_key(w, tk::Key::Return);
  EXPECT_FALSE(d.is_open());
  EXPECT_NE(tk::text(d.label), was);
  EXPECT_TRUE(settings_window_open()) << "Return chose in the list and did not save";
  // Tab with the list open closes it and moves on.
  hl::press_key(w, tk::Key::Down);
  ASSERT_TRUE(d.is_open());
  hl::press_key(w, tk::Key::Tab);
  EXPECT_FALSE(d.is_open());
  EXPECT_NE(tk::focused_element(w), d.box);
}

TEST_F(Keyboard, RowsOfTabsAreOneStopForTabAndTheArrowsChooseInThem) {
  OpenSettings& o = options();
  struct Row {
    const char* what;
    std::function<std::vector<tk::ElementId>()> open;
    std::function<size_t()> chosen;
  };
  // open shows the row and returns its members in order; chosen returns the index of the member
  // that is chosen.
  const Row rows[] = {
      {"the tabs at the top",
       [&o] {
         std::vector<tk::ElementId> tabs;
         for (const std::string& name : SETTINGS_TABS) tabs.push_back(o.tabs[name]);
         return tabs;
       },
       [&o] { return size_t(std::find(SETTINGS_TABS.begin(), SETTINGS_TABS.end(), o.shown) - SETTINGS_TABS.begin()); }},
      {"the essentials' two views",
       [] {
         show_tab("Rooms");
         select_in_rooms_page("essentials", "");
         return std::vector<tk::ElementId>{rooms_page().all_chip, rooms_page().quick_chip};
       },
       [] { return size_t(rooms_page().essentials_view == "all" ? 0 : 1); }},
      {"the planner's days",
       [] {
         show_tab("Itinerary");
         return std::vector<tk::ElementId>(planner_page().chips.begin(), planner_page().chips.end());
       },
       [] { return size_t(planner_page().day); }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const std::vector<tk::ElementId> members = r.open();
    // The row starts with its first member both chosen and focused.
    tk::activate(members[0]);
    tk::focus_element(members[0]);
    // Right, Right (at the end of a row of two: no further) and Left.
    const size_t far = std::min<size_t>(2, members.size() - 1);
    const std::pair<tk::Key, size_t> steps[] = {{tk::Key::Right, 1}, {tk::Key::Right, far}, {tk::Key::Left, far - 1}};
    for (auto [key, then] : steps) {
      hl::press_key(o.window, key);
      EXPECT_EQ(tk::focused_element(o.window), members[then]);
      EXPECT_EQ(r.chosen(), then) << "the arrow chose the tab it came to";
    }
    // Tab must land on none of the members, so the row is a single stop in the Tab order.
    hl::press_key(o.window, tk::Key::Tab);
    EXPECT_EQ(std::count(members.begin(), members.end(), tk::focused_element(o.window)), 0) << "Tab left the row";
    tk::KeyEvent back;
    back.key = tk::Key::Tab;
    back.shift = true;
    hl::press_key(o.window, back);
    // Shift+Tab comes back to the chosen member, not to the first one.
    EXPECT_EQ(tk::focused_element(o.window), members[far - 1]) << "Shift+Tab came back to the chosen tab";
  }

  // While "Apply to" is open the arrows walk the days without showing them; Space picks.
  PlannerPage& planner = planner_page();
  // Options is left on the planner with day 1 chosen and focused, so Right focuses chips[2] while
  // the day stays 1. Space then adds day 2 to the targets.
  tk::activate(planner.apply_button);
  ASSERT_TRUE(planner.apply_mode);
  hl::press_key(o.window, tk::Key::Right);
  EXPECT_EQ(tk::focused_element(o.window), planner.chips[2]);
  EXPECT_EQ(planner.day, 1);
  hl::press_key(o.window, space());
  EXPECT_EQ(planner.targets, std::set<int>{2});

  // Past the tabs, the page: "At login", then the first check box.
  show_tab("General");
  tk::focus_element(o.tabs["General"]);
  hl::press_key(o.window, tk::Key::Tab);
  EXPECT_EQ(tk::focused_element(o.window), o.general->start_at_login.box);
  hl::press_key(o.window, tk::Key::Tab);
  EXPECT_EQ(tk::focused_element(o.window), o.general->flags.front().second);
}

// The simulated Word window is made foreground first, so the test can check that Escape hands the
// foreground back to it. Exactly one hot key is registered while the session runs.
TEST_F(Keyboard, TheKeyCombinationBringsTheKeyboardToTheStripAndEscapeGivesItBack) {
  const ProcessId word = sim::add_process("winword.exe");
  const WindowHandle report = sim::add_window(word, "Report - Word");
  begin_session("write", 60);
  const tk::WindowId strip = app().strip_window;
  ASSERT_TRUE(tk::is_shown(strip));
  EXPECT_TRUE(logged("The strip takes the keyboard with Ctrl+Alt+H"));
  EXPECT_EQ(sim::hot_keys().registered.size(), 1u);
  sim::activate(report);

  hl::press_hot_key(strip, STRIP_HOT_KEY_ID);
  EXPECT_EQ(foreground_window(), window_handle(strip));
  EXPECT_EQ(tk::focused_element(strip), strip_parts().menu_chip);
  EXPECT_TRUE(tk::focus_ring_shown(strip));
  // Right goes along the strip to the clock at its end, and no further.
  tk::ElementId last = 0;
  // The loop stops once a press leaves the focus where it was, which is the end of the strip; the
  // cap of 20 keeps a broken walk from looping forever.
  for (int i = 0; i < 20 && tk::focused_element(strip) != last; ++i) {
    last = tk::focused_element(strip);
    hl::press_key(strip, tk::Key::Right);
  }
  EXPECT_EQ(tk::focused_element(strip), strip_parts().clock);
  hl::press_key(strip, tk::Key::Escape);
  EXPECT_EQ(foreground_window(), report);

  end_session("manual_release");
  EXPECT_TRUE(sim::hot_keys().registered.empty()) << "the combination is let go with the strip";
}

TEST_F(Keyboard, ACombinationHeldElsewhereIsLoggedAndTheStripStillWorks) {
  // Marking the combination as taken in the simulator makes registration fail; the message is
  // logged and the strip is still shown.
  sim::hot_keys().taken.insert({HOT_KEY_CONTROL | HOT_KEY_ALT, STRIP_HOT_KEY_VK});
  begin_session("write", 60);
  EXPECT_TRUE(logged("Could not register Ctrl+Alt+H for the strip (another program holds it); the strip is "
                     "reached with the pointer only"));
  EXPECT_TRUE(tk::is_shown(app().strip_window));
}

// Return on the focused menu chip opens the quick menu with a button focused. Escape closes it and
// puts the focus back on the menu chip, and Space opens it again.
TEST_F(Keyboard, TheQuickMenuOpensAndIsWalkedAndLeftFromTheKeyboard) {
  begin_session("write", 60);
  const tk::WindowId strip = app().strip_window;
  hl::press_hot_key(strip, STRIP_HOT_KEY_ID);
  hl::press_key(strip, tk::Key::Return);
  const tk::WindowId menu = quick_menu_window();
  ASSERT_TRUE(menu);
  const tk::ElementId first = tk::focused_element(menu);
  ASSERT_TRUE(first);
  EXPECT_EQ(tk::role(first), tk::Role::Button);
  hl::press_key(menu, tk::Key::Down);
  EXPECT_NE(tk::focused_element(menu), first);
  hl::press_key(menu, tk::Key::Escape);
  EXPECT_FALSE(quick_menu_window());
  EXPECT_EQ(hl::focused_window(), strip);
  EXPECT_EQ(tk::focused_element(strip), strip_parts().menu_chip);

  hl::press_key(strip, space());
  const tk::WindowId again = quick_menu_window();
  ASSERT_TRUE(again);
  // Down to the last row, which stays; Up to "Options" above it, and Return.
  for (int i = 0; i < 12; ++i) hl::press_key(again, tk::Key::Down);
  EXPECT_EQ(tk::text(tk::focused_element(again)), "Lock the door");
  hl::press_key(again, tk::Key::Up);
  EXPECT_EQ(tk::text(tk::focused_element(again)), "Options");
  hl::press_key(again, tk::Key::Return);
  EXPECT_TRUE(settings_window_open());
}

// A row's cross follows its label in the Tab order only while that row has the focus. Space on the
// cross runs on_remove, and after that Tab skips to the next row's label. Up moves between labels,
// and Right moves from a label into its row's control.
TEST_F(Keyboard, ARowsControlsAreReachedOnlyWhileTheRowHasTheFocus) {
  const tk::WindowId w = plain_window(400, 300);
  tk::ElementId list = tk::add_frame(tk::root(w));
  tk::pack(list, {.fill = tk::Fill::X});
  // Counts on_remove calls from either row.
  int removed = 0;
  ListRow first = render_list_row(list, "write", false, {.on_select = [] {}, .on_remove = [&] { ++removed; }});
  ListRow second = render_list_row(list, "read", false, {.on_select = [] {}, .on_remove = [&] { ++removed; }});

  hl::press_key(w, tk::Key::Tab);
  EXPECT_EQ(tk::focused_element(w), first.label);
  ASSERT_EQ(first.controls().size(), 1u) << "the row's controls are made for the keyboard as for the pointer";
  hl::press_key(w, tk::Key::Tab);
  EXPECT_EQ(tk::focused_element(w), first.controls()[0]);
  hl::press_key(w, space());
  EXPECT_EQ(removed, 1);
  hl::press_key(w, tk::Key::Tab);
  EXPECT_EQ(tk::focused_element(w), second.label) << "the first row's cross is out of the order once it is left";
  hl::press_key(w, tk::Key::Up);
  EXPECT_EQ(tk::focused_element(w), first.label);
  hl::press_key(w, tk::Key::Right);
  EXPECT_EQ(tk::focused_element(w), first.controls()[0]);
}

// A std::set gives the tiles in the order a, b, c, d. With two columns that is a, b on the first
// row and c, d below, so Right from a reaches b, and Down from b reaches d.
TEST_F(Keyboard, AppTilesAreWalkedWithTheArrowsAndChosenWithSpace) {
  const tk::WindowId w = plain_window(800, 600);
  std::vector<std::string> clicked;
  AppGridSources sources;
  sources.candidates = [] { return std::set<std::string>{"a.exe", "b.exe", "c.exe", "d.exe"}; };
  AppGridOptions options;
  options.on_click = [&](const std::string& app) { clicked.push_back(app); };
  // Room for exactly two tiles with their gaps, so the grid has two columns.
  options.available_width = [] { return 2 * (APP_TILE_WIDTH + APP_TILE_GAP); };
  AppGrid grid = build_app_grid(tk::root(w), sources, options);
  grid.show({});
  ASSERT_EQ(grid.columns(), 2);
  tk::focus_element(grid.tile_of("a.exe"));
  hl::press_key(w, tk::Key::Right);
  EXPECT_EQ(tk::focused_element(w), grid.tile_of("b.exe"));
  hl::press_key(w, tk::Key::Down);
  EXPECT_EQ(tk::focused_element(w), grid.tile_of("d.exe"));
  hl::press_key(w, space());
  EXPECT_EQ(clicked, std::vector<std::string>{"d.exe"});
}

}  // namespace
}  // namespace hushden
