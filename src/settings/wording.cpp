#include "settings/wording.h"

#include <algorithm>
#include <optional>

#include "base/log.h"
#include "common/text.h"
#include "common/utf8.h"

namespace hushden {

namespace {

struct WordLists {
  std::vector<std::string> connectors = {"for about", "for around", "for", "about", "around", "during"};
  std::vector<std::string> preambles = {
      "i would like to", "i am trying to", "i am going to", "i'm trying to", "i would like", "i'm going to",
      "i intend to",     "i'd like to",    "i've got to",    "im going to",   "i ought to",   "i have to",
      "i need to",       "i plan to",      "i want to",      "i'm gonna",     "trying to",    "going to",
      "i should",        "i'd like",       "time to",        "i must",        "i need",       "i want",
      "i will",          "let me",         "gonna",          "let's",         "i'll",         "lets"};
  std::vector<std::string> determiners = {"a",    "an",   "the",  "my",   "our",   "your",    "his",
                                          "her",  "its",  "their", "this", "that", "these",   "those",
                                          "some", "any",  "another", "no",  "every", "each"};
  std::vector<std::string> non_starters = {"i",    "we",   "you",     "he",   "she",  "it",   "they", "me",
                                           "us",   "him",  "them",    "and",  "or",   "but",  "so",   "because",
                                           "if",   "when", "while",   "then", "also", "plus"};
  // The same words as code points: each connector with its leading space, each
  // preamble with its trailing space.
  std::vector<std::u32string> spaced_connectors, preambles32, spaced_preambles;
  std::u32string first_letters;  // of the preambles

