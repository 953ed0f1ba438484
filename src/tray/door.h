// The door in the notification area follows the room: open while the person is
// inside or the pointer rests on it, closed otherwise. A left click is the way back
// in; a right click opens its menu. Its hidden window also takes the messages of a
// second copy and of the uninstaller.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/toolkit.h"
#include "winlayer/winlayer.h"

namespace hushden {

inline constexpr const char* TRAY_WINDOW_TITLE = "Room tray window";
inline constexpr unsigned WM_APP_BASE = 32768;
inline constexpr unsigned TRAY_CALLBACK_MSG = WM_APP_BASE + 1;
inline constexpr unsigned TRAY_ICON_UID = 1;
inline constexpr unsigned TRAY_MENU_OPEN_ID = 1001, TRAY_MENU_QUIT_ID = 1002, TRAY_MENU_SETTINGS_ID = 1003,
                          TRAY_MENU_END_SESSION_ID = 1004;
inline constexpr int TRAY_ANIMATION_STEP_MS = 90;
inline constexpr int TRAY_HOVER_GRACE_MS = 1500;
inline constexpr int TRAY_DOOR_CLOSE_DELAY_MS = 400;
inline constexpr int TRAY_POLL_INTERVAL_MS = 100;
inline constexpr int TRAY_FRAME_COUNT = 5;
inline constexpr const char* TRAY_HINT_TITLE = "Hushden is still here";
inline constexpr const char* TRAY_HINT_TEXT =
    "Click the door by the clock to come back. Don't see it? It may be behind the little arrow.";
// The mouse messages the shell puts in the callback's lParam.
inline constexpr unsigned WM_MOUSEMOVE_MSG = 512, WM_LBUTTONUP_MSG = 514, WM_RBUTTONUP_MSG = 517;

struct TrayEvent {
  // "hover", "click", "command", "bring_forward", "quit_request", "taskbar_created",
  // "activation" (the program gained or lost the foreground), "screens_changed"
  std::string kind;
  unsigned value = 0;
  bool operator==(const TrayEvent&) const = default;
};

struct TrayState {
  WindowHandle window = 0;
  std::array<IconHandle, TRAY_FRAME_COUNT> frames{};  // frame 1 closed ... frame 5 open; 0 when not loaded
  std::string tooltip;
  unsigned taskbar_created_msg = 0;
  bool tray_icon_shown = false;
  bool tray_icon_open = false;
  tk::TimerId animation = 0;      // the next frame of a running animation
  tk::TimerId pending_close = 0;  // the door's close, waiting out its delay
  tk::TimerId pending_events = 0;  // the handling of what the window just queued
  tk::TimerId pointer_check = 0;   // the next look at a pointer resting on the icon
  std::optional<int64_t> last_hover_ms;  // steady clock
  bool hover_logged = false;
  bool hint_waiting = false;  // the one-time hint was asked for before the icon was there
  std::deque<TrayEvent> events;
};
TrayState& tray();
// Forgets the tray (tests): nothing is asked of Windows.
void reset_tray();

// What the tray asks of units that do not exist in every build: the settings window.
struct TrayLinks {
  std::function<void()> open_settings;
  // The settings window's handle while it is open, else 0.
  std::function<WindowHandle()> settings_window;
};
TrayLinks& tray_links();

// Start-up: the frames from the resource folder, the hidden window, the icon
// (closed, with the tooltip).
void load_tray_icon_frames();
void create_tray_window();
void add_tray_icon(const std::string& tooltip);
void remove_tray_icon();
// Handles what the tray window queued, then updates the door. The window's procedure
// asks for it at the next turn of the UI loop whenever it queues a message; nothing
// polls while nothing happens.
void poll_tray_events();
// The event a message to the tray window stands for; absent for any other message.
std::optional<TrayEvent> tray_event_for(const WindowMessage& message, unsigned taskbar_created_msg);
void handle_tray_event(const TrayEvent& event);

// Brings the door icon to the state the room asks for.
void update_tray_icon_state();
bool person_is_inside();
bool pointer_resting_on_icon();
bool door_should_be_open();
void note_tray_hover();
void put_the_icon_back();
void set_tray_icon_frame(int index);
void show_tray_notification(const std::string& title, const std::string& text);
// The one-time hint that the program waits in the notification area; asked for
// before the icon is there, it shows once the icon is added.
void show_tray_hint_once();

// The left click, "Open" (also a second copy's request), the menu and its actions.
void tray_left_click();
void tray_open_action();
std::vector<MenuItem> tray_menu_items();
void show_tray_menu();
void tray_end_session_action();
void tray_quit_action();

}  // namespace hushden
