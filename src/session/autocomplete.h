// The opening screen's suggestions of earlier intentions as the person types.
#pragma once

#include <string>
#include <vector>

#include "history/history.h"

namespace hushden {

constexpr int AUTOCOMPLETE_LIMIT = 6;
constexpr int AUTOCOMPLETE_MIN_CHARS = 2;

// Earlier intentions (the latest wording of each, tidied), most recently used first,
// whose key has a word beginning with every typed word; at most six. None for fewer
// than two characters, for a text that already ends in a duration, and never the
// typed intention itself.
std::vector<std::string> autocomplete_matches(const std::string& typed, const std::vector<WordingGroup>& history);
// The same over the history database (read only when the text can match at all).
std::vector<std::string> autocomplete_matches(const std::string& typed);

}  // namespace hushden
