// Windows and processes against the simulated Windows: the app-window test, minimising
// with its fallback, window lists, Store frames, the explorer rule, the foreground and
// the process service.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/fixture.h"
#include "toolkit/native.h"
#include "toolkit/toolkit.h"
#include "winlayer/sim/sim.h"
#include "winlayer/winlayer.h"

namespace hushden {
namespace {

using sim::world;

// Adds nothing to testing::ProgramTest; the tests arrange the simulated system through
// sim::world() and the sim helpers.
class WinlayerWindows : public testing::ProgramTest {};

// Keeps only the titles, in order, so a test can check ordering without spelling out handles.
std::vector<std::string> titles(const std::vector<WindowEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e.title);
  return out;
}

TEST_F(WinlayerWindows, AppWindowTestDecidesWhatMayBeMinimised) {
  ProcessId word = sim::add_process("winword.exe");
  WindowHandle owner = sim::add_window(word, "Document1 - Word");
  struct Case {
    const char* what;
    sim::Window options;
    bool app_window;
  };
  // Reading down the table: hidden, minimised and empty or inverted rectangles fail the test; a
  // tool window, an owner or a missing caption fails it unless WS_EX_APPWINDOW is set; cloaking
  // alone does not.
  const Case cases[] = {
      {"captioned", {}, true},
      {"cloaked but otherwise in view", {.cloaked = 2}, true},
      {"hidden", {.visible = false}, false},
      {"already minimised", {.minimised = true}, false},
      {"zero width", {.rect = {10, 10, 10, 300}}, false},
      {"negative height", {.rect = {10, 300, 200, 10}}, false},
      {"tool window", {.ex_style = sim::WS_EX_TOOLWINDOW}, false},
      {"owned", {.owner = owner}, false},
      {"without caption", {.style = sim::WS_POPUP}, false},
      {"owned captionless APPWINDOW", {.style = sim::WS_POPUP, .ex_style = sim::WS_EX_APPWINDOW, .owner = owner}, true},
      {"APPWINDOW beats TOOLWINDOW", {.ex_style = sim::WS_EX_APPWINDOW | sim::WS_EX_TOOLWINDOW}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WindowHandle w = sim::add_window(word, c.what, c.options);
    // The state beforehand is recorded so that failing cases, such as the already minimised one,
    // can be checked as unchanged.
    bool was_minimised = is_minimised(w);
    EXPECT_EQ(looks_like_an_app_window(w), c.app_window);
    // Requests are cleared so the emptiness check below sees only requests made by
    // minimise_window.
    world().requests.clear();
    EXPECT_EQ(minimise_window(w), c.app_window);
    if (c.app_window) {
      EXPECT_TRUE(is_minimised(w));
    } else {
      EXPECT_EQ(is_minimised(w), was_minimised);
      EXPECT_TRUE(world().requests.empty()) << "a window that fails the test is left untouched";
    }
  }
  // An unknown handle is not an app window.
  EXPECT_FALSE(looks_like_an_app_window(0x12345));
}

TEST_F(WinlayerWindows, MinimisesAndRestoresThroughTheAppAndKeepsTheRestoredSize) {
  WindowHandle w = sim::add_window(sim::add_process("chrome.exe"), "Inbox", {.rect = {50, 60, 850, 660}});
  ASSERT_TRUE(set_minimised(w, true));
  EXPECT_TRUE(is_minimised(w));
  // The restored size comes from the rectangle before minimising: 850 - 50 = 800 by 660 - 60 =
  // 600. The current size is the minimised one, which differs.
  EXPECT_EQ(restored_size(w), std::make_pair(800, 600));
  EXPECT_NE(current_size(w), std::make_pair(800, 600));
  EXPECT_EQ(window_state(w), "visible=True minimised=True hidden by Windows=0 rect=(-32000,-32000,-31840,-31972)");
  ASSERT_TRUE(set_minimised(w, false));
  EXPECT_EQ(current_size(w), std::make_pair(800, 600));
  // Restoring brings back the 800 x 600 size without any ShowWindowAsync fallback.
  EXPECT_EQ(sim::count_requests("ShowWindowAsync"), 0u) << "an app that answers needs no fallback";

  // An app that answers but ignores the request gets the fallback, which it carries
  // out when it next pumps its messages: the answer waits for that.
  WindowHandle stubborn = sim::add_window(sim::add_process("notepad.exe"), "notes", {.ignores_syscommand = true});
  const int64_t before = steady_now_ms();
  EXPECT_TRUE(set_minimised(stubborn, true));
  // The stubborn app answers the request but ignores it, so exactly one asynchronous minimise is
  // queued for it.
  EXPECT_EQ(sim::count_requests("ShowWindowAsync " + std::to_string(stubborn) + " SW_MINIMIZE"), 1u);
  EXPECT_GT(steady_now_ms(), before) << "the queued change took the app's next pump";
  // The wait for the app's next pump advances the clock, but by no more than
  // WINDOW_REQUEST_TIMEOUT_MS.
  EXPECT_LE(steady_now_ms() - before, WINDOW_REQUEST_TIMEOUT_MS);
  EXPECT_TRUE(set_minimised(stubborn, false));

  sim::destroy_window(w);
  EXPECT_FALSE(set_minimised(w, false)) << "a window that is gone never matches a wish";
  // For a window that no longer exists, the state string reports zero defaults, and the restored
  // size is 0 x 0.
  EXPECT_EQ(window_state(w), "visible=False minimised=False hidden by Windows=0 rect=(0,0,0,0)");
  EXPECT_EQ(restored_size(w), std::make_pair(0, 0));
}

TEST_F(WinlayerWindows, AHungAppNeverBlocksAndIsMinimisedOnceItPumpsAgain) {
  WindowHandle w = sim::add_window(sim::add_process("winword.exe"), "Report - Word", {.hung = true});
  const int64_t before = steady_now_ms();
  EXPECT_FALSE(set_minimised(w, true)) << "not yet minimised: the request waits in the app's queue";
  // The hung app costs exactly one timeout: one timed send that gets no answer, followed by one
  // queued fallback.
  EXPECT_EQ(steady_now_ms() - before, WINDOW_REQUEST_TIMEOUT_MS) << "the wait ends with the budget";
  EXPECT_EQ(sim::count_requests("SendMessageTimeoutW"), 1u);
  EXPECT_EQ(sim::count_requests("ShowWindowAsync"), 1u);
  EXPECT_FALSE(is_minimised(w));
  // minimise_window reports true because the request was made, even though the window is not
  // minimised yet.
  EXPECT_TRUE(minimise_window(w)) << "the request was made, whatever came of it";
  sim::set_hung(w, false);
  // Once the app pumps again, the queued request takes effect.
  EXPECT_TRUE(is_minimised(w));
}

TEST_F(WinlayerWindows, MinimisesAProcesssAppWindowsButNotItsStoreContent) {
  ProcessId app = sim::add_process("spotify.exe");
  WindowHandle main = sim::add_window(app, "Spotify");
  WindowHandle tool = sim::add_window(app, "mini player", {.ex_style = sim::WS_EX_TOOLWINDOW});
  WindowHandle content = sim::add_window(app, "Spotify", {.class_name = "Windows.UI.Core.CoreWindow"});
  ProcessId helper = sim::add_process("helper.exe");
  sim::add_window(helper, "", {.style = sim::WS_POPUP});

  // Only the captioned main window is minimised: the tool window fails the app-window test, and
  // the Store content window with class Windows.UI.Core.CoreWindow is skipped.
  EXPECT_TRUE(minimise_process_windows(app));  // its entry of a fresh windows_by_pid
  EXPECT_TRUE(is_minimised(main));
  EXPECT_FALSE(is_minimised(tool));
  EXPECT_FALSE(is_minimised(content));
  EXPECT_FALSE(minimise_process_windows(app)) << "nothing left in view";
  // The helper has only a captionless popup, and pid 99999 has no windows, so both calls return
  // false.
  EXPECT_FALSE(minimise_process_windows(helper));
  EXPECT_FALSE(minimise_process_windows(99999));

  WindowHandle second = sim::add_window(app, "Spotify 2");
  // This overload takes a window list gathered beforehand instead of enumerating again; here that
  // list includes the window added afterwards.
  EXPECT_TRUE(minimise_process_windows(app, windows_by_pid()[app]));
  EXPECT_TRUE(is_minimised(second));
}

TEST_F(WinlayerWindows, ListsWindowsByProcessInZOrderAndAnAppsWindowsAsAUserSeesThem) {
  ProcessId word = sim::add_process("WINWORD.EXE");
  ProcessId word2 = sim::add_process("winword.exe");
  WindowHandle a = sim::add_window(word, "A - Word");
  WindowHandle hidden = sim::add_window(word, "hidden", {.visible = false});
  WindowHandle untitled = sim::add_window(word, "");
  WindowHandle b = sim::add_window(word2, "B - Word");
  WindowHandle minimised = sim::add_window(word, "C - Word", {.minimised = true});
  sim::add_window(word, "child", {.parent = a});
  sim::add_window(sim::add_process("chrome.exe"), "Chrome");

  auto by_pid = windows_by_pid();
  // Only top-level windows appear (the child of a is absent), ordered as in the z-order. Hidden
  // and untitled windows are included here, unlike in windows_for_process.
  EXPECT_EQ(by_pid[word], (std::vector<WindowHandle>{untitled, hidden, a, minimised}));
  EXPECT_EQ(by_pid[word2], (std::vector<WindowHandle>{b}));

  // Process names match without regard to case, so "WINWORD.EXE" and "winword.exe" both count.
  EXPECT_EQ(pids_for_process("winword.exe"), (std::set<ProcessId>{word, word2}));
  // Front first; minimised windows count (they stay visible); hidden and untitled do not.
  EXPECT_EQ(windows_for_process("winword.exe"),
            (std::vector<WindowEntry>{{b, "B - Word"}, {a, "A - Word"}, {minimised, "C - Word"}}));
  sim::activate(a);
  // Activating a moves it in front of b, and the list follows the new z-order.
  EXPECT_EQ(titles(windows_for_process("winword.exe")), (std::vector<std::string>{"A - Word", "B - Word", "C - Word"}));
  EXPECT_TRUE(windows_for_process("excel.exe").empty());

  ProcessId quiet = sim::add_process("tray-only.exe");
  sim::add_window(quiet, "");
  // A running process whose only window is untitled lists no windows.
  EXPECT_TRUE(windows_for_process("tray-only.exe").empty());
}

TEST_F(WinlayerWindows, ExplorerCountsOnlyItsFileBrowserWindows) {
  ProcessId shell = sim::add_process("explorer.exe");
  sim::add_window(shell, "Program Manager", {.class_name = "Progman", .style = sim::WS_POPUP});
  sim::add_window(shell, "Taskbar", {.class_name = "Shell_TrayWnd", .style = sim::WS_POPUP});
  EXPECT_FALSE(pids_for_process("explorer.exe").empty());
  // The desktop (Progman) and taskbar (Shell_TrayWnd) windows belong to explorer.exe but are not
  // counted.
  EXPECT_TRUE(windows_for_process("explorer.exe").empty()) << "the shell runs, but no file browser is open";
  EXPECT_TRUE(file_browser_windows().empty());

  WindowHandle docs = sim::add_window(shell, "Documents", {.class_name = "CabinetWClass"});
  ProcessId other = sim::add_process("explorer.exe");
  WindowHandle old = sim::add_window(other, "Downloads", {.class_name = "ExploreWClass", .visible = false});
  // Only visible file browser windows count for the process, so the hidden ExploreWClass window is
  // left out.
  EXPECT_EQ(windows_for_process("explorer.exe"), (std::vector<WindowEntry>{{docs, "Documents"}}));
  // file_browser_windows includes the hidden one, and it spans both explorer processes.
  EXPECT_EQ(file_browser_windows(), (std::vector<WindowHandle>{old, docs}));
}

TEST_F(WinlayerWindows, PairsStoreFramesWithTheirAppsAlsoWhileMinimised) {
  sim::StoreApp notes = sim::add_store_app("microsoft.notes.exe", "Sticky Notes");
  sim::StoreApp calc = sim::add_store_app("calculatorapp.exe", "Calculator", /*minimised=*/true);
  // A Store frame belongs to a host process, not to the app whose content it shows.
  ProcessId host = world().windows[notes.frame].pid;

  EXPECT_EQ(hosted_content_pid(notes.frame), notes.pid);
  // A minimised frame whose content has detached reports no hosted pid; the content is found as a
  // detached window of its app instead.
  EXPECT_EQ(hosted_content_pid(calc.frame), std::nullopt) << "the content left its minimised frame";
  EXPECT_EQ(detached_content_windows("calculatorapp.exe"), (std::vector<WindowHandle>{calc.content}));
  EXPECT_TRUE(detached_content_windows("microsoft.notes.exe").empty());

  // A frame without content nor a stand-alone namesake, and one whose only content
  // child belongs to the frame host itself.
  WindowHandle empty = sim::add_window(host, "Settings", {.class_name = "ApplicationFrameWindow"});
  WindowHandle own_child = sim::add_window(host, "", {.class_name = "ApplicationFrameWindow"});
  sim::add_window(host, "", {.class_name = "Windows.UI.Core.CoreWindow", .parent = own_child});

  auto frames = frame_windows();
  // Frames with no content child, or whose only content child belongs to the host itself, pair
  // with nullopt. The calculator's frame still pairs with calc.pid, because its detached content
  // carries the same title.
  EXPECT_EQ(frames, (std::vector<FrameEntry>{
                        {own_child, std::nullopt}, {empty, std::nullopt}, {notes.frame, notes.pid}, {calc.frame, calc.pid}}));

  // A frame is listed under its content's process name, using the frame's handle and title.
  EXPECT_EQ(windows_for_process("calculatorapp.exe"), (std::vector<WindowEntry>{{calc.frame, "Calculator"}}));
  EXPECT_EQ(windows_for_process("microsoft.notes.exe"), (std::vector<WindowEntry>{{notes.frame, "Sticky Notes"}}));

  // Restoring the frame takes the content back in.
  ASSERT_TRUE(set_minimised(calc.frame, false));
  // After restoring, the frame hosts the content again, and nothing is left detached.
  EXPECT_EQ(hosted_content_pid(calc.frame), calc.pid);
  EXPECT_TRUE(detached_content_windows("calculatorapp.exe").empty());
}

TEST_F(WinlayerWindows, TheFirstStandAloneContentWindowKeepsItsTitle) {
  sim::StoreApp first = sim::add_store_app("first.exe", "Same title", true);
  sim::add_store_app("second.exe", "Same title", true);
  // The second app's content was parked later and stands behind the first's, so
  // both frames are indexed to the first app.
  auto frames = frame_windows();
  ASSERT_EQ(frames.size(), 2u);
  // When titles collide, the first stand-alone content window found wins, so both frames pair with
  // the first app.
  for (const auto& f : frames) EXPECT_EQ(f.hosted_pid, first.pid);
}

TEST_F(WinlayerWindows, FocusRestoresAMinimisedWindowAndBringsItForward) {
  WindowHandle w = sim::add_window(sim::add_process("excel.exe"), "Budget", {.minimised = true});
  EXPECT_TRUE(focus_window(w));
  EXPECT_FALSE(is_minimised(w));
  EXPECT_EQ(world().foreground, w);
  // Focusing restores the window, makes it the foreground, and moves it to the front of the
  // z-order.
  EXPECT_EQ(world().z_order.front(), w);
}

TEST_F(WinlayerWindows, FocusAttachesToTheForegroundQueueOnlyForItsSecondAttempt) {
  ProcessId chat = sim::add_process("teams.exe");
  WindowHandle front = sim::add_window(chat, "Chat");
  sim::activate(front);
  ProcessId excel = sim::add_process("excel.exe");
  WindowHandle target = sim::add_window(excel, "Budget");
  world().foreground_lock = true;
  world().requests.clear();
  auto queue = [](ProcessId pid, const char* how) {
    return "AttachThreadInput " + std::to_string(sim::main_thread(world().pid)) + " " +
           std::to_string(sim::main_thread(pid)) + " " + how;
  };
  std::string to_target = std::to_string(target);

  EXPECT_TRUE(focus_window(target));
  EXPECT_EQ(world().foreground, target);
  // Under the foreground lock, the first SetForegroundWindow is refused. Only then are our
  // thread's input queue attached to the foreground thread and the target's, and the window is
  // brought to the top and tried again. The queues are detached in the same order as they were
  // attached.
  EXPECT_EQ(world().requests, (std::vector<std::string>{
                                  "SetForegroundWindow " + to_target, queue(chat, "attach"), queue(excel, "attach"),
                                  "BringWindowToTop " + to_target, "SetForegroundWindow " + to_target,
                                  queue(chat, "detach"), queue(excel, "detach")}));
  EXPECT_TRUE(world().attached_threads.empty());

  // Refused even so: the queues are still detached.
  world().foreground_refused = true;
  sim::activate(front);
  EXPECT_FALSE(focus_window(target));
  EXPECT_EQ(world().foreground, front);
  EXPECT_TRUE(world().attached_threads.empty());
  // The queues are detached even when the second attempt is refused; eight requests are four
  // attach/detach pairs' worth from each call.
  EXPECT_EQ(sim::count_requests("AttachThreadInput"), 8u);
}

TEST_F(WinlayerWindows, ForegroundNamesTheAppInFrontButNeverOurselves) {
  EXPECT_EQ(get_foreground(), std::nullopt) << "nothing in front";
  WindowHandle word = sim::add_window(sim::add_process("WinWord.exe"), "Report - Word");
  sim::activate(word);
  // The process name is reported in lower case whatever the executable's own case.
  EXPECT_EQ(get_foreground(), (ForegroundApp{"winword.exe", "Report - Word"}));
  EXPECT_FALSE(foreground_belongs_to_us());

  sim::StoreApp notes = sim::add_store_app("Microsoft.Notes.exe", "Sticky Notes");
  sim::activate(notes.frame);
  // For a Store frame, the hosted content's process names the app, not the frame's host.
  EXPECT_EQ(get_foreground(), (ForegroundApp{"microsoft.notes.exe", "Sticky Notes"}));

  WindowHandle secret = sim::add_window(sim::add_process("lsass.exe", {.denies_access = true}), "secret");
  sim::activate(secret);
  // A process that denies access cannot be named, so no foreground app is reported.
  EXPECT_EQ(get_foreground(), std::nullopt);

  // One of our own toolkit windows in front.
  tk::WindowId question = tk::create_window({.title = "What do you want to do?"});
  tk::show(question);
  WindowHandle ours = window_handle(question);
  ASSERT_NE(ours, 0);
  EXPECT_EQ(window_pid(ours), world().pid);
  EXPECT_EQ(window_title(ours), "What do you want to do?");
  EXPECT_TRUE(focus_window(ours));
  // Our own window in front is never reported as the foreground app, though
  // foreground_belongs_to_us confirms that it is ours.
  EXPECT_EQ(get_foreground(), std::nullopt);
  EXPECT_TRUE(foreground_belongs_to_us());
  // windows_by_pid lists the toolkit window under our own pid.
  EXPECT_EQ(windows_by_pid()[world().pid], (std::vector<WindowHandle>{ours}));
  tk::destroy(question);
  EXPECT_FALSE(foreground_belongs_to_us());
}

TEST_F(WinlayerWindows, ClosingOnlyPostsTheRequest) {
  WindowHandle w = sim::add_window(sim::add_process("notepad.exe"), "Untitled");
  WindowHandle hung = sim::add_window(sim::add_process("stuck.exe"), "Stuck", {.hung = true});
  EXPECT_TRUE(close_window(w));
  // A responsive window handles the close at once.
  EXPECT_EQ(sim::find_window(w), nullptr);
  // Closing a window that is gone returns false.
  EXPECT_FALSE(close_window(w));
  EXPECT_TRUE(close_window(hung));
  // Closing a hung window still returns true, because the request was posted, but the window
  // remains until the app pumps.
  EXPECT_NE(sim::find_window(hung), nullptr);
  sim::set_hung(hung, false);
  EXPECT_EQ(sim::find_window(hung), nullptr);
}

TEST_F(WinlayerWindows, ListsProcessesWithParentsPathsAndCreationTimes) {
  ProcessId shell = sim::add_process("explorer.exe", {.executable_path = "C:\\Windows\\explorer.exe"});
  sim::advance_clock_ms(5000);
  ProcessId chrome = sim::add_process("chrome.exe", {.parent = shell});
  ProcessId guarded = sim::add_process("MsMpEng.exe", {.denies_access = true});

  auto list = list_processes_with_details();
  auto find = [&](ProcessId pid) {
    auto it = std::find_if(list.begin(), list.end(), [&](const ProcessDetails& d) { return d.pid == pid; });
    // A pid missing from the list yields a default ProcessDetails, so each lookup below can be
    // compared directly.
    return it == list.end() ? ProcessDetails{} : *it;
  };
  EXPECT_EQ(find(world().pid).name, "Hushden.exe");
  EXPECT_EQ(find(chrome).parent_pid, shell);
  EXPECT_EQ(find(chrome).executable_path, "C:\\Program Files\\chrome\\chrome.exe");
  // The clock advanced 5000 ms between the two starts, which is 5000 * 1000 = 5,000,000
  // microseconds between their creation times.
  EXPECT_EQ(*find(chrome).created_us - *find(shell).created_us, 5000 * 1000);
  // A process that denies access is still listed by name, but its path and creation time are
  // absent.
  EXPECT_EQ(find(guarded).name, "MsMpEng.exe") << "listed by name";
  EXPECT_EQ(find(guarded).executable_path, std::nullopt);
  EXPECT_EQ(find(guarded).created_us, std::nullopt);
  // process_name for it is absent, while process_alive still reports it running.
  EXPECT_EQ(process_name(guarded), std::nullopt);
  EXPECT_TRUE(process_alive(guarded));
  EXPECT_EQ(process_name(shell), "explorer.exe");
  EXPECT_EQ(process_details(chrome)->parent_pid, shell);
  // A pid that was never added has no details.
  EXPECT_EQ(process_details(4), std::nullopt);
}

TEST_F(WinlayerWindows, ProcessesThatEndOrComeBackUnderTheSameIdAreToldApart) {
  ProcessId brief = sim::add_process("setup.exe", {.vanishes_when_listed = true});
  auto listed = list_processes();
  EXPECT_TRUE(std::any_of(listed.begin(), listed.end(), [&](const ProcessEntry& e) { return e.pid == brief; }));
  // A process can appear in a snapshot and be gone by the next query, so a snapshot alone does not
  // prove it is alive.
  EXPECT_FALSE(process_alive(brief)) << "it ended just after the snapshot";
  EXPECT_EQ(process_creation_time(brief), std::nullopt);
  // pids_for_process leaves out the process that has ended, even though its name matches.
  EXPECT_TRUE(pids_for_process("setup.exe").empty());

  ProcessId pid = sim::add_process("msedgewebview2.exe");
  auto first = process_creation_time(pid);
  sim::advance_clock_ms(1000);
  sim::add_process("notepad.exe", {.pid = pid});
  // A pid reused one second later has a different creation time, which tells the two processes
  // apart.
  EXPECT_NE(process_creation_time(pid), first);
  EXPECT_EQ(process_name(pid), "notepad.exe");
}

}  // namespace
}  // namespace hushden
