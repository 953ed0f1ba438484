#include "common/utf8.h"

#include <gtest/gtest.h>

namespace hushden {
namespace {

TEST(Utf8, InvalidBytesReadAsReplacementOneByteEach) {
  struct Case {
    std::string bytes;
    std::u32string points;
  };
  const std::vector<Case> cases = {
      {"a\xFF" "b", U"a\uFFFDb"},
      {"\xE6\x97", U"\uFFFD\uFFFD"},            // a cut-off three-byte sequence
      {"\xC0\xAF", U"\uFFFD\uFFFD"},            // an overlong slash
      {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},  // an encoded surrogate
      {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
      {"\xE6\x97\xA5\xE6\x9C\xAC", U"日本"},
      {std::string("x\0y", 3), std::u32string(U"x\0y", 3)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8::decode(c.bytes), c.points) << c.bytes;
    EXPECT_TRUE(utf8::is_valid(utf8::valid(c.bytes)));
    EXPECT_EQ(utf8::length(c.bytes), c.points.size());
  }
  EXPECT_EQ(utf8::valid("écrire"), "écrire");
  EXPECT_FALSE(utf8::is_valid("\x80"));
}

TEST(Utf8, LowerCaseIsFullUnicodeLowerCase) {
  struct Case {
    const char* text;
    const char* lower;
  };
  const std::vector<Case> cases = {
      {"Écrire LE Rapport", "écrire le rapport"},
      {"ΣΟΦΊΑ", "σοφία"},
      {"日本語", "日本語"},
      {"A\xFF", "a\uFFFD"},
      // A capital sigma that ends a word is the final sigma, so capitals and small
      // letters give one text.
      {"ΝΟΜΟΣ", "νομος"},
      {"νομος", "νομος"},
      {"ΝΌΜΟΣ ΚΑΙ ΤΆΞΗ", "νόμος και τάξη"},
      {"ΟΔΟΣ.", "οδος."},
      {"ΟΔΟΣ\u0301", "οδος\u0301"},  // through a combining mark
      {"ΑΣΑ", "ασα"},                 // inside a word
      {"Σ", "σ"},                     // no letter before it
      {"Σ ΑΣ'Α", "σ ασ'α"},            // an apostrophe inside a word does not end it
      // One character may become two.
      {"İSTANBUL", "i\u0307stanbul"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8::lower(c.text), c.lower) << c.text;
    EXPECT_EQ(utf8::lower(utf8::decode(c.text)), utf8::decode(c.lower)) << c.text;
  }
}

TEST(Utf8, ClassesOfCharacters) {
  for (char32_t c : {U' ', U'\t', U'\n', U'\u00A0', U'\u2003', U'\u3000', U'\u2028', U'\u0085'})
    EXPECT_TRUE(utf8::is_space(c)) << static_cast<uint32_t>(c);
  for (char32_t c : {U'a', U'_', U'\u200B', U'\uFFFD', U'-'}) EXPECT_FALSE(utf8::is_space(c));
  for (char32_t c : {U'a', U'Z', U'_', U'7', U'é', U'\u0301', U'日', U'٣'}) EXPECT_TRUE(utf8::is_word(c));
  for (char32_t c : {U' ', U'-', U'\'', U'\u2019', U'!', U'\uFFFD'}) EXPECT_FALSE(utf8::is_word(c));
  // Marks that only choose how the character before them looks are not letters.
  for (char32_t c : {U'\uFE0F', U'\uFE0E', U'\uFE00', U'\U000E0100', U'\u034F', U'\u180B', U'\u200D'})
    EXPECT_FALSE(utf8::is_word(c)) << static_cast<uint32_t>(c);
  EXPECT_EQ(utf8::digit_value(U'7'), 7);
  EXPECT_EQ(utf8::digit_value(U'٣'), 3);       // Arabic-Indic
  EXPECT_EQ(utf8::digit_value(U'\uFF15'), 5);  // full-width
  EXPECT_EQ(utf8::digit_value(U'\U0001D7D9'), 1);  // mathematical double-struck one
  EXPECT_EQ(utf8::digit_value(U'a'), -1);
  EXPECT_EQ(utf8::digit_value(U'²'), -1);
}

TEST(Utf8, SplittingAndWholeWords) {
  EXPECT_EQ(utf8::split("  write\u3000the\u00A0 report "), (std::vector<std::string>{"write", "the", "report"}));
  EXPECT_EQ(utf8::words("café-au-lait, 日本語!"), (std::vector<std::string>{"café", "au", "lait", "日本語"}));
  // A decomposed é stays inside its word.
  EXPECT_EQ(utf8::words("cafe\u0301 bar"), (std::vector<std::string>{"cafe\u0301", "bar"}));
  EXPECT_EQ(utf8::words("\u270F\uFE0Fwrite \u2764\uFE0F\u200Dletters"), (std::vector<std::string>{"write", "letters"}));
  EXPECT_EQ(utf8::collapse_spaces(" a \t\n b  "), "a b");
  EXPECT_EQ(utf8::trim("\u3000 x \u00A0"), "x");

  struct Case {
    const char* text;
    const char* phrase;
    bool found;
  };
  const std::vector<Case> cases = {
      {"read the paper", "read", true},   {"reading", "read", false},
      {"bread", "read", false},           {"café", "caf", false},
      {"caf time", "caf", true},          {"prepare a class now", "prepare a class", true},
      {"prepare the class", "prepare a class", false},
      {"re-read it", "read", true},       {"x", "", false},
      {"日本語の本", "日本語", false},     {"日本語 の本", "日本語", true},
      {"read read", "read", true},        {"readread read", "read", true},
  };
  for (const auto& c : cases) EXPECT_EQ(utf8::contains_whole(c.text, c.phrase), c.found) << c.text << " / " << c.phrase;
}

}  // namespace
}  // namespace hushden
