/*
 * Turns typed lines into intentions and minute counts, and reads what an intention says about
 * apps. Durations with text before them are matched backwards from the end of the line against the
 * hour and minute unit lists. Those lists are decoded once to UTF-32 and cached. A duration on its
 * own is read forwards, after an optional lead-in. The app readers compare lower-cased text
 * against the keys of FRIENDLY_APP_NAMES and the rooms' trigger words in the app settings, so
 * their answers follow those settings.
 */
#include "session/parsing.h"

#include <algorithm>

#include "settings/working.h"
#include "common/utf8.h"
#include "session/rooms.h"
#include "settings/wording.h"

namespace hushden {

namespace {

using Text = std::u32string;
using View = std::u32string_view;

// Numbers beyond any sensible duration stay large instead of wrapping around.
constexpr long long NUMBER_CAP = 1000000000000LL;

// The unit lists in UTF-32, so they can be compared character by character with slices of a
// decoded line.
struct Units {
  std::vector<Text> hours, minutes;
  Units() {
    for (auto& u : HOUR_UNITS()) hours.push_back(utf8::decode(u));
    for (auto& u : MINUTE_UNITS()) minutes.push_back(utf8::decode(u));
  }
};
// Built on the first call and kept for the rest of the run; a function-local static is initialised
// only once.
const Units& units() {
  static const Units u;
  return u;
}

// The word is lower-cased and must equal a whole list entry, so "Hrs" matches but "hrs." does not.
bool is_unit(View word, const std::vector<Text>& list) {
  const Text low = utf8::lower(word);
  return std::find(list.begin(), list.end(), low) != list.end();
}

// Each step multiplies, adds and then clamps, so n stops at NUMBER_CAP: "99999999999999" gives
// 1000000000000. The cap keeps n * 60 + m far inside long long.
long long number_value(View digits) {
  long long n = 0;
  for (char32_t c : digits) n = std::min(NUMBER_CAP, n * 10 + utf8::digit_value(c));
  return n;
}

// Reads, backwards from `end`, "N, space, unit" with a unit of the list ending
// exactly at end. On success `start` is where N begins.
bool number_and_unit_before(View s, size_t end, const std::vector<Text>& list, size_t& start, long long& value) {
  // Units are tried in list order. The line's tail is lower-cased before comparing, so "30 MIN"
  // matches "min".
  for (const Text& unit : list) {
    if (end < unit.size() || utf8::lower(s.substr(end - unit.size(), unit.size())) != unit) continue;
    size_t p = end - unit.size();
    while (p > 0 && utf8::is_space(s[p - 1])) --p;
    size_t q = p;
    while (q > 0 && utf8::is_digit(s[q - 1])) --q;
    // Only white space may lie between the digits and the unit. In "5 xm" the 'x' sits before "m",
    // so the search gives up here without trying the list's other units.
    if (q == p) return false;
    start = q;
    value = number_value(s.substr(q, p - q));
    return true;
  }
  return false;
}

// The leading text of a line whose duration begins at `start`: the gap before the
// number must hold at least one white-space character.
std::optional<Text> text_before_gap(View s, size_t start) {
  size_t p = start;
  while (p > 0 && utf8::is_space(s[p - 1])) --p;
  // The number touching the text ("write1h") or starting the line ("1h") gives no intention, which
  // matches the header's "1h" → none.
  if (p == start) return std::nullopt;
  return Text(s.substr(0, p));
}

// The three line shapes, tried in order: text gap N h M m, text gap N h, text gap N m.
std::optional<std::pair<Text, long long>> match_line(View s) {
  size_t start;
  long long m, h;
  if (number_and_unit_before(s, s.size(), units().minutes, start, m)) {
    size_t p = start;
    while (p > 0 && utf8::is_space(s[p - 1])) --p;
    size_t hour_start;
    if (number_and_unit_before(s, p, units().hours, hour_start, h))
      if (auto text = text_before_gap(s, hour_start)) return std::make_pair(*text, h * 60 + m);
  }
  if (number_and_unit_before(s, s.size(), units().hours, start, h))
    if (auto text = text_before_gap(s, start)) return std::make_pair(*text, h * 60);
  if (number_and_unit_before(s, s.size(), units().minutes, start, m))
    if (auto text = text_before_gap(s, start)) return std::make_pair(*text, m);
  return std::nullopt;
}

// Both skip helpers answer the first index at or after i that is not white space (or not a digit),
// or s.size().
size_t skip_spaces(View s, size_t i) {
  while (i < s.size() && utf8::is_space(s[i])) ++i;
  return i;
}

size_t skip_digits(View s, size_t i) {
  while (i < s.size() && utf8::is_digit(s[i])) ++i;
  return i;
}

// The word at i when it equals `word` (any case) and is followed by white space:
// answers where the white space ends, or 0.
size_t lead_word(View s, size_t i, View word) {
  // The check needs at least one character after the word, so "for" alone is no lead-in. Answering
  // 0 for "no match" is unambiguous, since a match always ends past the word.
  if (s.size() - i <= word.size() || utf8::lower(s.substr(i, word.size())) != word) return 0;
  const size_t after = i + word.size();
  const size_t next = skip_spaces(s, after);
  return next > after ? next : 0;
}

// "for about", "for around", "for", "about", "around" with the white space after it.
size_t lead_in_length(View s) {
  // Trace "for about 2 hours": "for" plus its space ends at 4 and "about" plus its space ends at
  // 10, so reading starts at "2 hours". With "for 2 hours" the answer is 4.
  if (size_t a = lead_word(s, 0, U"for")) {
    if (size_t b = lead_word(s, a, U"about")) return b;
    if (size_t b = lead_word(s, a, U"around")) return b;
    return a;
  }
  if (size_t a = lead_word(s, 0, U"about")) return a;
  if (size_t a = lead_word(s, 0, U"around")) return a;
  return 0;
}

// The first match of "only", white space, a word; answers the word.
std::optional<Text> only_word(View low) {
  static const Text ONLY = U"only";
  for (size_t at = low.find(ONLY); at != View::npos; at = low.find(ONLY, at + 1)) {
    // Skips "only" inside a longer word, as in "commonly".
    if (at > 0 && utf8::is_word(low[at - 1])) continue;
    const size_t gap_end = skip_spaces(low, at + ONLY.size());
    // "only" with no white space right after it, as in "only,", is skipped.
    if (gap_end == at + ONLY.size()) continue;
    size_t end = gap_end;
    while (end < low.size() && utf8::is_word(low[end])) ++end;
    if (end > gap_end) return Text(low.substr(gap_end, end - gap_end));
  }
  return std::nullopt;
}

}  // namespace

// Every unit and stop word is lower case, because all matching is done on lower-cased text.
const std::vector<std::string>& HOUR_UNITS() {
  static const std::vector<std::string> u = {"h", "hr", "hrs", "hour", "hours"};
  return u;
}
const std::vector<std::string>& MINUTE_UNITS() {
  static const std::vector<std::string> u = {"m", "min", "mins", "minute", "minutes"};
  return u;
}
const std::vector<std::string>& STOPWORDS() {
  static const std::vector<std::string> w = {"a",   "an",  "at",   "in",   "of",   "on",   "or",
                                             "to",  "and", "any",  "for",  "the",  "from", "into",
                                             "some", "that", "this", "with", "about"};
  return w;
}

// Trimming first keeps trailing white space from hiding the final unit. With no match, the
// caller's original, untrimmed text comes back.
ParsedLine parse_duration(const std::string& text) {
  const Text line(utf8::trim(utf8::decode(text)));
  auto found = match_line(line);
  if (!found) return {text, std::nullopt};
  // The leading text is trimmed again, encoded back to UTF-8 and then passed through
  // strip_trailing_connectors.
  return {strip_trailing_connectors(utf8::encode(utf8::trim(found->first))), found->second};
}

// Trace "1h30m": the digits "1" end at 1 and the unit scan stops at the '3', giving "h". Then "30"
// is read, and the rest "m" is a minute unit, so the answer is 90. "1.5h" fails because its unit
// scan gives ".".
std::optional<long long> parse_plain_duration(const std::string& text) {
  const Text all(utf8::trim(utf8::decode(text)));
  const View s = View(all).substr(lead_in_length(all));
  const size_t n_end = skip_digits(s, 0);
  if (n_end == 0) return std::nullopt;
  const long long n = number_value(s.substr(0, n_end));
  size_t i = skip_spaces(s, n_end);
  if (i == s.size()) return n;  // N alone
  size_t unit_end = i;
  while (unit_end < s.size() && !utf8::is_space(s[unit_end]) && !utf8::is_digit(s[unit_end])) ++unit_end;
  const View unit = s.substr(i, unit_end - i);
  if (is_unit(unit, units().hours)) {
    i = skip_spaces(s, unit_end);
    if (i == s.size()) return n * 60;
    const size_t m_end = skip_digits(s, i);
    if (m_end == i) return std::nullopt;
    const long long m = number_value(s.substr(i, m_end - i));
    const size_t rest = skip_spaces(s, m_end);
    // The remainder must be exactly a minute unit, so "1h 30m extra" gives none.
    if (rest < s.size() && is_unit(s.substr(rest), units().minutes)) return n * 60 + m;
    return std::nullopt;
  }
  // A minute unit must end the text: "25m now" gives none.
  if (unit_end == s.size() && is_unit(unit, units().minutes)) return n;
  return std::nullopt;
}

// Names come in the JSON object's item order, and case is ignored on both sides.
std::vector<std::string> named_friendly_apps(const std::string& intention) {
  std::vector<std::string> found;
  const Json& names = app().FRIENDLY_APP_NAMES;
  if (!names.is_object()) return found;
  const Text low = utf8::lower(utf8::decode(intention));
  for (auto& [name, apps] : names.items())
    if (utf8::contains_whole(low, utf8::lower(utf8::decode(name)))) found.push_back(name);
  return found;
}

std::set<std::string> named_apps_in(const std::string& intention) {
  std::set<std::string> apps;
  for (const auto& name : named_friendly_apps(intention))
    for (const auto& process : texts_in(app().FRIENDLY_APP_NAMES[name])) apps.insert(utf8::lower(process));
  return apps;
}

std::optional<std::string> bare_app_name(const std::string& intention) {
  const std::string key = intention_key(intention);
  const Json& names = app().FRIENDLY_APP_NAMES;
  if (!names.is_object() || !names.contains(key)) return std::nullopt;
  // A room that matches the intention, or a remembered allowlist for it, takes precedence, and
  // then there is no bare name.
  if (!matching_rooms(intention).empty() || get_remembered_allowlist(intention)) return std::nullopt;
  return key;
}

std::optional<std::string> longest_unrecognized_word(const std::string& intention) {
  std::set<std::string> triggers;
  if (app().ROOMS.is_object())
    for (auto& [id, room] : app().ROOMS.items())
      if (room.is_object() && room.contains("trigger_words"))
        for (const auto& word : texts_in(room["trigger_words"])) triggers.insert(utf8::lower(word));
  const auto& stop = STOPWORDS();
  std::optional<std::string> best;
  size_t best_length = 0;
  for (const auto& word : utf8::words(utf8::lower(intention))) {
    if (triggers.count(word) || std::find(stop.begin(), stop.end(), word) != stop.end()) continue;
    const size_t length = utf8::length(word);
    // Only a strictly longer word replaces best, so ties keep the earlier word. Length is measured
    // with utf8::length.
    if (!best || length > best_length) best = word, best_length = length;
  }
  return best;
}

std::vector<std::string> texts_in(const Json& list) {
  std::vector<std::string> out;
  if (!list.is_array()) return out;
  for (const auto& item : list)
    if (item.is_string()) out.push_back(item.get<std::string>());
  return out;
}

bool asks_for_everything(const std::string& intention) {
  return utf8::contains_whole(utf8::lower(utf8::decode(intention)), U"everything");
}

// The intention is lower-cased before the search, so "Only Mail" answers "mail".
std::optional<std::string> only_app_word(const std::string& intention) {
  auto word = only_word(utf8::lower(utf8::decode(intention)));
  if (!word) return std::nullopt;
  return utf8::encode(*word);
}

}  // namespace hushden
