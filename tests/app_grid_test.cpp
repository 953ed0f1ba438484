// The app grid, list rows with controls under the pointer, the dropdown and the
// sets of apps the grids offer, on the headless toolkit.
#include <gtest/gtest.h>

#include "app/startup.h"
#include "catalogue/apps.h"
#include "catalogue/choosable.h"
#include "common/utf8.h"
#include "controls/appgrid.h"
#include "controls/lists.h"
#include "support/fixture.h"
#include "toolkit/headless/headless.h"

namespace hushden {
namespace {

namespace hl = tk::headless;

// A 12-character name such as "PowerShell 7" stays whole on one line. A longer name is broken at
// its last space, and a name with no usable space keeps 11 characters plus a closing mark, counted
// in characters rather than bytes, as the Japanese case shows.
TEST(TileLabels, CutAtTheLastSpaceOrEllipsized) {
  struct Case {
    const char* name;
    const char* label;
  };
  for (const Case& c : {Case{"PowerShell 7", "PowerShell 7"}, Case{"Visual Studio Code", "Visual\nStudio Code"},
                        Case{"Management Console", "Management\nConsole"},
                        Case{"Abcdefghijklmnopqrst", "Abcdefghijk\xE2\x80\xA6"},
                        Case{" Abcdefghijklmnop", " Abcdefghij\xE2\x80\xA6"},  // a space first is no place to break
                        Case{"日本語のとても長いアプリの名前", "日本語のとても長いアプ\xE2\x80\xA6"}, Case{"", ""}})
    EXPECT_EQ(tile_label(c.name), c.label) << c.name;
}

TEST(GridColumns, FollowTheWidthAndTheLimit) {
  // Each column needs 94 px, less 2 for the last gap, so 6 columns need 6 × 94 − 2 = 562 px and
  // 561 px fits only 5.
  EXPECT_EQ(grid_columns_for(562), 6);
  EXPECT_EQ(grid_columns_for(561), 5);
  // The limit caps the count, at 8 here although 940 px would fit more. A width of 0 still gives
  // at least 1 column.
  EXPECT_EQ(grid_columns_for(940, 8), 8);
  EXPECT_EQ(grid_columns_for(0), 1);
  hl::set_screen_size(1920, 1080);
  EXPECT_EQ(page_left_margin(), 343);
  EXPECT_EQ(page_box_centre(), 960);
  hl::set_screen_size(800, 600);
  EXPECT_EQ(page_left_margin(), PAGE_MARGIN_X);
  // Leaves the screen at 1280 by 800 for the tests that follow.
  hl::set_screen_size(1280, 800);
}

class Grid : public testing::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    // List-control state is reset before each test builds its window.
    reset_list_controls();
    tk::WindowOptions o;
    o.width = 900;
    o.height = 700;
    window = tk::create_window(o);
    tk::show(window);
    area = tk::add_scroll_area(tk::root(window));
    tk::set_size(area, 798, 320);
    tk::pack(area);
    quiet_scrollbar(area, BG_COLOR);
  }
  // Clicks are recorded in clicked, and the more tile offers the fixture's more set. While
  // laid_out is false the grid is told it has 0 px of width.
  AppGrid make(AppGridSources sources, int width = 750, int max_columns = 8) {
    AppGridOptions o;
    o.on_click = [this](const std::string& a) { clicked.push_back(a); };
    o.more_apps = [this] { return more; };
    o.available_width = [this, width] { return laid_out ? width : 0; };
    o.max_columns = max_columns;
    o.centred = true;
    return build_app_grid(tk::scroll_content(area), sources, o);
  }
  tk::WindowId window = 0;
  tk::ElementId area = 0;
  std::vector<std::string> clicked;
  std::set<std::string> more;
  bool laid_out = true;
};

