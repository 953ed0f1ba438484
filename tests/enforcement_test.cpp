// Which apps are blocked, the pass that minimises them, clearing the desk, the
// hidden Windows taskbar and learning how to open apps, against the simulated Windows.
#include <algorithm>
#include <stdexcept>

#include "app/startup.h"
#include "catalogue/apps.h"
#include "history/history.h"
#include "session/enforcement.h"
#include "session/focus.h"
#include "session/state.h"
#include "settings/appconfig.h"
#include "support/fixture.h"
#include "support/session_setup.h"
#include "winlayer/sim/sim.h"
#include "winlayer/window_events.h"

namespace hushden {
namespace {

// Tests decide which apps a session blocks, and check the passes that minimise them against the
// simulated Windows layer, clearing the desk, hiding the Windows taskbar and learning launch
// commands. Each test starts from the Enforcement fixture, which resets focus state and starts a
// session whose allowlist holds the essentials and winword.exe. The test then adds processes and
// windows through sim. It calls the code under test: app_blocked, enforce_blocking,
// enforce_blocking_on_changes, or the start and finish of clearing the desk. Finally it reads back
// window flags, the requests sim recorded and the log lines. HELPER is the webview helper name
// whose blocking follows the process that started it.
const std::string HELPER = "msedgewebview2.exe";

// Shared fixture: every test here and in Learning begins with an empty simulated desk and a
// running session that allows winword.exe.
class Enforcement : public testing::ProgramTest {
 protected:
  // The base fixture's SetUp runs first, then focus state is reset, so the session starts from a
  // clean focus record.
  void SetUp() override {
    ProgramTest::SetUp();
    reset_focus_state();
    // A session for "write": the essentials and winword.exe.
    testing::running_session_allowing({"winword.exe"});
  }

  // Dereferences the sim lookup directly, so it may only be asked about a window that still
  // exists; a destroyed handle would give a null pointer.
  static bool minimised(WindowHandle w) { return sim::find_window(w)->minimised; }

  // An app with one ordinary window; answers the window.
  static WindowHandle app_window(const std::string& name, const std::string& title, sim::Process options = {}) {
    // Options such as pid, parent or denies_access go to the process, not the window, so a test
    // can fix the pid or the ancestry of the app that owns the window.
    return sim::add_window(sim::add_process(name, options), title);
  }

