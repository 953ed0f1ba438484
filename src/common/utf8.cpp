#include "common/utf8.h"

#include <algorithm>
#include <type_traits>

#include <utf8proc.h>

namespace hushden::utf8 {

namespace {

// Reads one code point at text[i]; answers its length in bytes (1 for an invalid
// byte, which reads as U+FFFD).
size_t read_point(std::string_view text, size_t i, char32_t& out) {
  const auto b0 = static_cast<unsigned char>(text[i]);
  if (b0 < 0x80) {
    out = b0;
    return 1;
  }
  size_t need;
  char32_t cp;
  char32_t min;
  // Lead bytes 0xC0, 0xC1 and 0xF5 to 0xFF, and continuation bytes standing alone, fall to the
  // else branch.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1, cp = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2, cp = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3, cp = b0 & 0x07, min = 0x10000;
  } else {
    out = REPLACEMENT;
    return 1;
  }
  // Fewer than need bytes remain after the lead byte, so the sequence is cut short.
  if (text.size() - i <= need) {
    out = REPLACEMENT;
    return 1;
  }
  for (size_t k = 1; k <= need; ++k) {
    const auto b = static_cast<unsigned char>(text[i + k]);
    if ((b & 0xC0) != 0x80) {
      out = REPLACEMENT;
      return 1;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  // min rejects overlong forms (0xE0 0x80 0x80 would decode to 0); the other tests reject values
  // past U+10FFFF and UTF-16 surrogates.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    out = REPLACEMENT;
    return 1;
  }
  out = cp;
  return need + 1;
}

// Selectors and joiners that change only the look of the character before them.
bool is_presentation_mark(char32_t c) {
  return (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF) || (c >= 0x180B && c <= 0x180D) ||
         c == 0x180F || c == 0x034F;
}

// Letters, marks and numbers of any script count as word characters.
bool is_word_category(char32_t c) {
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(c))) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_MC:
    case UTF8PROC_CATEGORY_ME:
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO:
      return true;
    default:
      return false;
  }
}

bool is_nd(char32_t c) {
  // The range test keeps values outside Unicode from reaching utf8proc; digit_value probes the
  // values below a digit through this.
  return c <= 0x10FFFF && utf8proc_category(static_cast<utf8proc_int32_t>(c)) == UTF8PROC_CATEGORY_ND;
}

}  // namespace

std::u32string decode(std::string_view text) {
  std::u32string out;
  // The byte count bounds the number of code points, so one reservation is enough.
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    char32_t c;
    i += read_point(text, i, c);
    out.push_back(c);
  }
  return out;
}

void append(std::string& out, char32_t c) {
  // Values UTF-8 cannot carry are written as U+FFFD.
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = REPLACEMENT;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string to_utf16le(std::string_view text) {
  std::string out;
  auto unit = [&](char32_t u) {
    out.push_back(static_cast<char>(u & 0xFF));
    out.push_back(static_cast<char>((u >> 8) & 0xFF));
  };
  for (char32_t c : decode(text)) {
    if (c >= 0x10000) {
      // Points above U+FFFF become surrogate pairs: U+1F600 gives 0xD83D then 0xDE00, each written
      // low byte first.
      unit(0xD800 + ((c - 0x10000) >> 10));
      unit(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      unit(c);
    }
  }
  return out;
}

std::optional<std::string> from_utf16le(std::string_view bytes) {
  // An odd byte count, a high surrogate not followed by a low one, and a low surrogate without a
  // high one all give absent.
  if (bytes.size() % 2) return std::nullopt;
  std::string out;
  char32_t high = 0;
  for (size_t i = 0; i < bytes.size(); i += 2) {
    char32_t u = static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
    if (u >= 0xD800 && u < 0xDC00) {
      if (high) return std::nullopt;
      high = u;
    } else if (u >= 0xDC00 && u < 0xE000) {
      if (!high) return std::nullopt;
      append(out, 0x10000 + ((high - 0xD800) << 10) + (u - 0xDC00));
      high = 0;
    } else {
      if (high) return std::nullopt;
      append(out, u);
    }
  }
  // A high surrogate left at the end has no partner.
  if (high) return std::nullopt;
  return out;
}

std::string encode(std::u32string_view points) {
  std::string out;
  out.reserve(points.size());
  for (char32_t c : points) append(out, c);
  return out;
}

bool is_valid(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    // ASCII bytes are passed over without calling read_point.
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    char32_t c;
    size_t n = read_point(text, i, c);
    if (n == 1) return false;  // only ASCII is one byte long
    i += n;
  }
  return true;
}

std::string valid(std::string_view text) {
  if (is_valid(text)) return std::string(text);
  // Re-encoding the decoded points turns each invalid byte into U+FFFD.
  return encode(decode(text));
}

size_t length(std::string_view text) {
  size_t n = 0;
  // Each invalid byte counts as one character.
  for (size_t i = 0; i < text.size(); ++n) {
    char32_t c;
    i += read_point(text, i, c);
  }
  return n;
}

char32_t lower(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
  if (c > 0x10FFFF) return c;
  // utf8proc maps one character at a time; the context rules are in the text version of lower
  // below.
  return static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(c)));
}

