/*
 * Tests how an intention's text is matched against rooms' trigger words, which apps a match allows
 * or features, how remembered per-intention allowlists in the configuration take over from rooms,
 * and how forgetting an intention clears its history and remembered settings. The Rooms fixture
 * resets the rooms state around every test and reads working values from the configuration, so
 * edits to app().ROOMS and config() stay inside one test. RoomsWithHistory adds a database and a
 * helper that records a whole session, then moves the simulated clock an hour on so later sessions
 * are strictly later.
 */
#include "session/rooms.h"

#include <gtest/gtest.h>

#include "base/paths.h"
#include "app/startup.h"
#include "common/files.h"
#include "history/history.h"
#include "session/autocomplete.h"
#include "support/fixture.h"
#include "winlayer/sim/sim.h"
#include "winlayer/winlayer.h"

namespace hushden {
namespace {

using Apps = std::set<std::string>;

class Rooms : public testing::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    // Resetting before the working values are read, and again in TearDown, keeps rooms added by
    // one test out of the next whatever order tests run in.
    reset_rooms_state();
    take_working_values(config());
  }
  void TearDown() override {
    reset_rooms_state();
    ProgramTest::TearDown();
  }
  // Stores the record under the two keys the matcher reads, replacing any room already under that
  // id.
  void add_room(const std::string& id, std::vector<std::string> words, std::vector<std::string> apps) {
    app().ROOMS[id] = Json{{"trigger_words", words}, {"apps", apps}};
  }
};

TEST_F(Rooms, MatchTriggerWordsAsWholeWordsInRoomOrder) {
  // Non-ASCII ids and trigger words; "caf" is a whole word of its own here so that matching it
  // inside "café" can be shown not to happen.
  add_room("café", {"caf", "écrire"}, {"notepad.exe"});
  add_room("νόμος", {"νόμος"}, {"notepad.exe"});
  struct Case {
    const char* intention;
    std::vector<std::string> ids;
  };
  // Whole-word matching keeps "Reading" and "bread" from matching "read", a multi-word trigger
  // such as "prepare a class" must appear word for word, case is ignored even for É and Greek
  // capitals, and an emoji right before "write" still leaves it a whole word.
  const std::vector<Case> cases = {
      {"read the paper", {"read"}},
      {"Reading list", {}},
      {"bread", {}},
      {"prepare a class today", {"prepare a class"}},
      {"prepare the class", {}},
      {"email and message", {"email", "message"}},
      {"Work and READ", {"work", "read"}},
      {"café au lait", {}},  // "caf" is not a whole word of café
      {"caf break", {"café"}},
      {"Écrire le rapport", {"café"}},
      {"\u270F\uFE0Fwrite a letter", {"write"}},
      {"ΝΌΜΟΣ ΚΑΙ ΤΆΞΗ", {"νόμος"}},  // capitals end the word in the final sigma, as typed
      {"", {}},
  };
  // Streaming the intention into the failure message names the case that failed.
  for (const auto& c : cases) EXPECT_EQ(matching_rooms(c.intention), c.ids) << c.intention;
}

TEST_F(Rooms, OddRoomRecordsAreSkipped) {
  // Trigger words that are empty or only spaces never match, so this room is never returned.
  app().ROOMS["blank"] = Json{{"trigger_words", Json::array({"", "  "})}, {"apps", Json::array({"x.exe"})}};
  // Strings where arrays are expected make the room unusable, as does a room record that is not an
  // object.
  app().ROOMS["odd"] = Json{{"trigger_words", "write"}, {"apps", "x.exe"}};
  app().ROOMS["bare"] = Json::array({"y.exe"});
  // A room whose "apps" key is missing still matches, as the expected ids show, but adds no apps.
  add_room("noapps", {"write"}, {});
  app().ROOMS["noapps"].erase("apps");
  EXPECT_EQ(matching_rooms("write a page"), (std::vector<std::string>{"write", "noapps"}));
  // Only the built-in "write" room contributes apps; the odd records add nothing.
  EXPECT_EQ(get_allowed_apps("write a page"), (Apps{"microsoft.notes.exe", "winword.exe"}));
}