  // Keeps only the minimise and warning lines, in log order, so tests can compare exact sequences
  // while other log output is ignored.
  std::vector<std::string> minimised_lines() const {
    std::vector<std::string> out;
    for (const auto& m : log_messages())
      if (m.starts_with("Minimised:") || m.starts_with("WARNING:")) out.push_back(m);
    return out;
  }
};

// Blocking is judged from the session's denylist and block mode together with the allowlist set up
// by the fixture.
TEST_F(Enforcement, WhetherAnAppIsBlocked) {
  struct Case {
    const char* name;
    std::set<std::string> denylist;
    const char* mode;
    bool blocked;
  };
  // In whitelist mode an app is blocked unless allowed, and the denylist overrides the allowlist.
  // In off mode only denylisted apps are blocked. svchost.exe and osk.exe stay unblocked in both
  // modes, even when denylisted.
  const Case cases[] = {
      {"chrome.exe", {}, "whitelist", true},
      {"winword.exe", {}, "whitelist", false},
      {"winword.exe", {"winword.exe"}, "whitelist", true},  // dismissed beats allowed
      {"explorer.exe", {}, "whitelist", true},              // judged like any app
      {"svchost.exe", {"svchost.exe"}, "whitelist", false},  // never an app
      {"osk.exe", {"osk.exe"}, "whitelist", false},          // always available
      {"chrome.exe", {}, "off", false},
      {"slack.exe", {"slack.exe"}, "off", true},
      {"osk.exe", {"osk.exe"}, "off", false},
  };
  // Each case overwrites both the denylist and the mode, so no case inherits these fields from the
  // one before it.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " in mode " + c.mode);
    session().current_session_denylist = c.denylist;
    session().current_session_block_mode = c.mode;
    EXPECT_EQ(app_blocked(c.name), c.blocked);
  }
}

// A helper's verdict is taken from its ancestors, not from its own name. Six ancestor depths are
// tried, along with missing, ended and unreadable parents.
TEST_F(Enforcement, AWebviewHelperGoesWithTheAppThatStartedIt) {
  ProcessId word = sim::add_process("winword.exe");
  ProcessId chrome = sim::add_process("chrome.exe");
  // A helper under `helpers_between` further helpers, the top one started by parent.
  auto helper_under = [&](ProcessId parent, int helpers_between) {
    for (int i = 0; i < helpers_between; ++i) parent = sim::add_process(HELPER, {.parent = parent});
    return sim::add_process(HELPER, {.parent = parent});
  };
  // The orphan is created while its parent still runs and the parent then ends, so its recorded
  // parent id points at no live process.
  ProcessId gone = sim::add_process("winword.exe");
  ProcessId orphan = helper_under(gone, 0);
  sim::end_process(gone);
  struct Case {
    const char* what;
    ProcessId helper;
    bool blocked;
  };
  const Case cases[] = {
      {"started by the allowed app", helper_under(word, 0), false},
      {"the allowed app as the fourth ancestor", helper_under(word, 3), false},
      {"the allowed app as the fifth ancestor", helper_under(word, 4), false},
      {"the allowed app as the sixth ancestor", helper_under(word, 5), true},
      {"started by a blocked app", helper_under(chrome, 2), true},
      {"without a parent", sim::add_process(HELPER), true},
      {"whose parent has ended", orphan, true},
      {"that denies access", sim::add_process(HELPER, {.parent = word, .denies_access = true}), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(app_blocked(HELPER, c.helper), c.blocked);
    // The second call must agree with the first, whether the answer is recomputed or taken from
    // what the first call stored.
    EXPECT_EQ(app_blocked(HELPER, c.helper), c.blocked);  // and so again from the cache
  }
  // Without a process id, nothing shows which app started the helper, and the helper name alone is
  // blocked.
  EXPECT_TRUE(app_blocked(HELPER));  // no process to go by
}

// A process id that comes back under a different process must not reuse the verdict given to the
// old one.
TEST_F(Enforcement, AReusedProcessIdIsLookedAtAfresh) {
  ProcessId word = sim::add_process("winword.exe");
  ProcessId chrome = sim::add_process("chrome.exe");
  ProcessId helper = sim::add_process(HELPER, {.parent = word});
  WindowHandle first = sim::add_window(helper, "Sign in");
  EXPECT_FALSE(app_blocked(HELPER, helper));
  enforce_blocking();
  EXPECT_FALSE(minimised(first));

  // Time passes before the old process ends and its id is reused.
  sim::advance_clock_ms(5000);
  sim::end_process(helper);
  // Asserted rather than expected: if sim handed out another pid, the rest of the test would not
  // exercise reuse at all.
  ASSERT_EQ(sim::add_process(HELPER, {.pid = helper, .parent = chrome}), helper);
  WindowHandle second = sim::add_window(helper, "Sign in");
  EXPECT_TRUE(app_blocked(HELPER, helper));
  enforce_blocking();
  EXPECT_TRUE(minimised(second));

  // The same for a plain app: the window of the new process is judged by its own name.
  WindowHandle doc = app_window("winword.exe", "Doc", {.pid = 3000});
  enforce_blocking();
  EXPECT_FALSE(minimised(doc));
  sim::advance_clock_ms(5000);
  sim::end_process(3000);
  WindowHandle page = app_window("chrome.exe", "Page", {.pid = 3000});
  enforce_blocking();
  EXPECT_TRUE(minimised(page));
}

// Shows which windows of a blocked app count: its top-level windows are minimised, while its owned
// and tool windows are left. Nothing is closed, hidden or posted to.
TEST_F(Enforcement, APassMinimisesBlockedAppsOnlyAndNeverClosesAnything) {
  WindowHandle doc = app_window("winword.exe", "Doc");
  ProcessId chrome = sim::add_process("chrome.exe");
  WindowHandle page = sim::add_window(chrome, "Page");
  WindowHandle second_page = sim::add_window(chrome, "Other page");
  WindowHandle find = sim::add_window(chrome, "Find", {.owner = page});
  WindowHandle palette = sim::add_window(chrome, "Palette", {.ex_style = sim::WS_EX_TOOLWINDOW});
  WindowHandle keyboard = app_window("osk.exe", "Keyboard");
  WindowHandle task_manager = app_window("taskmgr.exe", "Task Manager");  // an essential

  enforce_blocking();
  EXPECT_FALSE(minimised(doc));
  EXPECT_TRUE(minimised(page));
  EXPECT_TRUE(minimised(second_page));
  // The owned Find dialog and the tool-window palette are not treated as app windows, so they stay
  // up although chrome.exe is blocked.
  EXPECT_FALSE(minimised(find));
  EXPECT_FALSE(minimised(palette));
  EXPECT_FALSE(minimised(keyboard));
  EXPECT_FALSE(minimised(task_manager));
  // One line per app, not per window: chrome's two minimised windows give a single log line.
  EXPECT_EQ(minimised_lines(), std::vector<std::string>{"Minimised: chrome.exe"});
  // The pass records no PostMessageW requests.
  EXPECT_EQ(sim::count_requests("PostMessageW"), 0u);
  // Minimised windows must stay both existing and visible, and the blocked process must still run.
  for (WindowHandle w : {doc, page, second_page, find, palette, keyboard, task_manager})
    EXPECT_TRUE(sim::find_window(w) && sim::find_window(w)->visible);
  EXPECT_TRUE(sim::find_process(chrome));
}

// Repeat passes over windows already minimised cost no calls into Windows. A window the user
// brings back is minimised and logged again.
TEST_F(Enforcement, AnAppLeftMinimisedCostsNothingAndARestoredWindowGoesAgain) {
  WindowHandle page = app_window("chrome.exe", "Page");
  sim::add_window(sim::add_process("slack.exe"), "Chat", {.minimised = true});

  enforce_blocking();
  EXPECT_TRUE(minimised(page));
  // Snapshot of every request sim has recorded so far; the three passes below must add none.
  size_t requests = sim::world().requests.size();
  for (int i = 0; i < 3; ++i) enforce_blocking();
  EXPECT_EQ(sim::world().requests.size(), requests);
  EXPECT_EQ(minimised_lines(), std::vector<std::string>{"Minimised: chrome.exe"});

  // Activation un-minimises the page, so the next pass must minimise it again and log a second
  // line.
  sim::activate(page);  // the user restores it
  enforce_blocking();
  EXPECT_TRUE(minimised(page));
  EXPECT_EQ(minimised_lines(), (std::vector<std::string>{"Minimised: chrome.exe", "Minimised: chrome.exe"}));
}

// enforce_blocking_on_changes is driven once per simulated second. The first call judges
// everything; after that it reacts to changes and to its own periodic sweep.
TEST_F(Enforcement, TheSecondBySecondLookJudgesWhatCameForwardAndSweepsNowAndThen) {
  WindowHandle page = app_window("chrome.exe", "Page");
  WindowHandle doc = app_window("winword.exe", "Doc");
  // Starts hidden, so it stays out of the first look and is only caught later, once shown.
  WindowHandle later = sim::add_window(sim::add_process("slack.exe"), "Chat", {.visible = false});
  auto next_second = [] {
    sim::advance_clock_ms(1000);
    enforce_blocking_on_changes();
  };
  // No earlier look exists to compare with, so this call judges every window and minimises the
  // page.
  enforce_blocking_on_changes();  // the first look judges every window
  EXPECT_TRUE(minimised(page));
  next_second();
  // Taken after one quiet second, so the next second's cost is measured on its own: one listing
  // plus one query for the put-away page.
  const uint64_t calls = windows_calls_made();
  next_second();
  // A quiet second: one look at the list, one question for the window put away.
  EXPECT_EQ(windows_calls_made() - calls, 2u);

  // Activation brings the page to the front, which the change-driven look notices next second.
  sim::activate(page);  // restored by hand: it comes to the front
  next_second();
  EXPECT_TRUE(minimised(page));
  // Restored where it stood, nothing in front of it moved: it was put away, so it is
  // asked after every second.
  sim::Window* in_place = sim::find_window(page);
  in_place->minimised = false;
  in_place->rect = in_place->normal_rect;
  next_second();
  EXPECT_TRUE(minimised(page));
  EXPECT_EQ(minimised_lines(), (std::vector<std::string>{"Minimised: chrome.exe", "Minimised: chrome.exe",
                                                         "Minimised: chrome.exe"}));

  // Shown behind the others, nothing moved in front: the sweep finds it.
  sim::show_window(later);
  // Steps whole seconds until the hidden-then-shown window is minimised. It gives up after
  // ENFORCEMENT_SWEEP_MS of simulated time, so a sweep must reach it within that span.
  int64_t waited = 0;
  while (!minimised(later) && waited < ENFORCEMENT_SWEEP_MS) {
    next_second();
    waited += 1000;
  }
  EXPECT_TRUE(minimised(later));
  EXPECT_LE(waited, ENFORCEMENT_SWEEP_MS);

  // Dismissing an app takes effect at the next second, and a paused tick (a quick
  // check) is followed by a look at every window.
  session().current_session_denylist.insert("winword.exe");
  // The denylist is read afresh on each look, so winword.exe, allowed until now, is minimised one
  // second after being dismissed.
  next_second();
  EXPECT_TRUE(minimised(doc));
  // Spotify appears behind the others, so no front change reveals it. The 60-second jump is the
  // paused tick, after which the look must judge every window and catch it.
  sim::show_window(sim::add_window(sim::add_process("spotify.exe"), "Music", {.visible = false}));
  sim::advance_clock_ms(60000);
  enforce_blocking_on_changes();
  EXPECT_EQ(minimised_lines().back(), "Minimised: spotify.exe");
}

// The same in-place restore, this time with window event listening running. The restore makes no
// event, yet the window still goes down the next second.
TEST_F(Enforcement, ListeningToWindowEventsAWindowRestoredInPlaceWithItsEventLostGoesDownTheNextSecond) {
  WindowHandle page = app_window("chrome.exe", "Page");
  // The callback ignores every event; the test only needs listening to be active while the looks
  // run.
  ASSERT_TRUE(start_window_events([](WindowHandle, WindowEvent) {}));
  auto next_second = [] {
    sim::advance_clock_ms(1000);
    enforce_blocking_on_changes();
  };
  enforce_blocking_on_changes();
  ASSERT_TRUE(minimised(page));
  next_second();
  sim::Window* in_place = sim::find_window(page);
  in_place->minimised = false;
  in_place->rect = in_place->normal_rect;
  next_second();
  EXPECT_TRUE(minimised(page));
  // Stops listening so the event source does not carry over into later tests.
  stop_window_events();
}

// same_windows_since reports the time from which the set of windows, ignoring their order, has
// stayed unchanged.
TEST_F(Enforcement, TheLooksTellSinceWhenTheSameWindowsStood) {
  WindowHandle doc = app_window("winword.exe", "Doc");
  // With no look taken yet there is nothing to compare, so the answer is empty.
  EXPECT_EQ(same_windows_since(), std::nullopt);  // no look yet
  enforce_blocking_on_changes();
  const int64_t first = sim::world().steady_ms;
  EXPECT_EQ(same_windows_since(), first);
  sim::advance_clock_ms(1000);
  // Only the order changes, so the time stays at the first look.
  sim::activate(doc);  // the same windows in another order
  enforce_blocking_on_changes();
  EXPECT_EQ(same_windows_since(), first);

  sim::advance_clock_ms(1000);
  WindowHandle page = app_window("chrome.exe", "Page");  // one comes...
  enforce_blocking_on_changes();
  // A new window changes the set, and the time moves to this look. Removing it changes the set
  // again.
  EXPECT_EQ(same_windows_since(), sim::world().steady_ms);
  sim::advance_clock_ms(1000);
  sim::destroy_window(page);  // ...and goes
  enforce_blocking_on_changes();
  EXPECT_EQ(same_windows_since(), sim::world().steady_ms);

  // Three seconds with no look makes the last result lapse, and the answer becomes empty again.
  sim::advance_clock_ms(3 * 1000);  // the looks lapsed (a quick check)
  EXPECT_EQ(same_windows_since(), std::nullopt);
}

// In off mode the allowlist plays no part: it is cleared, and only the denylisted slack.exe is
// minimised, while osk.exe stays up.
TEST_F(Enforcement, BlockModeOffMinimisesOnlyDismissedApps) {
  session().current_session_block_mode = "off";
  session().current_session_allowlist.clear();
  session().current_session_denylist = {"slack.exe", "osk.exe"};
  WindowHandle page = app_window("chrome.exe", "Page");
  WindowHandle chat = app_window("slack.exe", "Chat");
  WindowHandle keyboard = app_window("osk.exe", "Keyboard");
  enforce_blocking();
  EXPECT_FALSE(minimised(page));
  EXPECT_TRUE(minimised(chat));
  EXPECT_FALSE(minimised(keyboard));
}

// The same helper name gets opposite verdicts depending on whether its parent is allowed.
TEST_F(Enforcement, AHelperStartedByAnAllowedAppStaysInView) {
  ProcessId word = sim::add_process("winword.exe");
  ProcessId chrome = sim::add_process("chrome.exe");
  WindowHandle inside_word = sim::add_window(sim::add_process(HELPER, {.parent = word}), "Add-in");
  WindowHandle inside_chrome = sim::add_window(sim::add_process(HELPER, {.parent = chrome}), "Add-in");
  enforce_blocking();
  EXPECT_FALSE(minimised(inside_word));
  EXPECT_TRUE(minimised(inside_chrome));
}

// A blocked child of an allowed parent is minimised with a warning. Over two passes and two
// updater processes under winword.exe, the warning appears once for the pair (winword.exe,
// updater.exe).
TEST_F(Enforcement, ABlockedChildOfAnAllowedAppWarnsOncePerPair) {
  ProcessId word = sim::add_process("winword.exe");
  WindowHandle updater = app_window("updater.exe", "Updating", {.parent = word});
  WindowHandle second_updater = app_window("updater.exe", "Updating", {.parent = word});
  // This updater's parent, chrome.exe, is not allowed, so it is minimised without a warning.
  WindowHandle from_chrome = app_window("updater.exe", "Updating", {.parent = sim::add_process("chrome.exe")});
  // The first pass minimises all three updaters and the second minimises the two re-activated
  // ones: 3 + 2 = 5 minimise lines, but one warning.
  enforce_blocking();
  sim::activate(updater);
  sim::activate(second_updater);
  enforce_blocking();
  EXPECT_TRUE(minimised(from_chrome));
  // The warning names the parent by its display name, which is why the expected text is built with
  // app_display_name.
  const std::string warning = "WARNING: minimised updater.exe, which winword.exe started. If " +
                              app_display_name("winword.exe") +
                              " misbehaves in a session, updater.exe may be a helper it needs -- see EMBEDDED_HELPERS.";
  auto lines = minimised_lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), warning), 1) << ::testing::PrintToString(lines);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Minimised: updater.exe"), 5);
}

