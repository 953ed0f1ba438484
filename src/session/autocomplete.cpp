#include "session/autocomplete.h"

#include <algorithm>

#include "common/utf8.h"
#include "session/parsing.h"
#include "settings/wording.h"

namespace hushden {

namespace {

// The typed text's key words, or none when the text cannot be completed.
std::optional<std::pair<std::string, std::vector<std::string>>> typed_words(const std::string& typed) {
  const std::string text = utf8::trim(typed);
  if (utf8::length(text) < static_cast<size_t>(AUTOCOMPLETE_MIN_CHARS)) return std::nullopt;
  if (parse_duration(text).minutes) return std::nullopt;
  std::string key = intention_key(text);
  std::vector<std::string> words = utf8::split(key);
  if (words.empty()) return std::nullopt;
  return std::make_pair(std::move(key), std::move(words));
}

bool every_word_begins_one(const std::vector<std::string>& typed, const std::vector<std::string>& words) {
  return std::all_of(typed.begin(), typed.end(), [&](const std::string& t) {
    return std::any_of(words.begin(), words.end(), [&](const std::string& w) { return w.rfind(t, 0) == 0; });
  });
}

std::vector<std::string> matches_of(const std::string& key, const std::vector<std::string>& words,
                                    const std::vector<WordingGroup>& history) {
  std::vector<std::string> found;
  for (const auto& group : history) {
    if (found.size() >= static_cast<size_t>(AUTOCOMPLETE_LIMIT)) break;
    if (group.key == key || group.sessions.empty()) continue;
    if (every_word_begins_one(words, utf8::split(group.key)))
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

std::vector<std::string> autocomplete_matches(const std::string& typed) {
  auto words = typed_words(typed);
  if (!words) return {};
  return matches_of(words->first, words->second, sessions_by_wording());
}

}  // namespace hushden