  WordLists() {
    std::stable_sort(preambles.begin(), preambles.end(),
                     [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (auto& c : connectors) spaced_connectors.push_back(U" " + utf8::decode(c));
    for (auto& p : preambles) {
      preambles32.push_back(utf8::decode(p));
      spaced_preambles.push_back(preambles32.back() + U" ");
      if (first_letters.find(preambles32.back()[0]) == std::u32string::npos) first_letters += preambles32.back()[0];
    }
  }
};

const WordLists& lists() {
  static const WordLists w;
  return w;
}

bool is_curly_apostrophe(char32_t c) { return c == 0x2019 || c == 0x02BC; }

std::u32string straight32(std::u32string_view s) {
  std::u32string out(s);
  for (char32_t& c : out)
    if (is_curly_apostrophe(c)) c = U'\'';
  return out;
}

// The comparison form of one character: straight apostrophe, lower case.
char32_t folded(char32_t c) { return is_curly_apostrophe(c) ? U'\'' : utf8::lower(c); }

// Whether the text begins with `prefix` (given in comparison form) when compared
// character by character in comparison form.
bool folded_starts_with(std::u32string_view text, std::u32string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (folded(text[i]) != prefix[i]) return false;
  return true;
}

// The same at the end, in lower case only.
bool lower_ends_with(std::u32string_view text, std::u32string_view suffix) {
  if (text.size() < suffix.size()) return false;
  const size_t from = text.size() - suffix.size();
  for (size_t i = 0; i < suffix.size(); ++i)
    if (utf8::lower(text[from + i]) != suffix[i]) return false;
  return true;
}

std::u32string strip_leading32(std::u32string text) {
  const WordLists& w = lists();
  for (;;) {
    // Most intentions begin with a letter no preamble begins with.
    if (text.empty() || w.first_letters.find(folded(text[0])) == std::u32string::npos) return text;
    // A preamble alone stays whole.
    for (const auto& p : w.preambles32)
      if (text.size() == p.size() && folded_starts_with(text, p)) return text;
    bool cut = false;
    for (size_t i = 0; i < w.spaced_preambles.size(); ++i) {
      if (!folded_starts_with(text, w.spaced_preambles[i])) continue;
      std::u32string_view rest = utf8::trim_left(std::u32string_view(text).substr(w.preambles32[i].size()));
      if (!rest.empty()) {
        text = std::u32string(rest);
        cut = true;
      }
      break;
    }
    if (!cut) return text;
  }
}

std::u32string strip_trailing32(std::u32string text) {
  const WordLists& w = lists();
  for (bool changed = true; changed;) {
    changed = false;
    for (const auto& suffix : w.spaced_connectors) {
      if (!lower_ends_with(text, suffix)) continue;
      text.resize(utf8::trim_right(std::u32string_view(text).substr(0, text.size() - suffix.size())).size());
      changed = true;
      break;
    }
  }
  return text;
}

std::u32string tidy32(std::string_view text) {
  return strip_trailing32(strip_leading32(utf8::collapse_spaces(utf8::decode(text))));
}

// Whether an ASCII text is plainly its own key, decided without decoding it: lower
// case, single spaces between words only, no preamble's first letter in front and
// no connector at the end. Most stored keys are; anything else goes the long way.
bool plainly_own_key(std::string_view text) {
  if (text.empty() || text.front() == ' ' || text.back() == ' ') return text.empty();
  char before = 0;
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x80 || (c >= 'A' && c <= 'Z') || (c == ' ' && before == ' ')) return false;
    if (c != ' ' && utf8::is_space(b)) return false;
    before = c;
  }
  const WordLists& w = lists();
  if (w.first_letters.find(static_cast<char32_t>(text.front())) != std::u32string::npos) return false;
  for (const auto& connector : w.connectors)
    if (text.size() > connector.size() && text.ends_with(connector) && text[text.size() - connector.size() - 1] == ' ')
      return false;
  return true;
}

bool listed(const std::vector<std::string>& list, const std::string& word) {
  return std::find(list.begin(), list.end(), word) != list.end();
}

}  // namespace

const std::vector<std::string>& TRAILING_CONNECTORS() { return lists().connectors; }
const std::vector<std::string>& LEADING_PREAMBLES() { return lists().preambles; }
const std::vector<std::string>& DETERMINERS() { return lists().determiners; }
const std::vector<std::string>& NON_STARTERS() { return lists().non_starters; }

std::string straight_apostrophes(const std::string& text) { return utf8::encode(straight32(utf8::decode(text))); }

std::string strip_trailing_connectors(const std::string& text) {
  return utf8::encode(strip_trailing32(utf8::collapse_spaces(utf8::decode(text))));
}

std::string strip_leading_preamble(const std::string& text) {
  return utf8::encode(strip_leading32(utf8::collapse_spaces(utf8::decode(text))));
}

std::string tidy_intention(const std::string& text) { return utf8::encode(tidy32(text)); }

std::string intention_key(const std::string& text) {
  if (plainly_own_key(text)) return text;
  return utf8::encode(utf8::final_sigmas(utf8::lower(tidy32(text))));
}

std::string ellipsize(const std::string& text, int limit) {
  std::u32string points = utf8::decode(text);
  if (static_cast<long long>(points.size()) <= limit) return text;
  const size_t keep = limit > 1 ? static_cast<size_t>(limit - 1) : 0;
  std::string out = utf8::encode(utf8::trim_right(std::u32string_view(points).substr(0, keep)));
  return out + "\u2026";
}

std::string room_lead_in(const std::string& intention) {
  const std::string phrase = strip_leading_preamble(intention);
  const std::vector<std::string> parts = utf8::split(phrase);
  if (parts.empty()) return intention;
  std::string word = utf8::lower(straight_apostrophes(parts.front()));
  const std::string edge = EDGE_PUNCTUATION;
  const size_t a = word.find_first_not_of(edge);
  word = a == std::string::npos ? std::string() : word.substr(a, word.find_last_not_of(edge) - a + 1);
  const std::u32string points = utf8::decode(word);
  const bool gerund = points.size() >= static_cast<size_t>(GERUND_MINIMUM) && utf8::ends_with(points, U"ing");
  const bool digit_first = !points.empty() && utf8::is_digit(points.front());
  if (gerund || listed(DETERMINERS(), word) || digit_first) return "Room for " + phrase;
  if (listed(NON_STARTERS(), word)) return phrase;
  return "Room to " + phrase;
}

void rekey_remembered_maps(Json& cfg) {
  for (const char* name : {"suite_allowlists", "hidden_suite_files"}) {
    auto found = cfg.find(name);
    if (found == cfg.end() || !found->is_object()) continue;
    Json& map = *found;
    // The new key of each entry, none where the key stays (the same key twice
    // cannot occur in an object).
    std::vector<std::optional<std::string>> new_keys(map.size());
    bool all_stay = true;
    size_t n = 0;
    for (auto& [key, value] : map.items()) {
      if (!plainly_own_key(key))
        if (std::string k = intention_key(key); k != key) new_keys[n] = std::move(k), all_stay = false;
      ++n;
    }
    if (all_stay) continue;
    Json old = std::move(map);
    ObjectBuilder kept;
    kept.reserve(old.size());
    auto take = [&](const std::string& key, std::string new_key, Json& value) {
      const Json* earlier = kept.find(new_key);
      if (!earlier) {
        kept.set(std::move(new_key), std::move(value));
      } else if (*earlier != value) {
        log_info(std::string(name) + ": " + quoted(key) +
                 " now means the same as an entry already kept, so its own list is dropped.");
      }
    };
    // Keys already in their own form first, so they win over variant spellings.
    for (bool canonical : {true, false}) {
      size_t i = 0;
      for (auto& [key, value] : old.items()) {
        std::optional<std::string>& new_key = new_keys[i++];
        if (new_key.has_value() != canonical) take(key, canonical ? key : std::move(*new_key), value);
      }
    }
    map = kept.take();
  }
}

}  // namespace hushden
