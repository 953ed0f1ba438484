// The real Windows layer against real windows and processes: fake apps (copies of
// fakeapp.exe beside this program) open the windows each test needs, and every test
// ends the apps it started.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "fakeapp_launch.h"
#include "winlayer/winlayer.h"

namespace hushden {
namespace {

using fakeapp::App;
using fakeapp::eventually;

// Casts a raw HWND to the layer's WindowHandle so the tests can hand handles from Win32 calls and
// fake apps to the layer's functions.
WindowHandle as_handle(HWND h) { return reinterpret_cast<WindowHandle>(h); }

// Keeps the entries' order, so comparing the result with an expected list checks the z-order as
// well as which windows are listed.
std::vector<std::string> titles_of(const std::vector<WindowEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e.title);
  return out;
}

// A captioned window of this test process.
class OwnWindow {
 public:
  // Builds a window that does nothing beyond DefWindowProcW's defaults; its 400x300 outer size is
  // what the restored-size check in ScreensIdleTimeAndOurWindowsPlaceAndStyle expects, and pumping
  // after ShowWindow lets the show be handled before a test reads the window's state.
  explicit OwnWindow(const wchar_t* title) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"HushdenTestWindow";
    RegisterClassW(&wc);  // fails harmlessly when already registered
    hwnd_ = CreateWindowExW(0, L"HushdenTestWindow", title, WS_OVERLAPPEDWINDOW, 200, 150, 400, 300, nullptr, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
    ShowWindow(hwnd_, SW_SHOW);
    fakeapp::pump_messages();
  }
  // Pumps after destroying so the destruction messages are handled before the next test creates or
  // looks for windows.
  ~OwnWindow() {
    DestroyWindow(hwnd_);
    fakeapp::pump_messages();
  }
  HWND hwnd() const { return hwnd_; }

 private:
  HWND hwnd_ = nullptr;
};

// Each case pairs a window kind from the fake app with whether looks_like_an_app_window should
// accept it; minimise_window must give the same answer and minimise only the accepted windows.
TEST(RealWindows, AppWindowTestOverEveryKindOfWindow) {
  App word(L"winword.exe", {L"captioned=Doc", L"captionless=Splash", L"owned=Find", L"tool=Palette",
                            L"appwindow=Owned app", L"zero=Zero", L"hidden=Hidden", L"minimised=Parked"});
  ASSERT_TRUE(word.started());
  struct Case {
    const wchar_t* title;
    bool app_window;
  };
  // The owner ("Doc") comes last: Windows hides owned windows with their owner.
  const Case cases[] = {{L"Splash", false}, {L"Find", false},   {L"Palette", false}, {L"Owned app", true},
                        {L"Zero", false},   {L"Hidden", false}, {L"Parked", false},  {L"Doc", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.title)));
    HWND hwnd = word.window(c.title);
    ASSERT_NE(hwnd, nullptr);
    // Read before the calls, so a rejected window is checked to stay in whatever state it started
    // in rather than being held to one fixed state.
    bool was_iconic = IsIconic(hwnd);
    EXPECT_EQ(looks_like_an_app_window(as_handle(hwnd)), c.app_window);
    EXPECT_EQ(minimise_window(as_handle(hwnd)), c.app_window);
    // Waited for, because the minimise is carried out by the other process's thread.
    if (c.app_window) EXPECT_TRUE(eventually([&] { return IsIconic(hwnd) != FALSE; }));
    else EXPECT_EQ(IsIconic(hwnd) != FALSE, was_iconic) << "left untouched";
  }
}

TEST(RealWindows, MinimisesAndRestoresAnotherProcesssWindow) {
  App chrome(L"chrome.exe", {L"captioned=Inbox"});
  HWND hwnd = chrome.window(L"Inbox");
  ASSERT_NE(hwnd, nullptr);
  WindowHandle w = as_handle(hwnd);
  EXPECT_EQ(window_pid(w), chrome.pid());
  EXPECT_EQ(window_class(w), "FakeAppWindow");
  // 420x300 is the size expected of the fake app's captioned window; the same size is checked
  // again after the restore and in the preview test.
  EXPECT_EQ(current_size(w), std::make_pair(420, 300));

  EXPECT_TRUE(set_minimised(w, true));
  EXPECT_TRUE(is_minimised(w));
  // rfind at position 0 is a prefix test: the state text must begin with this, and the rectangle
  // after it is not compared; the whole text is printed on failure.
  EXPECT_EQ(window_state(w).rfind("visible=True minimised=True hidden by Windows=0 rect=(", 0), 0u) << window_state(w);

  EXPECT_TRUE(set_minimised(w, false));
  EXPECT_FALSE(is_minimised(w));
  EXPECT_EQ(current_size(w), std::make_pair(420, 300));

  EXPECT_TRUE(close_window(w));
  EXPECT_EQ(chrome.wait_for_exit(10000), 0u) << "the app closed its window and ended";
  // After the app has ended, the handle names no window, so its title reads empty and
  // set_minimised fails.
  EXPECT_EQ(window_title(w), "");
  EXPECT_FALSE(set_minimised(w, true));
}