// A child carrying its parent's own name is never taken for a helper, so it gets only the plain
// minimise line.
TEST_F(Enforcement, AChildWithItsParentsNameNeverWarns) {
  // winword.exe dismissed but still among the allowed: its own child is minimised quietly.
  session().current_session_denylist = {"winword.exe"};
  ProcessId word = sim::add_process("winword.exe");
  WindowHandle child = app_window("winword.exe", "Doc", {.parent = word});
  enforce_blocking();
  EXPECT_TRUE(minimised(child));
  EXPECT_EQ(minimised_lines(), std::vector<std::string>{"Minimised: winword.exe"});
}

// Store apps are judged by their own names but minimised through the frame window they run in. The
// frame host's own window is left alone.
TEST_F(Enforcement, StoreAppsGoThroughTheirFrames) {
  sim::StoreApp todo = sim::add_store_app("microsoft.todos.exe", "To Do");
  sim::StoreApp photos = sim::add_store_app("microsoft.photos.exe", "Photos");
  // The frame host process is the one that owns the To Do frame; the window added here belongs to
  // that host, not to either app.
  ProcessId host = sim::world().windows[todo.frame].pid;
  WindowHandle host_window = sim::add_window(host, "Frame host's own window");
  // Allowing Photos by name keeps its frame up, although it shares the frame host with To Do.
  session().current_session_allowlist.insert("microsoft.photos.exe");
  enforce_blocking();
  EXPECT_TRUE(minimised(todo.frame));
  EXPECT_FALSE(minimised(photos.frame));
  EXPECT_FALSE(minimised(host_window));
  EXPECT_EQ(minimised_lines(), std::vector<std::string>{"Minimised: microsoft.todos.exe (in its frame)"});
  // Its content now stands alone under the frame's title; it is never minimised itself.
  enforce_blocking();
  EXPECT_EQ(minimised_lines().size(), 1u);
}