TEST_F(Grid, ThreeHundredAppsWithAwkwardNamesLayOutWithoutOverlapAndScroll) {
  std::set<std::string> apps;
  std::map<std::string, std::string> names;
  for (int i = 0; i < 300; ++i) {
    std::string app = "app" + std::to_string(i) + ".exe";
    apps.insert(app);
    // The display names cycle through a 200-character unbroken name, a mixed-script name with
    // spaces, and an empty name.
    names[app] = i % 3 == 0   ? std::string(200, 'W') + std::to_string(i)
                 : i % 3 == 1 ? "日本語アプリ ñandú " + std::to_string(i)
                              : "";
  }
  AppGridSources s;
  s.candidates = [apps] { return apps; };
  s.display_name = [names](const std::string& a) { return names.at(a); };
  s.icon = [](const std::string&, bool, std::function<void()>) { return tk::image_from_rgba(32, 32, std::vector<uint8_t>(32 * 32 * 4, 200)); };
  AppGrid grid = make(s);
  grid.show({"app1.exe"});
  tk::update_layout(window);
  ASSERT_EQ(grid.shown_apps().size(), 300u);
  // 750 px with a limit of 8 gives exactly 8 × 94 − 2 = 750, so all 8 columns fit.
  EXPECT_EQ(grid.columns(), 8);
  std::vector<tk::Rect> rects;
  for (const auto& a : grid.shown_apps()) rects.push_back(tk::element_rect(grid.tile_of(a)));
  rects.push_back(tk::element_rect(grid.more_tile()));
  // Checks all 45,150 pairs of the 301 rectangles. ASSERT stops at the first overlap instead of
  // reporting every pair after it.
  for (size_t i = 0; i < rects.size(); ++i) {
    EXPECT_EQ(rects[i].width, APP_TILE_WIDTH);
    EXPECT_EQ(rects[i].height, APP_TILE_HEIGHT);
    for (size_t j = i + 1; j < rects.size(); ++j) {
      const tk::Rect &a = rects[i], &b = rects[j];
      bool apart = a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y || b.y + b.height <= a.y;
      ASSERT_TRUE(apart) << i << " and " << j;
    }
  }
  // Labels stay inside their tiles, and an empty name shows the process name.
  for (const auto& a : grid.shown_apps()) {
    for (tk::ElementId child : tk::children(grid.tile_of(a))) {
      if (tk::role(child) != tk::Role::Label) continue;
      std::string label = tk::text(child);
      EXPECT_FALSE(label.empty()) << a;
      // Splits the label at each newline. The start <= size condition lets the part after the last
      // newline be checked too.
      for (size_t start = 0, end; start <= label.size(); start = end + 1) {
        end = label.find('\n', start);
        if (end == std::string::npos) end = label.size();
        EXPECT_LE(utf8::length(label.substr(start, end - start)), size_t(APP_TILE_LABEL_LIMIT)) << label;
      }
    }
  }
  // 38 rows of 8 (and the more tile) scroll in a 320 px area.
  EXPECT_GT(tk::scroll_extent(area), 320);
  // A negative wheel step is expected to move the offset down from 0.
  hl::wheel(window, 100, 100, -5);
  EXPECT_GT(tk::scroll_offset(area), 0);
  // Scrolling far past the end is clamped to the extent minus the 320 px view.
  tk::scroll_to(area, 1 << 20);
  EXPECT_EQ(tk::scroll_offset(area), tk::scroll_extent(area) - 320);
  // The centred grid: 8 × 94 − 2 = 750 px, no margin.
  EXPECT_EQ(rects.front().x - tk::element_rect(area).x, 1);
}

TEST_F(Grid, HiddenMissingAndExtraAppsAndTheMoreTile) {
  AppGridSources s;
  s.candidates = [] { return std::set<std::string>{"writer.exe", "browser.exe", "cmd.exe"}; };
  s.hidden = [] { return std::set<std::string>{"cmd.exe", "conhost.exe"}; };
  s.missing = [] { return std::set<std::string>{"gone.exe"}; };
  s.display_name = [](const std::string& a) { return a == "writer.exe" ? "Zed Writer" : a; };
  more = {"zeta.exe", "alpha.exe", "writer.exe"};
  AppGrid grid = make(s);
  // conhost.exe is selected but hidden, so it is never shown. gone.exe is missing but selected, so
  // it is shown, and the note appears.
  grid.show({"gone.exe", "conhost.exe"});
  EXPECT_EQ(grid.shown_apps(), (std::vector<std::string>{"browser.exe", "gone.exe", "writer.exe"}));
  EXPECT_TRUE(tk::is_viewable(grid.note)) << "a selected app is missing";
  // A missing app stays grey even when selected.
  tk::ElementId gone_label = 0;
  for (tk::ElementId c : tk::children(grid.tile_of("gone.exe")))
    if (tk::role(c) == tk::Role::Label) gone_label = c;
  EXPECT_EQ(tk::colour_text(tk::text_colour_now(gone_label)), "#858585");

  // The more tile adds only the apps not already shown, so writer.exe is not repeated, and
  // alpha.exe and zeta.exe appear after the earlier tiles.
  hl::click(grid.more_tile());
  EXPECT_EQ(grid.shown_apps(),
            (std::vector<std::string>{"browser.exe", "gone.exe", "writer.exe", "alpha.exe", "zeta.exe"}));
  tk::update_layout(window);
  tk::Rect zeta = tk::element_rect(grid.tile_of("zeta.exe")), last = tk::element_rect(grid.more_tile());
  EXPECT_TRUE(zeta.y < last.y || (zeta.y == last.y && zeta.x < last.x)) << "the more tile comes last";
  hl::click(grid.tile_of("alpha.exe"));
  EXPECT_EQ(clicked, std::vector<std::string>{"alpha.exe"});
  // With nothing selected, the missing app is dropped again and the note goes away, leaving
  // browser.exe and writer.exe.
  grid.collapse();
  grid.show({});
  EXPECT_EQ(grid.shown_apps().size(), 2u);
  EXPECT_FALSE(tk::is_viewable(grid.note));
}