TEST(RealWindows, AnAppThatIgnoresTheSystemCommandIsMinimisedWithinTheWait) {
  App word(L"winword.exe", {L"stubborn=Stubborn"});
  HWND hwnd = word.window(L"Stubborn");
  ASSERT_NE(hwnd, nullptr);
  // The queued change is carried out when the app next pumps; the answer waits for it.
  EXPECT_TRUE(set_minimised(as_handle(hwnd), true));
  // Read straight after the call with no wait: set_minimised must not answer true before the
  // change is done.
  EXPECT_TRUE(IsIconic(hwnd));
  EXPECT_TRUE(set_minimised(as_handle(hwnd), false));
  EXPECT_FALSE(IsIconic(hwnd));
}

TEST(RealWindows, AHungAppDoesNotHoldUsUpAndIsMinimisedOnceItPumps) {
  App word(L"winword.exe", {L"captioned=Hung report"});
  HWND hwnd = word.window(L"Hung report");
  ASSERT_NE(hwnd, nullptr);
  // The app is now inside a four-second sleep (our send gives up after 200 ms).
  DWORD_PTR ignored = 0;
  // A zero return means the send gave up or failed, so the app is known not to be pumping before
  // set_minimised is asked.
  ASSERT_EQ(SendMessageTimeoutW(hwnd, fakeapp::FAKEAPP_HANG, 4000, 0, SMTO_NORMAL, 200, &ignored), 0);

  // Expected to fail, because the call gives up waiting on the hung app.
  EXPECT_FALSE(set_minimised(as_handle(hwnd), true));
  // Had the call waited for the app, the app would have pumped and be minimised by now.
  EXPECT_FALSE(IsIconic(hwnd)) << "the call returned while the app was still hung";
  // The long wait covers the rest of the app's sleep, after which the queued change is carried
  // out.
  EXPECT_TRUE(eventually([&] { return IsIconic(hwnd) != FALSE; }, 15000)) << "minimised once the app pumps again";
}

TEST(RealWindows, ListsAnAppsWindowsFrontFirstAndAllItsProcesses) {
  // The empty "captionless=" title gives a window with no title, which word.window(L"") finds
  // below.
  App word(L"winword.exe", {L"captioned=First", L"captioned=Second", L"hidden=Hidden", L"captionless="});
  App word2(L"winword.exe", {L"captioned=Third"});
  HWND first = word.window(L"First"), second = word.window(L"Second"), third = word2.window(L"Third");
  ASSERT_TRUE(first && second && third);

  // Both instances are matched by executable name, so both pids must be in the set.
  EXPECT_EQ(pids_for_process("winword.exe"), (std::set<ProcessId>{word.pid(), word2.pid()}));
  // Every top-level window, shown or not, titled or not.
  auto mine = windows_by_pid()[word.pid()];
  for (HWND h : {first, second, word.window(L"Hidden"), word.window(L"")})
    EXPECT_NE(std::find(mine.begin(), mine.end(), as_handle(h)), mine.end());

  // Another process's window takes its place in the z-order once its app has handled
  // the activation, so the order is waited for.
  auto order_becomes = [](std::vector<std::string> expected) {
    return eventually([&] { return titles_of(windows_for_process("winword.exe")) == expected; }, 5000);
  };
  // Focusing Second and then First leaves First in front, Second behind it, and Third of the other
  // process further back.
  ASSERT_TRUE(focus_window(as_handle(second)));
  ASSERT_TRUE(focus_window(as_handle(first)));
  EXPECT_TRUE(order_becomes({"First", "Second", "Third"})) << testing::PrintToString(titles_of(windows_for_process("winword.exe")));
  // front() is the frontmost entry, so it must be the window focused last.
  EXPECT_EQ(windows_for_process("winword.exe").front().window, as_handle(first));
  ASSERT_TRUE(focus_window(as_handle(third)));
  EXPECT_TRUE(order_becomes({"Third", "First", "Second"})) << testing::PrintToString(titles_of(windows_for_process("winword.exe")));
  // No fake app runs under this name, so nothing is listed.
  EXPECT_TRUE(windows_for_process("excel.exe").empty());
}