// Folder windows of explorer.exe follow the allowlist, while the taskbar and the desktop are never
// minimised in either case.
TEST_F(Enforcement, FileBrowserWindowsFollowExplorerOnTheAllowlist) {
  for (bool allowed : {false, true}) {
    SCOPED_TRACE(allowed ? "explorer.exe allowed" : "explorer.exe not allowed");
    // sim and enforcement state are reset on each loop, but the log is not, which is why the check
    // after the loop sees both iterations.
    sim::reset();
    reset_enforcement_state();
    if (allowed) session().current_session_allowlist.insert("explorer.exe");
    else session().current_session_allowlist.erase("explorer.exe");
    ProcessId shell = sim::add_process("explorer.exe");
    WindowHandle folder = sim::add_window(shell, "Documents", {.class_name = "CabinetWClass"});
    WindowHandle taskbar = sim::add_window(shell, "", {.class_name = "Shell_TrayWnd"});
    WindowHandle desktop = sim::add_window(shell, "Program Manager", {.class_name = "Progman"});
    enforce_blocking();
    EXPECT_EQ(minimised(folder), !allowed);
    EXPECT_FALSE(minimised(taskbar));
    EXPECT_FALSE(minimised(desktop));
  }
  // Only the not-allowed iteration minimised a folder, so a single line for both iterations.
  EXPECT_EQ(minimised_lines(), std::vector<std::string>{"Minimised: a File Explorer window"});
}

