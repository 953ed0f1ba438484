// Reading what the person typed: a line with an intention and a duration, a
// duration on its own, and what an intention says about apps ("only", "everything",
// app names, a bare app name, the word that best names a new room).
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "settings/appconfig.h"

namespace hushden {

const std::vector<std::string>& HOUR_UNITS();
const std::vector<std::string>& MINUTE_UNITS();
const std::vector<std::string>& STOPWORDS();

struct ParsedLine {
  std::string intention;              // the text unchanged when there is no duration
  std::optional<long long> minutes;  // absent: the line does not end in a duration
};

// "write for 1h" → ("write", 60); "Write 1 H 30 MIN" → ("Write", 90); "1h" → ("1h", none).
ParsedLine parse_duration(const std::string& text);
// "25m" → 25, "1h30m" → 90, "for about 2 hours" → 120, "45" → 45; "1.5h" → none.
std::optional<long long> parse_plain_duration(const std::string& text);

// The friendly names (keys of FRIENDLY_APP_NAMES, in that order) found in the
// intention as whole words.
std::vector<std::string> named_friendly_apps(const std::string& intention);
// The lower-cased process names of those friendly names.
std::set<std::string> named_apps_in(const std::string& intention);
// The friendly name when the intention is nothing but that name and no room or
// remembered list claims it.
std::optional<std::string> bare_app_name(const std::string& intention);
// The longest word that is neither a trigger word nor a stop word.
std::optional<std::string> longest_unrecognized_word(const std::string& intention);

// The texts of a JSON list (other values and other shapes are skipped).
std::vector<std::string> texts_in(const Json& list);

// "everything" as a whole word.
bool asks_for_everything(const std::string& intention);
// The word after "only" ("only word" → "word"), lower-cased; absent without one.
std::optional<std::string> only_app_word(const std::string& intention);

}  // namespace hushden
