// How an intention is worded: tidying what the person typed, the key under which
// everything about an intention is remembered, the quick menu's heading, and
// re-keying the maps kept by intention after loading.
#pragma once

#include <string>
#include <vector>

#include "settings/appconfig.h"

namespace hushden {

// In the order they are tried.
const std::vector<std::string>& TRAILING_CONNECTORS();
// Longest first.
const std::vector<std::string>& LEADING_PREAMBLES();
const std::vector<std::string>& DETERMINERS();
const std::vector<std::string>& NON_STARTERS();
constexpr const char* EDGE_PUNCTUATION = ",.;:!?\"'";
constexpr int GERUND_MINIMUM = 6;

// Every curly apostrophe (U+2019, U+02BC) made a plain '.
std::string straight_apostrophes(const std::string& text);
// White space collapsed, then "for", "about", "during" … removed from the end.
std::string strip_trailing_connectors(const std::string& text);
// White space collapsed, then "I want to", "let's" … removed from the front.
std::string strip_leading_preamble(const std::string& text);
// The intention as it is stored and shown.
std::string tidy_intention(const std::string& text);
// The tidied intention in lower case: the key of everything remembered for it.
std::string intention_key(const std::string& text);
// The quick menu's heading: "Room to write", "Room for the essay", "we plan the trip".
std::string room_lead_in(const std::string& intention);

// The first clean-up step after loading: suite_allowlists and hidden_suite_files
// stored under intention keys, a canonical entry winning over variant spellings.
void rekey_remembered_maps(Json& cfg);

}  // namespace hushden