TEST_F(Rooms, AllowedAppsAreLoggedSorted) {
  // App names are lowercased, so "Zeta.EXE" is allowed as "zeta.exe".
  add_room("mixed", {"mixed"}, {"Zeta.EXE", "alpha.exe", "winword.exe"});
  EXPECT_EQ(get_allowed_apps("write"), (Apps{"microsoft.notes.exe", "winword.exe"}));
  // Two matched rooms give the union of their apps with duplicates such as winword.exe kept once.
  EXPECT_EQ(get_allowed_apps("a mixed write"), (Apps{"alpha.exe", "microsoft.notes.exe", "winword.exe", "zeta.exe"}));
  EXPECT_EQ(get_allowed_apps("nothing"), Apps{});
  // The log names rooms in match order but apps sorted alphabetically, and an unmatched intention
  // logs its own line.
  EXPECT_EQ(log_messages(),
            (std::vector<std::string>{
                "Matched rooms ['write'] \u2014 allowed apps: ['microsoft.notes.exe', 'winword.exe']",
                "Matched rooms ['write', 'mixed'] \u2014 allowed apps: ['alpha.exe', 'microsoft.notes.exe', "
                "'winword.exe', 'zeta.exe']",
                "No match \u2014 no extra apps allowed for this intention."}));
}

TEST_F(Rooms, FeaturedAppsOfAnIntention) {
  // A remembered list for "write" that replaces the built-in room's apps; its entry is lowercased
  // when read.
  config()["suite_allowlists"]["write"] = Json::array({"Notepad.exe"});
  // Empty, blank and non-string entries are dropped, leaving no list at all.
  config()["suite_allowlists"]["blank"] = Json::array({"", "  ", 3});
  config()["suite_allowlists"]["odd"] = "notepad.exe";
  struct Case {
    const char* intention;
    std::optional<Apps> apps;
  };
  // "everything" gives nullopt, meaning no room restriction, while "only" keeps just the app named
  // after it, so "only chrome and word" keeps chrome alone, and an unknown name gives an empty
  // set; an intention matching a room plus a named app gets both.
  const std::vector<Case> cases = {
      {"everything", std::nullopt},
      {"Everything but email", std::nullopt},
      {"only word", Apps{"winword.exe"}},
      {"only chrome and word", Apps{"chrome.exe"}},
      {"email only teams", Apps{"ms-teams.exe"}},
      {"chrome", Apps{"chrome.exe"}},  // a bare app name means "only"
      {"only foo", Apps{}},
      {"I want to write", Apps{"notepad.exe"}},  // the remembered list replaces the room
      {"blank", Apps{}},                          // blank entries: no remembered list
      {"odd", Apps{}},
      {"read in chrome", Apps{"acrord32.exe", "rdrcef.exe", "msedge.exe", "microsoft.notes.exe", "chrome.exe"}},
      {"email and message",
       Apps{"outlook.exe", "ms-teams.exe", "acrord32.exe", "rdrcef.exe", "whatsapp.root.exe", "slack.exe",
            "discord.exe", "signal.exe"}},
      {"Reading list", Apps{}},
  };
  for (const auto& c : cases) EXPECT_EQ(room_apps_for(c.intention), c.apps) << c.intention;
}

TEST_F(Rooms, RememberedAllowlist) {
  config()["suite_allowlists"]["write"] = Json::array({"Notepad.EXE", " ", "winword.exe"});
  EXPECT_EQ(get_remembered_allowlist("I want to Write for"), (Apps{"notepad.exe", "winword.exe"}));
  // No remembered list is nullopt, not an empty set, so callers can tell it from a list that was
  // saved empty.
  EXPECT_EQ(get_remembered_allowlist("read"), std::nullopt);
  // Surrounding spaces, case and a trailing "for about" are all stripped to reach the key.
  EXPECT_EQ(suite_key("  I want to Write for about "), "write");
}

