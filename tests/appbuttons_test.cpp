// The strip's app buttons against the simulated Windows and the headless toolkit:
// their icons, what a click does, the app in front, the window list and its hiding,
// and the sticky-note reader.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/startup.h"
#include "base/worker.h"
#include "common/files.h"
#include "icons/icons.h"
#include "session/focus.h"
#include "session/lifecycle.h"
#include "session/screen.h"
#include "session/state.h"
#include "settings/appconfig.h"
#include "strip/appbuttons.h"
#include "catalogue/apps.h"
#include "strip/room.h"
#include "support/accessible_tree.h"
#include "support/fixture.h"
#include "toolkit/headless/headless.h"
#include "toolkit/native.h"
#include "winlayer/sim/sim.h"

namespace hushden {
namespace {

namespace hl = tk::headless;
using sim::world;

// Each test starts on a single 1920x1080 monitor, set in both the headless toolkit and the
// simulated world. There are four featured apps: terminal.exe is denied for the session and
// nocommand.exe has no launch command. A real writer.exe file carries a simulated icon colour.
class AppButtons : public testing::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    // Session, focus and strip state are reset before any values are set, so a test sees nothing
    // left by an earlier test.
    reset_session_state();
    reset_focus_state();
    reset_strip();
    take_working_values(config());
    app().STRIP_HEIGHT = 48;
    // The headless screen and the simulated world's screen and monitor list are given the same
    // size, so layout and window placement agree.
    hl::set_screen_size(1920, 1080);
    world().screen_width = 1920;
    world().screen_height = 1080;
    world().monitors = {{{0, 0, 1920, 1080}, true, true}};
    app().LAUNCH_COMMANDS = {{"writer.exe", "writer"}, {"chat.exe", "chat"}, {"terminal.exe", "terminal"}};
    session().session_state = "active";
    // Of these four, only writer.exe and chat.exe can get a button: terminal.exe is on the
    // denylist below, and nocommand.exe is missing from LAUNCH_COMMANDS.
    session().current_session_featured_apps = {"writer.exe", "chat.exe", "terminal.exe", "nocommand.exe"};
    session().current_session_denylist = {"terminal.exe"};
    build_program_windows();
    writer_exe = join_path(temp_dir(), "apps/writer.exe");
    make_folders(parent_folder(writer_exe));
    // The file must exist with some content so that an icon can be taken from it; chat.exe gets no
    // such file, and so it has no icon.
    write_text(writer_exe, "MZ");
    sim::set_file_icon(writer_exe, {30, 120, 220, 255});
  }
  void TearDown() override {
    // Any open window list is hidden before the session is reset and the base fixture tears down.
    hide_window_list();
    reset_session_state();
    ProgramTest::TearDown();
  }
  // Icons come from background workers. This waits up to 30 s for them, then advances the headless
  // clock by one collect interval so the UI side takes in their results.
  void build_and_collect_icons() {
    build_strip();
    ASSERT_TRUE(wait_for_workers(30000));
    hl::advance(WORKER_COLLECT_INTERVAL_MS);
  }
  // at() throws when no button exists for the name, so asking for a missing app fails the test
  // instead of handing back an id.
  tk::ElementId button(const std::string& name) { return app_buttons().buttons.at(name).button; }
  // Returns an empty string when nothing has been logged yet.
  std::string last_log() { return log_messages().empty() ? "" : log_messages().back(); }
  // A running writer with windows (front first in z-order as added last).
  ProcessId writer_process() { return sim::add_process("writer.exe", {.executable_path = writer_exe}); }

  std::string writer_exe;
};

