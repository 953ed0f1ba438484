#include "settings/wording.h"

#include <algorithm>
#include <optional>
#include <type_traits>

#include "base/log.h"
#include "common/text.h"
#include "common/utf8.h"

namespace hushden {

namespace {

// The words an intention is tidied by, in the form of the text they are compared
// with: code points, or bytes for ASCII text. Each connector has its leading
// space, each preamble a copy with its trailing space.
template <class Text>
struct Spellings {
  std::vector<Text> spaced_connectors, preambles, spaced_preambles;
  Text first_letters;  // of the preambles

  Spellings(const std::vector<std::string>& connector_words, const std::vector<std::string>& preamble_words) {
    const auto convert = [](const std::string& word) {
      if constexpr (std::is_same_v<Text, std::string>) return word;
      else return utf8::decode(word);
    };
    const Text space(1, ' ');
    for (const auto& c : connector_words) spaced_connectors.push_back(space + convert(c));
    for (const auto& p : preamble_words) {
      preambles.push_back(convert(p));
      spaced_preambles.push_back(preambles.back() + space);
      if (first_letters.find(preambles.back()[0]) == Text::npos) first_letters += preambles.back()[0];
    }
  }
};

// Longest first, so that "i want to" is cut whole rather than as "i want".
std::vector<std::string> longest_first(std::vector<std::string> words) {
  std::stable_sort(words.begin(), words.end(),
                   [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  return words;
}

struct WordLists {
  std::vector<std::string> connectors = {"for about", "for around", "for", "about", "around", "during"};
  std::vector<std::string> preambles = longest_first({
      "i would like to", "i am trying to", "i am going to", "i'm trying to", "i would like", "i'm going to",
      "i intend to",     "i'd like to",    "i've got to",    "im going to",   "i ought to",   "i have to",
      "i need to",       "i plan to",      "i want to",      "i'm gonna",     "trying to",    "going to",
      "i should",        "i'd like",       "time to",        "i must",        "i need",       "i want",
      "i will",          "let me",         "gonna",          "let's",         "i'll",         "lets"});
  std::vector<std::string> determiners = {"a",    "an",   "the",  "my",   "our",   "your",    "his",
                                          "her",  "its",  "their", "this", "that", "these",   "those",
                                          "some", "any",  "another", "no",  "every", "each"};
  std::vector<std::string> non_starters = {"i",    "we",   "you",     "he",   "she",  "it",   "they", "me",
                                           "us",   "him",  "them",    "and",  "or",   "but",  "so",   "because",
                                           "if",   "when", "while",   "then", "also", "plus"};
  // The words are ASCII, so ASCII text is tidied byte by byte, without decoding.
  Spellings<std::u32string> points{connectors, preambles};
  Spellings<std::string> bytes{connectors, preambles};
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

// One character's lower case, by code point or, for ASCII text, by byte.
char32_t lower1(char32_t c) { return utf8::lower(c); }
char lower1(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
bool is_space1(char32_t c) { return utf8::is_space(c); }
bool is_space1(char c) { return utf8::is_space(static_cast<unsigned char>(c)); }

// The comparison form of one character: straight apostrophe, lower case.
char32_t folded(char32_t c) { return is_curly_apostrophe(c) ? U'\'' : utf8::lower(c); }
char folded(char c) { return lower1(c); }

// Whether the text begins with `prefix` (given in comparison form) when compared
// character by character in comparison form.
template <class Char>
bool folded_starts_with(std::basic_string_view<Char> text, std::basic_string_view<Char> prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (folded(text[i]) != prefix[i]) return false;
  return true;
}

// The same at the end, in lower case only.
template <class Char>
bool lower_ends_with(std::basic_string_view<Char> text, std::basic_string_view<Char> suffix) {
  if (text.size() < suffix.size()) return false;
  const size_t from = text.size() - suffix.size();
  for (size_t i = 0; i < suffix.size(); ++i)
    if (lower1(text[from + i]) != suffix[i]) return false;
  return true;
}

template <class Char>
std::basic_string_view<Char> trimmed_left(std::basic_string_view<Char> s) {
  size_t a = 0;
  while (a < s.size() && is_space1(s[a])) ++a;
  return s.substr(a);
}

template <class Char>
std::basic_string_view<Char> trimmed_right(std::basic_string_view<Char> s) {
  size_t b = s.size();
  while (b > 0 && is_space1(s[b - 1])) --b;
  return s.substr(0, b);
}

template <class Text>
Text strip_leading(Text text, const Spellings<Text>& w) {
  using View = std::basic_string_view<typename Text::value_type>;
  for (;;) {
    // Most intentions begin with a letter no preamble begins with.
    if (text.empty() || w.first_letters.find(folded(text[0])) == Text::npos) return text;
    // A preamble alone stays whole.
    for (const auto& p : w.preambles)
      if (text.size() == p.size() && folded_starts_with<typename Text::value_type>(text, p)) return text;
    bool cut = false;
    for (size_t i = 0; i < w.spaced_preambles.size(); ++i) {
      if (!folded_starts_with<typename Text::value_type>(text, w.spaced_preambles[i])) continue;
      View rest = trimmed_left(View(text).substr(w.preambles[i].size()));
      if (!rest.empty()) {
        text = Text(rest);
        cut = true;
      }
      break;
    }
    if (!cut) return text;
  }
}

template <class Text>
Text strip_trailing(Text text, const Spellings<Text>& w) {
  using View = std::basic_string_view<typename Text::value_type>;
  for (bool changed = true; changed;) {
    changed = false;
    for (const auto& suffix : w.spaced_connectors) {
      if (!lower_ends_with<typename Text::value_type>(text, suffix)) continue;
      text.resize(trimmed_right(View(text).substr(0, text.size() - suffix.size())).size());
      changed = true;
      break;
    }
  }
  return text;
}

std::u32string tidy32(std::string_view text) {
  const auto& w = lists().points;
  return strip_trailing(strip_leading(utf8::collapse_spaces(utf8::decode(text)), w), w);
}

std::string tidy_ascii(std::string_view text) {
  const auto& w = lists().bytes;
  return strip_trailing(strip_leading(utf8::collapse_spaces(text), w), w);
}

// Whether an ASCII text is plainly its own key, decided without decoding it: lower
// case, single spaces between words only, no preamble's first letter in front and
// no connector at the end. Most stored keys are; anything else goes the long way.
bool plainly_own_key(std::string_view text) {
  if (text.empty() || text.front() == ' ' || text.back() == ' ') return text.empty();
  char before = 0;
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b > ' ' && b < 0x80 && !(c >= 'A' && c <= 'Z')) {
      before = c;
      continue;
    }
    if (c != ' ' || before == ' ') return false;  // a capital, a double space, a control byte or non-ASCII
    before = c;
  }
  const WordLists& w = lists();
  if (w.bytes.first_letters.find(text.front()) != std::string::npos) return false;
  // A connector at the end ends with the text's last word; that is checked first
  // as it rules out most connectors by their length alone.
  const size_t space = text.rfind(' ');
  if (space == std::string_view::npos) return true;
  const std::string_view last = text.substr(space);
  return std::none_of(w.bytes.spaced_connectors.begin(), w.bytes.spaced_connectors.end(),
                      [&](const std::string& connector) {
                        return std::string_view(connector).ends_with(last) && text.ends_with(connector);
                      });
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
  return utf8::encode(strip_trailing(utf8::collapse_spaces(utf8::decode(text)), lists().points));
}

std::string strip_leading_preamble(const std::string& text) {
  return utf8::encode(strip_leading(utf8::collapse_spaces(utf8::decode(text)), lists().points));
}

std::string tidy_intention(const std::string& text) {
  if (utf8::is_ascii(text)) return tidy_ascii(text);
  return utf8::encode(tidy32(text));
}

std::string intention_key(const std::string& text) {
  if (plainly_own_key(text)) return text;
  if (utf8::is_ascii(text)) {
    std::string key = tidy_ascii(text);
    for (char& c : key) c = lower1(c);
    return key;
  }
  return utf8::encode(utf8::final_sigmas(utf8::lower(tidy32(text))));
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
      // Keys already in their own form are distinct: only a new key can meet one.
      const Json* earlier = new_key == key ? nullptr : kept.find(new_key);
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
