// Arbitrary UTF-8 for the property tests of the text rules: pieces of the rules'
// own words mixed with other scripts, several kinds of white space, curly
// apostrophes, digits of other scripts and invalid byte sequences.
#pragma once

#include <random>
#include <string>

namespace hushden::testing {

inline std::string random_text(std::mt19937& rng) {
  static const char* const PIECES[] = {
      "i",  "I want to", "i'm", "I\u2019m going to", "let's", "let me", "gonna", "for", "For", "about",
      "around", "during", "for about", "only", "everything", "write", "Écrire", "日本語", "ΣΟΦΙΑ", "İ",
      "h", "hr", "hours", "m", "MIN", "minutes", "1", "25", "٣", "\uFF15", "007", "99999999999999999999",
      ".", ",", "'", "\"", "\u2019", "\u02BC", "…", "\u0301", "🙂", "_", "-", "\t", " ", "  ", "\u00A0",
      "\u3000", "\u2028", "\n", "\u200B", "\xFF", "\xC3", "\xE6\x97", "\xED\xA0\x80", "\xF4\x90\x80\x80",
      "\xC0\xAF",
  };
  constexpr size_t N = sizeof PIECES / sizeof PIECES[0];
  std::uniform_int_distribution<int> count(0, 12);
  std::uniform_int_distribution<size_t> pick(0, N - 1);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> kind(0, 9);
  std::string out;
  for (int n = count(rng); n > 0; --n) {
    switch (kind(rng)) {
      case 0:
        out.push_back(static_cast<char>(byte(rng)));
        break;
      case 1:
        out.push_back('\0');
        break;
      default:
        out += PIECES[pick(rng)];
        if (kind(rng) < 6) out += ' ';
    }
  }
  return out;
}

// The text with its non-printable bytes written as \xNN, for failure messages.
inline std::string escaped(const std::string& text) {
  static const char* const HEX = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7F) {
      out.push_back(static_cast<char>(c));
    } else {
      out += "\\x";
      out.push_back(HEX[c >> 4]);
      out.push_back(HEX[c & 15]);
    }
  }
  return out;
}

}  // namespace hushden::testing