// A process that vanishes mid-pass or refuses access must not stop the pass before the windows
// after it.
TEST_F(Enforcement, ProcessesThatEndOrDenyAccessDoNotStopThePass) {
  ProcessId word = sim::add_process("winword.exe");
  // The window disappears once listed, so the pass finds it gone and logs nothing for chrome.exe.
  WindowHandle vanishing = app_window("chrome.exe", "Page", {.vanishes_when_listed = true});
  WindowHandle locked = app_window("slack.exe", "Chat", {.denies_access = true});
  WindowHandle helper = app_window(HELPER, "Add-in", {.parent = word, .denies_access = true});
  WindowHandle last = app_window("spotify.exe", "Music");
  enforce_blocking();
  EXPECT_EQ(sim::find_window(vanishing), nullptr);
  // Access is refused, but the name still comes from the process list, so slack.exe is judged as
  // blocked.
  EXPECT_TRUE(minimised(locked));  // named by the list of processes
  // Although its parent is the allowed winword.exe, the refused access hides that ancestry, so the
  // helper is blocked.
  EXPECT_TRUE(minimised(helper));  // its ancestry cannot be read
  EXPECT_TRUE(minimised(last));
  auto lines = minimised_lines();
  // Sorted because this test does not fix the order in which windows are handled.
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{"Minimised: msedgewebview2.exe", "Minimised: slack.exe",
                                             "Minimised: spotify.exe"}));
}

