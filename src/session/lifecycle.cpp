/*
 * Runs a session from its typed duration to its end: handle_duration checks the minutes and the
 * intention, asking again, asking to confirm or sending to a tailored room before begin_session
 * sets up the shared session state, the room and the window watcher. While a session is active,
 * the monitor tick's session step calls session_tick, which ends the session at its end time or
 * the safety limit and otherwise runs focus, blocking and strip updates as separately guarded
 * steps. end_session writes down what it can, resets the state and, by reason, releases the screen
 * or leads into the end choice, whose answer can continue the session.
 */
#include "session/lifecycle.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "base/frame.h"
#include "base/log.h"
#include "base/tally.h"
#include "settings/working.h"
#include "catalogue/apps.h"
#include "collection/panel.h"
#include "collection/titles.h"
#include "common/text.h"
#include "history/history.h"
#include "itinerary/today.h"
#include "session/enforcement.h"
#include "session/focus.h"
#include "session/parsing.h"
#include "session/prompts.h"
#include "session/rooms.h"
#include "session/screen.h"
#include "session/state.h"
#include "session/tailored.h"
#include "session/tick.h"
#include "session/window_events.h"
#include "settings/timetext.h"
#include "settings/wording.h"
#include "strip/appbuttons.h"
#include "strip/placement.h"
#include "controls/look.h"
#include "strip/room.h"
#include "strip/status.h"
#include "toolkit/native.h"
#include "tray/door.h"
#include "tray/update.h"
#include "winlayer/winlayer.h"

