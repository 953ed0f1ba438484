// Windows coming into view during a session are judged on the event, between the
// once-a-second passes (which these tests never run).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "session/enforcement.h"
#include "session/focus.h"
#include "session/lifecycle.h"
#include "session/state.h"
#include "session/window_events.h"
#include "support/fixture.h"
#include "toolkit/headless/headless.h"
#include "winlayer/sim/sim.h"
#include "winlayer/window_events.h"

namespace hushden {
namespace {

namespace hl = tk::headless;

// Each test starts its own session through begin(). Until then the window-event hook is absent,
// which ListeningOnlyWhileTheRoomIsClosed checks before calling begin().
class WindowEvents : public testing::RoomTest {
 protected:
  // A session for "write": the essentials and winword.exe; no monitor tick, so no pass.
  void begin() {
    // The ASSERTs below return only from this void helper, not from the test, so a test calling
    // begin() carries on even when the session failed to start.
    begin_session("write", 60);
    ASSERT_TRUE(session().active());
    ASSERT_TRUE(sim::window_events_hooked());
  }
  // Reads the simulated window's flag directly, so it shows only what has already been applied;
  // the window must exist in the simulation.
  static bool minimised(WindowHandle w) { return sim::find_window(w)->minimised; }
  // Each call adds a new process, so two calls with one name give two separate processes. The
  // title is the name plus " window".
  static WindowHandle window_of(const std::string& name, sim::Window options = {}) {
    return sim::add_window(sim::add_process(name), name + " window", std::move(options));
  }
};

// The ways a window comes into view after its creation, each ending in one event.
struct Arrival {
  const char* how;
  sim::Window shape;  // as created
  // When true, the test unhooks window events around the creation, so the later event is the first
  // one heard for the window.
  bool unseen;        // created while nobody listened
  // A plain function pointer; the capture-less lambda in ARRIVALS converts to it.
  void (*event)(WindowHandle);
};

// The three arrivals are: hidden then shown, created unheard then activated, and created minimised
// then activated (restored).
const Arrival ARRIVALS[] = {
    {"shown", {.visible = false}, false, [](WindowHandle w) { sim::show_window(w); }},
    {"brought to the front", {}, true, sim::activate},
    {"restored", {.minimised = true}, false, sim::activate},
};

TEST_F(WindowEvents, AWindowComingIntoViewIsJudgedOnTheEvent) {
  struct Case {
    const char* name;
    const char* window_class;
    bool minimised;
  };
  // Only the chrome row and the explorer CabinetWClass row expect a minimise. explorer.exe with
  // another class stays, so the class is judged as well as the process.
  const Case cases[] = {
      {"chrome.exe", "Chrome_WidgetWin_1", true},
      {"explorer.exe", "CabinetWClass", true},  // a file browser window
      {"winword.exe", "OpusApp", false},       // in the room
      {"osk.exe", "OSKMainClass", false},      // always available
      {"svchost.exe", "SimAppWindow", false},  // never an app
      {"explorer.exe", "SimAppWindow", false}, // the shell's other windows
  };
  // One session serves all 18 windows (3 arrivals × 6 cases), and each window is checked on its
  // own.
  begin();
  for (const Arrival& a : ARRIVALS) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " " + c.window_class + " " + a.how);
      sim::Window shape = a.shape;
      shape.class_name = c.window_class;
      // For the unseen arrival the creation goes unreported, so the activate alone must bring the
      // judgement.
      if (a.unseen) stop_watching_windows();
      WindowHandle w = sim::add_window(sim::add_process(c.name), c.name, shape);
      if (a.unseen) watch_windows_coming_into_view();
      // Drains whatever the creation queued, so the checks that follow see only the arrival
      // event's effect.
      hl::run_pending();
      a.event(w);
      EXPECT_FALSE(minimised(w));  // reported, not yet handed on
      hl::run_pending();
      // Once pending work has run, the window's state matches the case: for example, chrome is
      // minimised and winword stays.
      EXPECT_EQ(minimised(w), c.minimised);
      // There is one request per minimised window and none for a window left alone, keyed by the
      // handle's number.
      EXPECT_EQ(sim::count_requests("SendMessageTimeoutW " + std::to_string(w)), c.minimised ? 1u : 0u);
    }
  }
}

