#include "settings/wording.h"

#include <gtest/gtest.h>

#include <random>

#include "common/text.h"
#include "app/config_steps.h"
#include "common/utf8.h"
#include "support/fixture.h"
#include "utf8_random_text.h"

namespace hushden {
namespace {

TEST(Wording, TidyIntention) {
  struct Case {
    const char* typed;
    const char* tidied;
  };
  const std::vector<Case> cases = {
      {"", ""},
      {"   \t ", ""},
      {"I want to", "I want to"},  // a preamble alone stays
      {"for", "for"},              // a connector alone stays
      {"let's  code   for around", "code"},
      {"write for about", "write"},
      {"read during for", "read"},
      {"I want to I need to write", "write"},
      {"I\u2019m going to read", "read"},
      {"I\u02BCm going to read", "read"},
      {"I WANT TO Write The Report", "Write The Report"},
      {"I want toast", "toast"},  // "i want" followed by a space
      {"let me for", "for"},
      {"trying to\u00A0relax\u3000for\tabout", "relax"},
      {"Écrire le rapport", "Écrire le rapport"},
      {"gonna écrire pour", "écrire pour"},
      {"日本語\u3000for", "日本語"},
      {"i'd like to  plan the week", "plan the week"},
      {"write FOR", "write"},
      {"writefor", "writefor"},
      {"time to", "time to"},
  };
  for (const auto& c : cases) EXPECT_EQ(tidy_intention(c.typed), c.tidied) << c.typed;
  EXPECT_EQ(strip_trailing_connectors("  I want to write for "), "I want to write");
  EXPECT_EQ(strip_leading_preamble("I want to write for"), "write for");
  EXPECT_EQ(straight_apostrophes("it\u2019s Bob\u02BCs"), "it's Bob's");
}

TEST(Wording, IntentionKey) {
  struct Case {
    const char* typed;
    const char* key;
  };
  const std::vector<Case> cases = {
      {"  Write  ", "write"},
      {"I want to Write for about", "write"},
      {"write", "write"},
      {"Écrire le rapport", "écrire le rapport"},
      {"ΣΧΈΔΙΟ for", "σχέδιο"},
      {"日本語", "日本語"},
      // The same Greek intention in capitals and in small letters has one key.
      {"ΝΟΜΟΣ", "νομος"},
      {"νομος", "νομος"},
      {"I want to ΓΡΆΦΩ ΝΌΜΟΣ for", "γράφω νόμος"},
      // A small sigma that ends a word keys as the final sigma, so a key lowered one
      // character at a time by earlier versions meets today's; alone it stays.
      {"νομοσ και ταξη", "νομος και ταξη"},
      {"σ", "σ"},
      // Plain ASCII that is almost its own key.
      {"write for", "write"},
      {"write plan for around", "write plan"},
      {"go\tnow", "go now"},
      {"\x1FLET'S\x0Bplan  The\x0Ctrip\x1C for\r", "plan the trip"},
      {"i want to\x01write", "to\x01write"},  // a control byte is no space, so "i want" is the preamble
      {"plan  trip", "plan trip"},
      {"time to plan", "plan"},
      {"i need", "i need"},
      {"for", "for"},
      {"writefor", "writefor"},
  };
  for (const auto& c : cases) EXPECT_EQ(intention_key(c.typed), c.key) << c.typed;
}

TEST(Wording, EllipsizeCountsCharacters) {
  const std::string fifty = "abcdefghij abcdefghij abcdefghij abcdefghij abcdefghi";
  ASSERT_EQ(utf8::length(fifty), 53u);
  const std::string text50 = fifty.substr(0, 50);
  EXPECT_EQ(ellipsize(text50, 50), text50);
  EXPECT_EQ(ellipsize(text50, 44), text50.substr(0, 43) + "\u2026");
  // Trailing white space before the cut goes.
  EXPECT_EQ(ellipsize(text50, 12), "abcdefghij\u2026");
  EXPECT_EQ(ellipsize("日本語のテキスト", 5), "日本語の\u2026");
  EXPECT_EQ(ellipsize("日本語", 3), "日本語");
  EXPECT_EQ(ellipsize("abc", 1), "\u2026");
}

TEST(Wording, RoomLeadIn) {
  struct Case {
    const char* intention;
    const char* heading;
  };
  const std::vector<Case> cases = {
      {"write", "Room to write"},
      {"writing the report", "Room for writing the report"},
      {"the essay", "Room for the essay"},
      {"2 chapters", "Room for 2 chapters"},
      {"sing", "Room to sing"},  // shorter than six letters
      {"we plan the trip", "we plan the trip"},
      {"I want to write", "Room to write"},
      {"\"Reading\" aloud", "Room for \"Reading\" aloud"},
      {"'We' plan it", "'We' plan it"},
      {"It\u2019s time", "Room to It\u2019s time"},
      {"Their plans", "Room for Their plans"},
      {"٣ chapters", "Room for ٣ chapters"},
      {"Écrire", "Room to Écrire"},
      {"", ""},
      {"   ", "   "},
  };
  for (const auto& c : cases) EXPECT_EQ(room_lead_in(c.intention), c.heading) << c.intention;
}

// Arbitrary text: whole words of the rules, Unicode of several scripts and spaces,
// curly apostrophes and plain invalid bytes.
TEST(Wording, TidyingArbitraryTextIsStableAndWellFormed) {
  std::mt19937 rng(20260302);
  for (int i = 0; i < 20000; ++i) {
    const std::string text = testing::random_text(rng);
    const std::string tidied = tidy_intention(text);
    const std::string key = intention_key(text);
    ASSERT_EQ(tidy_intention(tidied), tidied) << testing::escaped(text);
    ASSERT_EQ(intention_key(key), key) << testing::escaped(text);
    ASSERT_EQ(key, utf8::encode(utf8::final_sigmas(utf8::decode(utf8::lower(tidied))))) << testing::escaped(text);
    ASSERT_TRUE(utf8::is_valid(tidied)) << testing::escaped(text);
    ASSERT_LE(utf8::length(tidied), utf8::length(text));
    (void)room_lead_in(text);
    ASSERT_LE(utf8::length(ellipsize(text, 7)), 7u);
  }
}

class Rekeying : public testing::ProgramTest {
 protected:
  Json loaded(const std::string& file_text) {
    write_text(CONFIG_PATH(), file_text);
    install_config_steps();
    Json cfg = load_config();
    clean_up_config(cfg);
    return cfg;
  }
};

TEST_F(Rekeying, ACanonicalEntryWinsOverVariantSpellings) {
  Json cfg = loaded(R"({"suite_allowlists": {"I want to write": ["notepad.exe"], "write": ["winword.exe"],
                                             "Read for": ["acrord32.exe"], "Écrire": ["winword.exe"],
                                             "I'm going to write": ["excel.exe"]},
                        "hidden_suite_files": {"Write ": ["Plan.docx"], "write": ["Plan.docx"]}})");
  EXPECT_EQ(cfg["suite_allowlists"].dump(),
            R"({"write":["winword.exe"],"read":["acrord32.exe"],"écrire":["winword.exe"]})");
  EXPECT_EQ(cfg["hidden_suite_files"].dump(), R"({"write":["Plan.docx"]})");
  EXPECT_EQ(log_messages(), (std::vector<std::string>{
                                "suite_allowlists: 'I want to write' now means the same as an entry already kept, "
                                "so its own list is dropped.",
                                "suite_allowlists: 'I'm going to write' now means the same as an entry already kept, "
                                "so its own list is dropped."}));
}