TEST_F(AppButtons, OneButtonPerAppWithItsIconArrivingFromAWorker) {
  writer_process();
  build_strip();
  // Apps denied for the session or without a command get none; names until icons come.
  ASSERT_EQ(app_buttons().buttons.size(), 2u);
  EXPECT_EQ(tk::text(button("writer.exe")), "writer");
  ASSERT_TRUE(wait_for_workers(30000));
  hl::advance(WORKER_COLLECT_INTERVAL_MS);

  const AppButton& writer = app_buttons().buttons.at("writer.exe");
  // Both a grey and a colour picture are needed; once they exist, the button's text is cleared and
  // it takes the icon width.
  ASSERT_TRUE(writer.grey && writer.colour);
  EXPECT_EQ(tk::text(writer.button), "");
  EXPECT_EQ(tk::element_rect(writer.button).width, STRIP_BUTTON_ICON_WIDTH);
  // chat.exe has no icon anywhere: a text button of the name.
  EXPECT_EQ(tk::text(button("chat.exe")), "chat");
  EXPECT_EQ(tk::element_rect(button("chat.exe")).width, STRIP_TEXT_BUTTON_WIDTH);

  // Grey at rest, colour under the pointer and while in front: the picture drawn.
  auto drawn = [&] {
    update_front_icon();
    tk::ImageRef picture;
    for (const hl::DrawOp& op : hl::paint_window(app().strip_window))
      if (op.op == hl::Op::Image && op.element == writer.button) picture = op.image;
    return picture;
  };
  // If the two pictures were the same, the grey/colour checks below would prove nothing.
  ASSERT_NE(writer.grey, writer.colour);
  EXPECT_EQ(drawn(), writer.grey);
  hl::hover(writer.button);
  EXPECT_EQ(drawn(), writer.colour);
  hl::pointer_out(app().strip_window);
  EXPECT_EQ(drawn(), writer.grey);
  // This adds a window to the process with the largest key in the simulated process table and
  // activates it. The expected front app shows that this is the writer.
  sim::activate(sim::add_window(sim::find_process(world().processes.rbegin()->first)->pid, "Draft"));
  EXPECT_EQ(drawn(), writer.colour);
  EXPECT_EQ(app_buttons().front_app, "writer.exe");
}

TEST_F(AppButtons, TheSessionTickLightsAndRecordsTheAppInFront) {
  // An allowlist is set so that the writer can count as the focus.
  session().current_session_allowlist = {"writer.exe", "chat.exe"};
  build_and_collect_icons();
  sim::activate(sim::add_window(writer_process(), "Draft"));
  session_tick();
  EXPECT_EQ(app_buttons().front_app, "writer.exe");
  ASSERT_TRUE(focus_state().current_focus);
  EXPECT_EQ(focus_state().current_focus->first, "writer.exe");
  // The strip in front again: the focus moves off, the writer stays lit while its
  // window shows.
  focus_window(window_handle(app().strip_window));
  session_tick();
  EXPECT_FALSE(focus_state().current_focus);
  EXPECT_EQ(app_buttons().front_app, "writer.exe");
}

TEST_F(AppButtons, ClickStartsRaisesAndPutsAway) {
  std::string registered = writer_exe;
  // The empty value name sets the key's default value, the registered path for writer.exe.
  sim::set_registry_text("HKCU\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\writer.exe", "", registered);
  build_and_collect_icons();

  // Not running: started through its command.
  hl::click(button("writer.exe"));
  // The first click on an app that is not running starts it once through ShellExecuteExW with its
  // command.
  EXPECT_EQ(sim::count_requests("ShellExecuteExW writer"), 1u);
  ASSERT_FALSE(pids_for_process("writer.exe").empty());
  ProcessId pid = *pids_for_process("writer.exe").begin();
  WindowHandle draft = sim::add_window(pid, "Draft");

  // Running, not in front: brought forward.
  focus_window(window_handle(app().strip_window));
  hl::click(button("writer.exe"));
  EXPECT_EQ(world().foreground, draft);
  EXPECT_EQ(last_log(), "Focused writer.exe");

  // In front (the strip itself now has the foreground): put away, then back.
  focus_window(window_handle(app().strip_window));
  hl::click(button("writer.exe"));
  EXPECT_TRUE(is_minimised(draft));
  EXPECT_EQ(last_log(), "Put writer.exe away again");
  hl::click(button("writer.exe"));
  EXPECT_FALSE(is_minimised(draft));
  EXPECT_EQ(world().foreground, draft);
  // After the recheck delay, front_app names the writer again now that its window is restored.
  hl::advance(STRIP_FRONT_RECHECK_MS);
  EXPECT_EQ(app_buttons().front_app, "writer.exe");

  // Windows refuses the focus: started instead, after saying so.
  focus_window(window_handle(app().strip_window));
  // Clearing the last real foreground stops the click from treating the writer as in front, so it
  // tries to focus the writer. The simulated world then refuses that focus, and the click must
  // fall back to a second launch.
  focus_state().last_real_foreground.reset();
  world().foreground_refused = true;
  hl::click(button("writer.exe"));
  EXPECT_EQ(sim::count_requests("ShellExecuteExW writer"), 2u);
  bool said = false;
  // All messages are scanned, not just the last, since more can be logged after this one.
  for (const auto& m : log_messages()) said |= m == "Windows refused focus for writer.exe \xE2\x80\x94 launching instead";
  EXPECT_TRUE(said);
}

