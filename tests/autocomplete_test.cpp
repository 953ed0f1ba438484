/*
 * Tests autocomplete_matches in two forms: one over a history built in memory, and one that reads
 * the sessions logged to a database. In the in-memory form, each earlier intention is a
 * WordingGroup: a matching key plus the latest wording, which is what gets offered. The cases show
 * the rules: typed words are matched against the starts of the intention's words, without regard
 * to case or order; a single letter, the intention itself and text with a duration offer nothing;
 * at most six results come back, newest first. The database form must not open a database at all
 * for text that cannot match.
 */
#include "session/autocomplete.h"

#include <gtest/gtest.h>

#include "history/history.h"
#include "support/fixture.h"
#include "winlayer/sim/sim.h"

namespace hushden {
namespace {

// History as sessions_by_wording gives it: newest intention first.
std::vector<WordingGroup> history(const std::vector<std::pair<std::string, std::string>>& key_and_latest) {
  // The ids count down from 100, so the first pair gets the largest id and the list order is
  // newest first; each group holds one session whose wording is the given latest text.
  std::vector<WordingGroup> groups;
  int64_t id = 100;
  for (const auto& [key, latest] : key_and_latest) groups.push_back({key, {{id--, latest, std::nullopt}}});
  return groups;
}

TEST(Autocomplete, OffersEarlierIntentionsWhoseWordsBeginWithTheTypedOnes) {
  const auto earlier = history({{"write report", "write report"},
                                {"read papers", "read papers"},
                                {"écrire le rapport", "Écrire le rapport"},
                                {"rewrite the intro", "I want to rewrite the intro"},
                                {"日本語 の 勉強", "日本語 の 勉強"}});
  struct Case {
    const char* typed;
    std::vector<std::string> offered;
  };
  // "w" offers nothing but "wr" does, so a single typed letter is too short. "ec" misses "Écrire"
  // because accents are kept, while case is not. "rapport écr" shows that the typed words may come
  // in any order. The offer is always the latest wording, for example "Écrire le rapport" for the
  // key "écrire le rapport".
  const std::vector<Case> cases = {
      {"wr", {"write report"}},
      {"  WR ", {"write report"}},
      {"write report", {}},  // the typed intention itself
      {"write 25m", {}},     // already has its duration
      {"w", {}},
      {"  ", {}},
      {"re pa", {"read papers"}},
      {"re", {"write report", "read papers", "rewrite the intro"}},  // not rapport
      {"ÉC", {"Écrire le rapport"}},
      {"ec", {}},
      {"I want to wr", {"write report"}},
      {"日本", {"日本語 の 勉強"}},
      {"rapport écr", {"Écrire le rapport"}},
      {"xyz", {}},
  };
  // The streamed text names the failing typed input, since one loop runs all the cases.
  for (const auto& c : cases) EXPECT_EQ(autocomplete_matches(c.typed, earlier), c.offered) << c.typed;
}

TEST(Autocomplete, StopsAtSixMostRecentFirst) {
  std::vector<std::pair<std::string, std::string>> many;
  // Nine groups are built, Task 0 the newest; only the first six come back, in that order.
  for (int i = 0; i < 9; ++i) many.push_back({"task " + std::to_string(i), "Task " + std::to_string(i)});
  EXPECT_EQ(autocomplete_matches("ta", history(many)),
            (std::vector<std::string>{"Task 0", "Task 1", "Task 2", "Task 3", "Task 4", "Task 5"}));
}

class AutocompleteFromHistory : public testing::ProgramTest {};

TEST_F(AutocompleteFromHistory, ReadsTheDatabaseOnlyWhenTheTextCanMatch) {
  // No database at all: texts that cannot match never open it.
  EXPECT_TRUE(autocomplete_matches("w").empty());
  EXPECT_TRUE(autocomplete_matches("write 1h").empty());
  init_db();
  log_session_start("write report", 25, std::nullopt);
  sim::advance_clock_ms(1000);
  log_session_start("read papers", 25, std::nullopt);
  sim::advance_clock_ms(1000);
  // This is the same key as the first entry but newer, so the offer for that key becomes "Write
  // Report", and it comes ahead of "read papers".
  log_session_start("Write Report", 25, std::nullopt);
  EXPECT_EQ(autocomplete_matches("r"), std::vector<std::string>{});
  EXPECT_EQ(autocomplete_matches("re"), (std::vector<std::string>{"Write Report", "read papers"}));
}

TEST_F(AutocompleteFromHistory, ADottedCapitalIIsTypedAsAPlainI) {
  init_db();
  // The typed forms use a plain i or I, and even so each one finds the dotted-capital wording.
  log_session_start("İzmir gezisi", 25, std::nullopt);
  for (const char* typed : {"izm", "İzm", "IZM", "gez izm"})
    EXPECT_EQ(autocomplete_matches(typed), std::vector<std::string>{"İzmir gezisi"}) << typed;
}

}  // namespace
}  // namespace hushden