TEST_F(Rooms, StoredListsLoseTheBaseAllowlistOnlyWhenItIsWhole) {
  std::vector<std::string> all(app().BASE_ALLOWLIST.begin(), app().BASE_ALLOWLIST.end());
  // Pinning the size makes the sixteen-entry case below exactly one entry short of the whole base
  // allowlist.
  ASSERT_EQ(all.size(), 17u);
  std::vector<std::string> with_chrome = all;
  with_chrome.push_back("Chrome.exe");
  // With every base entry present the base is removed and only the lowercased extra app remains.
  EXPECT_EQ(featured_from_stored(with_chrome), (Apps{"chrome.exe"}));
  std::vector<std::string> sixteen(all.begin() + 1, all.end());
  sixteen.push_back("chrome.exe");
  // One base entry missing: nothing is removed and the list comes back as stored.
  EXPECT_EQ(featured_from_stored(sixteen), Apps(sixteen.begin(), sixteen.end()));
  app().BASE_ALLOWLIST.clear();
  // With an empty base allowlist there is nothing to remove; the entry is only lowercased.
  EXPECT_EQ(featured_from_stored({"A.exe"}), (Apps{"a.exe"}));
}

class RoomsWithHistory : public Rooms {
 protected:
  void SetUp() override {
    Rooms::SetUp();
    init_db();
  }
  // Starts a 25-minute session, records one window interval and one quick check for it, and ends
  // it by timer with the given final allowlist, so every table the forget test checks has rows.
  int64_t session(const std::string& intention, std::optional<std::set<std::string>> final_allowlist) {
    const int64_t id = log_session_start(intention, 25, std::nullopt);
    save_interval(id, "winword.exe", "Plan.docx - Word", local_now_us(), local_now_us(), 400, std::nullopt);
    log_check_start(id);
    log_session_end(id, "timer", final_allowlist);
    // One hour on, so each later session starts later and counts as the more recent one.
    sim::advance_clock_ms(3600000);
    return id;
  }
  // Returns the first column of the first row, which suits COUNT queries.
  long long count(const std::string& sql) {
    Database db = connect();
    Statement q = db.prepare(sql);
    q.step();
    return q.int64(0);
  }
};

TEST_F(RoomsWithHistory, TailoredSuitesFromHistoryAndSettings) {
  std::set<std::string> base_and_chrome(app().BASE_ALLOWLIST.begin(), app().BASE_ALLOWLIST.end());
  base_and_chrome.insert("chrome.exe");
  session("Write", std::set<std::string>{"winword.exe"});
  const int64_t read = session("read", std::nullopt);
  const int64_t write = session("I want to write", base_and_chrome);
  config()["suite_allowlists"]["read"] = Json::array({"acrord32.exe"});
  config()["suite_allowlists"]["plan"] = Json::array({"excel.exe"});
  // A remembered value that is a string, not an array, is ignored, so only three suites result.
  config()["suite_allowlists"]["odd"] = "excel.exe";

  const auto suites = get_tailored_suites();
  ASSERT_EQ(suites.size(), 3u);
  // The latest "write" session's final list held the whole base allowlist plus chrome, so only
  // chrome is featured, and with no remembered list the suite is not edited.
  EXPECT_EQ(suites[0].intention, "write");
  EXPECT_EQ(suites[0].session_id, write);
  EXPECT_EQ(suites[0].apps, (std::vector<std::string>{"chrome.exe"}));
  EXPECT_FALSE(suites[0].edited);
  // The "read" session saved no final list; its apps come from the remembered list, which marks it
  // edited.
  EXPECT_EQ(suites[1].intention, "read");
  EXPECT_EQ(suites[1].session_id, read);
  EXPECT_EQ(suites[1].apps, (std::vector<std::string>{"acrord32.exe"}));
  EXPECT_TRUE(suites[1].edited);
  EXPECT_EQ(suites[2].intention, "plan");
  // A remembered list with no session behind it yields a suite without a session id, listed after
  // those with sessions.
  EXPECT_FALSE(suites[2].session_id);
  EXPECT_EQ(suites[2].apps, (std::vector<std::string>{"excel.exe"}));
  EXPECT_TRUE(suites[2].edited);
}

