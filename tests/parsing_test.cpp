/*
 * Tests the intention-line parsers. parse_duration splits a trailing duration off a line, and
 * parse_plain_duration reads a duration alone. The app-word helpers find app names, the longest
 * unknown word, "everything" and "only" in an intention. Table cases pin the grammar, a seeded
 * random run checks invariants, and the AppWords fixture loads the config's working values first
 * so the app names are known.
 */
#include "session/parsing.h"

#include <gtest/gtest.h>

#include <random>

#include "app/startup.h"
#include "common/utf8.h"
#include "support/fixture.h"
#include "utf8_random_text.h"

namespace hushden {
namespace {

// Marks "no minutes" in the tables through value_or.
constexpr long long NONE = -1;

TEST(Parsing, LineWithADuration) {
  struct Case {
    const char* line;
    const char* intention;
    long long minutes;  // NONE: no duration, the intention is the line unchanged
  };
  // The duration must follow a word after whitespace, and the no-break and ideographic spaces
  // count. Units and digits from other scripts combine, and English fillers such as "for" or
  // "about" are dropped, while "pendant" is kept. Decimals, a trailing bare number or a unit stuck
  // to a word leave the line unchanged.
  const std::vector<Case> cases = {
      {"write for 1h", "write", 60},
      {"Write 1 H 30 MIN", "Write", 90},
      {"read for about 25 minutes", "read", 25},
      {"read 1h30m", "read", 90},
      {"reply to emails 2 h", "reply to emails", 120},
      {"write  for  1hr", "write", 60},
      {"chrome for 10m", "chrome", 10},
      {"only word 25m", "only word", 25},
      {"room 5 2h", "room 5", 120},
      {"plan 2 hours 5 minutes", "plan", 125},
      {"日本語 for 1h", "日本語", 60},
      {"Écrire le rapport pendant 45 min", "Écrire le rapport pendant", 45},
      {"code\u00A02\u3000hours", "code", 120},
      {"study ٣ h", "study", 180},
      {"write 0m", "write", 0},
      {"1h", "1h", NONE},  // a duration alone carries no intention
      {"write1h", "write1h", NONE},
      {"meet at 3pm", "meet at 3pm", NONE},
      {"write 1h 30", "write 1h 30", NONE},
      {"write 1.5h", "write 1.5h", NONE},
      {"write for an hour", "write for an hour", NONE},
      {"ham 5 ham", "ham 5 ham", NONE},
      {"", "", NONE},
  };
  for (const auto& c : cases) {
    ParsedLine p = parse_duration(c.line);
    EXPECT_EQ(p.intention, c.intention) << c.line;
    EXPECT_EQ(p.minutes.value_or(NONE), c.minutes) << c.line;
  }
  // A number too large for any clock stays large rather than wrapping around.
  ParsedLine huge = parse_duration("plan 99999999999999999999999m");
  EXPECT_EQ(huge.intention, "plan");
  EXPECT_GT(huge.minutes.value_or(0), 1000000);
}

TEST(Parsing, DurationOnItsOwn) {
  struct Case {
    const char* text;
    long long minutes;
  };
  // A bare number means minutes, and one "for", "about" or "around" may come first; seconds,
  // doubled fillers or doubled units give nothing.
  const std::vector<Case> cases = {
      {"25m", 25},     {"1h30m", 90},          {"for about 2 hours", 120}, {"45", 45},
      {"0", 0},        {"  90  ", 90},         {"2 h 5 m", 125},           {"For Around 3 MINS", 3},
      {"for  about\t2h", 120},                 {"for 25", 25},             {"around 1 hour", 60},
      {"about 10 min", 10},                    {"\uFF15", 5},              {"1.5h", NONE},
      {"soon", NONE},  {"1h 30", NONE},        {"for", NONE},              {"about", NONE},
      {"forabout 5", NONE},                    {"h", NONE},                {"", NONE},
      {"30 seconds", NONE},                    {"for for 5", NONE},        {"5 m m", NONE},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_plain_duration(c.text).value_or(NONE), c.minutes) << c.text;
}

TEST(Parsing, ArbitraryTextNeverBreaksTheParsers) {
  std::mt19937 rng(4101);
  std::uniform_int_distribution<int> number(0, 100000);
  // The seed 4101 and 20000 texts make the run repeatable.
  for (int i = 0; i < 20000; ++i) {
    const std::string text = testing::random_text(rng);
    ParsedLine line = parse_duration(text);
    if (line.minutes) {
      ASSERT_GE(*line.minutes, 0) << testing::escaped(text);
      ASSERT_TRUE(utf8::is_valid(line.intention)) << testing::escaped(text);
    } else {
      // Without a duration, the intention is the input byte for byte.
      ASSERT_EQ(line.intention, text);
    }
    if (auto minutes = parse_plain_duration(text)) {
      ASSERT_GE(*minutes, 0) << testing::escaped(text);
    }
    // Any text followed by a gap and a duration of minutes reads as that text.
    const int n = number(rng);
    // The x's give the text non-space ends, so only the appended " n min" can be read as the
    // duration. The expected intention is the valid-UTF-8 form with its spaces collapsed.
    const std::string intention = "x" + text + "x";
    ParsedLine with = parse_duration(intention + " " + std::to_string(n) + " min");
    ASSERT_EQ(with.minutes.value_or(NONE), n) << testing::escaped(text);
    ASSERT_EQ(with.intention, utf8::collapse_spaces(utf8::valid(intention))) << testing::escaped(text);
    // The expected value is computed as long long, n × 60.
    ASSERT_EQ(parse_plain_duration(" for " + std::to_string(n) + "h "), n * 60LL);
  }
}

class AppWords : public testing::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    // Loads the working values from the config so the app-name tables are filled before each test.
    take_working_values(config());
  }
};