TEST(RealWindows, ExplorerCountsOnlyFileBrowserWindows) {
  ASSERT_FALSE(pids_for_process("explorer.exe").empty()) << "the desktop's shell runs";
  // Checked before the copy starts: the desktop's shell process alone contributes no entries.
  EXPECT_TRUE(windows_for_process("explorer.exe").empty()) << "but no file browser is open";

  // The copy opens a Progman-class "Program Manager" window and a CabinetWClass "Documents"
  // window; only the second must be listed and counted as a file browser.
  App shell(L"explorer.exe", {L"class=Progman", L"captioned=Program Manager", L"class=CabinetWClass",
                              L"captioned=Documents"});
  HWND docs = shell.window(L"Documents", 5000);
  if (!docs) GTEST_SKIP() << "this Wine runs its own explorer.exe in place of the copy";
  EXPECT_EQ(windows_for_process("explorer.exe"), (std::vector<WindowEntry>{{as_handle(docs), "Documents"}}));
  auto browsers = file_browser_windows();
  EXPECT_NE(std::find(browsers.begin(), browsers.end(), as_handle(docs)), browsers.end());
  EXPECT_EQ(std::find(browsers.begin(), browsers.end(), as_handle(shell.window(L"Program Manager"))), browsers.end());
}

TEST(RealWindows, ForegroundIsAnotherAppsOrAbsentForOurOwn) {
  App chrome(L"chrome.exe", {L"captioned=Inbox", L"captioned=Calendar"});
  HWND inbox = chrome.window(L"Inbox"), calendar = chrome.window(L"Calendar");
  ASSERT_TRUE(inbox && calendar);
  // Minimised first so that focus_window has to restore the window as well as bring it forward.
  ASSERT_TRUE(set_minimised(as_handle(inbox), true));

  EXPECT_TRUE(focus_window(as_handle(inbox))) << "restored, then brought forward";
  EXPECT_FALSE(IsIconic(inbox));
  EXPECT_EQ(GetForegroundWindow(), inbox);
  EXPECT_EQ(get_foreground(), (ForegroundApp{"chrome.exe", "Inbox"}));
  EXPECT_FALSE(foreground_belongs_to_us());

  OwnWindow ours(L"Question");
  ASSERT_TRUE(focus_window(as_handle(ours.hwnd())));
  // For a window of this process the foreground is reported as absent.
  EXPECT_EQ(get_foreground(), std::nullopt);
  EXPECT_TRUE(foreground_belongs_to_us());
}

TEST(RealShell, OneProcessHoldsTheMutex) {
  // The pid in the name gives each test process its own mutex.
  std::string name = "Local\\Hushden.Test.SingleInstance." + std::to_string(GetCurrentProcessId());
  std::wstring claim = L"claim=" + std::wstring(name.begin(), name.end());

  ASSERT_TRUE(claim_single_instance(name));
  App second(L"chrome.exe", {claim});
  // Exit code 3 is what the test takes as the fake app's answer to a refused claim.
  EXPECT_EQ(second.wait_for_exit(10000), 3u) << "the second process was refused";
  // Released so the holder started next can claim the name.
  release_single_instance();

  App holder(L"chrome.exe", {claim, L"captioned=Holder"});
  ASSERT_NE(holder.window(L"Holder"), nullptr);
  EXPECT_FALSE(claim_single_instance(name));
  holder.end();
  EXPECT_TRUE(claim_single_instance(name)) << "free once the holder ended";
  release_single_instance();
}

