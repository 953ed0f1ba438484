/*
 * Checks read_json_text against the library's Json::parse. Each accepted text must give an equal
 * value and the same dump from both. Each refused text must throw std::runtime_error from ours and
 * Json::exception from theirs. The last two tests check the wording of the two kinds of fault: a
 * syntax fault names the file, line and column, and a depth fault names the file and the limit.
 */
#include "settings/jsontext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace hushden {
namespace {

// The file name "test.json" is what the expected fault messages below begin with; 64 levels is
// deep enough for every text in the first test.
Json read(std::string_view text, int max_depth = 64) { return read_json_text(text, max_depth, "test.json"); }

// The library's own parser is the yardstick: the reader takes what it takes, gives
// the same value, and refuses what it refuses.
TEST(JsonText, AgreesWithTheLibrarysParser) {
  // Covers surrounding whitespace, a leading byte-order mark, every escape, UTF-8 up to its edges,
  // integers at and past the 64-bit limits, numbers that underflow to zero, and repeated keys,
  // where ours must match the library both in the value kept and in where it sits in the key
  // order.
  const std::vector<std::string> accepted = {
      R"({"a": [1, -2, 3.5, true, false, null, "x"], "b": {}, "c": []})",
      " \t\r\n{ \"spaced\" : [ 1 , 2 ] } \n",
      "\xEF\xBB\xBF{\"after a byte-order mark\": 1}",
      R"("a lone string")",
      "0",
      "-0",
      "-0.0",
      R"(["\" \\ \/ \b \f \n \r \t", "\u00e9\u2615\u0041", "\ud83d\ude00", "\u0000 inside"])",
      "[\"caf\xC3\xA9 \xE2\x98\x95 \xF0\x9F\x98\x80 \xED\x9F\xBF \xF4\x8F\xBF\xBF\"]",
      // The edges of 64-bit integers, and whole numbers past them kept as doubles.
      "[9223372036854775807, -9223372036854775808, 18446744073709551615]",
      "[18446744073709551616, -9223372036854775809, 123456789012345678901234567890]",
      "[1e308, -1.7976931348623157e308, 1E2, 1e+2, 2.5e-3, 1e-400, -1e-400, 0.000e999999999999999999]",
      R"({"k": 1, "k": 2, "j": 3, "k": 4})",
      R"({"k0": 0, "k1": 1, "k2": 2, "k3": 3, "k4": 4, "k5": 5, "k6": 6, "k7": 7, "k8": 8, "k1": 11, "k9": 9, "k1": 111})",
  };
  for (const auto& text : accepted) {
    SCOPED_TRACE(text);
    const Json ours = read(text);
    const Json theirs = Json::parse(text);
    // Value equality alone may not tell an integer from a double of the same value, which is why
    // the dump is compared too.
    EXPECT_EQ(ours, theirs);
    EXPECT_EQ(ours.dump(), theirs.dump()) << "same kinds of number and the same key order";
  }
  // Overflow is refused (1e400) while underflow is taken (1e-400 above); lone or reversed
  // surrogates, overlong UTF-8, encoded surrogates, code points past U+10FFFF, a partial
  // byte-order mark and comments are all refused.
  const std::vector<std::string> refused = {
      "",
      "   ",
      "{",
      R"({"a": 1,})",
      "[1, 2,]",
      "[1 2]",
      R"({"a" 1})",
      R"({a: 1})",
      "{\"a\": 1} x",
      "[] []",
      "tru",
      "nul",
      "True",
      "01",
      "-",
      "1.",
      ".5",
      "1e",
      "1e+",
      "+1",
      "1e400",
      "-1.5e309",
      "123456789e301",
      "0x10",
      "\"unterminated",
      "\"a\ttab\"",
      "\"a\nnewline\"",
      R"("\x41")",
      R"("\u12")",
      R"("\u12G4")",
      R"("\ud83d")",
      R"("\ud83d\u0041")",
      R"("\ud83dx")",
      R"("\ude00")",
      "\"\xFF\"",
      "\"\xC0\xAF\"",
      "\"\xC3\"",
      "\"\xE0\x80\x80\"",
      "\"\xED\xA0\x80\"",
      "\"\xF4\x90\x80\x80\"",
      "\"\xF5\x80\x80\x80\"",
      "\xEF\xBB{}",
      "// comment\n{}",
  };
  for (const auto& text : refused) {
    SCOPED_TRACE(text);
    EXPECT_THROW(read(text), std::runtime_error);
    // The parse result is assigned inside a block so the call is a statement whose result is not
    // discarded.
    EXPECT_THROW({ Json parsed = Json::parse(text); }, Json::exception);
  }
}

TEST(JsonText, FaultsNameTheFileAndThePlace) {
  try {
    read("{\n  \"a\": [1,\n        2,]\n}");
    FAIL() << "the trailing comma was taken";
  } catch (const std::runtime_error& e) {
    // rfind at position 0 is a starts-with test; the text after the colon is left free.
    EXPECT_EQ(std::string(e.what()).rfind("test.json is not valid JSON at line 3, column 11: ", 0), 0u) << e.what();
  }
}

TEST(JsonText, NestingPastTheLimitIsRefusedBeforeItIsRead) {
  // With a limit of 3, three nested containers are exactly at the limit and are read; arrays and
  // objects count alike.
  EXPECT_EQ(read("[[[1]]]", 3), Json::parse("[[[1]]]"));
  EXPECT_EQ(read(R"({"a": {"b": [1]}})", 3), Json::parse(R"({"a": {"b": [1]}})"));
  // Four levels are refused, and "[[[[" gets the depth message rather than a syntax one, so depth
  // is checked as each container opens, before its end is looked for.
  for (const std::string text : {"[[[[1]]]]", R"({"a": {"b": [[1]]}})", "[[[[" /* never closed */}) {
    SCOPED_TRACE(text);
    try {
      read(text, 3);
      FAIL() << "taken";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "test.json is nested more than 3 levels deep");
    }
  }
}

}  // namespace
}  // namespace hushden