TEST_F(Grid, AGridWithoutAWidthTriesAgainOnceAt30Ms) {
  int asked = 0;
  AppGridSources s;
  s.candidates = [&asked] {
    ++asked;
    return std::set<std::string>{"a.exe"};
  };
  laid_out = false;
  AppGrid grid = make(s);
  // Both calls find a width of 0 and leave a single timer between them.
  grid.show({});
  grid.show({});
  EXPECT_EQ(hl::pending_timers(), 1u);
  laid_out = true;
  // Nothing is built at 29 ms. At 30 ms the grid is built, and the candidates were asked only
  // once, at that time.
  hl::advance(29);
  EXPECT_TRUE(grid.shown_apps().empty());
  hl::advance(1);
  EXPECT_EQ(grid.shown_apps(), std::vector<std::string>{"a.exe"});
  EXPECT_EQ(asked, 1);
}

TEST_F(Grid, TheAddAppLineIncludesTypedNames) {
  tk::ElementId toggle = tk::add_frame(tk::root(window));
  tk::pack(toggle);
  std::vector<std::string> included;
  AppGridOptions o;
  o.available_width = [] { return 600; };
  o.toggle_parent = toggle;
  o.include = [&included](const std::string& a) { included.push_back(a); };
  AppGridSources s;
  s.normalise = normalise_app_input;
  // Working values are loaded before any typed name is normalised, as the NormalisingTypedNames
  // test also does.
  take_working_values(config());
  AppGrid grid = build_app_grid(tk::scroll_content(area), s, o);
  grid.show({"msedge.exe"});
  hl::click(grid.add_chevron());
  ASSERT_EQ(tk::focused_element(window), grid.add_field());
  // Each Return includes every process the typed name normalises to, so "edge" adds two, and it
  // clears the field.
  for (const char* typed : {"edge", "foo", "foo.bar"}) {
    hl::type_text(window, typed);
    hl::press_key(window, tk::Key::Return);
  }
  EXPECT_EQ(included, (std::vector<std::string>{"msedge.exe", "msedgewebview2.exe", "foo.exe", "foo.bar"}));
  EXPECT_EQ(tk::text(grid.add_field()), "");
  EXPECT_TRUE(grid.tile_of("msedge.exe"));
  EXPECT_TRUE(grid.tile_of("foo.bar"));
}

TEST_F(Grid, OneListRowIsLitAtATime) {
  tk::ElementId list = tk::scroll_content(area);
  int removed = 0;
  ListRow first = render_list_row(list, "Write", false, {.on_remove = [&removed] { ++removed; }});
  ListRow second = render_list_row(list, "A very long room name that goes on", true, {.on_remove = [] {}});
  // The label keeps 25 characters and adds a closing mark.
  EXPECT_EQ(tk::text(second.label), "A very long room name tha\xE2\x80\xA6");
  EXPECT_EQ(second.controls().size(), 1u) << "a selected row has its controls at once";
  EXPECT_TRUE(first.controls().empty());
  // Hovering an unselected row gives it its controls and makes it the lit row.
  hl::hover(first.label);
  ASSERT_EQ(first.controls().size(), 1u);
  EXPECT_EQ(lit_row(), first.frame);
  EXPECT_EQ(tk::colour_text(tk::text_colour_now(first.controls()[0])), "#6b6b6b");
  // Moving straight to the next row moves the light there, and the first row's control takes on a
  // different colour.
  hl::hover(second.label);  // straight from one row to the next
  EXPECT_EQ(lit_row(), second.frame);
  EXPECT_EQ(tk::colour_text(tk::text_colour_now(first.controls()[0])), "#000000");
  hl::hover(first.controls()[0]);
  EXPECT_EQ(tk::colour_text(tk::text_colour_now(first.controls()[0])), "#e5484d");
  hl::click(first.controls()[0]);
  EXPECT_EQ(removed, 1);
  hl::pointer_out(window);
  // Only after the pointer leaves and the reset delay passes is no row lit.
  hl::advance(ROW_HOVER_RESET_MS);
  EXPECT_EQ(lit_row(), 0u);
}