namespace hushden {

namespace {

constexpr int64_t US_PER_SECOND = 1000000;
constexpr int64_t US_PER_MINUTE = 60 * US_PER_SECOND;

// A std::set is sorted, so the quoted list comes out in name order.
std::string apps_text(const std::set<std::string>& apps) {
  return quoted_list(std::vector<std::string>(apps.begin(), apps.end()));
}

bool asks_for_only(const std::string& intention) { return only_app_word(intention).has_value(); }

// No remembered list, no room and no app named: nothing says what the room holds.
bool nothing_explains(const std::string& intention) {
  return !get_remembered_allowlist(intention) && matching_rooms(intention).empty() &&
         named_friendly_apps(intention).empty();
}

// Returns the dialogue to the duration stage with the intention kept and any pending minutes
// dropped, so the next entry is read as a duration.
void ask_for_duration_again(const std::string& question, const std::string& intention,
                            std::optional<int64_t> continued_from) {
  DialogueState& d = dialogue();
  d.pending_intention = intention;
  d.pending_continued_from = continued_from;
  d.pending_minutes.reset();
  d.entry_stage = "duration";
  set_question(question);
  clear_entry();
  show_text_mode();
}

// Empty names are placeholders for the steps of units not built yet: they keep
// their place in the order.
struct Step {
  const char* what;
  std::function<void()> run;
};

// Each step is timed under its name even without a body; bodies run through attempt, so a failing
// step does not keep the later ones from running.
void run_steps(const std::vector<Step>& steps) {
  for (const Step& s : steps) {
    TallyTimer timer(s.what);
    if (s.run) attempt(s.what, s.run);
  }
}

}  // namespace

void handle_duration(const std::string& typed_intention, long long minutes, std::optional<int64_t> continued_from,
                     bool confirmed) {
  const AppState& a = app();
  std::string intention = tidy_intention(typed_intention);
  if (minutes < 1) {
    // A session of no time would end at the next tick: ask again, as for any
    // duration that cannot be used.
    ask_for_duration_again("Didn't understand that. Try something like 25m or 1h.", intention, continued_from);
    return;
  }
  // The limit is shown in whole hours by integer division: a maximum of 270 minutes would read as
  // "4h".
  if (minutes > a.MAX_DURATION_MINUTES) {
    ask_for_duration_again("That's over the " + std::to_string(a.MAX_DURATION_MINUTES / 60) +
                               "h limit. Enter a shorter duration.",
                           intention, continued_from);
    return;
  }
  // The minutes wait in the dialogue; a yes calls back here with confirmed true, which skips only
  // this step, so the limits are checked again.
  if (minutes > a.CONFIRM_THRESHOLD_MINUTES && !confirmed) {
    DialogueState& d = dialogue();
    d.pending_intention = intention;
    d.pending_minutes = minutes;
    d.pending_continued_from = continued_from;
    d.entry_stage = "confirm";
    set_question("Spend " + format_hours(minutes) + " hours on '" + intention + "'?");
    show_choice_mode("Yes", "No", "no");
    return;
  }
  // Only an intention that is neither everything nor an only-request and has no remembered list,
  // room or named app goes to the tailored-room prompt.
  if (!asks_for_everything(intention) && !asks_for_only(intention) && nothing_explains(intention)) {
    prompt_tailored_room(intention, minutes, continued_from);
    return;
  }
  begin_session(intention, minutes, continued_from);
}

// A planned session never asks: a plan over the maximum is cut to it, one under a minute runs one
// minute, and an unexplained intention starts anyway, only logged.
void begin_planned_session(const std::string& typed_intention, long long minutes) {
  const std::string intention = tidy_intention(typed_intention);
  const long long most = app().MAX_DURATION_MINUTES;
  if (minutes > most) {
    log_info("Itinerary: '" + intention + "' is planned for " + std::to_string(minutes) +
             " minutes; it runs for the maximum of " + std::to_string(most) + ".");
    minutes = most;
  }
  minutes = std::max<long long>(minutes, 1);
  if (!asks_for_everything(intention) && !asks_for_only(intention) && nothing_explains(intention))
    log_info("Itinerary: no room is known for '" + intention + "'; it starts with the essentials.");
  begin_session(intention, minutes);
}

void handle_confirm_answer(bool yes) {
  if (!yes) {
    reset_entry_screen();
    return;
  }
  DialogueState d = dialogue();
  // A missing pending_minutes becomes 0, which handle_duration treats as unusable and asks for the
  // duration again.
  handle_duration(d.pending_intention.value_or(""), d.pending_minutes.value_or(0), d.pending_continued_from, true);
}

void begin_session(const std::string& intention, long long minutes, std::optional<int64_t> continued_from) {
  SessionState& s = session();
  const AppState& a = app();
  // The earlier session's denied apps and lock must not carry over.
  s.current_session_denylist.clear();
  s.session_flexible_disabled = false;

  // An absent set turns blocking off with empty lists; an empty set still means whitelist mode,
  // holding only the essentials.
  std::optional<std::set<std::string>> featured = room_apps_for(intention);
  s.current_session_room_definition = featured.value_or(std::set<std::string>{});
  if (!featured) {
    s.current_session_block_mode = "off";
    s.current_session_allowlist.clear();
    s.current_session_featured_apps.clear();
    log_info("Session block mode: off (intention = 'everything')");
  } else {
    s.current_session_block_mode = "whitelist";
    s.current_session_featured_apps = *featured;
    if (continued_from) {
      // A continued session takes the final allowlist stored for the earlier one, when there is
      // one, in place of the room's apps.
      if (auto stored = session_final_allowlist(continued_from)) {
        s.current_session_featured_apps =
            featured_from_stored(std::vector<std::string>(stored->begin(), stored->end()));
        log_info("Continuing session " + std::to_string(*continued_from) + ": carrying " +
                 apps_text(s.current_session_featured_apps));
      }
    }
    // The allowlist is the essentials plus the featured apps; only the featured set is stored at
    // the end.
    s.current_session_allowlist = a.BASE_ALLOWLIST;
    s.current_session_allowlist.insert(s.current_session_featured_apps.begin(),
                                       s.current_session_featured_apps.end());
    log_info("Session apps: " + apps_text(s.current_session_featured_apps) + " (+" +
             std::to_string(a.BASE_ALLOWLIST.size()) + " always-allowed essentials)");
  }
  s.current_session_room_apps = s.current_session_featured_apps;

  // A failure here leaves the session idle; the caller's guard logs it.
  int64_t id = log_session_start(intention, minutes, continued_from);
  int64_t now = local_now_us();
  s.current_session_intention = intention;
  s.current_session_id = id;
  s.current_session_started_at = now;
  // Example: 25 minutes sets the end 1,500,000,000 microseconds after the start.
  s.session_ends_at = now + minutes * US_PER_MINUTE;
  reset_focus_tracking();
  s.session_state = "active";
  tally_section("session");
  retire_intro_hint();
  hide_autocomplete_list();
  forget_remembered_intentions();

  // Every session starts with an empty collection; one with a new intention
  // gathers its own once the strip shows.
  empty_the_collection();
  // The desk is cleared only when the room was open; a session started while it is still closed
  // leaves every window as it is.
  bool room_was_open = !s.room_is_closed;
  std::optional<MinimiseRequest> desk;
  if (room_was_open) {
    // The backdrop goes up first, so that what the apps uncover as they minimise is
    // the room and never the desktop, and the Windows taskbar goes before the shell
    // is kept busy by the minimising apps' buttons; the strip is built while they
    // minimise.
    ensure_session_windows();
    show_backdrop();
    set_windows_taskbar_visible(false);
    desk = start_clearing_the_desk();
  }
  show_strip();
  if (tk::window_exists(app().question_window)) tk::withdraw(app().question_window);
  if (desk)
    finish_clearing_the_desk(*desk);
  else
    log_info("Carried on from the last room; the desk is left as it is.");
  if (!continued_from) start_gathering_the_collection(intention);

  // The itinerary lock applies only when its key matches this intention, and is consumed either
  // way, so it never reaches a later session.
  if (s.itinerary_lock_for) {
    if (*s.itinerary_lock_for == intention_key(intention)) s.session_flexible_disabled = true;
    s.itinerary_lock_for.reset();
  }
  // The watcher starts last, after the state, the strip and the cleared desk are in place.
  watch_windows_coming_into_view();
}

void session_tick(std::optional<int64_t> now_us) {
  SessionState& s = session();
  int64_t now = now_us.value_or(local_now_us());
  // The end time is checked before the safety limit, so a session reaching its own end ends as
  // "timer" unless the itinerary takes over.
  if (s.session_ends_at && now >= *s.session_ends_at) {
    // A block planned to follow this session takes over from it in its own minute,
    // whichever of the two comes first within the second.
    if (!itinerary_takes_over(now)) end_session("timer");
    return;
  }
  // Counted from the start, not from session_ends_at: a session extended past MAX_DURATION_MINUTES
  // since it began still ends here.
  if (s.current_session_started_at &&
      now - *s.current_session_started_at >= int64_t(app().MAX_DURATION_MINUTES) * US_PER_MINUTE) {
    end_session("max_duration_safety");
    return;
  }
  // Without an id, focus is recorded against 0.
  int64_t id = s.current_session_id.value_or(0);
  // One look at the app in front serves both the focus record and the strip's lit
  // button; the steps between them never bring a strip app forward.
  std::optional<ForegroundApp> front;
  // The steps run in this order each tick; front is captured by reference, so the last step lights
  // the button from the first step's look.
  run_steps({
      {"Tracking focus",
       [id, &front] {
         front = get_foreground();
         track_focus(id, front);
       }},
      {"Ending a quick check",
       [now] {
         if (quick_check_due(now)) end_quick_check();
       }},
      {"Blocking",
       [] {
         // Blocking pauses while a quick check has an end time, since the check opens the room.
         if (!quick_check().current_check_ends_at) enforce_blocking_on_changes();
       }},
      {"The taskbar clock", update_strip_clock},
      {"The time remaining", update_time_remaining},
      {"The running dots", [] { keep_running_indicators_fresh(same_windows_since()); }},
      {"The app in front", [&front] { update_front_icon(front); }},
  });
  // The chips are read on the first tick and then at most once per STATUS_CHECK_INTERVAL_SECONDS.
  if (!s.last_status_check_at || now - *s.last_status_check_at >= STATUS_CHECK_INTERVAL_SECONDS * US_PER_SECOND) {
    s.last_status_check_at = now;
    run_steps({{"The battery and network chips", update_status_icons}});
  }
}

void end_session(const std::string& reason) {
  SessionState& s = session();
  // Taken before any reset, so every write below names the ending session.
  std::optional<int64_t> id = s.current_session_id;
  // Each write is guarded on its own, so one failing leaves the others and the reset below to run.
  attempt("Writing down the emails left open", [id] { note_what_is_left_open(id); });
  attempt("Writing down the last focus", [id] {
    flush_focus(id.value_or(0), local_now_us());
    reset_focus_tracking();
  });
  attempt("Ending the quick check", [] { end_quick_check(); });
  stop_watching_windows();
  s.current_session_room_apps.clear();
  // Featured apps minus denied ones: featured {a, b, c} with b denied stores {a, c}, which a
  // continued session reads back in begin_session.
  std::set<std::string> final_allowlist;
  for (const auto& name : s.current_session_featured_apps)
    if (!s.current_session_denylist.count(name)) final_allowlist.insert(name);
  attempt("Writing down the session's end", [id, &reason, &final_allowlist] {
    if (id) log_session_end(*id, reason, final_allowlist);
  });

  s.session_state = "idle";
  tally_section("no session");
  s.current_session_started_at.reset();
  s.session_ends_at.reset();
  s.current_session_allowlist.clear();
  s.current_session_featured_apps.clear();
  // Idle goes back to whitelist mode, not off.
  s.current_session_block_mode = "whitelist";
  s.current_session_denylist.clear();
  s.session_flexible_disabled = false;

  // Only a manual release forgets the session at once and keeps the question window hidden; every
  // other reason raises it.
  bool release = reason == "manual_release";
  hide_strip(release);
  learn_apps_you_use();

  if (release) {
    s.current_session_id.reset();
    s.current_session_intention.reset();
    reset_entry_screen();
    if (tk::window_exists(app().question_window)) tk::withdraw(app().question_window);
    update_tray_icon_state();
    show_tray_hint_once();
    return;
  }
  raise_question_window();
  // The id and intention stay set so handle_session_end_choice can review that session and pass
  // its id on if it continues.
  if (reason == "timer" || reason == "max_duration_safety") {
    start_session_end_choice();
  } else if (reason == "manual_finished") {
    if (id) log_session_review(*id, std::nullopt, true);
    s.current_session_id.reset();
    s.current_session_intention.reset();
    reset_entry_screen("What would you like to do now?");
  } else {
    // Any other reason clears the session without a review or a new question.
    s.current_session_id.reset();
    s.current_session_intention.reset();
  }
}

void start_duration_entry(const std::string& intention, std::optional<int64_t> continued_from) {
  ask_for_duration_again("For how long?", intention, continued_from);
}

void start_session_end_choice() {
  dialogue().entry_stage = "session_end_choice";
  set_question("Time's up on '" + session().current_session_intention.value_or("") +
               "'. Continue, or something new?");
  show_choice_mode("Continue", "Something new", "yes");
}

void handle_session_end_choice(bool continue_same) {
  SessionState& s = session();
  // Read before the reset; continuing passes this id as continued_from, so the next session
  // carries this one's final allowlist.
  std::optional<int64_t> ended = s.current_session_id;
  std::string intention = s.current_session_intention.value_or("");
  if (ended) log_session_review(*ended, std::nullopt, !continue_same);
  s.current_session_id.reset();
  s.current_session_intention.reset();
  if (continue_same)
    start_duration_entry(intention, ended);
  else
    reset_entry_screen("What exactly?");
}

void raise_question_window() {
  tk::WindowId w = app().question_window;
  if (!tk::window_exists(w)) return;
  tk::show(w);
  tk::raise(w);
  focus_window(window_handle(w));
  tk::focus(w);
  if (question_screen().entry) tk::focus_element(question_screen().entry);
  update_tray_icon_state();
}

void note_what_is_left_open(std::optional<int64_t> session_id) {
  std::vector<std::pair<std::string, std::string>> open;
  // Only windows of that process whose title yields a subject are kept; an empty list is still
  // saved.
  for (const WindowEntry& w : windows_for_process("outlook.exe"))
    if (subject_from_title(w.title)) open.emplace_back("outlook.exe", w.title);
  save_open_at_end(session_id, open);
}

std::string extend_timer_with(const std::string& typed) {
  SessionState& s = session();
  std::optional<long long> minutes = parse_plain_duration(typed);
  // An empty return means the extension was applied; any other text is the message to show.
  if (!minutes || *minutes <= 0) return "Enter a duration, e.g. 15 or 1h30m";
  const long long maximum = app().MAX_DURATION_MINUTES;
  // Example: 30 minutes left, maximum 240: adding 220 gives 250 and is refused, adding 200 gives
  // 230 and is applied. Without an end time, remaining counts as 0 and nothing moves.
  double remaining = s.session_ends_at ? double(*s.session_ends_at - local_now_us()) / US_PER_MINUTE : 0;
  if (remaining + double(*minutes) > double(maximum))
    return "That would exceed the max session duration (" + std::to_string(maximum) + " min)";
  if (s.session_ends_at) *s.session_ends_at += *minutes * US_PER_MINUTE;
  update_time_remaining();
  return "";
}

tk::WindowId prompt_extend_timer() {
  return prompt_for_entry("Extend by how many minutes?", "Extend", extend_timer_with);
}

void install_monitor_tick_steps() {
  // Cleared first so installing again never doubles a step; the session's tick runs before the
  // itinerary check in each round.
  clear_tick_steps();
  add_tick_step("Following the screen size", [] {
    if (screen_follow_due()) follow_screen_size();
  });
  add_tick_step("Re-hiding the Windows taskbar", keep_windows_taskbar_hidden);
  add_tick_step("The session's tick", [] {
    if (session().active()) session_tick();
  });
  add_tick_step("The itinerary check", [] { check_itinerary(local_now_us()); });
  add_tick_step("The itinerary briefing", [] { maybe_brief_itinerary(local_now_us()); });
  add_tick_step("The update check", [] { maybe_check_for_update(local_now_us()); });
  add_tick_step("Refreshing the installed apps", keep_installed_apps_fresh);
  add_tick_step("Mentioning a newer Hushden", mention_a_newer_hushden);
}

}  // namespace hushden