// top_level_app_window is the cheap test; for each kind of window it must give the same answer as
// looks_like_an_app_window.
TEST_F(Enforcement, TheQuickAppWindowTestAgreesWithTheFullOne) {
  ProcessId p = sim::add_process("app.exe");
  WindowHandle main = sim::add_window(p, "Main");
  std::vector<WindowHandle> windows = {
      main,
      sim::add_window(p, "Hidden", {.visible = false}),
      sim::add_window(p, "Parked", {.minimised = true}),
      sim::add_window(p, "Tool", {.ex_style = sim::WS_EX_TOOLWINDOW}),
      sim::add_window(p, "Owned", {.owner = main}),
      sim::add_window(p, "Owned app", {.style = sim::WS_POPUP, .ex_style = sim::WS_EX_APPWINDOW, .owner = main}),
      sim::add_window(p, "Tool app", {.ex_style = sim::WS_EX_TOOLWINDOW | sim::WS_EX_APPWINDOW}),
      sim::add_window(p, "Captionless", {.style = sim::WS_POPUP}),
      sim::add_window(p, "Zero", {.rect = {10, 10, 10, 300}}),
      sim::add_window(p, "Hidden app", {.ex_style = sim::WS_EX_APPWINDOW, .visible = false}),
  };
  // A handle whose window was destroyed is included, so both tests must also agree on a window
  // that no longer exists.
  WindowHandle gone = sim::add_window(p, "Gone");
  sim::destroy_window(gone);
  windows.push_back(gone);
  for (WindowHandle w : windows) {
    SCOPED_TRACE(sim::find_window(w) ? sim::find_window(w)->title : "a window that is gone");
    EXPECT_EQ(top_level_app_window(w), looks_like_an_app_window(w));
  }
}