TEST_F(Grid, TheDropdownChoosesAndClosesOnAClickElsewhere) {
  auto value = std::make_shared<std::string>("Monday");
  Dropdown d = build_dropdown(tk::root(window), {"Monday", "Tuesday", "Sunday"}, value, 200);
  tk::pack(d.box);
  tk::update_layout(window);
  hl::click(d.box);
  ASSERT_TRUE(d.is_open());
  // The open list holds one row per option plus a bottom pad, and starts 2 px below the 32 px
  // offset from the box's top.
  EXPECT_EQ(tk::element_rect(d.list).height, 3 * DROPDOWN_ROW_HEIGHT + DROPDOWN_BOTTOM_PAD);
  EXPECT_EQ(tk::element_rect(d.list).y, tk::element_rect(d.box).y + 32 + 2);
  // A click outside the box closes the list and leaves the value unchanged.
  hl::click(window, 5, 5);
  EXPECT_FALSE(d.is_open());
  EXPECT_EQ(*value, "Monday");
  hl::click(d.chevron);
  tk::Rect list = tk::element_rect(d.list);
  // Five pixels into the third row chooses "Sunday", which updates both the shared value and the
  // box's label.
  hl::click(window, list.x + 20, list.y + DROPDOWN_ROW_HEIGHT * 2 + 5);
  EXPECT_EQ(*value, "Sunday");
  EXPECT_EQ(tk::text(d.label), "Sunday");
  EXPECT_FALSE(d.is_open());
}

TEST(GridSets, NormalisingTypedNames) {
  take_working_values(config());
  // Surrounding spaces are trimmed, and "Edge" normalises to both of its processes.
  EXPECT_EQ(normalise_app_input("  Edge "), (std::set<std::string>{"msedge.exe", "msedgewebview2.exe"}));
  // A name with no dot gets ".exe" and is lowercased, a name with a dot is kept as typed, and
  // blank input gives an empty set.
  EXPECT_EQ(normalise_app_input("Foo"), std::set<std::string>{"foo.exe"});
  EXPECT_EQ(normalise_app_input("foo.bar"), std::set<std::string>{"foo.bar"});
  EXPECT_TRUE(normalise_app_input("   ").empty());
}

class GridSetsOnThisComputer : public testing::RoomTest {};

TEST_F(GridSetsOnThisComputer, HelpersAndMissingAppsAreNeverOffered) {
  store_installed_apps({{"windowsterminal.exe", "C:\\Program Files\\WT\\windowsterminal.exe"},
                        {"cmd.exe", "C:\\Windows\\System32\\cmd.exe"},
                        {"msedge.exe", "C:\\Program Files\\Edge\\msedge.exe"},
                        {"chrome.exe", "C:\\Program Files\\Chrome\\chrome.exe"}},
                       {});
  reset_grid_evidence();
  std::set<std::string> helpers = helper_processes();
  for (const char* h : {"cmd.exe", "powershell.exe", "pwsh.exe", "msedgewebview2.exe", "conhost.exe"})
    EXPECT_TRUE(helpers.count(h)) << h;
  // Candidates come from the installed apps with the helper processes left out, so cmd.exe is
  // missing even though it is installed.
  std::set<std::string> candidates = app_grid_candidates();
  EXPECT_TRUE(candidates.count("chrome.exe"));
  EXPECT_TRUE(candidates.count("windowsterminal.exe"));
  EXPECT_FALSE(candidates.count("cmd.exe"));
  // The more menu offers neither a helper nor chrome.exe, which is already a candidate.
  EXPECT_FALSE(apps_behind_the_more_menu().count("cmd.exe"));
  EXPECT_FALSE(apps_behind_the_more_menu().count("chrome.exe"));
  // winword.exe was not among the installed apps, so it is counted as missing, while the installed
  // chrome.exe is not.
  std::set<std::string> missing = apps_not_found_here();
  EXPECT_TRUE(missing.count("winword.exe"));
  EXPECT_FALSE(missing.count("chrome.exe"));
  // A process in a known group brings in its whole group, and an unknown process forms a group of
  // one.
  EXPECT_EQ(app_process_group("msedgewebview2.exe"), (std::set<std::string>{"msedge.exe", "msedgewebview2.exe"}));
  EXPECT_EQ(app_process_group("other.exe"), std::set<std::string>{"other.exe"});
}

}  // namespace
}  // namespace hushden
