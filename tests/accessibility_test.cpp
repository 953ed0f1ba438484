// What screen readers are told about the toolkit's windowless elements: names,
// roles, states, default actions and the events raised on changes; and the opening
// screen as a reader sees it.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/startup.h"
#include "history/history.h"
#include "session/screen.h"
#include "settings/working.h"
#include "support/accessible_tree.h"
#include "support/fixture.h"
#include "toolkit/accessible.h"
#include "toolkit/headless/headless.h"
#include "toolkit/toolkit.h"
#include "winlayer/sim/sim.h"

namespace hushden {
namespace {

namespace hl = tk::headless;
namespace access = tk::access;
using tk::AccessRole;

class Accessible : public testing::ProgramTest {
 protected:
  // The base fixture's set-up runs before the window is made. Every test then adds its elements
  // under the root of a fresh 600 by 400 window titled "Sample", and that title is what the names
  // test expects as the root's accessible name.
  void SetUp() override {
    ProgramTest::SetUp();
    tk::WindowOptions o;
    o.title = "Sample";
    o.width = 600;
    o.height = 400;
    w = tk::create_window(o);
    root = tk::root(w);
  }
  // A row frame holding a label and, after it, a control.
  tk::ElementId row(const std::string& label) {
    // The frame is packed with default options and the label goes to the left inside it. The label
    // therefore comes before whatever control is packed after it, which is the position the names
    // test relies on to name an entry or check box from its label.
    tk::ElementId r = tk::add_frame(root);
    tk::pack(r);
    tk::pack(tk::add_label(r, label), {.side = tk::Side::Left});
    return r;
  }
  // Packs an element to the left and returns the same id, so a control can be created, packed and
  // kept in one expression.
  tk::ElementId packed(tk::ElementId e) {
    tk::pack(e, {.side = tk::Side::Left});
    return e;
  }
  // Both stay zero until SetUp creates the window and reads its root.
  tk::WindowId w = 0;
  tk::ElementId root = 0;
};

// Covers each way a name is found: the window title, the label before a control, an explicit name
// over an icon glyph, a bare glyph that gives an empty name, and a pressable frame or clickable
// row that takes its name from the text of its labels.
TEST_F(Accessible, NamesComeFromTextFromUnitsOrFromTheLabelBeforeAControl) {
  const std::string private_glyph = "\xEE\x9C\x91";  // an icon font's cross
  tk::ElementId entry = packed(tk::add_entry(row("Daily quick-check budget")));
  tk::ElementId box = packed(tk::add_check_box(row("Show itinerary")));
  tk::ElementId named_cross = packed(tk::add_button(root, private_glyph));
  // The explicit name replaces the glyph text, which the cases expect to read as "Close".
  tk::set_accessible_name(named_cross, "Close");
  // No explicit name is set here, and the cases expect this button's name to be empty.
  tk::ElementId bare_cross = packed(tk::add_button(root, "\xC3\x97"));  // ×
  // A chip: a frame taking presses, holding a glyph and a word.
  tk::ElementId chip = packed(tk::add_frame(root));
  // A press handler alone is enough for this frame to be expected as a Button. Its name is "Menu"
  // only, so the glyph label adds nothing to it.
  tk::on_press(chip, [](const tk::PointerEvent&) {});
  tk::ElementId glyph = packed(tk::add_label(chip, private_glyph));
  tk::ElementId word = packed(tk::add_label(chip, "Menu"));
  // A clickable row with its text and a cross of its own.
  tk::ElementId list_row = packed(tk::add_frame(root));
  // A click handler likewise makes the row a Button, named from its "Plan.docx" label.
  tk::on_click(list_row, [] {});
  packed(tk::add_label(list_row, "Plan.docx"));
  tk::ElementId row_cross = packed(tk::add_button(list_row, private_glyph));
  // The cross inside the row carries its own name, so it stays a separate control under the row.
  tk::set_accessible_name(row_cross, "Dismiss: Plan.docx");
  tk::ElementId heading = packed(tk::add_label(root, "Passwords"));
  // The window is shown before any query, because later tests expect nothing to be told about a
  // window that is not shown.
  tk::show(w);

  struct Case {
    tk::ElementId element;
    std::string name;
    AccessRole role;
  } cases[] = {
      {root, "Sample", AccessRole::Window},
      {entry, "Daily quick-check budget", AccessRole::Entry},
      {box, "Show itinerary", AccessRole::CheckBox},
      {named_cross, "Close", AccessRole::Button},
      {bare_cross, "", AccessRole::Button},
      {chip, "Menu", AccessRole::Button},
      {list_row, "Plan.docx", AccessRole::Button},
      {row_cross, "Dismiss: Plan.docx", AccessRole::Button},
      {heading, "Passwords", AccessRole::Text},
  };
  // Every case must also be exposed. Streaming the expected name tags each failure with the
  // element it belongs to.
  for (const Case& c : cases) {
    EXPECT_EQ(access::name(c.element), c.name) << c.name;
    EXPECT_EQ(access::role(c.element), c.role) << c.name;
    EXPECT_TRUE(access::exposed(c.element)) << c.name;
  }
  // A control's own labels make its name and are not read again; its cross is.
  EXPECT_FALSE(access::exposed(glyph));
  EXPECT_FALSE(access::exposed(word));
  // The row's label is folded into the row's name, so the cross is the row's only accessible
  // child.
  EXPECT_EQ(access::children(list_row), std::vector<tk::ElementId>{row_cross});
  EXPECT_EQ(access::parent(row_cross), list_row);
  // Layout frames are looked through: the row's label and entry sit under the window.
  EXPECT_EQ(access::parent(entry), root);
  // The window and the heading are expected to be absent from this list, while the bare cross
  // appears as an empty name. The order follows the order in which the controls were added.
  EXPECT_EQ(testing::control_names(w),
            (std::vector<std::string>{"Daily quick-check budget", "Show itinerary", "Close", "", "Menu", "Plan.docx",
                                      "Dismiss: Plan.docx"}));
}

TEST_F(Accessible, StatesAndValuesFollowTheControls) {
  tk::ElementId box = packed(tk::add_check_box(root, "Greyscale taskbar icons"));
  // A checked box is expected to report CHECKED and to offer "Uncheck" as its action.
  tk::set_checked(box, true);
  tk::ElementId off = packed(tk::add_button(root, "Dismiss app"));
  tk::set_enabled(off, false);
  tk::ElementId frame = packed(tk::add_frame(root));
  tk::ElementId inside_off = packed(tk::add_button(frame, "Save"));
  // The frame is disabled after its button was created, and the button is still expected to read
  // DISABLED, so disabling reaches down to children.
  tk::set_enabled(frame, false);
  tk::ElementId plain = packed(tk::add_entry(row("Intention")));
  tk::set_text(plain, "write");
  tk::ElementId secret = packed(tk::add_entry(row("Options")));
  // The entry is masked before its text is set. Its value then reads empty and its state adds
  // PROTECTED.
  tk::set_masked(secret, true);
  tk::set_text(secret, "hunter2");
  tk::ElementId tab = packed(tk::add_button(root, "Rooms"));
  tk::set_accessible_role(tab, AccessRole::Tab);
  // Giving a button the Tab role and marking it selected changes its action from "Press" to
  // "Switch".
  tk::set_accessible_selected(tab, true);
  tk::ElementId drop = packed(tk::add_frame(root));
  tk::on_press(drop, [](const tk::PointerEvent&) {});
  tk::set_accessible_role(drop, AccessRole::ComboBox);
  // A frame with the ComboBox role that is not expanded reads COLLAPSED, offers "Open", and takes
  // its value from the label inside it.
  tk::set_accessible_expanded(drop, false);
  packed(tk::add_label(drop, "Start quietly in the tray"));
  tk::show(w);
  // Focus is given after the window is shown, and only the focused entry adds FOCUSED to its
  // state.
  tk::focus_element(plain);

  // Each state is compared as an exact bitmask, so any extra flag fails. An empty action means the
  // element has no default action.
  struct Case {
    tk::ElementId element;
    uint32_t state;
    std::string value, action;
  } cases[] = {
      {box, access::FOCUSABLE | access::CHECKED, "", "Uncheck"},
      {off, access::FOCUSABLE | access::DISABLED, "", "Press"},
      {inside_off, access::FOCUSABLE | access::DISABLED, "", "Press"},
      {plain, access::FOCUSABLE | access::FOCUSED, "write", ""},
      {secret, access::FOCUSABLE | access::PROTECTED, "", ""},  // a password is never told
      {tab, access::FOCUSABLE | access::SELECTED, "", "Switch"},
      {drop, access::FOCUSABLE | access::COLLAPSED, "Start quietly in the tray", "Open"},
  };
  for (const Case& c : cases) {
    // Labels each failure with the element's accessible name, because the cases carry no name of
    // their own.
    SCOPED_TRACE(access::name(c.element));
    EXPECT_EQ(access::state(c.element), c.state);
    EXPECT_EQ(access::value(c.element), c.value);
    EXPECT_EQ(access::default_action(c.element), c.action);
  }
  // Expanding the box flips COLLAPSED to EXPANDED and its action to "Close".
  tk::set_accessible_expanded(drop, true);
  EXPECT_EQ(access::state(drop), access::FOCUSABLE | access::EXPANDED);
  EXPECT_EQ(access::default_action(drop), "Close");
  // Bounds are on the screen.
  tk::move(w, 100, 50);
  const tk::Rect r = tk::element_rect(box);
  EXPECT_EQ(access::bounds(box), (tk::Rect{100 + r.x, 50 + r.y, r.width, r.height}));
}

// activate returns true only when something ran. A disabled button and a plain label return false
// and run no callback, so they leave no entry in done.
TEST_F(Accessible, TheDefaultActionDoesWhatAClickDoes) {
  std::vector<std::string> done;
  tk::ElementId box = packed(tk::add_check_box(root, "Check for updates", [&](bool on) {
    done.push_back(on ? "ticked" : "unticked");
  }));
  tk::ElementId button = packed(tk::add_button(root, "Save", [&] { done.push_back("saved"); }));
  tk::ElementId chip = packed(tk::add_frame(root));
  tk::on_press(chip, [&](const tk::PointerEvent& e) { done.push_back(e.target == chip ? "pressed" : "elsewhere"); });
  tk::ElementId off = packed(tk::add_button(root, "Cancel", [&] { done.push_back("cancelled"); }));
  tk::set_enabled(off, false);
  tk::ElementId label = packed(tk::add_label(root, "Passwords"));
  tk::show(w);

  // Each activation toggles the box: first on, then off, with the callback recording both.
  EXPECT_TRUE(tk::activate(box));
  EXPECT_TRUE(tk::is_checked(box));
  EXPECT_TRUE(tk::activate(box));
  EXPECT_FALSE(tk::is_checked(box));
  EXPECT_TRUE(tk::activate(button));
  // The chip's press handler sees the chip itself as the target, so it records "pressed" rather
  // than "elsewhere".
  EXPECT_TRUE(tk::activate(chip));
  EXPECT_FALSE(tk::activate(off));
  EXPECT_FALSE(tk::activate(label));
  EXPECT_EQ(done, (std::vector<std::string>{"ticked", "unticked", "saved", "pressed"}));
}

TEST_F(Accessible, HiddenThingsAreNotReadAndChangesRaiseEvents) {
  tk::ElementId page = packed(tk::add_frame(root));
  tk::ElementId inside = packed(tk::add_button(page, "Further options"));
  tk::ElementId decoration = packed(tk::add_label(root, "Hushden"));
  tk::set_accessible_role(decoration, AccessRole::Hidden);
  tk::ElementId box = packed(tk::add_check_box(root, "Unlock the door"));
  tk::ElementId entry = packed(tk::add_entry(row("Intention")));
  tk::focus_element(entry);
  EXPECT_TRUE(hl::accessible_events(w).empty()) << "nothing is told of a window not shown";

  tk::show(w);
  EXPECT_TRUE(access::exposed(inside));
  // Hiding the frame removes its button from what readers see, even though the button itself was
  // not hidden.
  tk::set_visible(page, false);
  EXPECT_FALSE(access::exposed(inside));
  // The Hidden role keeps the label out, even though the label is visible.
  EXPECT_FALSE(access::exposed(decoration));
  // The button must not appear anywhere in the flattened tree either.
  for (const auto& n : hl::accessible_tree(w)) EXPECT_NE(n.element, inside);

  // The box already has focus when clicked, so the click adds only a state change. Typing into the
  // entry adds only a value change after its focus event.
  tk::focus_element(box);
  hl::click(box);
  tk::focus_element(entry);
  hl::type_text(w, "a");
  using E = access::Event;
  EXPECT_EQ(hl::accessible_events(w), (std::vector<hl::AccessEvent>{
                                          {box, E::Focus}, {box, E::StateChange}, {entry, E::Focus},
                                          {entry, E::ValueChange}}));
}

TEST_F(Accessible, RowsDrawnOnACanvasAreReadOneByOne) {
  tk::ElementId canvas = packed(tk::add_canvas(root, 200, 120));
  // The press handler together with the List role gives the canvas the name-and-role shape checked
  // below. Its rows exist only as accessible parts.
  tk::on_press(canvas, [](const tk::PointerEvent&) {});
  tk::set_accessible_role(canvas, AccessRole::List);
  tk::set_accessible_name(canvas, "Start at login");
  std::vector<std::string> chosen;
  // Builds three rows and a cross. The argument picks which row holds key focus, with -1 meaning
  // none. Row 1 is always selected, and the "Never" row gets an empty action, so it is expected to
  // have neither a state nor a default action.
  auto rows = [&](int focused) {
    std::vector<tk::AccessiblePart> parts;
    const char* names[] = {"Daily", "Weekly", "Never"};
    for (int i = 0; i < 3; ++i)
      parts.push_back({.name = names[i],
                       .box = {0, 30 * i, 200, 30},
                       .selected = i == 1,
                       .focused = i == focused,
                       .action = i == 2 ? std::function<void()>() : [&chosen, n = names[i]] { chosen.push_back(n); }});
    // The cross's box (176, 32, 20 by 20) lies over the "Weekly" row, which spans y 30 to 60, so
    // hit testing must prefer it over that row.
    parts.push_back({.name = "Remove: Weekly", .role = AccessRole::Button, .box = {176, 32, 20, 20},
                     .action = [&chosen] { chosen.push_back("removed"); }});
    return parts;
  };
  tk::set_accessible_parts(canvas, rows(-1));
  tk::show(w);
  tk::move(w, 100, 50);

  const auto tree = hl::accessible_tree(w);
  // Parts are numbered from 1, with part 0 being the canvas itself. In the tree, the parts follow
  // the canvas node in order.
  const auto at = std::find_if(tree.begin(), tree.end(), [&](const access::Node& n) { return n.element == canvas; });
  // Makes sure the canvas and its four parts all lie inside the tree before at[i] is read.
  ASSERT_LE(at + 5, tree.end());
  struct Case {
    int part;
    std::string name;
    AccessRole role;
    uint32_t state;
    std::string action;
  } cases[] = {
      {0, "Start at login", AccessRole::List, 0, ""},  // a holder of rows, which the keys do not reach
      {1, "Daily", AccessRole::ListItem, access::FOCUSABLE, "Select"},
      {2, "Weekly", AccessRole::ListItem, access::FOCUSABLE | access::SELECTED, "Select"},
      {3, "Never", AccessRole::ListItem, 0, ""},  // it only reads
      {4, "Remove: Weekly", AccessRole::Button, access::FOCUSABLE, "Press"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const access::Node& n = at[long(i)];
    SCOPED_TRACE(c.name);
    EXPECT_EQ(n.part, c.part);
    // Parts sit one level below the canvas, and part 0 is the canvas node itself.
    EXPECT_EQ(n.depth, at->depth + (c.part ? 1 : 0));
    EXPECT_EQ(n.name, c.name);
    EXPECT_EQ(n.role, c.role);
    EXPECT_EQ(n.state, c.state);
    EXPECT_EQ(n.default_action, c.action);
  }
  testing::expect_every_control_read(w);

  // Bounds on the screen follow the canvas's scroll; a point finds the part drawn there,
  // the cross over its row.
  const tk::Rect r = tk::element_rect(canvas);
  // After scrolling by 20, part 2 (box y 30) reads at 30 − 20 = 10 below the canvas top, plus the
  // window's (100, 50) on the screen.
  tk::canvas_scroll_to(canvas, 20);
  EXPECT_EQ(access::bounds(canvas, 2), (tk::Rect{100 + r.x, 50 + r.y + 30 - 20, 200, 30}));
  // Here points are in window coordinates. Canvas y 15 plus the scroll of 20 gives content y 35,
  // which falls in the "Weekly" row, so the result is part 2.
  EXPECT_EQ(access::part_at(canvas, r.x + 10, r.y + 15), 2);
  // At content (180, 35) both the "Weekly" row and the cross's 176 to 196 by 32 to 52 box match,
  // and the cross (part 4) wins.
  EXPECT_EQ(access::part_at(canvas, r.x + 180, r.y + 15), 4);
  // Content y 130 lies past the last row, which ends at 90, so the point finds the canvas itself,
  // 0.
  EXPECT_EQ(access::part_at(canvas, r.x + 10, r.y + 110), 0);

  // The default action is the part's own; a disabled canvas's parts do nothing.
  access::action(canvas, 1)();
  access::action(canvas, 4)();
  // The "Never" row's empty function and a part number that does not exist both give an empty
  // action.
  EXPECT_FALSE(access::action(canvas, 3));
  EXPECT_FALSE(access::action(canvas, 9));
  EXPECT_EQ(chosen, (std::vector<std::string>{"Daily", "removed"}));
  // While the canvas is disabled, a part's action is empty and the part reports DISABLED. It is
  // enabled again before the focus checks below.
  tk::set_enabled(canvas, false);
  EXPECT_FALSE(access::action(canvas, 1));
  EXPECT_TRUE(access::state(canvas, 1) & access::DISABLED);
  tk::set_enabled(canvas, true);

  // The keys' row moving is a focus change on that part, told once.
  tk::set_accessible_parts(canvas, rows(0));
  tk::set_accessible_parts(canvas, rows(0));
  tk::set_accessible_parts(canvas, rows(1));
  EXPECT_TRUE(access::state(canvas, 2) & access::FOCUSED);
  using E = access::Event;
  EXPECT_EQ(hl::accessible_events(w),
            (std::vector<hl::AccessEvent>{{canvas, E::Focus, 1}, {canvas, E::Focus, 2}}));
}

// The fixture provides the running app's question window, and the helpers that log sessions and
// show the choice mode.
class OpeningScreenRead : public testing::RoomTest {};

TEST_F(OpeningScreenRead, EveryControlIsReadByNameInBothModes) {
  const tk::WindowId q = app().question_window;
  testing::expect_every_control_read(q);
  // Before any text is typed, only the field and "Close" are read. "Start" appears once there is
  // text.
  EXPECT_EQ(testing::control_names(q), (std::vector<std::string>{"What do you want to do?", "Close"}));
  hl::type_text(q, "write for 5m");
  EXPECT_EQ(testing::control_names(q), (std::vector<std::string>{"What do you want to do?", "Start", "Close"}));
  EXPECT_EQ(access::value(testing::seen_named(q, "What do you want to do?")), "write for 5m");

  // With these arguments the second choice, "Something new", is the one expected to be selected.
  show_choice_mode("Continue", "Something new", "no");
  testing::expect_every_control_read(q);
  EXPECT_EQ(testing::control_names(q), (std::vector<std::string>{"Continue", "Something new", "Close"}));
  EXPECT_FALSE(access::state(testing::seen_named(q, "Continue")) & access::SELECTED);
  EXPECT_TRUE(access::state(testing::seen_named(q, "Something new")) & access::SELECTED);
}

TEST_F(OpeningScreenRead, EarlierIntentionsAreReadAsRowsAndTakenByTheirDefaultAction) {
  // The two intentions are logged one second apart, and typing "wr" matches both of them.
  log_session_start("write report", 25, std::nullopt);
  sim::advance_clock_ms(1000);
  log_session_start("write the introduction for the long paper about reading", 25, std::nullopt);
  const tk::WindowId q = app().question_window;
  hl::type_text(q, "wr");
  const tk::ElementId list = testing::seen_named(q, "Earlier intentions");
  ASSERT_EQ(access::part_count(list), 2);
  // The whole intention is read, however short the row draws it.
  EXPECT_EQ(access::name(list, 1), "write the introduction for the long paper about reading");
  EXPECT_EQ(access::name(list, 2), "write report");
  EXPECT_EQ(access::role(list, 2), AccessRole::ListItem);
  testing::expect_every_control_read(q);
  // Down moves onto the first row, making it selected and focused, and its focus event is counted
  // exactly once.
  hl::press_key(q, tk::Key::Down);
  EXPECT_EQ(access::state(list, 1), access::FOCUSABLE | access::SELECTED | access::FOCUSED);
  const auto events = hl::accessible_events(q);
  EXPECT_EQ(std::count(events.begin(), events.end(), hl::AccessEvent{list, access::Event::Focus, 1}), 1);

  // Running part 2's default action puts the intention, followed by a space, into the entry and
  // hides the list from readers.
  access::action(list, 2)();
  EXPECT_EQ(tk::text(question_screen().entry), "write report ");
  EXPECT_FALSE(access::exposed(list));
}

}  // namespace
}  // namespace hushden