namespace {

constexpr char32_t CAPITAL_SIGMA = 0x03A3, SMALL_SIGMA = 0x03C3, FINAL_SIGMA = 0x03C2, DOTTED_CAPITAL_I = 0x0130, COMBINING_DOT = 0x0307;

// Unicode's "cased" letters: those with an upper or lower case, and the title-case ones.
bool is_cased(char32_t c) {
  if (c > 0x10FFFF) return false;
  const auto p = static_cast<utf8proc_int32_t>(c);
  const auto cat = utf8proc_category(p);
  // The islower and isupper tests also take in characters that have a case mapping outside the
  // letter categories.
  return cat == UTF8PROC_CATEGORY_LU || cat == UTF8PROC_CATEGORY_LL || cat == UTF8PROC_CATEGORY_LT ||
         utf8proc_islower(p) || utf8proc_isupper(p);
}

// Characters a case rule looks through: marks, format characters, modifiers and the
// apostrophes and dots that may stand inside a word.
bool is_case_ignorable(char32_t c) {
  switch (c) {
    // Apostrophes, dots and colons that can stand inside a word are listed by value; below 0x80 no
    // other character is ignorable.
    case '\'': case '.': case ':': case 0x00B7: case 0x0387: case 0x05F4: case 0x2018: case 0x2019:
    case 0x2024: case 0x2027: case 0xFE13: case 0xFE52: case 0xFE55: case 0xFF07: case 0xFF0E: case 0xFF1A:
      return true;
  }
  if (c < 0x80 || c > 0x10FFFF) return false;
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(c))) {
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_ME:
    case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_SK:
      return true;
    default:
      return false;
  }
}

// Whether the sigma at `at` ends a word: a cased letter before it and none
// after it, looking through case-ignorable characters both ways.
bool ends_a_word(std::u32string_view text, size_t at) {
  // Example: in "ΟΔΟΣ." the Σ has Ο before it and only "." and the end after it, so it ends a
  // word; a lone "Σ" has no cased letter before it and does not.
  size_t before = at;
  while (before > 0 && is_case_ignorable(text[before - 1])) --before;
  if (before == 0 || !is_cased(text[before - 1])) return false;
  size_t after = at + 1;
  while (after < text.size() && is_case_ignorable(text[after])) ++after;
  return after == text.size() || !is_cased(text[after]);
}

}  // namespace

std::u32string lower(std::u32string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char32_t c = text[i];
    // İ has no single-character lower case; Unicode's special casing gives "i" followed by U+0307.
    if (c == DOTTED_CAPITAL_I) {
      out += U'i';
      out += COMBINING_DOT;
    } else if (c == CAPITAL_SIGMA) {
      // Capital sigma becomes ς at the end of a word and σ elsewhere.
      out += ends_a_word(text, i) ? FINAL_SIGMA : lower(c);
    } else {
      out += lower(c);
    }
  }
  return out;
}

// For text already lowered one character at a time: gives σ its final form wherever it ends a
// word.
std::u32string final_sigmas(std::u32string text) {
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == SMALL_SIGMA && ends_a_word(text, i)) text[i] = FINAL_SIGMA;
  return text;
}

std::string lower(std::string_view text) {
  // ASCII alone needs no look around.
  bool ascii = true;
  for (char ch : text)
    if (static_cast<unsigned char>(ch) >= 0x80) {
      ascii = false;
      break;
    }
  // Text outside ASCII goes through code points so the sigma and dotted-I rules can see
  // neighbouring characters.
  if (!ascii) return encode(lower(decode(text)));
  std::string out(text);
  for (char& ch : out)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
  return out;
}

bool is_space(char32_t c) {
  // Besides tab to carriage return and space, the ASCII separators 0x1C to 0x1F count as space,
  // and so does NEL (U+0085) below.
  if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x1F);
  if (c == 0x85) return true;
  if (c > 0x10FFFF) return false;
  auto cat = utf8proc_category(static_cast<utf8proc_int32_t>(c));
  return cat == UTF8PROC_CATEGORY_ZS || cat == UTF8PROC_CATEGORY_ZL || cat == UTF8PROC_CATEGORY_ZP;
}

bool is_word(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  // Variation selectors and similar marks are excluded even though their category is a mark.
  if (c > 0x10FFFF || is_presentation_mark(c)) return false;
  return is_word_category(c);
}

bool is_digit(char32_t c) {
  if (c < 0x80) return c >= '0' && c <= '9';
  return is_nd(c);
}