TEST_F(RoomsWithHistory, ForgettingAnIntention) {
  // Two of the three sessions reduce to the key "write"; only "read" should survive.
  session("Write", std::nullopt);
  const int64_t read = session("read", std::nullopt);
  session("I want to write", std::nullopt);
  config()["suite_allowlists"] =
      Json{{"write", Json::array({"notepad.exe"})}, {"read", Json::array({"acrord32.exe"})}};
  config()["hidden_suite_files"] = Json{{"write", Json::array({"Plan.docx"})}};
  // Each found email maps a subject to an Outlook message reference; only names still recorded for
  // remaining sessions are kept.
  config()["found_emails"] = Json{{"Budget", "outlook-message:01|02"}, {"Re: plan", "outlook-message:03|04"}};
  std::vector<int64_t> asked;
  // Replaces the reader of recorded email names, records which session ids it is asked about, and
  // answers with a name differing in case from the saved subject.
  set_recorded_email_names([&](const std::vector<int64_t>& ids) {
    asked = ids;
    return std::set<std::string>{"RE: PLAN"};
  });

  // Upper case in the request still finds the sessions recorded as "Write" and "write".
  delete_sessions_for_intention("WRITE");
  EXPECT_EQ(count("SELECT COUNT(*) FROM sessions"), 1);
  // Intervals and quick checks of the deleted sessions go with them.
  EXPECT_EQ(count("SELECT COUNT(*) FROM usage_intervals WHERE session_id != " + std::to_string(read)), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM quick_checks WHERE session_id != " + std::to_string(read)), 0);
  // The reader is asked only about the sessions left after deletion.
  EXPECT_EQ(asked, (std::vector<int64_t>{read}));
  const Json saved = Json::parse(read_text(CONFIG_PATH()));
  EXPECT_EQ(saved["suite_allowlists"].dump(), R"({"read":["acrord32.exe"]})");
  EXPECT_EQ(saved["hidden_suite_files"], Json::object());
  // "Re: plan" survives because the reader returned "RE: PLAN", so the comparison ignores case;
  // "Budget" is pruned.
  EXPECT_EQ(saved["found_emails"].dump(), R"({"Re: plan":"outlook-message:03|04"})");
  EXPECT_EQ(log_messages().back(), "Deleted 2 session(s) for one intention via the rooms page");

  // Neither autocompletion nor the rooms page offers it any more.
  EXPECT_TRUE(autocomplete_matches("wr").empty());
  EXPECT_EQ(autocomplete_matches("re"), (std::vector<std::string>{"read"}));
  const auto suites = get_tailored_suites();
  ASSERT_EQ(suites.size(), 1u);
  EXPECT_EQ(suites[0].intention, "read");
}

TEST_F(RoomsWithHistory, ForgettingWithoutAnythingRememberedLeavesTheFileAlone) {
  session("read", std::nullopt);
  config()["found_emails"] = Json{{"Budget", "outlook-message:01|02"}};
  delete_sessions_for_intention("write");
  // With nothing remembered for the intention the configuration is never written to disk.
  EXPECT_FALSE(file_exists(CONFIG_PATH()));
  EXPECT_EQ(config()["found_emails"].size(), 1u);  // without the collection's reader nothing is pruned
  EXPECT_EQ(log_messages().back(), "Deleted 0 session(s) for one intention via the rooms page");
}

}  // namespace
}  // namespace hushden