TEST_F(AppButtons, TheWindowListOpensForSeveralWindowsAndHides250msAfterThePointerLeaves) {
  ProcessId pid = writer_process();
  build_and_collect_icons();
  WindowHandle only = sim::add_window(pid, "Only one");
  hl::hover(button("writer.exe"));
  // With only one window, hovering opens no list and window_list stays 0.
  EXPECT_EQ(app_buttons().window_list, 0u);  // one window: no list
  hl::pointer_out(app().strip_window);

  WindowHandle second = sim::add_window(pid, "Second draft");
  // A minimised window is still listed, so the list has three rows.
  WindowHandle third = sim::add_window(pid, "Third draft", {.minimised = true});
  hl::hover(button("writer.exe"));
  tk::WindowId list = app_buttons().window_list;
  ASSERT_TRUE(tk::window_exists(list));
  ASSERT_EQ(app_buttons().rows.size(), 3u);
  for (const char* title : {"Only one", "Second draft", "Third draft"})
    EXPECT_NE(hl::find_by_text(list, title), 0u) << title;
  EXPECT_EQ(app_buttons().thumbnails.size(), 3u);
  // Each thumbnail is drawn into the list, fitted and centred in its window's box.
  auto [list_x, list_y] = tk::screen_position(tk::root(list));
  for (auto [window, tile] : app_buttons().rows) {
    SCOPED_TRACE(window_title(window));
    const sim::Thumbnail* shown = nullptr;
    for (const auto& [id, t] : world().thumbnails)
      if (t.source == window) shown = &t;
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->destination, window_handle(list));
    EXPECT_TRUE(shown->visible);
    // The preview box is the tile's last child.
    const tk::ElementId box = tk::children(tile).back();
    auto [bx, by] = tk::screen_position(box);
    const tk::Rect r = tk::element_rect(box);
    const ScreenRect in_box{bx - list_x, by - list_y, bx - list_x + r.width, by - list_y + r.height};
    const ScreenRect& at = shown->rect;
    EXPECT_GE(at.left, in_box.left);
    EXPECT_GE(at.top, in_box.top);
    EXPECT_LE(at.right, in_box.right);
    EXPECT_LE(at.bottom, in_box.bottom);
    // The thumbnail is centred within 1 px. For example, with a 125-pixel-high box and a
    // 100-pixel-high picture, the gaps are 12 and 13, which differ by 1.
    EXPECT_LE(std::abs((at.left - in_box.left) - (in_box.right - at.right)), 1);
    EXPECT_LE(std::abs((at.top - in_box.top) - (in_box.bottom - at.bottom)), 1);
    // Fitted with its shape kept: the picture fills the box in at least one direction.
    EXPECT_TRUE(at.width() == in_box.width() || at.height() == in_box.height());
  }
  // Above the button, at least 8 pixels inside the screen.
  EXPECT_GE(tk::geometry(list).x, 8);
  // The list's bottom edge lies above the top of the writer button.
  EXPECT_LT(tk::geometry(list).y + tk::geometry(list).height, tk::screen_position(button("writer.exe")).second);

  hl::pointer_out(app().strip_window);
  // One millisecond short of the delay, the list is still open.
  hl::advance(WINDOW_LIST_HIDE_DELAY - 1);
  EXPECT_TRUE(tk::window_exists(list));
  // Entering the popup in time cancels the hide, even after four times the delay.
  hl::hover(tk::root(list));  // into the popup in time: it stays
  hl::advance(WINDOW_LIST_HIDE_DELAY * 4);
  EXPECT_TRUE(tk::window_exists(list));
  hl::pointer_out(list);
  hl::advance(WINDOW_LIST_HIDE_DELAY);
  EXPECT_FALSE(tk::window_exists(list));
  // Closing the list also takes away every thumbnail that was registered with the simulated world.
  EXPECT_TRUE(world().thumbnails.empty());

  // A quick move: the list hears the pointer come in before the button hears it go.
  hl::hover(button("writer.exe"));
  list = app_buttons().window_list;
  hl::hover(tk::root(list));
  // Here the list hears the pointer arrive before the strip hears it leave; the list must still
  // stay open.
  hl::pointer_out(app().strip_window);
  hl::advance(WINDOW_LIST_HIDE_DELAY * 2);
  EXPECT_TRUE(tk::window_exists(list));
  hl::pointer_out(list);
  hl::advance(WINDOW_LIST_HIDE_DELAY);
  EXPECT_FALSE(tk::window_exists(list));

  // Choosing a row brings that window forward; the cross only closes its window.
  hl::hover(button("writer.exe"));
  list = app_buttons().window_list;
  // Choosing a row restores the minimised window, brings it to the foreground and closes the list.
  hl::click(hl::find_by_text(list, "Third draft"));
  EXPECT_EQ(world().foreground, third);
  EXPECT_FALSE(is_minimised(third));
  EXPECT_FALSE(tk::window_exists(list));

  // The strip takes the focus back, and the pointer leaves before a fresh hover reopens the list.
  focus_window(window_handle(app().strip_window));
  hl::pointer_out(app().strip_window);
  hl::hover(button("writer.exe"));
  list = app_buttons().window_list;
  tk::ElementId second_tile = 0;
  for (auto [window, tile] : app_buttons().rows)
    if (window == second) second_tile = tile;
  ASSERT_NE(second_tile, 0u);
  // The cross is the first child of the tile's first child.
  tk::ElementId cross = tk::children(tk::children(second_tile).front()).front();
  hl::click(cross);
  // The cross posts WM_CLOSE exactly once to that window's handle, does not bring it forward, and
  // closes the list.
  EXPECT_EQ(sim::count_requests("PostMessageW " + std::to_string(second) + " WM_CLOSE"), 1u);
  EXPECT_NE(world().foreground, second);
  EXPECT_FALSE(tk::window_exists(list));
  (void)only;
}

