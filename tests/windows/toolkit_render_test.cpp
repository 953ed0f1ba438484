// The real toolkit under Wine: what the gallery paints, hover, typing into entries.
// Wine's GDI+ draws without anti-aliasing, so fills and colours at known points are
// checked, not soft edges.
#include <windows.h>

#include <gtest/gtest.h>

#include "gallery_scene.h"
#include "pixels.h"
#include "controls/look.h"
#include "toolkit/toolkit.h"
#include "toolkit/win32/render.h"

namespace hushden {
namespace {

class Gallery : public ::testing::Test {
 protected:
  GalleryScene g;
  HWND hwnd = nullptr;
  void SetUp() override {
    tk::reset();
    SetCursorPos(1279, 10);  // the pointer off the gallery, so that nothing is pointed at
    g = build_gallery(40, 40);
    hwnd = reinterpret_cast<HWND>(tk::native_id(g.window));
    tk::win32::pump_messages(300);
  }
  void TearDown() override {
    tk::reset();
    tk::win32::pump_messages(50);
  }
  std::pair<int, int> centre(tk::ElementId e) {
    tk::Rect r = tk::element_rect(e);
    return {r.x + r.width / 2, r.y + r.height / 2};
  }
  void pointer_to(int x, int y) {
    SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
    tk::win32::pump_messages(50);
  }
  void click(tk::ElementId e) {
    auto [x, y] = centre(e);
    SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
    SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    tk::win32::pump_messages(50);
  }
  void type(const std::wstring& text) {
    std::vector<INPUT> in;
    for (wchar_t c : text)
      for (DWORD up : {DWORD(0), DWORD(KEYEVENTF_KEYUP)}) {
        INPUT i{};
        i.type = INPUT_KEYBOARD;
        i.ki.wScan = c;
        i.ki.dwFlags = KEYEVENTF_UNICODE | up;
        in.push_back(i);
      }
    SendInput(UINT(in.size()), in.data(), sizeof(INPUT));
    tk::win32::pump_messages(200);
  }
};

TEST_F(Gallery, PaintsFillsAndColoursAtKnownPoints) {
  auto img = tk::win32::render_window(g.window);
  ASSERT_TRUE(img);
  EXPECT_EQ(img->width, 1000);
  EXPECT_EQ(pixel(*img, 3, 3), "#000000");

  tk::Rect yes = tk::element_rect(g.accent_button), no = tk::element_rect(g.secondary_button);
  EXPECT_EQ(pixel(*img, yes.x + 6, yes.y + yes.height / 2), "#2B70D6");
  EXPECT_EQ(pixel(*img, no.x + 6, no.y + no.height / 2), "#1A1A1A");
  // Rounded corners: the corner pixel lies outside the 12-pixel arc.
  EXPECT_EQ(pixel(*img, yes.x, yes.y), "#000000");
  EXPECT_EQ(pixel(*img, yes.x + yes.width - 1, yes.y + yes.height - 1), "#000000");
  tk::Rect field = tk::element_rect(g.entry);
  EXPECT_EQ(pixel(*img, field.x + 4, field.y + field.height / 2), "#141414");
  EXPECT_EQ(pixel(*img, field.x, field.y), "#000000");

  tk::Rect tick = tk::element_rect(g.ticked);
  const int box_top = tick.y + (tick.height - 18) / 2;
  EXPECT_EQ(pixel(*img, tick.x + 9, box_top + 2), "#2B70D6");

  tk::Rect c = tk::element_rect(g.canvas);
  EXPECT_EQ(pixel(*img, c.x + 30, c.y + 70), "#2E2E2E");
  EXPECT_EQ(pixel(*img, c.x + 235, c.y + 25), "#2B70D6");
  EXPECT_EQ(pixel(*img, c.x + 300, c.y + 75), "#225AAB");
  EXPECT_EQ(pixel(*img, c.x + 195, c.y + 65), "#1A1A1A");  // outside the quarter pie

  // Text is drawn: the title shows light pixels, the background around it none.
  tk::Rect title = tk::element_rect(g.title);
  EXPECT_GT(light_pixels(*img, title), 50);
  EXPECT_EQ(light_pixels(*img, {title.x, title.y + title.height + 200, 0, 0}), 0);
  // The grey copy of the picture has no colour left.
  tk::Rect grey = tk::element_rect(g.grey_picture);
  const uint8_t* p = img->rgba.data() + (size_t(grey.y + 30) * img->width + grey.x + 30) * 4;
  EXPECT_EQ(p[0], p[1]);
  EXPECT_EQ(p[1], p[2]);
}

// A change that moves things is laid out and painted in one paint, which leaves
// nothing waiting for a second one.
TEST_F(Gallery, AChangedLayoutIsPaintedOnce) {
  ASSERT_FALSE(GetUpdateRect(hwnd, nullptr, FALSE));
  tk::pack(tk::add_label(tk::root(g.window), "One more line"), {});
  ASSERT_TRUE(GetUpdateRect(hwnd, nullptr, FALSE));
  UpdateWindow(hwnd);
  EXPECT_FALSE(GetUpdateRect(hwnd, nullptr, FALSE));
}

TEST_F(Gallery, AFontFamilyThatIsNotInstalledFallsBackToOneThatIs) {
  tk::ElementId missing = tk::add_label(tk::root(g.window), "Drawn all the same");
  tk::set_font(missing, tk::Font{"No Such Family Anywhere", 14});
  tk::set_text_colour(missing, "#FFFFFF");
  tk::place(missing, {.x = 600, .y = 600});
  EXPECT_GT(tk::text_width(tk::Font{"No Such Family Anywhere", 14}, "Drawn all the same"), 50);
  auto img = tk::win32::render_window(g.window);
  EXPECT_GT(light_pixels(*img, tk::element_rect(missing)), 30);
}

TEST_F(Gallery, HoverFillFollowsThePointer) {
  auto [x, y] = centre(g.accent_button);
  tk::Rect yes = tk::element_rect(g.accent_button);
  pointer_to(x, y);
  EXPECT_EQ(pixel(*tk::win32::render_window(g.window), yes.x + 6, y), "#2563C0");
  pointer_to(3, 3);
  EXPECT_EQ(pixel(*tk::win32::render_window(g.window), yes.x + 6, y), "#2B70D6");
}

// The real pointer, moved as a person moves it: a button lit under it goes dark once
// the pointer leaves the window, whether it left at once or after resting a while.
TEST_F(Gallery, ALitButtonGoesDarkWhenThePointerLeavesTheWindowMovingOrAfterResting) {
  auto [x, y] = centre(g.accent_button);
  POINT on{x, y};
  ClientToScreen(hwnd, &on);
  const POINT off{1279, 10};  // past the gallery's right edge, over no window of ours
  // Moved as a mouse moves it; under Wine a move can be undone by the X server's late
  // report of an earlier one, so it is made again until the pointer is where it was sent.
  auto pointer_at = [](POINT p) {
    const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    for (int attempt = 0; attempt < 20; ++attempt) {
      INPUT move{};
      move.type = INPUT_MOUSE;
      move.mi.dx = (p.x * 65535 + (w - 1) / 2) / (w - 1);
      move.mi.dy = (p.y * 65535 + (h - 1) / 2) / (h - 1);
      move.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
      SendInput(1, &move, sizeof move);
      tk::win32::pump_messages(50);
      POINT now;
      if (GetCursorPos(&now) && now.x == p.x && now.y == p.y) return true;
    }
    return false;
  };
  const std::string dark = "#2B70D6", lit = "#2563C0";
  auto shown = [&] { return pixel(*tk::win32::render_window(g.window), tk::element_rect(g.accent_button).x + 6, y); };
  for (int rest_ms : {100, 1600}) {
    ASSERT_TRUE(pointer_at(on));
    tk::win32::pump_messages(rest_ms);
    ASSERT_EQ(shown(), lit) << "resting " << rest_ms << " ms";
    ASSERT_TRUE(pointer_at(off));
    tk::win32::pump_messages(1200);
    EXPECT_EQ(shown(), dark) << "after resting " << rest_ms << " ms";
  }
}

TEST_F(Gallery, TypedKeysReachTheEntriesAndMaskingShowsStars) {
  SetForegroundWindow(hwnd);
  tk::focus_element(g.entry);
  type(L"room 1h");
  EXPECT_EQ(tk::text(g.entry), "room 1h");

  tk::focus_element(g.masked_entry);
  type(L"secret");
  EXPECT_EQ(tk::text(g.masked_entry), "secret");
  auto edit = reinterpret_cast<HWND>(tk::win32::entry_control(g.masked_entry));
  ASSERT_TRUE(edit);
  EXPECT_EQ(SendMessageW(edit, EM_GETPASSWORDCHAR, 0, 0), L'*');
  // Stars are on the screen where the masked text is.
  auto screen = tk::win32::capture_window(g.window);
  ASSERT_TRUE(screen);
  EXPECT_GT(light_pixels(*screen, tk::element_rect(g.masked_entry)), 5);

  click(g.show_toggle);
  EXPECT_EQ(tk::text(g.show_toggle), "Hide");
  EXPECT_EQ(SendMessageW(edit, EM_GETPASSWORDCHAR, 0, 0), 0);
  // Setting the text from the program reaches the control.
  tk::set_text(g.entry, "write");
  wchar_t buf[32] = {};
  GetWindowTextW(reinterpret_cast<HWND>(tk::win32::entry_control(g.entry)), buf, 32);
  EXPECT_STREQ(buf, L"write");
}

TEST_F(Gallery, PromptsComeUpBorderlessOnTopAndCentred) {
  click(g.ask_yes_no);
  HWND found = FindWindowW(L"HushdenWindow", L"Hushden");
  ASSERT_TRUE(found);
  LONG_PTR ex = GetWindowLongPtrW(found, GWL_EXSTYLE), style = GetWindowLongPtrW(found, GWL_STYLE);
  EXPECT_TRUE(ex & WS_EX_TOPMOST);
  EXPECT_TRUE(style & WS_POPUP);
  EXPECT_FALSE(style & WS_CAPTION);
  RECT r;
  GetWindowRect(found, &r);
  EXPECT_NEAR((r.left + r.right) / 2, 640, 1);
  EXPECT_NEAR((r.top + r.bottom) / 2, 400, 1);
  EXPECT_EQ(SendMessageW(found, WM_NCHITTEST, 0, MAKELPARAM(r.left + 5, r.top + 5)), HTCLIENT);
  EXPECT_TRUE(ex & WS_EX_TOOLWINDOW);  // no button on the taskbar
  // Escape answers no and closes it.
  SendMessageW(found, WM_KEYDOWN, VK_ESCAPE, 0);
  tk::win32::pump_messages(50);
  EXPECT_FALSE(IsWindow(found));
}

TEST(SeeThroughWindow, ItsKeyColourIsLeftOutOfTheWindow) {
  tk::reset();
  tk::WindowOptions o;
  o.background = "#FF00FF";
  o.transparent_colour = "#FF00FF";
  o.topmost = true;
  o.no_activate = true;
  o.x = 100, o.y = 100, o.width = 120, o.height = 40;
  tk::WindowId w = tk::create_window(o);
  tk::show(w);
  tk::win32::pump_messages(100);
  HWND hwnd = reinterpret_cast<HWND>(tk::native_id(w));
  EXPECT_TRUE(GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_LAYERED);
  COLORREF key = 0;
  DWORD flags = 0;
  ASSERT_TRUE(GetLayeredWindowAttributes(hwnd, &key, nullptr, &flags));
  EXPECT_TRUE(flags & LWA_COLORKEY);
  EXPECT_EQ(key, RGB(255, 0, 255));
  tk::reset();
  tk::win32::pump_messages(50);
}

}  // namespace
}  // namespace hushden
