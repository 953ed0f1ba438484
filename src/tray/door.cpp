/*
 * Keeps the notification-area door icon in step with the program. A hidden message window queues
 * shell and app messages, and poll_tray_events turns each into a TrayEvent and handles them in
 * order. It then calls update_tray_icon_state, which opens the door with a five-frame animation
 * while the person is inside or the pointer rests on the icon, and closes it after a delay
 * otherwise. All state lives in the one TrayState from tray(), and each pending action is a
 * toolkit timer id kept there, cancelled and zeroed before it is replaced. Start-up needs
 * load_tray_icon_frames and create_tray_window before add_tray_icon, which returns early without a
 * window or a first frame.
 */
#include "tray/door.h"

#include <algorithm>

#include "base/frame.h"
#include "settings/working.h"
#include "base/log.h"
#include "base/paths.h"
#include "common/files.h"
#include "common/utf8.h"
#include "itinerary/today.h"
#include "session/focus.h"
#include "session/lifecycle.h"
#include "session/screen.h"
#include "session/state.h"
#include "settings/appconfig.h"
#include "strip/placement.h"
#include "strip/room.h"
#include "toolkit/native.h"
#include "tray/instance.h"
#include "winlayer/window_events.h"

namespace hushden {

namespace {

// Spells the bool for the log line in put_the_icon_back.
std::string capitalised(bool b) { return b ? "True" : "False"; }

// Truncates by code points, not bytes, so a multi-byte character is never cut in half; a 70-point
// title keeps its first 63 points.
std::string first_characters(const std::string& text, size_t count) {
  std::u32string points = utf8::decode(text);
  if (points.size() > count) points.resize(count);
  return utf8::encode(points);
}

// Zeroing after cancelling lets callers test the id to know whether something is waiting; a zero
// id is never cancelled.
void cancel_timer(tk::TimerId& timer) {
  if (timer) tk::cancel(timer);
  timer = 0;
}

// Shows frames one after another, each TRAY_ANIMATION_STEP_MS after the last.
void show_frames_from(std::vector<int> sequence, size_t next) {
  // The timer that called this has fired, so its id is dropped first. Each step copies the
  // sequence into the next lambda, so it outlives the caller; opening shows frame 1 at once and
  // frame 5 after 4 × 90 = 360 ms.
  TrayState& t = tray();
  t.animation = 0;
  if (next >= sequence.size()) return;
  set_tray_icon_frame(sequence[next]);
  if (next + 1 < sequence.size())
    t.animation = tk::after(TRAY_ANIMATION_STEP_MS, [sequence, next] { show_frames_from(sequence, next + 1); });
}

void animate_tray_icon(bool opening) {
  TrayState& t = tray();
  // Cancelling first stops a half-run opposite animation, and a reversal midway restarts from
  // frame 1 or 5, not from the frame on show.
  cancel_timer(t.animation);
  t.tray_icon_open = opening;
  show_frames_from(opening ? std::vector<int>{1, 2, 3, 4, 5} : std::vector<int>{5, 4, 3, 2, 1}, 0);
}

void close_the_door_now() {
  TrayState& t = tray();
  // Checks again at the end of the delay because the person or pointer may have come back; if so
  // the door simply stays open.
  t.pending_close = 0;
  if (!door_should_be_open() && t.tray_icon_open) animate_tray_icon(false);
}

bool opening_screen_shown() { return tk::window_exists(app().question_window) && tk::is_shown(app().question_window); }

// Coming back in offers today's itinerary first (when the person asked for it on
// opening); the question window comes forward either way, with the day's summary
// on it or the question.
void open_room_window() {
  offer_itinerary_on_opening(local_now_us());
  raise_question_window();
}

// The left click and "Open" differ only when the opening screen is shown.
void come_back_in(bool left_click) {
  // The order matters: a running quick check ends first, then an open settings window is focused,
  // then the strip comes back during a session. Only after these does the opening screen count,
  // where a left click hides it while "Open" raises it again. An unset settings_window link skips
  // that branch.
  if (quick_check().current_check_id) {
    end_quick_check();
  } else if (WindowHandle settings = tray_links().settings_window ? tray_links().settings_window() : 0) {
    focus_window(settings);
  } else if (session().active()) {
    bring_the_strip_back();
  } else if (!opening_screen_shown() || !left_click) {
    open_room_window();
  } else {
    hide_idle_screen();
  }
  // The door follows at once instead of waiting for the next tray event.
  update_tray_icon_state();
}

// Window and id name the icon to the shell; flags say which other fields a call carries.
NotifyIcon icon_record(uint32_t flags) {
  NotifyIcon icon;
  icon.window = tray().window;
  icon.id = TRAY_ICON_UID;
  icon.flags = flags;
  return icon;
}

}  // namespace

TrayState& tray() {
  static TrayState state;
  return state;
}

// Timers are cancelled before the state is overwritten, since their ids would otherwise be lost
// while they can still fire into the fresh state.
void reset_tray() {
  TrayState& t = tray();
  cancel_timer(t.animation);
  cancel_timer(t.pending_close);
  cancel_timer(t.pending_events);
  cancel_timer(t.pointer_check);
  t = TrayState{};
  tray_links() = TrayLinks{};
}

TrayLinks& tray_links() {
  static TrayLinks links;
  return links;
}

void load_tray_icon_frames() {
  TrayState& t = tray();
  std::string folder = join_path(paths().BUNDLE_DIR, "icons");
  // door1.ico to door5.ico go into slots 0 to 4; a missing file only logs and leaves its slot 0,
  // which set_tray_icon_frame skips.
  for (int i = 1; i <= TRAY_FRAME_COUNT; ++i) {
    std::string path = join_path(folder, "door" + std::to_string(i) + ".ico");
    t.frames[i - 1] = load_icon_file(path);
    if (!t.frames[i - 1]) log_info("Could not load tray icon frame: " + path);
  }
}

void create_tray_window() {
  TrayState& t = tray();
  // A zero here leaves taskbar_created_msg 0, which tray_event_for then never matches.
  t.taskbar_created_msg = register_window_message("TaskbarCreated");
  std::vector<unsigned> queued{TRAY_CALLBACK_MSG,      WM_COMMAND_MESSAGE,       BRING_FORWARD_MSG,
                               QUIT_REQUEST_MSG,       WM_ACTIVATEAPP_MESSAGE,   WM_DISPLAYCHANGE_MESSAGE,
                               WM_SETTINGCHANGE_MESSAGE};
  if (t.taskbar_created_msg) queued.push_back(t.taskbar_created_msg);
  t.window = create_message_window(TRAY_WINDOW_CLASS, TRAY_WINDOW_TITLE, queued);
  // The window only queues; a zero-delay timer does the handling at the next UI loop turn, and the
  // pending_events check folds a burst of messages into one poll.
  on_queued_message(t.window, [] {
    TrayState& st = tray();
    if (!st.pending_events) st.pending_events = tk::after(0, poll_tray_events);
  });
}

void add_tray_icon(const std::string& tooltip) {
  TrayState& t = tray();
  // Kept even on the early return, so put_the_icon_back can reuse it.
  t.tooltip = tooltip;
  if (!t.window || !t.frames[0]) return;
  NotifyIcon icon = icon_record(NOTIFY_MESSAGE | NOTIFY_ICON | NOTIFY_TIP);
  icon.callback_message = TRAY_CALLBACK_MSG;
  icon.icon = t.frames[0];
  icon.tip = tooltip;
  t.tray_icon_shown = notify_icon(NotifyIconAction::Add, icon);
  // Delivers a hint asked for before the icon existed.
  if (t.tray_icon_shown && t.hint_waiting) show_tray_hint_once();
}

void remove_tray_icon() {
  TrayState& t = tray();
  cancel_timer(t.animation);
  cancel_timer(t.pending_close);
  cancel_timer(t.pointer_check);
  if (t.tray_icon_shown) {
    t.tray_icon_shown = false;
    notify_icon(NotifyIconAction::Delete, icon_record(0));
  }
  // Destroying the frames means a later add_tray_icon needs load_tray_icon_frames again, or it
  // returns early on an empty first slot.
  for (IconHandle& frame : t.frames) {
    if (frame) destroy_icon(frame);
    frame = 0;
  }
}

void set_tray_icon_frame(int index) {
  TrayState& t = tray();
  // The index is 1-based, as in the animation sequences.
  if (!t.tray_icon_shown || index < 1 || index > TRAY_FRAME_COUNT || !t.frames[index - 1]) return;
  NotifyIcon icon = icon_record(NOTIFY_ICON);
  icon.icon = t.frames[index - 1];
  notify_icon(NotifyIconAction::Modify, icon);
}

void show_tray_notification(const std::string& title, const std::string& text) {
  if (!tray().tray_icon_shown) return;
  NotifyIcon icon = icon_record(NOTIFY_INFO);
  icon.info_title = first_characters(title, 63);
  icon.info_text = first_characters(text, 255);
  notify_icon(NotifyIconAction::Modify, icon);
}

void show_tray_hint_once() {
  // Without the icon there is no balloon: the hint waits until the icon is there.
  if (!tray().tray_icon_shown) {
    tray().hint_waiting = true;
    return;
  }
  tray().hint_waiting = false;
  Json& cfg = config();
  // The flag is set and saved before the balloon shows, so the hint appears at most once across
  // runs; a missing or non-boolean value counts as unseen.
  if (auto seen = cfg.find("tray_hint_seen"); seen != cfg.end() && seen->is_boolean() && seen->get<bool>()) return;
  cfg["tray_hint_seen"] = true;
  save_config(cfg);
  show_tray_notification(TRAY_HINT_TITLE, TRAY_HINT_TEXT);
}

std::optional<TrayEvent> tray_event_for(const WindowMessage& m, unsigned taskbar_created_msg) {
  switch (m.message) {
    case TRAY_CALLBACK_MSG: {
      // The mouse message is lParam itself; a shell that reports in the newer
      // layout puts the icon's id in the high word, so only the low word counts.
      unsigned mouse = static_cast<unsigned>(m.lparam & 0xFFFF);
      if (mouse == WM_MOUSEMOVE_MSG) return TrayEvent{"hover", 0};
      return TrayEvent{"click", mouse};
    }
    // The low word of wParam is the menu item id.
    case WM_COMMAND_MESSAGE: return TrayEvent{"command", static_cast<unsigned>(m.wparam & 0xFFFF)};
    case BRING_FORWARD_MSG: return TrayEvent{"bring_forward", 0};
    case QUIT_REQUEST_MSG: return TrayEvent{"quit_request", 0};
    case WM_ACTIVATEAPP_MESSAGE: return TrayEvent{"activation", m.wparam ? 1u : 0u};
    case WM_DISPLAYCHANGE_MESSAGE: return TrayEvent{"screens_changed", 0};
    case WM_SETTINGCHANGE_MESSAGE:
      // Only a work-area change counts; other setting changes are dropped.
      if (m.wparam == SPI_SETWORKAREA_VALUE) return TrayEvent{"screens_changed", 0};
      return std::nullopt;
  }
  // A registered message number is only known at run time, so it is checked after the switch.
  if (taskbar_created_msg && m.message == taskbar_created_msg) return TrayEvent{"taskbar_created", 0};
  return std::nullopt;
}

void handle_tray_event(const TrayEvent& e) {
  // Other mouse messages reported as "click" fall through with no action.
  if (e.kind == "click") {
    if (e.value == WM_LBUTTONUP_MSG) tray_left_click();
    else if (e.value == WM_RBUTTONUP_MSG) show_tray_menu();
  } else if (e.kind == "command") {
    log_info("Tray menu: item " + std::to_string(e.value) + " chosen.");
    switch (e.value) {
      case TRAY_MENU_OPEN_ID: tray_open_action(); break;
      case TRAY_MENU_SETTINGS_ID:
        if (tray_links().open_settings) tray_links().open_settings();
        break;
      case TRAY_MENU_END_SESSION_ID: tray_end_session_action(); break;
      case TRAY_MENU_QUIT_ID: tray_quit_action(); break;
    }
  } else if (e.kind == "hover") {
    note_tray_hover();
  } else if (e.kind == "taskbar_created") {
    put_the_icon_back();
  } else if (e.kind == "bring_forward") {
    log_info("Another copy asked us to come forward.");
    tray_open_action();
  } else if (e.kind == "quit_request") {
    tray_quit_action();
  } else if (e.kind == "screens_changed") {
    follow_screen_size();
  }
  // "activation": the door's update after the events follows the foreground.
}

void poll_tray_events() {
  TrayState& t = tray();
  // Cleared first so a message queued while handling schedules a fresh poll.
  cancel_timer(t.pending_events);
  for (const WindowMessage& m : take_queued_messages(t.window))
    if (auto e = tray_event_for(m, t.taskbar_created_msg)) t.events.push_back(*e);
  while (!t.events.empty()) {
    // Once quitting has begun, the remaining events and the door update are skipped; unhandled
    // events stay in the deque.
    if (app().hushden_is_closing) return;
    TrayEvent e = t.events.front();
    // The event is copied and popped before handling, so a handler that polls again never sees it
    // twice.
    t.events.pop_front();
    attempt("Tray event " + e.kind, [&e] { handle_tray_event(e); });
  }
  if (app().hushden_is_closing) return;
  attempt("The tray door", update_tray_icon_state);
}

bool person_is_inside() {
  // During a quick check the person counts as outside even with a session running.
  if (quick_check().current_check_id) return false;
  return session().active() || foreground_belongs_to_us();
}

bool pointer_resting_on_icon() {
  const TrayState& t = tray();
  // The measured pointer position wins when the icon's place is known; otherwise a hover at 10 000
  // ms counts until 11 500 ms.
  if (std::optional<bool> on = pointer_on_tray_icon(t.window, TRAY_ICON_UID, screen_scale())) return *on;
  return t.last_hover_ms && steady_now_ms() - *t.last_hover_ms <= TRAY_HOVER_GRACE_MS;
}

bool door_should_be_open() { return person_is_inside() || pointer_resting_on_icon(); }

namespace {

// Nothing announces the pointer leaving the icon: while the door stands open for the
// pointer, it is looked at again, every TRAY_POLL_INTERVAL_MS where the icon's place is
// known, else right after the last hover's grace.
void look_at_the_pointer_again() {
  TrayState& t = tray();
  // Only one look is ever waiting.
  if (t.pointer_check) return;
  int wait_ms = TRAY_POLL_INTERVAL_MS;
  if (!pointer_on_tray_icon(t.window, TRAY_ICON_UID, screen_scale())) {
    if (!t.last_hover_ms) return;
    // A hover at 10 000 with now 10 600 waits 1500 − 600 + 1 = 901 ms, landing just past the
    // grace; past it already, the wait is 1 ms.
    wait_ms = int(std::max<int64_t>(0, *t.last_hover_ms + TRAY_HOVER_GRACE_MS - steady_now_ms())) + 1;
  }
  t.pointer_check = tk::after(wait_ms, [] {
    // Clearing its own id first lets the update schedule the next look.
    tray().pointer_check = 0;
    attempt("The tray door", update_tray_icon_state);
  });
}

}  // namespace

void update_tray_icon_state() {
  TrayState& t = tray();
  if (!t.window) return;  // no tray: nothing follows the room
  const bool pointer = pointer_resting_on_icon();
  bool should_open = pointer || person_is_inside();
  if (pointer) look_at_the_pointer_again();
  // A matching state cancels a waiting close, so coming back within 400 ms leaves the door open
  // with no animation. Opening animates at once, while closing waits and is not restarted if
  // already waiting.
  if (should_open == t.tray_icon_open) {
    cancel_timer(t.pending_close);
  } else if (should_open) {
    cancel_timer(t.pending_close);
    animate_tray_icon(true);
  } else if (!t.pending_close) {
    t.pending_close = tk::after(TRAY_DOOR_CLOSE_DELAY_MS, close_the_door_now);
  }
}

void note_tray_hover() {
  TrayState& t = tray();
  // The steady clock keeps wall-clock changes from moving the grace.
  t.last_hover_ms = steady_now_ms();
  if (!t.hover_logged) {
    t.hover_logged = true;
    log_info("The tray icon was hovered; the door opens on hover.");
  }
  update_tray_icon_state();
}

void put_the_icon_back() {
  TrayState& t = tray();
  // Deletes whatever the shell may still hold, ignoring the result, then adds the icon again with
  // the stored tooltip.
  notify_icon(NotifyIconAction::Delete, icon_record(0));
  t.tray_icon_shown = false;
  add_tray_icon(t.tooltip);
  log_info("Explorer restarted; Room's tray icon put back: " + capitalised(t.tray_icon_shown));
  if (!t.tray_icon_shown) return;
  // Shows the frame for the current open or closed state without animating, since add_tray_icon
  // shows frame 1.
  set_tray_icon_frame(t.tray_icon_open ? TRAY_FRAME_COUNT : 1);
  update_tray_icon_state();
}

void tray_left_click() { come_back_in(true); }

void tray_open_action() { come_back_in(false); }

std::vector<MenuItem> tray_menu_items() {
  std::vector<MenuItem> items{{TRAY_MENU_OPEN_ID, "Open"}, {TRAY_MENU_SETTINGS_ID, "Options"}};
  const SessionState& s = session();
  // End Session needs an active session and Quit needs none, so the menu never offers both; the
  // actions check the same conditions again, so a command arriving otherwise does nothing.
  if (s.active() && !s.session_flexible_disabled) items.push_back({TRAY_MENU_END_SESSION_ID, "End Session"});
  if (!s.active()) items.push_back({TRAY_MENU_QUIT_ID, "Quit"});
  return items;
}

void show_tray_menu() { show_popup_menu(tray().window, tray_menu_items()); }

void tray_end_session_action() {
  const SessionState& s = session();
  if (s.active() && !s.session_flexible_disabled) end_session("manual_release");
}

void tray_quit_action() {
  if (session().active()) {
    log_info("Quit chosen while a session is running — refused.");
    return;
  }
  log_info("Quit chosen; closing Room.");
  // The flag stops poll_tray_events from handling more; here the closing step is destroying the
  // question window, if it still exists.
  app().hushden_is_closing = true;
  if (tk::window_exists(app().question_window)) tk::destroy(app().question_window);
}

}  // namespace hushden
