/*
 * Runs today's itinerary from the day state kept under "itinerary_today" in the config. When that
 * state holds its own "plan" array, the plan replaces both the weekly day and the "extra" list;
 * otherwise today's blocks are the weekly day plus the extras. check_itinerary is the
 * once-a-second entry point: a cheap match on the current minute comes first, then the due blocks
 * that have not fired and are not switched off, and after a jump of the clock or a long gap the
 * blocks of the missed minutes. Fired keys are kept both in this run's ItineraryState and in the
 * day state. Answering the summary writes the switched-off keys and marks the day answered and
 * agreed; from then on, blocks that ask are announced rather than prefilled.
 */
#include "itinerary/today.h"

#include <algorithm>

#include "settings/working.h"
#include "base/log.h"
#include "common/localtime.h"
#include "common/utf8.h"
#include "itinerary/summary.h"
#include "session/lifecycle.h"
#include "session/screen.h"
#include "session/state.h"
#include "settings/wording.h"
#include "settingswindow/window.h"
#include "strip/quickmenu.h"
#include "toolkit/toolkit.h"
#include "tray/door.h"
#include "winlayer/winlayer.h"

namespace hushden {

namespace {

// True only when the key is present, holds a boolean, and that boolean is true; a missing key or a
// value of another type reads as false.
bool flag(const Json& state, const char* key) {
  auto it = state.find(key);
  return it != state.end() && it->is_boolean() && it->get<bool>();
}

// A day state with a "plan" array is a day whose blocks were edited for today: that list alone
// then defines the day.
bool has_plan(const Json& state) {
  auto it = state.find("plan");
  return it != state.end() && it->is_array();
}

// The state of a date not yet stored: nothing answered or agreed, no switched-off keys and no
// extra blocks.
Json fresh_day_state(const std::string& date) {
  Json s = Json::object();
  s["date"] = date;
  s["answered"] = false;
  s["agreed"] = false;
  s["skipped"] = Json::array();
  s["extra"] = Json::array();
  return s;
}

// With a day plan, the stored blocks are normalised and sorted by start. Without one, only today's
// weekday of a Plan is filled from the config's weekly "itinerary", and today() merges in the
// day's extras (null when there are none).
std::vector<Block> blocks_of(const Json& state, int64_t now) {
  if (has_plan(state)) {
    std::vector<Block> blocks = normalise_extra(state["plan"]);
    sort_by_start(blocks);
    return blocks;
  }
  Plan weekly;
  auto it = config().find("itinerary");
  if (it != config().end()) weekly.days[day_index(now)] = normalise_day(*it, day_index(now));
  auto extra = state.find("extra");
  return today(weekly, extra != state.end() ? *extra : Json(), now);
}

// The stored state of the moment's date, read in place; null when there is none.
const Json* stored_day_state(int64_t now) {
  // The pointer refers into config() and holds only until the config is next assigned or changed;
  // a stored state of another date counts as none.
  auto it = config().find("itinerary_today");
  if (it == config().end() || !it->is_object()) return nullptr;
  auto d = it->find("date");
  if (d == it->end() || !d->is_string() || d->get_ref<const std::string&>() != iso_date(now)) return nullptr;
  return &*it;
}

// Whether a stored list holds a block starting in this minute of the day (as its
// start reads back, so 23:45 counts at 23:30).
bool starts_in(const Json* list, long long minute) {
  // Entries that are not objects, have no string start, or start outside the day are passed over
  // rather than failing the check.
  if (!list || !list->is_array()) return false;
  for (const Json& e : *list) {
    if (!e.is_object()) continue;
    auto s = e.find("start");
    if (s == e.end() || !s->is_string()) continue;
    std::optional<long long> m = minutes_of(s->get_ref<const std::string&>());
    if (m && *m >= 0 && *m < DAY_MINUTES && std::min<long long>(*m, DAY_MINUTES - SLOT_MINUTES) == minute) return true;
  }
  return false;
}

// Null-safe lookup, so calls can be chained over keys that may be missing.
const Json* member(const Json* object, const char* key) {
  if (!object || !object->is_object()) return nullptr;
  auto it = object->find(key);
  return it == object->end() ? nullptr : &*it;
}

// The once-a-second check reads and validates the whole day only when some stored
// block of today starts in this minute.
bool something_starts_now(int64_t now) {
  LocalTime t = local_fields(now);
  const long long minute = t.hour * 60 + t.minute;
  const Json* state = stored_day_state(now);
  // A day plan is the only source once present, as in blocks_of; the weekly day and the extras are
  // checked only without one.
  if (state && has_plan(*state)) return starts_in(member(state, "plan"), minute);
  return starts_in(member(member(&config(), "itinerary"), DAYS[t.weekday].c_str()), minute) ||
         starts_in(member(state, "extra"), minute);
}

Json blocks_json(const std::vector<Block>& blocks) {
  Json list = Json::array();
  for (const Block& b : blocks) list.push_back(block_json(b));
  return list;
}

bool question_window_showing() { return tk::window_exists(app().question_window) && tk::is_shown(app().question_window); }

// Text in the entry that the person typed: what a block put there does not count.
bool something_typed() {
  // Both sides are trimmed, so untouched prefilled text with spaces added around it still counts
  // as not typed.
  const QuestionScreen& q = question_screen();
  if (!q.entry) return false;
  const std::string text = utf8::trim(tk::text(q.entry));
  const std::optional<std::string>& prefilled = itinerary().itinerary_prefilled;
  return !text.empty() && !(prefilled && text == utf8::trim(*prefilled));
}

// The entry is taken for the summary: by typed text, or by a block's question while
// that block is still running (the summary would put it away unanswered).
bool entry_is_taken(int64_t now) {
  if (something_typed()) return true;
  const ItineraryState& it = itinerary();
  const QuestionScreen& q = question_screen();
  return q.entry && it.itinerary_prefilled && it.itinerary_prefilled_block &&
         utf8::trim(tk::text(q.entry)) == utf8::trim(*it.itinerary_prefilled) &&
         state_of(*it.itinerary_prefilled_block, now) == "running";
}

constexpr int64_t US_PER_MINUTE = 60 * US_PER_SECOND;

// Entries that fire_key_from cannot read are dropped; a missing or non-array member gives an empty
// set.
std::set<FireKey> keys_in(const Json& state, const char* key) {
  std::set<FireKey> keys;
  auto it = state.find(key);
  if (it == state.end() || !it->is_array()) return keys;
  for (const Json& k : *it)
    if (std::optional<FireKey> fk = fire_key_from(k)) keys.insert(*fk);
  return keys;
}

// The blocks of this run and of the day's state that already came due.
std::set<FireKey> fired_keys(const Json& state) {
  std::set<FireKey> keys = keys_in(state, "fired");
  keys.insert(itinerary().itinerary_fired.begin(), itinerary().itinerary_fired.end());
  return keys;
}

// Each block comes due once a day: its key is kept in this run and in the day state.
void note_fired(const std::vector<Block>& blocks, int64_t now) {
  // The stored set only prevents duplicate entries in the JSON list. A "fired" member that is not
  // an array is replaced by an empty one before appending, and the state is saved even when
  // nothing new was added.
  std::set<FireKey>& fired = itinerary().itinerary_fired;
  Json state = itinerary_day_state(now);
  std::set<FireKey> stored = keys_in(state, "fired");
  if (!state.contains("fired") || !state["fired"].is_array()) state["fired"] = Json::array();
  for (const Block& b : blocks) {
    const FireKey key = fire_key(b, now);
    fired.insert(key);
    if (stored.insert(key).second) state["fired"].push_back(fire_key_json(key));
  }
  save_itinerary_day_state(state);
}

// Today's blocks that may still come due: not fired, not switched off.
std::vector<Block> still_to_come(const Json& state, int64_t now) {
  const std::set<FireKey> fired = fired_keys(state), skipped = skipped_keys(state);
  std::vector<Block> out;
  for (Block& b : blocks_of(state, now)) {
    const FireKey key = fire_key(b, now);
    if (!fired.count(key) && !skipped.count(key)) out.push_back(std::move(b));
  }
  return out;
}

// The blocks are filtered already, so due() is given an empty fired set, and a Plan in which only
// today is filled.
std::vector<Block> due_now(const Json& state, int64_t now) {
  Plan plan;
  plan.days[day_index(now)] = still_to_come(state, now);
  return due(plan, now, std::set<FireKey>{});
}

// Of today's blocks still to come, those running now with at least the least time
// left that is worth a session.
std::vector<Block> worth_entering(const std::vector<Block>& blocks, int64_t now) {
  std::vector<Block> out;
  for (const Block& b : blocks)
    if (state_of(b, now) == "running" && minutes_left(b, now) >= ITINERARY_ENTER_MINIMUM_MINUTES) out.push_back(b);
  return out;
}

// The clock moved more than a minute since the last check, past the whole minute of
// some blocks. Where the clock was moved on without the time passing (daylight
// saving), the blocks of the minutes that never were start now, as in their own
// minute; where the time passed (the computer slept), a block still running with
// time enough left is offered rather than started. The others are let go.
std::optional<Block> run_missed_block(int64_t last, int64_t now, int64_t elapsed_us) {
  // A block counts as missed when it began after the last check and its whole fire window had
  // passed by now; blocks still inside their window are left to the ordinary check.
  const Json state = itinerary_day_state(now);
  std::vector<Block> missed;
  for (const Block& b : still_to_come(state, now)) {
    const int64_t begins = start_moment(b, now);
    if (begins > last && begins + FIRE_WINDOW_US <= now) missed.push_back(b);
  }
  if (missed.empty()) return std::nullopt;
  // Every missed block is marked fired before one is chosen, so the rest are let go for the day
  // rather than offered later.
  note_fired(missed, now);
  // The wall clock's advance less the steady clock's. Example: the checks are 1 s apart by the
  // steady clock, but the wall clock reads 3601 s later, so moved_on is 3600 s, which is within
  // the two-hour limit and is taken as a clock change.
  const int64_t moved_on = (now - last) - elapsed_us;
  if (moved_on > FIRE_WINDOW_US && moved_on <= ITINERARY_CLOCK_CHANGE_MAX_US) {
    std::vector<Block> never_were;
    for (const Block& b : missed)
      if (start_moment(b, now) > now - moved_on - FIRE_WINDOW_US) never_were.push_back(b);
    std::optional<Block> chosen = least_invasive(never_were);
    // When no missed block falls in the skipped span, nothing runs, and the blocks stay marked
    // fired.
    if (!chosen) return std::nullopt;
    log_info("Itinerary: the clock moved on by " + std::to_string(moved_on / US_PER_MINUTE) + " minutes; the block at " +
             chosen->start + " starts now");
    run_itinerary_block(*chosen, now);
    return chosen;
  }
  // A gap of at most one fire window, or of more than two hours, is taken as time that passed.
  // Only blocks still running with at least ITINERARY_ENTER_MINIMUM_MINUTES left are considered.
  std::optional<Block> chosen = least_invasive(worth_entering(missed, now));
  if (!chosen) return std::nullopt;
  Block offered = *chosen;
  // Asked rather than started, and run for only the minutes left, not the block's full length.
  offered.ask = true;
  const long long left = minutes_left(offered, now);
  const std::string outcome = run_itinerary_block(offered, now, left);
  log_info("Itinerary: the block at " + chosen->start + " was slept through (" + std::to_string(left) +
           "m left) -- " + outcome);
  return chosen;
}

}  // namespace

// One state for the whole process, created on first use.
ItineraryState& itinerary() {
  static ItineraryState s;
  return s;
}

void reset_itinerary_state() { itinerary() = ItineraryState{}; }

// Returns a copy, so changes reach the config only through save_itinerary_day_state.
Json itinerary_day_state(int64_t now) {
  const Json* stored = stored_day_state(now);
  return stored ? *stored : fresh_day_state(iso_date(now));
}

// Replaces the whole stored day state and writes the whole config.
void save_itinerary_day_state(const Json& state) {
  config()["itinerary_today"] = state;
  save_config(config());
}

std::set<FireKey> skipped_keys(const Json& state) { return keys_in(state, "skipped"); }

// Only today's weekday is filled; the other days of the Plan stay empty.
Plan todays_plan(int64_t now) {
  Plan plan;
  plan.days[day_index(now)] = itinerary_blocks_today(now);
  return plan;
}

std::vector<Block> itinerary_blocks_today(int64_t now) { return blocks_of(itinerary_day_state(now), now); }

// Leaves out switched-off blocks, but keeps blocks that already fired if ahead() returns them.
std::vector<Block> itinerary_blocks_ahead(int64_t now) {
  Json state = itinerary_day_state(now);
  std::set<FireKey> skipped = skipped_keys(state);
  Plan plan;
  plan.days[day_index(now)] = blocks_of(state, now);
  std::vector<Block> out;
  for (const Block& b : ahead(plan, now))
    if (!skipped.count(fire_key(b, now))) out.push_back(b);
  return out;
}

// Keys of every block of today, whether fired or switched off.
std::set<FireKey> shown_itinerary_keys(int64_t now) {
  std::set<FireKey> keys;
  for (const Block& b : itinerary_blocks_today(now)) keys.insert(fire_key(b, now));
  return keys;
}

Block add_block_for_today(const std::string& intention, long long start, long long minutes, int64_t now) {
  Block b = make_block(intention, start, minutes, false);
  Json state = itinerary_day_state(now);
  // An added block goes to the day plan when there is one, so that it is not hidden by the plan;
  // otherwise it goes to the extras.
  const char* list = has_plan(state) ? "plan" : "extra";
  if (!state.contains(list) || !state[list].is_array()) state[list] = Json::array();
  state[list].push_back(block_json(b));
  save_itinerary_day_state(state);
  log_info("Added to today only: a block at " + b.start + " for " + std::to_string(b.minutes) + " minutes.");
  return b;
}

Block replace_block_today(const Block& block, const std::string& intention, long long start, long long minutes,
                          int64_t now) {
  Json state = itinerary_day_state(now);
  // The first edit of the day freezes the day: the weekly blocks and the extras are copied into a
  // plan and the extras are emptied, so later changes to the weekly itinerary no longer reach
  // today.
  if (!has_plan(state)) {
    state["plan"] = blocks_json(blocks_of(state, now));
    state["extra"] = Json::array();
  }
  // The block's ask, lock and override options carry over to the edited block.
  Block edited = make_block(intention, start, minutes, false, block.ask, block.lock, block.override);
  const FireKey old = fire_key(block, now);
  std::vector<Block> plan = normalise_extra(state["plan"]);
  for (Block& b : plan)
    if (fire_key(b, now) == old) b = edited;
  state["plan"] = blocks_json(plan);
  save_itinerary_day_state(state);
  // The edited block has a new key, so a pending switch-off of the old key would no longer match
  // anything.
  itinerary().itinerary_summary_pending_off.erase(old);
  log_info("Edited for today only: the block at " + block.start + " now starts " + edited.start + ", for " +
           std::to_string(edited.minutes) + " minutes.");
  return edited;
}

// Minutes from the block's start to the next later start of another block, or to midnight.
// Example: a block at 14:00 with others at 15:30 and 17:00 gets 930 - 840 = 90. Blocks starting in
// the same minute are not counted, and an unreadable start reads as 0.
long long room_for_block(const Block& block, int64_t now) {
  const long long start = minutes_of(block.start).value_or(0);
  const FireKey key = fire_key(block, now);
  long long until = DAY_MINUTES;
  for (const Block& b : itinerary_blocks_today(now)) {
    long long s = minutes_of(b.start).value_or(0);
    if (s > start && fire_key(b, now) != key) until = std::min(until, s);
  }
  return until - start;
}

std::optional<Block> check_itinerary(int64_t now) {
  ItineraryState& it = itinerary();
  const std::optional<int64_t> last = it.itinerary_checked_at;
  // Both clocks are recorded before anything runs, so the next call measures from this one even
  // when nothing was found. On the first call there is no last moment, and the missed-block path
  // is not taken.
  const int64_t steady = steady_now_ms(), elapsed_us = (steady - it.itinerary_checked_steady_ms) * 1000;
  it.itinerary_checked_at = now;
  it.itinerary_checked_steady_ms = steady;
  // A gap longer than one fire window means whole minutes went unchecked.
  if (last && now - *last > FIRE_WINDOW_US)
    if (std::optional<Block> b = run_missed_block(*last, now, elapsed_us)) return b;
  if (!something_starts_now(now)) return std::nullopt;
  std::vector<Block> found = due_now(itinerary_day_state(now), now);
  if (found.empty()) return std::nullopt;
  // Each block comes due once a day; those not chosen now are let go for the day.
  note_fired(found, now);
  std::optional<Block> chosen = least_invasive(found);
  run_itinerary_block(*chosen, now);
  return chosen;
}

bool hands_over(const Block& next, int64_t now) {
  const SessionState& s = session();
  // Without an active session that has a start, a planned end and an intention, there is nothing
  // to hand over.
  if (!s.active() || !s.current_session_started_at || !s.session_ends_at || !s.current_session_intention)
    return false;
  const int64_t begins = start_moment(next, now), started = *s.current_session_started_at;
  // The planned length of the session, not the time it has run so far.
  const int64_t length = *s.session_ends_at - started;
  const std::string key = intention_key(*s.current_session_intention);
  const FireKey next_key = fire_key(next, now);
  for (const Block& b : itinerary_blocks_today(now)) {
    const int64_t from = start_moment(b, now), to = from + b.minutes * US_PER_MINUTE;
    // The session began within that block for no longer than it, and the block ends
    // by the time the next one starts.
    if (fire_key(b, now) == next_key || to > begins || started < from || started >= to) continue;
    // Intentions are compared by key, with the block's intention tidied first.
    if (length <= b.minutes * US_PER_MINUTE && intention_key(tidy_intention(b.intention)) == key) return true;
  }
  return false;
}

bool itinerary_takes_over(int64_t now) {
  const SessionState& s = session();
  // The cheap minute check comes first, so the full day is read only when a block could start now.
  if (!s.active() || !something_starts_now(now)) return false;
  std::optional<Block> next = least_invasive(due_now(itinerary_day_state(now), now));
  if (!next || !hands_over(*next, now)) return false;
  const std::optional<int64_t> before = s.current_session_id;
  check_itinerary(now);
  // Answers true when the check ended the session or replaced it with one that has another id.
  return !s.active() || s.current_session_id != before;
}

std::string run_itinerary_block(const Block& block, int64_t now, std::optional<long long> minutes) {
  // Checks run in order: Options open, then a running session, then typing in the question window.
  // A skip returns before any state is changed.
  if (settings_window_open()) {
    log_info("Itinerary: skipped -- Options is open");
    return "skipped";
  }
  SessionState& s = session();
  if (s.active()) {
    if (hands_over(block, now)) {
      // The block before is over as planned, whatever the new block's options.
      log_info("Itinerary: the session of the block before hands over to '" + block.intention + "'");
    } else if (!block.override) {
      log_info("Itinerary: skipped -- a session is already running");
      return "skipped";
    } else if (s.session_flexible_disabled) {
      log_info("Itinerary: skipped -- the running session's door is locked");
      return "skipped";
    }
    // Reached on a hand-over, or on an override of an unlocked session.
    end_session("itinerary");
  } else if (question_window_showing() && something_typed()) {
    log_info("Itinerary: skipped -- something is already being typed");
    return "skipped";
  }
  // Once the day's summary has been agreed, a block that asks is announced with an "Open" choice
  // instead of prefilling the entry.
  if (block.ask && flag(itinerary_day_state(now), "agreed")) {
    s.itinerary_lock_for.reset();
    announce_itinerary_block(block, minutes);
    return "announced";
  }
  if (block.ask) {
    // The lock keys on the untidied intention here, while enter_itinerary_block keys on the tidied
    // one.
    if (block.lock)
      s.itinerary_lock_for = intention_key(block.intention);
    else
      s.itinerary_lock_for.reset();
    reset_entry_screen();
    // The prefilled text and its block are recorded, so that something_typed and entry_is_taken
    // can tell this text from typing.
    itinerary().itinerary_prefilled = prompt_text(block, minutes);
    itinerary().itinerary_prefilled_block = block;
    if (question_screen().entry) tk::set_text(question_screen().entry, *itinerary().itinerary_prefilled);
    raise_question_window();
    return "asked";
  }
  enter_itinerary_block(block, minutes.value_or(block.minutes));
  return "started";
}

void announce_itinerary_block(const Block& block, std::optional<long long> minutes) {
  ItineraryState& it = itinerary();
  it.itinerary_announced_block = block;
  it.itinerary_announced_minutes = minutes;
  // The end comes from the block's own length, even when fewer minutes were passed in. Example: a
  // block at 23:00 for 60 minutes gives 1440, which is shown as "midnight".
  const long long end = minutes_of(block.start).value_or(0) + block.minutes;
  hide_itinerary_panel();
  dialogue().entry_stage = "itinerary_announce";
  set_question("Next on your itinerary:\n" + block.intention + ", until " +
               (end < DAY_MINUTES ? clock_text(end) : std::string("midnight")));
  show_single_choice("Open");
  raise_question_window();
}

void enter_itinerary_block(const Block& block, long long minutes) {
  if (block.lock)
    session().itinerary_lock_for = intention_key(tidy_intention(block.intention));
  else
    session().itinerary_lock_for.reset();
  begin_planned_session(block.intention, minutes);
}

// Does nothing when no block was announced; the announced block is not cleared, so a second call
// would enter it again.
void open_announced_block() {
  ItineraryState& it = itinerary();
  if (!it.itinerary_announced_block) return;
  Block b = *it.itinerary_announced_block;
  enter_itinerary_block(b, it.itinerary_announced_minutes.value_or(b.minutes));
}

bool enter_the_block_under_way(int64_t now) {
  // Of the blocks running now, those not yet run, let go or switched off.
  std::optional<Block> b = least_invasive(worth_entering(still_to_come(itinerary_day_state(now), now), now));
  if (!b) return false;
  const long long left = minutes_left(*b, now);
  // Marked fired before running, so a block that is skipped here is not offered again that day.
  note_fired({*b}, now);
  std::string outcome = run_itinerary_block(*b, now, left);
  log_info("Itinerary: entered the block under way (" + std::to_string(left) + "m left) -- " + outcome);
  return outcome != "skipped";
}

void handle_itinerary_summary(bool, int64_t now) {
  ItineraryState& it = itinerary();
  const int64_t shown_at = itinerary_summary_moment().value_or(now);
  // Compares the date of the moment the summary was first shown with today's date.
  if (iso_date(shown_at) != iso_date(now)) {
    // The day shown is over: the answer was for it, and the new day is yet to be seen.
    log_info("Itinerary: the summary of " + iso_date(shown_at) + " was answered after its day; the new day is not answered.");
    it.itinerary_summary_pending_off.clear();
    forget_itinerary_forms();
    hide_itinerary_panel();
    reset_entry_screen();
    return;
  }
  Json state = itinerary_day_state(now);
  const std::set<FireKey> shown = shown_itinerary_keys(now);
  // The switched-off set was filled from the stored keys when the summary opened, so
  // a stored key of a block no longer shown is in both: it is written once.
  Json skipped = Json::array();
  std::set<FireKey> written;
  // Stored keys of blocks still shown are dropped, so switches turned back on in the summary take
  // effect; only blocks in itinerary_summary_pending_off stay off.
  for (const FireKey& k : skipped_keys(state))
    if (!shown.count(k) && written.insert(k).second) skipped.push_back(fire_key_json(k));
  for (const FireKey& k : it.itinerary_summary_pending_off)
    if (written.insert(k).second) skipped.push_back(fire_key_json(k));
  state["skipped"] = std::move(skipped);
  state["answered"] = true;
  state["agreed"] = true;
  save_itinerary_day_state(state);

  it.itinerary_summary_pending_off.clear();
  forget_itinerary_forms();
  hide_itinerary_panel();
  reset_entry_screen();
  // With a session running, the question window is put away and nothing new is started.
  if (session().active()) {
    if (tk::window_exists(app().question_window)) tk::withdraw(app().question_window);
    update_tray_icon_state();
    return;
  }
  if (enter_the_block_under_way(now)) return;
  // The idle screen is hidden only when some block is still ahead today.
  if (!itinerary_blocks_ahead(now).empty()) hide_idle_screen();
}

bool maybe_brief_itinerary(int64_t now) {
  const ItineraryState& it = itinerary();
  const std::string date = iso_date(now);
  // Shown at most once per date in this run, and never after the day's summary was answered.
  if (it.itinerary_briefing_shown_on == date) return false;
  if (const Json* state = stored_day_state(now); state && flag(*state, "answered")) return false;
  if (session().active() || settings_window_open()) return false;
  if (dialogue().entry_stage != "intention") return false;
  if (question_window_showing() && entry_is_taken(now)) return false;
  // Shown only when there was input within the last ITINERARY_PRESENT_SECONDS.
  if (seconds_since_input() > ITINERARY_PRESENT_SECONDS) return false;
  if (itinerary_blocks_ahead(now).empty()) return false;
  return show_itinerary_summary("morning", now);
}

bool offer_itinerary_on_opening(int64_t now) {
  // Only a boolean true in "open_with_itinerary" enables the summary on opening; a missing or
  // non-boolean value disables it.
  auto it = config().find("open_with_itinerary");
  if (it == config().end() || !it->is_boolean() || !it->get<bool>()) return false;
  if (session().active() || settings_window_open()) return false;
  if (dialogue().entry_stage != "intention" || entry_is_taken(now)) return false;
  if (itinerary().itinerary_briefing_shown_on == iso_date(now)) return false;
  return show_itinerary_summary("opening", now);
}

void link_itinerary_to_quick_menu() {
  QuickMenuLinks& links = quick_menu_links();
  // Both links read the clock when they are called, not when they are set.
  links.itinerary_blocks_ahead = [] { return !itinerary_blocks_ahead(local_now_us()).empty(); };
  links.show_itinerary = [] { show_itinerary_summary("menu", local_now_us()); };
}

}  // namespace hushden