TEST_F(WindowEvents, HelpersAndFramesGoWithTheAppBehindThem) {
  begin();
  ProcessId word = sim::add_process("winword.exe");
  ProcessId chrome = sim::add_process("chrome.exe");
  WindowHandle words_helper = sim::add_window(sim::add_process("msedgewebview2.exe", {.parent = word}), "help");
  WindowHandle chromes_helper = sim::add_window(sim::add_process("msedgewebview2.exe", {.parent = chrome}), "ad");
  sim::StoreApp store = sim::add_store_app("spotify.exe", "Spotify");
  hl::run_pending();
  EXPECT_FALSE(minimised(words_helper));
  EXPECT_TRUE(minimised(chromes_helper));
  EXPECT_TRUE(minimised(store.frame));
}

TEST_F(WindowEvents, MinimisesOnTheEventAreLoggedOncePerAppASecond) {
  begin();
  // Counts whole matching log lines, not substrings.
  auto count = [this](const std::string& line) {
    auto messages = log_messages();
    return std::count(messages.begin(), messages.end(), line);
  };
  // Chrome started by winword.exe is still minimised, and that parentage adds the single WARNING
  // line checked below.
  ProcessId chrome = sim::add_process("chrome.exe", {.parent = sim::add_process("winword.exe")});
  std::vector<WindowHandle> burst;
  // Forty windows of one process in one burst give one "Minimised" line, not forty.
  for (int i = 0; i < 40; ++i) burst.push_back(sim::add_window(chrome, "tab " + std::to_string(i)));
  sim::StoreApp store = sim::add_store_app("spotify.exe", "Spotify");
  WindowHandle browser = window_of("explorer.exe", {.class_name = "CabinetWClass"});
  hl::run_pending();
  for (WindowHandle w : burst) EXPECT_TRUE(minimised(w));
  EXPECT_TRUE(minimised(store.frame));
  EXPECT_TRUE(minimised(browser));
  EXPECT_EQ(count("Minimised: chrome.exe"), 1);
  EXPECT_EQ(count("Minimised: spotify.exe (in its frame)"), 1);
  EXPECT_EQ(count("Minimised: a File Explorer window"), 1);
  EXPECT_EQ(count("WARNING: minimised chrome.exe, which winword.exe started. If Word misbehaves in a session, "
                  "chrome.exe may be a helper it needs -- see EMBEDDED_HELPERS."),
            1);

  // A second later the app's next window writes its line again.
  hl::advance(MINIMISED_LOG_GAP_MS);
  // Once the gap has passed, the app's next window logs again, so the count goes from 1 to 2.
  sim::add_window(chrome, "late tab");
  hl::run_pending();
  EXPECT_EQ(count("Minimised: chrome.exe"), 2);
}

TEST_F(WindowEvents, ListeningOnlyWhileTheRoomIsClosed) {
  EXPECT_FALSE(sim::window_events_hooked());
  WindowHandle before = window_of("chrome.exe");
  hl::run_pending();
  EXPECT_FALSE(minimised(before));

  begin();
  // A quick check takes the hook down, so a window added during it stays visible even after two
  // seconds of timers.
  start_quick_check();
  ASSERT_TRUE(quick_check().current_check_id);
  EXPECT_FALSE(sim::window_events_hooked());
  WindowHandle during_check = window_of("chrome.exe");
  hl::advance(2000);
  EXPECT_FALSE(minimised(during_check));

  end_quick_check();
  // The hook returns as soon as the quick check ends.
  EXPECT_TRUE(sim::window_events_hooked());
  WindowHandle after_check = window_of("slack.exe");
  hl::run_pending();
  EXPECT_TRUE(minimised(after_check));

  // Ending the session removes the hook again.
  end_session("manual_release");
  EXPECT_FALSE(sim::window_events_hooked());
  WindowHandle after_session = window_of("chrome.exe");
  hl::advance(2000);
  EXPECT_FALSE(minimised(after_session));
}

TEST_F(WindowEvents, AWindowShownLateIsCaughtWhenOnlyItsCreationIsReported) {
  // This is set before begin() so the session hooks in this mode from the start.
  sim::world().only_creation_events = true;
  begin();
  // The window is hidden at creation and its creation is the only event it sends, so it can only
  // be caught by looking again later.
  WindowHandle late = window_of("chrome.exe", {.visible = false});
  WindowHandle never = window_of("slack.exe", {.visible = false});
  hl::advance(200);
  EXPECT_FALSE(minimised(late));
  // It is shown between looks, and a later look within the next 300 ms minimises it.
  sim::show_window(late);
  hl::advance(300);
  EXPECT_TRUE(minimised(late));

  // A window still hidden when the looks run out is left to the pass.
  hl::advance(LATE_WINDOW_LOOKS_MS.back());
  // It is shown only after the last look has passed, so nothing on the event path minimises it.
  sim::show_window(never);
  hl::advance(2000);
  EXPECT_FALSE(minimised(never));
}

}  // namespace
}  // namespace hushden