TEST_F(AppWords, NamedAppsAreWholeWords) {
  struct Case {
    const char* intention;
    std::set<std::string> apps;
  };
  // Names match only as whole words: "wording", "chromebook" and "notes_app" match nothing, since
  // underscore joins words, while an em dash separates them.
  const std::vector<Case> cases = {
      {"edit in word and excel", {"winword.exe", "excel.exe"}},
      {"wording", {}},
      {"Chrome, please", {"chrome.exe"}},
      {"teams\u2014and SLACK", {"ms-teams.exe", "slack.exe"}},
      {"chromebook", {}},
      {"notes_app", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(named_apps_in(c.intention), c.apps) << c.intention;
  // The friendly names come back sorted, not in the order they were written.
  EXPECT_EQ(named_friendly_apps("word then chrome then edge"), (std::vector<std::string>{"chrome", "edge", "word"}));
}

TEST_F(AppWords, BareAppName) {
  EXPECT_EQ(bare_app_name("chrome").value_or("-"), "chrome");
  EXPECT_EQ(bare_app_name("I want to Chrome for").value_or("-"), "chrome");
  EXPECT_FALSE(bare_app_name("code"));  // the built-in room "code" wins
  EXPECT_FALSE(bare_app_name("chrome tabs"));
  // A remembered suite allowlist for the name takes precedence, so bare_app_name returns nothing.
  config()["suite_allowlists"]["chrome"] = Json::array({"chrome.exe", "notepad.exe"});
  EXPECT_FALSE(bare_app_name("chrome"));  // a remembered list wins
}

TEST_F(AppWords, LongestUnrecognizedWord) {
  struct Case {
    const char* intention;
    const char* word;  // "" for none
  };
  // Words are lower-cased and counted in characters, and ties go to the first.
  const std::vector<Case> cases = {
      {"write the quarterly report", "quarterly"},
      {"write about it", "it"},
      {"read", ""},
      {"Write the DRAFT notes", "draft"},  // equal lengths: the first
      {"日本語の本 and report", "report"},   // five characters against six
      {"réécrire the plan", "réécrire"},
      {"\u270F\uFE0Fwrite essay", "essay"},  // the emoji's selector is no letter of "write"
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(longest_unrecognized_word(c.intention).value_or(""), c.word) << c.intention;
}

TEST(Parsing, EverythingAndOnly) {
  // "everything" counts only as a whole word.
  EXPECT_TRUE(asks_for_everything("Everything for an hour"));
  EXPECT_TRUE(asks_for_everything("do everything!"));
  EXPECT_FALSE(asks_for_everything("everythingness"));
  struct Case {
    const char* intention;
    const char* word;
  };
  // "only" must be followed, after spaces (the no-break space included), by the word; a comma in
  // between gives nothing, and the word comes back lower-cased.
  const std::vector<Case> cases = {
      {"Only Word", "word"},
      {"only  chrome and word", "chrome"},
      {"write, only\u00A0excel", "excel"},
      {"only", ""},
      {"only, word", ""},
      {"commonly used", ""},
      {"only_word", ""},
      {"onlyword and only édition", "édition"},
  };
  for (const auto& c : cases) EXPECT_EQ(only_app_word(c.intention).value_or(""), c.word) << c.intention;
}

}  // namespace
}  // namespace hushden
