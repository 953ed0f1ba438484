// The notification area and the message window against the real shell: the icon is
// added, changed, given a balloon and removed; another process's post and a pointer
// click on the icon reach the window's queue.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "common/files.h"
#include "fakeapp_launch.h"
#include "winlayer/winlayer.h"

namespace hushden {
namespace {

using fakeapp::eventually;

constexpr unsigned CALLBACK_MESSAGE = 0x8001;
constexpr const char* CLASS_NAME = "HushdenTrayTestWindow";

std::string door_frame(int i) {
  return join_path(join_path(parent_folder(own_executable_path()), "icons"), "door" + std::to_string(i) + ".ico");
}

class RealTray : public ::testing::Test {
 protected:
  void SetUp() override {
    window = create_message_window(CLASS_NAME, "Tray test window", {CALLBACK_MESSAGE, 0x8002});
    ASSERT_NE(window, 0);
    icon = load_icon_file(door_frame(1));
    ASSERT_NE(icon, 0) << door_frame(1);
  }
  void TearDown() override {
    notify_icon(NotifyIconAction::Delete, record(0));
    destroy_icon(icon);
    DestroyWindow(reinterpret_cast<HWND>(window));
  }
  NotifyIcon record(uint32_t flags) const {
    NotifyIcon r;
    r.window = window;
    r.id = 1;
    r.flags = flags;
    r.callback_message = CALLBACK_MESSAGE;
    r.icon = icon;
    return r;
  }
  // Waits until the window queued a message of this kind (with this mouse message in
  // lParam's low word, when one is given); answers every message queued meanwhile.
  std::vector<WindowMessage> wait_for(unsigned message, std::optional<unsigned> mouse = std::nullopt) {
    std::vector<WindowMessage> got;
    eventually(
        [&] {
          for (const WindowMessage& m : take_queued_messages(window)) got.push_back(m);
          return std::any_of(got.begin(), got.end(), [&](const WindowMessage& m) {
            return m.message == message && (!mouse || (m.lparam & 0xFFFF) == *mouse);
          });
        },
        3000);
    return got;
  }

  WindowHandle window = 0;
  IconHandle icon = 0;
};

TEST_F(RealTray, HiddenWindowIsFoundByItsClassAndQueuesWhatIsPosted) {
  HWND found = FindWindowW(L"HushdenTrayTestWindow", nullptr);
  EXPECT_EQ(reinterpret_cast<WindowHandle>(found), window);
  EXPECT_FALSE(IsWindowVisible(found));
  // Another process reaches it by its class; this process passes over its own.
  EXPECT_FALSE(post_to_window_of_class(CLASS_NAME, 0x8002));
  fakeapp::pump_messages();
  EXPECT_TRUE(take_queued_messages(window).empty());
  PostMessageW(found, 0x8002, 0, 0);
  auto got = wait_for(0x8002);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], (WindowMessage{0x8002, 0, 0}));
  // A message nobody asked to queue gets the default handling.
  PostMessageW(found, 0x8005, 0, 0);
  fakeapp::pump_messages();
  EXPECT_TRUE(take_queued_messages(window).empty());
  EXPECT_FALSE(post_to_window_of_class("NoSuchClassAnywhere", 0x8002));
  EXPECT_NE(register_window_message("TaskbarCreated"), 0u);
  EXPECT_EQ(register_window_message("TaskbarCreated"), register_window_message("TaskbarCreated"));
}

TEST_F(RealTray, IconIsAddedChangedAndRemoved) {
  NotifyIcon add = record(NOTIFY_MESSAGE | NOTIFY_ICON | NOTIFY_TIP);
  add.tip = std::string(300, 'x');  // longer than the record holds: cut, not refused
  ASSERT_TRUE(notify_icon(NotifyIconAction::Add, add));
  EXPECT_FALSE(notify_icon(NotifyIconAction::Add, add));  // once per window and id
  IconHandle open = load_icon_file(door_frame(5));
  ASSERT_NE(open, 0);
  NotifyIcon frame = record(NOTIFY_ICON);
  frame.icon = open;
  EXPECT_TRUE(notify_icon(NotifyIconAction::Modify, frame));
  NotifyIcon balloon = record(NOTIFY_INFO);
  balloon.info_title = "Hushden is still here";
  balloon.info_text = std::string("with a NUL\0 inside", 18);
  EXPECT_TRUE(notify_icon(NotifyIconAction::Modify, balloon));
  EXPECT_TRUE(notify_icon(NotifyIconAction::Delete, record(0)));
  EXPECT_FALSE(notify_icon(NotifyIconAction::Delete, record(0)));
  destroy_icon(open);
  EXPECT_EQ(load_icon_file(door_frame(9)), 0);
}

TEST_F(RealTray, PointerClickOnTheIconReachesTheWindow) {
  set_windows_taskbar_visible(true);
  ASSERT_TRUE(notify_icon(NotifyIconAction::Add, record(NOTIFY_MESSAGE | NOTIFY_ICON | NOTIFY_TIP)));
  HWND taskbar = FindWindowW(L"Shell_TrayWnd", nullptr);
  RECT bar{};
  if (!taskbar || !IsWindowVisible(taskbar) || !GetWindowRect(taskbar, &bar) || bar.bottom - bar.top <= 0)
    GTEST_SKIP() << "no visible taskbar draws the notification area here";
  // The newest icon sits at the taskbar's right end.
  SetCursorPos(bar.right - 10, bar.bottom - 10);
  INPUT clicks[2]{};
  clicks[0].type = clicks[1].type = INPUT_MOUSE;
  clicks[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  clicks[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(2, clicks, sizeof(INPUT));
  auto got = wait_for(CALLBACK_MESSAGE, WM_LBUTTONUP);
  std::vector<unsigned> mouse;
  for (const WindowMessage& m : got)
    if (m.message == CALLBACK_MESSAGE) mouse.push_back(static_cast<unsigned>(m.lparam & 0xFFFF));
  EXPECT_NE(std::find(mouse.begin(), mouse.end(), unsigned{WM_LBUTTONUP}), mouse.end());
}

}  // namespace
}  // namespace hushden