TEST_F(AppButtons, AReaderHearsEachButtonByItsAppAndEachCrossByItsWindow) {
  ProcessId pid = writer_process();
  build_and_collect_icons();
  // Every control on the strip must be readable by a reader; each app button is read by its
  // display name, with the Button role.
  testing::expect_every_control_read(app().strip_window);
  for (const char* name : {"writer.exe", "chat.exe"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(tk::access::name(button(name)), app_display_name(name));
    EXPECT_EQ(tk::access::role(button(name)), tk::AccessRole::Button);
  }
  sim::add_window(pid, "First draft");
  sim::add_window(pid, "Second draft");
  hl::hover(button("writer.exe"));
  const tk::WindowId list = app_buttons().window_list;
  ASSERT_TRUE(tk::window_exists(list));
  // In the list, each row is named by its window title and each cross by "Close " plus the title,
  // both as buttons.
  testing::expect_every_control_read(list);
  for (const char* title : {"First draft", "Second draft"}) {
    SCOPED_TRACE(title);
    EXPECT_EQ(tk::access::role(testing::seen_named(list, title)), tk::AccessRole::Button);
    EXPECT_EQ(tk::access::role(testing::seen_named(list, std::string("Close ") + title)), tk::AccessRole::Button);
  }
}

TEST_F(AppButtons, TheWindowListOfManyWindowsKeepsItsTilesWideAndCountsTheRest) {
  ProcessId pid = writer_process();
  build_and_collect_icons();
  // Each of the 86 windows is 1600x1000, which is far more than one screen can hold at full size.
  for (int i = 0; i < 86; ++i) sim::add_window(pid, "Draft " + std::to_string(i), {.rect = {0, 0, 1600, 1000}});
  hl::hover(button("writer.exe"));
  tk::WindowId list = app_buttons().window_list;
  ASSERT_TRUE(tk::window_exists(list));
  const size_t shown = app_buttons().rows.size();
  EXPECT_GE(shown, 2u);
  EXPECT_LT(shown, 86u);
  // The list keeps its tiles at least WINDOW_PREVIEW_MIN_WIDTH wide. It shows only as many rows as
  // fit, with one thumbnail for each, and a label counts the rest: with 20 shown, the label is "66
  // more windows".
  EXPECT_EQ(app_buttons().thumbnails.size(), shown);
  for (auto [window, tile] : app_buttons().rows)
    EXPECT_GE(tk::element_rect(tk::children(tile).back()).width, WINDOW_PREVIEW_MIN_WIDTH);
  EXPECT_NE(hl::find_by_text(list, std::to_string(86 - shown) + " more windows"), 0u);
  // The list stays at least 8 px inside each side of the screen, so its width is at most the
  // screen width minus 16.
  EXPECT_LE(tk::geometry(list).width, tk::screen_size().first - 16);
  EXPECT_GE(tk::geometry(list).x, 8);
}

TEST_F(AppButtons, PreviewBoxesShrinkToFitTheScreen) {
  ProcessId pid = writer_process();
  const tk::Font font{"Segoe UI", -WINDOW_PREVIEW_TITLE_PX};
  WindowHandle wide = sim::add_window(pid, "W", {.rect = {0, 0, 1600, 1000}});
  WindowHandle tall = sim::add_window(pid, "T", {.rect = {0, 0, 500, 1000}});
  WindowHandle parked = sim::add_window(pid, "P", {.rect = {0, 0, 400, 1000}});
  set_minimised(parked, true);
  // This handle was never added to the simulated world, so it stands for an unknown window.
  WindowHandle gone = 0x1234;
  // This is the room the boxes may share across the screen.
  const int available = 1920 - 16 - 12;
  struct Case {
    int windows, width, height;
  } cases[] = {{8, 200, 125}, {9, 188, 118}, {12, 135, 84}};
  for (const auto& c : cases) {
    // For 9 windows: 1892 / 9 = 210 in integer division, and 210 - 10 - 12 = 188. For 8 windows
    // the result is 214, which is capped at WINDOW_PREVIEW_WIDTH, and the expected box is 200
    // wide.
    int largest = std::min(WINDOW_PREVIEW_WIDTH, available / c.windows - 10 - 12);
    // Heights keep the 200:125 shape of an unknown window. For example, 188 * 125 / 200 = 117.5
    // gives 118, and 135 gives 84.
    EXPECT_EQ(preview_box_size(gone, "G", font, largest), (std::pair{c.width, c.height})) << c.windows;
  }
  EXPECT_EQ(preview_box_size(wide, "W", font, 200), (std::pair{200, 125}));
  // A 500x1000 window gets the full 125 px height, and its width is 125 * 500 / 1000 = 62.5, shown
  // as 63.
  EXPECT_EQ(preview_box_size(tall, "T", font, 200), (std::pair{63, 125}));
  // A minimised window keeps the shape of its restored size; an unknown one the largest box.
  EXPECT_EQ(preview_box_size(parked, "P", font, 200), (std::pair{50, 125}));
  EXPECT_EQ(preview_box_size(gone, "G", font, 200), (std::pair{200, 125}));
  // Wide enough for the title's first two words and the cross.
  EXPECT_GT(preview_box_size(parked, "Shopping list for the weekend", font, 200).first, 50);
  EXPECT_EQ(fit_text("short", font, 500), "short");
  std::string cut = fit_text("a title much too long for a narrow box", font, 60);
  // The cut title ends with a marker and still fits within the 60 px limit.
  EXPECT_TRUE(cut.ends_with("\xE2\x80\xA6")) << cut;
  EXPECT_LE(tk::text_width(font, cut), 60);
}

TEST_F(AppButtons, TheFileBrowserAndProcessGroupsLightTheirButtons) {
  // The group named terminal holds chat.exe and shellhost.exe; terminal.exe itself is denied and
  // has no button.
  app().FRIENDLY_APP_NAMES = {{"terminal", {"chat.exe", "shellhost.exe"}}};
  build_and_collect_icons();
  ProcessId shell = sim::add_process("shellhost.exe");
  sim::activate(sim::add_window(shell, "Prompt"));
  // When shellhost.exe is in front, the button lit is the one for chat.exe, its group member on
  // the strip.
  EXPECT_EQ(app_in_front_on_the_strip(), "chat.exe");

  session().current_session_featured_apps.insert("explorer.exe");
  app().LAUNCH_COMMANDS["explorer.exe"] = "explorer";
  // The strip is rebuilt so that explorer.exe gets a button of its own.
  build_and_collect_icons();
  ProcessId explorer = sim::add_process("explorer.exe");
  sim::activate(sim::add_window(explorer, "", {.class_name = "Progman"}));
  // A Progman window of explorer.exe gives no front app, while a CabinetWClass window of it lights
  // the explorer button.
  EXPECT_EQ(app_in_front_on_the_strip(), std::nullopt);
  sim::activate(sim::add_window(explorer, "Documents", {.class_name = "CabinetWClass"}));
  EXPECT_EQ(app_in_front_on_the_strip(), "explorer.exe");
}

TEST_F(AppButtons, StickyNotesAreReadOneAtATimeAtMostEvery15Seconds) {
  ProcessId notes = sim::add_process(STICKY_NOTES);
  // Without windows nothing runs.
  maybe_read_note_titles(steady_now_ms());
  EXPECT_TRUE(world().child_runs.empty());

  WindowHandle a = sim::add_window(notes, "Sticky Notes");
  WindowHandle b = sim::add_window(notes, "Sticky Notes");
  std::string long_line(90, 'x');
  world().child_answer = [&](const sim::ChildRun& run) -> std::optional<std::string> {
    // The answer holds lines of the form handle, tab, title. It adds padding, an over-long title,
    // a line with no tab, and a line whose handle is no note window and whose title is blank.
    return std::to_string(a) + "\t  Groceries  \r\n" + std::to_string(b) + "\t" + long_line + "\r\nnoise\n42\t \n";
  };
  int64_t t0 = steady_now_ms();
  maybe_read_note_titles(t0);
  // A reading is already under way, so this call starts no second run.
  maybe_read_note_titles(t0);  // busy: no second run
  ASSERT_TRUE(wait_for_workers(30000));
  EXPECT_EQ(world().child_runs.size(), 1u);
  // Titles change only once the UI side collects the worker's result, not when the run finishes.
  EXPECT_EQ(title_for_people(STICKY_NOTES, a, "Sticky Notes"), "Sticky Notes");  // not merged before collection
  hl::advance(WORKER_COLLECT_INTERVAL_MS);
  const sim::ChildRun& run = world().child_runs.front();
  EXPECT_EQ(run.program, "C:\\Windows\\System32\\WindowsPowerShell\\v1.0\\powershell.exe");
  std::string listed;
  for (const auto& w : windows_for_process(STICKY_NOTES)) listed += (listed.empty() ? "" : ",") + std::to_string(w.window);
  // The run is told which windows to read through one environment variable, listing their handles
  // joined by commas.
  EXPECT_EQ(run.extra_environment,
            (std::vector<std::pair<std::string, std::string>>{{"HUSHDEN_NOTE_WINDOWS", listed}}));
  EXPECT_EQ(title_for_people(STICKY_NOTES, a, "Sticky Notes"), "Groceries");
  // The 90-character line is cut to 79 characters plus a marker; the padded "Groceries" line was
  // trimmed.
  EXPECT_EQ(title_for_people(STICKY_NOTES, b, "Sticky Notes"), std::string(79, 'x') + "\xE2\x80\xA6");
  // Read titles apply only to the notes program, never to another program's window with the same
  // handle.
  EXPECT_EQ(title_for_people("writer.exe", a, "Sticky Notes"), "Sticky Notes");
  // Another program's title shows with its control characters blanked, C1 ones too.
  EXPECT_EQ(title_for_people("writer.exe", a, "Draft\x1b[2J\xC2\x85\xC2\x9B" "end\tx"), "Draft [2J  end x");

  // One millisecond before the reread interval ends, no new run starts.
  maybe_read_note_titles(t0 + NOTE_REREAD_SECONDS * 1000 - 1);
  EXPECT_EQ(world().child_runs.size(), 1u);
  // A failing run keeps the lines and says why.
  world().child_run_ms = NOTE_READ_TIMEOUT_SECONDS * 1000 + 1;
  maybe_read_note_titles(t0 + NOTE_REREAD_SECONDS * 1000);
  ASSERT_TRUE(wait_for_workers(30000));
  hl::advance(WORKER_COLLECT_INTERVAL_MS);
  EXPECT_EQ(world().child_runs.size(), 2u);
  EXPECT_EQ(title_for_people(STICKY_NOTES, a, "Sticky Notes"), "Groceries");
  bool said = false;
  for (const auto& m : log_messages()) said |= m.starts_with("Could not read the notes' first lines: timed out");
  EXPECT_TRUE(said);
  EXPECT_FALSE(app_buttons().note_reading_busy);
}

TEST_F(AppButtons, NotesAreNotReadWhileEveryNoteProcessIsSuspended) {
  ProcessId asleep = sim::add_process(STICKY_NOTES, {.suspended = true});
  WindowHandle note = sim::add_window(asleep, "Sticky Notes");
  world().child_answer = [&](const sim::ChildRun&) -> std::optional<std::string> {
    return std::to_string(note) + "\tGroceries\n";
  };
  const int64_t t0 = steady_now_ms();
  maybe_read_note_titles(t0);
  ASSERT_TRUE(wait_for_workers(30000));
  // No run starts while the only notes process is suspended, and the busy flag stays clear.
  EXPECT_TRUE(world().child_runs.empty());
  EXPECT_FALSE(app_buttons().note_reading_busy);
  // A second note process that is awake: read at once, the skipped try not counting
  // as a reading.
  sim::add_process(STICKY_NOTES);
  // Only 1 ms later a reading takes place, so the skipped try did not start the reread wait.
  maybe_read_note_titles(t0 + 1);
  ASSERT_TRUE(wait_for_workers(30000));
  hl::advance(WORKER_COLLECT_INTERVAL_MS);
  EXPECT_EQ(world().child_runs.size(), 1u);
  EXPECT_EQ(title_for_people(STICKY_NOTES, note, "Sticky Notes"), "Groceries");
}

TEST_F(AppButtons, DetachedNotesPairOnlyWithOneClearFrame) {
  using Sized = std::vector<std::pair<WindowHandle, std::pair<int, int>>>;
  // One clear pair; two equal frames with two equal notes stay unpaired (ties).
  EXPECT_EQ(pair_notes_with_frames(Sized{{1, {340, 400}}}, Sized{{11, {320, 380}}}),
            (std::map<WindowHandle, WindowHandle>{{1, 11}}));
  EXPECT_TRUE(pair_notes_with_frames(Sized{{1, {340, 400}}, {2, {340, 400}}},
                                     Sized{{11, {320, 380}}, {12, {320, 380}}})
                  .empty());
  // Too different in size, or larger than the frame: no score.
  EXPECT_TRUE(pair_notes_with_frames(Sized{{1, {400, 400}}}, Sized{{11, {320, 380}}}).empty());
  // Here the second window is wider than the first, and no pair is made.
  EXPECT_TRUE(pair_notes_with_frames(Sized{{1, {300, 400}}}, Sized{{11, {320, 380}}}).empty());
}

}  // namespace
}  // namespace hushden
