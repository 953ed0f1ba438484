/*
 * Suggests past session wordings that complete what is being typed. The typed text is trimmed,
 * turned into an intention key and split into words. A past wording group matches when each typed
 * word begins some word of the group's key. Each match gives the tidied intention of the group's
 * first session, in the order of the history, up to AUTOCOMPLETE_LIMIT. Text that is too short, or
 * that reads as a duration, is not completed.
 */
#include "session/autocomplete.h"

#include <algorithm>
#include <string_view>

#include "common/utf8.h"
#include "session/parsing.h"
#include "settings/wording.h"

namespace hushden {

namespace {

// The typed text's key words, or none when the text cannot be completed.
std::optional<std::pair<std::string, std::vector<std::string>>> typed_words(const std::string& typed) {
  const std::string text = utf8::trim(typed);
  // Length is counted in UTF-8 characters, not bytes.
  if (utf8::length(text) < static_cast<size_t>(AUTOCOMPLETE_MIN_CHARS)) return std::nullopt;
  // Text that parses to a duration is not completed.
  if (parse_duration(text).minutes) return std::nullopt;
  std::string key = intention_key(text);
  std::vector<std::string> words = utf8::split(key);
  if (words.empty()) return std::nullopt;
  return std::make_pair(std::move(key), std::move(words));
}

// Whether some word of the key begins with `prefix`. Keys are tidied text, so their
// words are separated by single plain spaces.
bool some_word_begins_with(std::string_view key, std::string_view prefix) {
  // at runs to key.size() inclusive. At the end, compare() sees an empty substring, so only an
  // empty prefix can match there. Example: in "write the report", the prefix "rep" matches at
  // offset 10.
  for (size_t at = 0; at <= key.size();) {
    if (key.compare(at, prefix.size(), prefix) == 0) return true;
    const size_t space = key.find(' ', at);
    if (space == std::string_view::npos) return false;
    at = space + 1;
  }
  return false;
}

bool every_word_begins_one(const std::vector<std::string>& typed, std::string_view key) {
  return std::all_of(typed.begin(), typed.end(), [&](const std::string& t) { return some_word_begins_with(key, t); });
}

std::vector<std::string> matches_of(const std::string& key, const std::vector<std::string>& words,
                                    const std::vector<WordingGroup>& history) {
  std::vector<std::string> found;
  for (const auto& group : history) {
    if (found.size() >= static_cast<size_t>(AUTOCOMPLETE_LIMIT)) break;
    // The group whose key equals the typed key is skipped, since it is what is already typed;
    // empty groups give nothing to suggest.
    if (group.key == key || group.sessions.empty()) continue;
    if (every_word_begins_one(words, group.key))
      found.push_back(tidy_intention(group.sessions.front().intention));
  }
  return found;
}

}  // namespace

std::vector<std::string> autocomplete_matches(const std::string& typed, const std::vector<WordingGroup>& history) {
  auto words = typed_words(typed);
  if (!words) return {};
  return matches_of(words->first, words->second, history);
}

// Uses sessions_by_wording() as the history.
std::vector<std::string> autocomplete_matches(const std::string& typed) {
  auto words = typed_words(typed);
  if (!words) return {};
  return matches_of(words->first, words->second, sessions_by_wording());
}

}  // namespace hushden
