// Shell, display and input services against the simulated Windows: screens, idle
// time, the single-instance mutex, thumbnails, the tray icon's place, z-order and style.
#include <gtest/gtest.h>

#include "support/fixture.h"
#include "toolkit/native.h"
#include "toolkit/toolkit.h"
#include "winlayer/sim/sim.h"
#include "winlayer/winlayer.h"

namespace hushden {
namespace {

using sim::world;

// Adds nothing to testing::ProgramTest; each test below arranges the simulated system by writing
// straight into sim::world() and then calls the winlayer functions under test.
class WinlayerShell : public testing::ProgramTest {};

// Each monitor entry is a rectangle followed by two flags, and the expected list shows the main
// screen moved to the front while the others keep their enumeration order.
TEST_F(WinlayerShell, ListsTheMainScreenFirst) {
  // Windows enumerates the main screen second, and cannot read the third's details.
  world().monitors = {{{-1920, 0, 0, 1080}, false, true},
                      {{0, 0, 2560, 1440}, true, true},
                      {{2560, -200, 3840, 824}, false, false}};
  // The third screen is still listed with its rectangle even though its details are unreadable, so
  // one unreadable screen does not drop out of the list.
  EXPECT_EQ(monitors(), (std::vector<ScreenRect>{{0, 0, 2560, 1440}, {-1920, 0, 0, 1080}, {2560, -200, 3840, 824}}));
  EXPECT_EQ(monitor_size(), std::make_pair(2560, 1440));
  // The bounding box runs from x -1920 to 3840 and from y -200 (the third screen's top) to 1440,
  // so width 3840 - (-1920) = 5760 and height 1440 - (-200) = 1640.
  EXPECT_EQ(virtual_screen(), (VirtualScreen{-1920, -200, 5760, 1640}));

  world().monitors[1].info_readable = false;  // the main screen's flag cannot be read
  // With no screen known to be the main one, nothing is moved forward and the enumeration order
  // stands.
  EXPECT_EQ(monitors().front(), (ScreenRect{-1920, 0, 0, 1080}));
  // The main screen's size is reported as absent rather than taken from whichever screen comes
  // first.
  EXPECT_EQ(monitor_size(), std::nullopt);

  world().monitor_enumeration_fails = true;
  // A failed enumeration yields an empty list, not an error.
  EXPECT_TRUE(monitors().empty());
}

TEST_F(WinlayerShell, IdleTimeIsRightAcrossTheTickCountsWrap) {
  struct Case {
    const char* what;
    int64_t now_ms, last_input_ms;
    double seconds;
  };
  const int64_t wrap = int64_t{1} << 32;
  // Each expected value is (now - last input) / 1000; across the wrap, (2^32 + 200) - (2^32 - 300)
  // = 500 ms = 0.5 s, and across the second wrap, 59000 - (-1000) = 60000 ms = 60 s.
  const Case cases[] = {
      {"just now", 5000, 5000, 0.0},
      {"a while ago", 905000, 5000, 900.0},
      {"across the wrap", wrap + 200, wrap - 300, 0.5},
      {"a minute across the second wrap", 2 * wrap + 59000, 2 * wrap - 1000, 60.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    world().steady_ms = c.now_ms;
    world().last_input_ms = c.last_input_ms;
    EXPECT_DOUBLE_EQ(seconds_since_input(), c.seconds);
  }
  sim::set_idle_seconds(12.5);
  EXPECT_DOUBLE_EQ(seconds_since_input(), 12.5);
  // When the last input time cannot be read, idle time is reported as 0.0, the same as input that
  // just happened.
  world().last_input_readable = false;
  EXPECT_EQ(seconds_since_input(), 0.0);
}

TEST_F(WinlayerShell, OneProcessHoldsTheNamedMutex) {
  const std::string name = "Local\\Calmvault.SingleInstance.0123456789abcdef0123456789abcdef";
  const ProcessId first = world().pid;
  const ProcessId second = sim::add_process("Hushden.exe");

  EXPECT_TRUE(claim_single_instance(name));
  world().pid = second;
  // The second process loses while the first still holds the name.
  EXPECT_FALSE(claim_single_instance(name));
  EXPECT_TRUE(world().held_mutexes[second].empty()) << "the loser keeps no handle";
  // The single remaining handle is the first process's, so the losing claim leaked nothing.
  EXPECT_EQ(world().mutex_handles.size(), 1u);
  // A different name is an independent mutex, so the second process can hold it alongside the
  // first's.
  EXPECT_TRUE(claim_single_instance("Local\\Calmvault.SingleInstance.other-folder"));
  release_single_instance();

  world().pid = first;
  release_single_instance();
  // Both releases together leave no handle in any process.
  EXPECT_TRUE(world().mutex_handles.empty());
  world().pid = second;
  EXPECT_TRUE(claim_single_instance(name)) << "free again once the holder let go";

  // The holder ending frees it as well.
  world().pid = first;
  sim::end_process(second);
  // Ending the holding process frees the name without any call to release_single_instance.
  EXPECT_TRUE(claim_single_instance(name));
}

TEST_F(WinlayerShell, AMutexThatCannotBeCreatedLetsTheProcessRun) {
  world().mutex_creation_fails = true;
  // When the mutex cannot be created, the claim succeeds, so the program starts rather than
  // refusing to run.
  EXPECT_TRUE(claim_single_instance("Local\\x"));
  // A repeated claim also succeeds, and nothing is recorded as held.
  EXPECT_TRUE(claim_single_instance("Local\\x"));
  EXPECT_TRUE(world().held_mutexes[world().pid].empty());
}

TEST_F(WinlayerShell, ThumbnailsAreRegisteredSizedPlacedAndUnregistered) {
  WindowHandle popup = sim::add_window(world().pid, "", {.style = sim::WS_POPUP});
  WindowHandle source = sim::add_window(sim::add_process("winword.exe"), "Report", {.rect = {0, 0, 1200, 900}});
  auto preview = start_preview(popup, source);
  ASSERT_TRUE(preview);
  // The preview's size is the source window's own 1200 x 900.
  EXPECT_EQ(preview->width, 1200);
  EXPECT_EQ(preview->height, 900);
  EXPECT_TRUE(place_preview(preview->thumbnail, 4, 4, 204, 154));
  const sim::Thumbnail& t = world().thumbnails.at(preview->thumbnail);
  EXPECT_EQ(t.rect, (ScreenRect{4, 4, 204, 154}));
  // Placing the thumbnail also makes it fully opaque (255) and visible.
  EXPECT_EQ(t.opacity, 255);
  EXPECT_TRUE(t.visible);
  stop_preview(preview->thumbnail);
  EXPECT_TRUE(world().thumbnails.empty());
  // Once unregistered, the thumbnail handle can no longer be placed.
  EXPECT_FALSE(place_preview(preview->thumbnail, 0, 0, 10, 10));
}

TEST_F(WinlayerShell, AThumbnailWhoseSizeCannotBeReadIsUnregisteredAgain) {
  WindowHandle popup = sim::add_window(world().pid, "", {.style = sim::WS_POPUP});
  WindowHandle source = sim::add_window(sim::add_process("game.exe"), "Game", {.thumbnail_size_readable = false});
  // Registration succeeds here, but the size query fails, so start_preview must undo the
  // registration itself; the single DwmUnregisterThumbnail request shows it did.
  EXPECT_EQ(start_preview(popup, source), std::nullopt);
  EXPECT_TRUE(world().thumbnails.empty());
  EXPECT_EQ(sim::count_requests("DwmUnregisterThumbnail"), 1u);

  // Without a registered thumbnail its size is never asked for.
  world().requests.clear();
  world().dwm_available = false;
  sim::find_window(source)->thumbnail_size_readable = true;
  EXPECT_EQ(start_preview(popup, source), std::nullopt);
  // With DWM unavailable, registration fails, and the only request made is the registration
  // itself: no size query and no unregistering.
  EXPECT_EQ(world().requests, (std::vector<std::string>{"DwmRegisterThumbnail " + std::to_string(popup) + " " +
                                                        std::to_string(source)}));
}

TEST_F(WinlayerShell, TellsWhetherThePointerRestsOnTheTrayIcon) {
  const WindowHandle tray = 0x4321;
  // The icon is keyed by tray window and icon id; its rectangle includes the left and top edges
  // and excludes the right and bottom ones.
  world().tray_icons[{tray, 1}] = {1000, 770, 1024, 794};
  struct Case {
    const char* what;
    std::pair<int, int> pointer;
    double scale;
    std::optional<bool> on_icon;
  };
  // The pointer is multiplied by the scale before testing: 808 * 1.25 = 1010 and 624 * 1.25 = 780,
  // which fall inside 1000..1024 x 770..794; unscaled, 808 is left of 1000.
  const Case cases[] = {
      {"inside", {1010, 780}, 1.0, true},
      {"top-left corner", {1000, 770}, 1.0, true},
      {"right edge is outside", {1024, 780}, 1.0, false},
      {"scaled into the shell's pixels", {808, 624}, 1.25, true},
      {"not scaled it misses", {808, 624}, 1.0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    world().cursor = c.pointer;
    EXPECT_EQ(pointer_on_tray_icon(tray, 1, c.scale), c.on_icon);
  }
  EXPECT_EQ(pointer_on_tray_icon(tray, 2, 1.0), std::nullopt) << "the shell cannot tell: absent, not false";
  world().cursor.reset();
  EXPECT_EQ(pointer_on_tray_icon(tray, 1, 1.0), std::nullopt);
}

TEST_F(WinlayerShell, SendsToTheBottomStopsFocusAndRoundsCorners) {
  WindowHandle app = sim::add_window(sim::add_process("excel.exe"), "Budget");
  tk::WindowId backdrop = tk::create_window({.title = "backdrop"});
  tk::show(backdrop);
  WindowHandle ours = window_handle(backdrop);
  // A freshly shown toolkit window is at the front of the z-order.
  ASSERT_EQ(world().z_order.front(), ours);

  send_window_to_bottom(ours);
  // Sending the window to the bottom puts it behind the other app's window.
  EXPECT_EQ(world().z_order, (std::vector<WindowHandle>{app, ours}));

  EXPECT_TRUE(stop_window_taking_focus(ours));
  EXPECT_NE(sim::find_window(ours)->ex_style & sim::WS_EX_NOACTIVATE, 0u);
  // An unknown handle makes the style change fail and return false.
  EXPECT_FALSE(stop_window_taking_focus(0x999));

  round_window_corners(backdrop);
  EXPECT_EQ(sim::find_window(ours)->corner_preference, 2);
}

}  // namespace
}  // namespace hushden