// Earlier versions lowered a key one character at a time, so "ΝΟΜΟΣ" was stored
// as "νομοσ"; today it keys as "νομος".
TEST_F(Rekeying, KeysLoweredCharacterByCharacterMoveToTheirNewForm) {
  Json cfg = loaded(R"({"suite_allowlists": {"\u03bd\u03bf\u03bc\u03bf\u03c2": ["winword.exe"],
                                             "\u03bd\u03bf\u03bc\u03bf\u03c3": ["excel.exe"],
                                             "\u03c0\u03b1\u03c3 \u03c3\u03c5\u03bd": ["a.exe"]},
                        "hidden_suite_files": {"\u03bd\u03bf\u03bc\u03bf\u03c3": ["Plan.docx"]}})");
  EXPECT_EQ(cfg["suite_allowlists"], Json::parse(R"({"νομος": ["winword.exe"], "πας συν": ["a.exe"]})"));
  EXPECT_EQ(cfg["hidden_suite_files"], Json::parse(R"({"νομος": ["Plan.docx"]})"));
  EXPECT_EQ(log_messages(), (std::vector<std::string>{"suite_allowlists: 'νομοσ' now means the same as an entry "
                                                      "already kept, so its own list is dropped."}));
}

TEST_F(Rekeying, EqualListsMergeSilentlyAndOtherShapesStay) {
  Json cfg = loaded(R"({"suite_allowlists": {"Write": ["a.exe"], "I want to write": ["a.exe"]},
                        "hidden_suite_files": ["not", "an", "object"]})");
  EXPECT_EQ(cfg["suite_allowlists"].dump(), R"({"write":["a.exe"]})");
  EXPECT_TRUE(log_messages().empty());
  // Not an object: left to the later clean-up, which makes it an empty map.
  EXPECT_EQ(cfg["hidden_suite_files"], Json::object());
}

}  // namespace
}  // namespace hushden