// Clearing the desk minimises apps whatever their allowlist status. It skips always-available
// apps, system processes, Hushden's own window and the taskbar.
TEST_F(Enforcement, ClearingTheDeskPutsEveryAppAway) {
  WindowHandle doc = app_window("winword.exe", "Doc");  // allowed, put away all the same
  WindowHandle page = app_window("chrome.exe", "Page");
  WindowHandle keyboard = app_window("osk.exe", "Keyboard");
  WindowHandle service = app_window("svchost.exe", "Service");
  // sim::world().pid is the program's own process, so this window stands for Hushden itself.
  WindowHandle own = sim::add_window(sim::world().pid, "Hushden");
  sim::StoreApp notes = sim::add_store_app("microsoft.notes.exe", "Sticky Notes");
  ProcessId shell = sim::add_process("explorer.exe");
  WindowHandle folder = sim::add_window(shell, "Documents", {.class_name = "CabinetWClass"});
  WindowHandle taskbar = sim::add_window(shell, "Taskbar", {.class_name = "Shell_TrayWnd"});
  // Already minimised, so it is not counted: the 4 in the log are doc, page, the Sticky Notes
  // frame and the folder.
  sim::add_window(sim::add_process("slack.exe"), "Chat", {.minimised = true});

  // Clearing takes two calls: start sends the requests and returns a MinimiseRequest, and finish
  // waits on that same request.
  MinimiseRequest request = start_clearing_the_desk();
  finish_clearing_the_desk(request);
  for (WindowHandle w : {doc, page, notes.frame, folder}) EXPECT_TRUE(minimised(w));
  for (WindowHandle w : {keyboard, service, own, taskbar}) EXPECT_FALSE(minimised(w));
  EXPECT_EQ(log_messages().back(), "Cleared the desk: 4 app(s) put away");
}

// Twenty apps are asked with posted messages rather than one blocking call each, so the wait is
// shared.
TEST_F(Enforcement, ClearingTheDeskAsksEveryAppAtOnceAndWaitsForThemTogether) {
  std::vector<WindowHandle> desk;
  for (int i = 0; i < 20; ++i) desk.push_back(app_window("app" + std::to_string(i) + ".exe", "Window"));
  const int64_t before = steady_now_ms();
  MinimiseRequest request = start_clearing_the_desk();
  // Asked and not waited for: the apps minimise while the strip is built.
  for (WindowHandle w : desk) EXPECT_FALSE(minimised(w));
  // Starting neither advances the clock nor finds any window minimised yet: the requests are
  // posted, not awaited.
  EXPECT_EQ(steady_now_ms(), before);
  finish_clearing_the_desk(request);
  for (WindowHandle w : desk) EXPECT_TRUE(minimised(w));
  // Each app was asked without waiting for it; one look found them all done.
  EXPECT_EQ(sim::count_requests("PostMessageW"), desk.size());
  EXPECT_EQ(sim::count_requests("SendMessageTimeoutW"), 0u);
  EXPECT_LT(steady_now_ms() - before, MINIMISE_FALLBACK_AFTER_MS);
  EXPECT_EQ(log_messages().back(), "Cleared the desk: 20 app(s) put away");

  // An app that ignores the request is minimised by the fallback; a hung one is asked
  // and left (it minimises when it pumps again), within the budget.
  WindowHandle stubborn = app_window("stubborn.exe", "Window");
  // This window ignores the system command, so only the fallback can minimise it.
  sim::find_window(stubborn)->ignores_syscommand = true;
  WindowHandle hung = app_window("hung.exe", "Window");
  // A hung window keeps the posted request queued and does not act on it yet.
  sim::set_hung(hung, true);
  const int64_t again = steady_now_ms();
  MinimiseRequest late = start_clearing_the_desk();
  // The budget counts from the asking: time spent building the strip is part of it.
  sim::advance_clock_ms(WINDOW_REQUEST_TIMEOUT_MS - 50);
  finish_clearing_the_desk(late);
  EXPECT_TRUE(minimised(stubborn));
  EXPECT_FALSE(minimised(hung));
  EXPECT_LE(steady_now_ms() - again, WINDOW_REQUEST_TIMEOUT_MS + 20);
  // Both the stubborn and the hung app count as put away, though only the stubborn one is
  // minimised at this point.
  EXPECT_EQ(log_messages().back(), "Cleared the desk: 2 app(s) put away");
  // Once the window stops hanging, the request queued earlier is handled and it minimises with no
  // new call.
  sim::set_hung(hung, false);
  EXPECT_TRUE(minimised(hung));
}

// keep_windows_taskbar_hidden hides the taskbar only while the room is closed and no quick check
// is running.
TEST_F(Enforcement, TheWindowsTaskbarStaysHiddenWhileTheRoomIsClosed) {
  struct Case {
    bool room_closed, check_running, hidden_after;
  };
  // Closed room with no check: hidden. Open room: left shown. Closed room with a check running:
  // left shown.
  for (const Case& c : {Case{true, false, true}, Case{false, false, false}, Case{true, true, false}}) {
    // The taskbar is made visible before each case, so each verdict comes only from that case's
    // call.
    sim::world().main_taskbar.visible = true;
    session().room_is_closed = c.room_closed;
    // A check is marked as running by giving it an end time of now; nullopt means no check is
    // running.
    quick_check().current_check_ends_at = c.check_running ? std::optional<int64_t>(local_now_us()) : std::nullopt;
    keep_windows_taskbar_hidden();
    EXPECT_EQ(!sim::world().main_taskbar.visible, c.hidden_after);
  }
}