TEST(RealShell, ScreensIdleTimeAndOurWindowsPlaceAndStyle) {
  // The expected layout is a single 1280x800 monitor at the origin.
  EXPECT_EQ(monitors(), (std::vector<ScreenRect>{{0, 0, 1280, 800}}));
  EXPECT_EQ(monitor_size(), std::make_pair(1280, 800));
  EXPECT_EQ(virtual_screen(), (VirtualScreen{0, 0, 1280, 800}));

  INPUT input{};
  input.type = INPUT_MOUSE;
  // A relative move with zero distance is still input, so the idle count starts again from it.
  input.mi.dwFlags = MOUSEEVENTF_MOVE;
  ASSERT_EQ(SendInput(1, &input, sizeof input), 1u);
  double just_now = seconds_since_input();
  EXPECT_GE(just_now, 0.0);
  EXPECT_LT(just_now, 5.0);
  Sleep(600);
  // After 600 ms the idle time must have grown by at least 0.5 s, leaving 100 ms for timer
  // coarseness.
  EXPECT_GE(seconds_since_input(), just_now + 0.5);

  OwnWindow ours(L"Backdrop");
  // (Wine reads another process's restored size as its current one; our own is read right.)
  ASSERT_TRUE(set_minimised(as_handle(ours.hwnd()), true));
  // While minimised, the restored size is the 400x300 the window was created with and the current
  // size is something else.
  EXPECT_EQ(restored_size(as_handle(ours.hwnd())), std::make_pair(400, 300));
  EXPECT_NE(current_size(as_handle(ours.hwnd())), std::make_pair(400, 300));
  ASSERT_TRUE(set_minimised(as_handle(ours.hwnd()), false));
  EXPECT_TRUE(stop_window_taking_focus(as_handle(ours.hwnd())));
  EXPECT_NE(GetWindowLongPtrW(ours.hwnd(), GWL_EXSTYLE) & WS_EX_NOACTIVATE, 0);
  send_window_to_bottom(as_handle(ours.hwnd()));
  // No window after it in the z-order means it is at the bottom.
  EXPECT_EQ(GetWindow(ours.hwnd(), GW_HWNDNEXT), nullptr) << "nothing below it";
  // Icon id 77 was never added for this window, so no position is found.
  EXPECT_EQ(pointer_on_tray_icon(as_handle(ours.hwnd()), 77, 1.0), std::nullopt) << "no such icon";
}

TEST(RealShell, APreviewIsAskedItsSizeOnlyOnceRegistered) {
  App word(L"winword.exe", {L"captioned=Report"});
  HWND source = word.window(L"Report");
  ASSERT_NE(source, nullptr);
  OwnWindow popup(L"Previews");
  // Where thumbnails are not implemented this must answer absent and not end the
  // process (asking an unregistered thumbnail's size would).
  auto preview = start_preview(as_handle(popup.hwnd()), as_handle(source));
  // An absent preview is accepted; only a preview that was started is checked for the source's
  // 420x300 and placed at half that size.
  if (preview) {
    EXPECT_EQ(std::make_pair(preview->width, preview->height), std::make_pair(420, 300));
    EXPECT_TRUE(place_preview(preview->thumbnail, 0, 0, 210, 150));
    stop_preview(preview->thumbnail);
  }
}

TEST(RealProcesses, ListsNamesParentsPathsAndCreationTimes) {
  int64_t before = local_now_us();
  App chrome(L"chrome.exe", {L"captioned=Listed"});
  // The two readings bracket the start, and the creation time is allowed two seconds (2 * 1000000
  // microseconds) of slack on either side.
  int64_t after = local_now_us();
  ASSERT_TRUE(chrome.started());

  auto list = list_processes_with_details();
  auto it = std::find_if(list.begin(), list.end(), [&](const ProcessDetails& d) { return d.pid == chrome.pid(); });
  ASSERT_NE(it, list.end());
  EXPECT_EQ(it->name, "chrome.exe");
  // The fake app is launched by this test process, so this process is its parent.
  EXPECT_EQ(it->parent_pid, GetCurrentProcessId());
  ASSERT_TRUE(it->executable_path);
  std::string path = *it->executable_path;
  // Lower-cased so the comparison does not depend on the path's letter case.
  std::transform(path.begin(), path.end(), path.begin(), [](unsigned char c) { return std::tolower(c); });
  EXPECT_TRUE(path.ends_with("\\chrome.exe")) << path;
  ASSERT_TRUE(it->created_us);
  EXPECT_GE(*it->created_us, before - 2 * 1000000);
  EXPECT_LE(*it->created_us, after + 2 * 1000000);

  auto own = process_details(GetCurrentProcessId());
  ASSERT_TRUE(own);
  EXPECT_EQ(own->name, "windows_tests.exe");
  EXPECT_EQ(process_name(chrome.pid()), "chrome.exe");
  EXPECT_TRUE(process_alive(chrome.pid()));
  // The pid is kept before the app ends, so its liveness and name can be asked afterwards.
  DWORD pid = chrome.pid();
  chrome.end();
  EXPECT_FALSE(process_alive(pid));
  EXPECT_EQ(process_name(pid), std::nullopt);
}

TEST(RealProcesses, NetworkAndBatteryAsTheSystemReportsThem) {
  auto interfaces = network_interfaces();
  ASSERT_TRUE(interfaces);
  EXPECT_FALSE(interfaces->empty()) << "at least the loopback interface";
  for (const auto& i : *interfaces) EXPECT_FALSE(i.name.empty());
  // Battery status may be absent; when it is present, the percentage must lie between 0 and 100.
  if (auto battery = battery_status()) {
    EXPECT_GE(battery->percent, 0);
    EXPECT_LE(battery->percent, 100);
  }
}

}  // namespace
}  // namespace hushden