int digit_value(char32_t c) {
  if (c < 0x80) return (c >= '0' && c <= '9') ? static_cast<int>(c - '0') : -1;
  if (!is_nd(c)) return -1;
  // Decimal digits come in unbroken runs of ten, each starting at zero.
  int back = 0;
  while (back < 60 && is_nd(c - back - 1)) ++back;
  // Example: U+0663 has U+0662, U+0661 and U+0660 before it in the same run, so back is 3; blocks
  // of ten placed end to end still give the right value through % 10, and the limit of 60 bounds
  // the walk.
  return back % 10;
}

std::u32string_view trim_left(std::u32string_view s) {
  size_t a = 0;
  while (a < s.size() && is_space(s[a])) ++a;
  return s.substr(a);
}

std::u32string_view trim_right(std::u32string_view s) {
  size_t b = s.size();
  while (b > 0 && is_space(s[b - 1])) --b;
  return s.substr(0, b);
}

std::u32string_view trim(std::u32string_view s) { return trim_right(trim_left(s)); }

// Decoding and re-encoding also replaces invalid bytes with U+FFFD.
std::string trim(std::string_view text) { return encode(trim(decode(text))); }

namespace {

// Over code points, or over the bytes of ASCII text: the runs between white space,
// one space between each two.
template <class Char>
std::basic_string<Char> collapsed(std::basic_string_view<Char> s) {
  // char may be signed; converting through the unsigned type keeps bytes of 0x80 or more from
  // becoming huge code points.
  const auto space = [](Char c) { return is_space(static_cast<std::make_unsigned_t<Char>>(c)); };
  std::basic_string<Char> out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    if (space(s[i])) {
      ++i;
      continue;
    }
    size_t end = i + 1;
    while (end < s.size() && !space(s[end])) ++end;
    // A space is written only between two runs, so leading and trailing white space vanishes: "
    // a\t\tb " gives "a b".
    if (!out.empty()) out.push_back(' ');
    out.append(s.substr(i, end - i));
    i = end;
  }
  return out;
}

}  // namespace

bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::u32string collapse_spaces(std::u32string_view s) { return collapsed(s); }

std::string collapse_spaces(std::string_view text) {
  if (is_ascii(text)) {
    // Most texts have nothing to collapse: single plain spaces between words.
    const auto plain = [&] {
      // The text is already right when no byte at or below ' ' is white space other than a single
      // space between two other characters; then it is returned unchanged.
      for (size_t i = 0; i < text.size(); ++i)
        if (static_cast<unsigned char>(text[i]) <= ' ' &&
            (text[i] != ' ' || i == 0 || i + 1 == text.size() || text[i + 1] == ' ') && is_space(char32_t(text[i])))
          return false;
      return true;
    };
    return plain() ? std::string(text) : collapsed(text);
  }
  // Text outside ASCII is collapsed over code points so that Unicode spaces such as U+00A0 count.
  return encode(collapse_spaces(decode(text)));
}

namespace {

// The runs of code points that `keep` accepts.
template <class Keep>
std::vector<std::string> runs_of(std::string_view text, Keep keep) {
  std::vector<std::string> parts;
  std::string current;
  for (size_t i = 0; i < text.size();) {
    char32_t c;
    i += read_point(text, i, c);
    // Invalid bytes arrive as U+FFFD and are kept or dropped like any other character.
    if (keep(c)) {
      append(current, c);
    } else if (!current.empty()) {
      parts.push_back(std::move(current));
      current.clear();
    }
  }
  if (!current.empty()) parts.push_back(std::move(current));
  return parts;
}

}  // namespace

std::vector<std::string> split(std::string_view text) {
  // Runs between white space of any kind; empty runs never appear.
  return runs_of(text, [](char32_t c) { return !is_space(c); });
}

// Punctuation and spaces separate runs: "don't stop" gives "don", "t" and "stop".
std::vector<std::string> words(std::string_view text) { return runs_of(text, [](char32_t c) { return is_word(c); }); }

bool contains_whole(std::u32string_view text, std::u32string_view phrase) {
  // An empty phrase is never found.
  if (phrase.empty()) return false;
  // Each occurrence is tried, searching again one point further on, so a match inside a longer
  // word does not hide a later whole one: "cat" is not whole in "concat" but is in "concat cat".
  for (size_t at = text.find(phrase); at != std::u32string_view::npos; at = text.find(phrase, at + 1)) {
    const size_t end = at + phrase.size();
    const bool open_before = at == 0 || !is_word(text[at - 1]);
    const bool open_after = end == text.size() || !is_word(text[end]);
    if (open_before && open_after) return true;
  }
  return false;
}

bool contains_whole(std::string_view text, std::string_view phrase) {
  // Both sides are decoded so word boundaries are judged on code points rather than bytes.
  return contains_whole(decode(text), decode(phrase));
}

bool starts_with(std::u32string_view s, std::u32string_view prefix) {
  // Code points are compared exactly, with no case folding.
  return s.size() >= prefix.size() && s.substr(0, prefix.size()) == prefix;
}

bool ends_with(std::u32string_view s, std::u32string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

}  // namespace hushden::utf8