// Adds a database, and a WINDIR so that paths under the Windows folder can be recognised.
class Learning : public Enforcement {
 protected:
  void SetUp() override {
    Enforcement::SetUp();
    init_db();
    // system.exe sits under this folder in lower case and is not learned. beside.exe is under
    // C:\Windows.old and is learned, so a prefix that is not the whole folder does not count.
    sim::world().environment["WINDIR"] = "C:\\Windows";
  }
  // Focus on one window in stretches of the given seconds.
  static void used(const std::string& name, std::vector<double> stretches) {
    int64_t start = local_now_us();
    // Each stretch is saved as its own interval for window 1, so four 100-second stretches stay
    // four records.
    for (double s : stretches) save_interval(1, name, "Window", start, start, s, std::nullopt);
  }
  std::map<std::string, std::string> installed = {
      {"long.exe", "C:\\Program Files\\Long\\long.exe"},
      {"short.exe", "C:\\Program Files\\Short\\short.exe"},
      {"system.exe", "c:\\windows\\system32\\system.exe"},
      {"beside.exe", "C:\\Windows.old\\beside.exe"},
      {"relative.exe", "relative\\relative.exe"},
      {"chrome.exe", "C:\\Program Files\\Google\\chrome.exe"},
      {"conhost.exe", "C:\\Program Files\\Console\\conhost.exe"},
  };
};

TEST_F(Learning, AnAppUsedForOneLongStretchGetsALaunchCommand) {
  // A single 300-second stretch is enough. short.exe totals 400 seconds but never holds 300 at
  // once.
  used("long.exe", {300});
  used("short.exe", {100, 100, 100, 100});  // more in all, never long at once
  used("system.exe", {400});
  used("beside.exe", {400});
  used("relative.exe", {400});
  used("unknown.exe", {400});
  used("chrome.exe", {400});  // has one already
  used("conhost.exe", {400});
  // chrome.exe's command from before is kept to show that learning never overwrites one already
  // set.
  std::string chrome_before = config()["launch_commands"]["chrome.exe"];
  learn_apps_you_use([&] { return installed; });

  const Json& commands = config()["launch_commands"];
  EXPECT_EQ(commands.value("long.exe", ""), "C:\\Program Files\\Long\\long.exe");
  EXPECT_EQ(commands.value("beside.exe", ""), "C:\\Windows.old\\beside.exe");
  // Each of these is skipped for a reason shown above: short stretches, a Windows-folder path, a
  // relative path, or no install path. conhost.exe is skipped as well.
  for (const char* name : {"short.exe", "system.exe", "relative.exe", "unknown.exe", "conhost.exe"})
    EXPECT_FALSE(commands.contains(name)) << name;
  EXPECT_EQ(commands["chrome.exe"], chrome_before);
  // The learned command reaches both the saved config and the running app's LAUNCH_COMMANDS.
  EXPECT_EQ(app().LAUNCH_COMMANDS.value("long.exe", ""), "C:\\Program Files\\Long\\long.exe");
  // The log names each learned app by display name and exe, beside.exe before long.exe.
  EXPECT_EQ(log_messages().back(), "Learned how to open: " + app_display_name("beside.exe") + " (beside.exe), " +
                                       app_display_name("long.exe") + " (long.exe)");
  // The new command must appear in the config file on disk, not only in memory.
  EXPECT_NE(read_text(CONFIG_PATH()).find("long.exe"), std::string::npos);  // saved
}

TEST_F(Learning, NothingToLearnAsksForNoInstalledAppsAndAFailureIsOnlyLogged) {
  // 299 seconds is just below the stretch learned above, so no app qualifies and the lookup is
  // never called.
  used("short.exe", {299});
  bool asked = false;
  learn_apps_you_use([&] {
    asked = true;
    return installed;
  });
  EXPECT_FALSE(asked);

  used("long.exe", {300});
  // A throwing lookup is caught and logged with its message, and long.exe gets no launch command.
  learn_apps_you_use([]() -> std::map<std::string, std::string> { throw std::runtime_error("no shortcuts"); });
  EXPECT_EQ(log_messages().back(), "Could not look for apps to learn: no shortcuts");
  EXPECT_FALSE(config()["launch_commands"].contains("long.exe"));
}

}  // namespace
}  // namespace hushden
