// The strip and the backdrop as real windows under Wine: placed on the screen, the
// Windows taskbar hidden while the room is closed and back once it opens, and what
// the strip paints. (Wine's appbar calls answer without reserving anything, so the
// appbar itself is proven against the simulated Windows.)
#include <windows.h>

#include <gtest/gtest.h>

#include "pixels.h"
#include "controls/look.h"
#include "strip/quickmenu.h"
#include "strip_scene.h"
#include "toolkit/win32/render.h"

namespace hushden {
namespace {

// Pixels clearly lighter than the strip's background: drawn text.
int text_pixels(const tk::Image& img, const tk::Rect& r) { return light_pixels(img, r, 120); }

RECT native_rect(tk::WindowId w) {
  RECT r{};
  GetWindowRect(reinterpret_cast<HWND>(tk::native_id(w)), &r);
  return r;
}

class RealStrip : public ::testing::Test {
 protected:
  void SetUp() override {
    tk::reset();
    reset_session_state();
    reset_strip();
    reset_placement();
    set_windows_taskbar_visible(true);
    show_strip_scene();
    tk::win32::pump_messages(300);
  }
  void TearDown() override {
    reset_quick_menu();
    hide_strip();
    reset_session_state();
    tk::reset();
    set_windows_taskbar_visible(true);
    tk::win32::pump_messages(50);
  }
};

TEST_F(RealStrip, StripAndBackdropArePlacedOnTheScreenAndTheTaskbarGoesWhileTheRoomIsClosed) {
  const int height = app().STRIP_HEIGHT;
  RECT strip = native_rect(app().strip_window);
  EXPECT_EQ(strip.left, 0);
  EXPECT_EQ(strip.top, 800 - height);
  EXPECT_EQ(strip.right, 1280 + 40);
  EXPECT_EQ(strip.bottom, 800 + 2);
  RECT backdrop = native_rect(app().backdrop_window);
  EXPECT_EQ(backdrop.left, -40);
  EXPECT_EQ(backdrop.top, -40);
  EXPECT_EQ(backdrop.right, 1320);
  EXPECT_EQ(backdrop.bottom, 840);
  HWND strip_window = reinterpret_cast<HWND>(tk::native_id(app().strip_window));
  EXPECT_TRUE(IsWindowVisible(strip_window));
  EXPECT_TRUE(GetWindowLongW(strip_window, GWL_EXSTYLE) & WS_EX_TOPMOST);
  HWND backdrop_window = reinterpret_cast<HWND>(tk::native_id(app().backdrop_window));
  EXPECT_TRUE(GetWindowLongW(backdrop_window, GWL_EXSTYLE) & WS_EX_NOACTIVATE);
  HWND tray = FindWindowW(L"Shell_TrayWnd", nullptr);
  ASSERT_TRUE(tray);
  EXPECT_FALSE(IsWindowVisible(tray));

  // The shell shows its taskbar again; the re-hides after the room closed take it away.
  ShowWindow(tray, SW_SHOW);
  tk::win32::pump_messages(600);
  EXPECT_FALSE(IsWindowVisible(tray));

  hide_strip();
  tk::win32::pump_messages(100);
  EXPECT_TRUE(IsWindowVisible(tray));
  EXPECT_FALSE(IsWindowVisible(strip_window));
  EXPECT_FALSE(IsWindowVisible(backdrop_window));
}

TEST_F(RealStrip, PaintsItsBackgroundCountdownClockAndChips) {
  show_both_chips();
  tk::win32::pump_messages(100);
  auto img = tk::win32::render_window(app().strip_window);
  ASSERT_TRUE(img);
  const StripParts& p = strip_parts();
  const int middle = app().STRIP_HEIGHT / 2;
  EXPECT_EQ(pixel(*img, 640, middle), "#1A1A1A");
  EXPECT_EQ(pixel(*img, 3, 1), "#1A1A1A");
  EXPECT_EQ(tk::text(p.countdown), "42:00");
  for (tk::ElementId e : {p.countdown, p.clock, p.network_chip, p.battery_chip, p.menu_chip}) {
    SCOPED_TRACE(e);
    EXPECT_GT(text_pixels(*img, tk::element_rect(e)), 3);
  }
  // The right zone stays 16 pixels inside the screen's right edge.
  tk::Rect clock = tk::element_rect(p.clock);
  EXPECT_EQ(clock.x + clock.width, 1280 - 16);
  EXPECT_EQ(text_pixels(*img, {1280 - 15, 0, 55, app().STRIP_HEIGHT}), 0);
}

TEST_F(RealStrip, TheQuickMenuOpensAboveItsChipAndSlidesIntoPlace) {
  open_quick_menu(strip_parts().menu_chip);
  tk::WindowId menu = quick_menu_window();
  ASSERT_TRUE(menu);
  tk::win32::pump_messages(400);
  RECT r = native_rect(menu);
  auto [cx, cy] = tk::screen_position(strip_parts().menu_chip);
  EXPECT_EQ(r.left, std::max(8, cx));
  EXPECT_EQ(r.bottom, cy - 8);
  auto img = tk::win32::render_window(menu);
  ASSERT_TRUE(img);
  EXPECT_EQ(pixel(*img, img->width / 2, img->height - 3), "#1A1A1A");
  EXPECT_GT(text_pixels(*img, {0, 0, img->width, img->height}), 50);
}

}  // namespace
}  // namespace hushden
