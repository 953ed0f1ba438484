#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include "base/worker.h"
#include "session/state.h"
#include "settings/appconfig.h"
#include "support/fixture.h"
#include "toolkit/headless/headless.h"
#include "tray/update.h"
#include "winlayer/sim/sim.h"

namespace hushden {
namespace {

TEST(NewerVersion, ComparesTheNumbersFromTheLeft) {
  struct Case {
    const char* offered;
    const char* running;
    bool newer;
  } cases[] = {
      {"1.2", "1.1", true},
      {"1.10", "1.9", true},
      {"1.9", "1.10", false},
      {"1.1.1", "1.1", true},
      {"1.2.0", "1.2", false},  // the same version written longer
      {"1.2", "1.2.0", false},
      {"1.1", "1.1", false},
      {"1.0", "1.1", false},
      {"v2", "1.9.9", true},
      {"V1.2", "1.1", true},
      {"Hushden 1.3", "1.1", true},
      {"1.2-beta", "1.2", false},   // a pre-release of the running version
      {"1.2-rc1", "1.2", false},    // its number belongs to the pre-release word
      {"1.3-beta2", "1.2", true},
      {"1.2.3.4.5", "1.2.3.4", false},  // only four numbers count
      {"newest", "1.1", false},
      {"", "1.1", false},
      {"99999999999999999999999", "1.1", true},
      // Numbers of any length compare exactly: by their length, then digit by digit.
      {"2000000000000", "1000000000001", true},
      {"1000000000001", "2000000000000", false},
      {"1.12345678901234567891", "1.12345678901234567890", true},
      {"1.12345678901234567890", "1.12345678901234567891", false},
      {"1.0000000000000000000010", "1.9", true},  // leading zeros do not count
      {"1.02", "1.2", false},
      {"1.0", "1", false},
  };
  for (const Case& c : cases) EXPECT_EQ(newer_version(c.offered, c.running), c.newer) << c.offered << " vs " << c.running;
}

class UpdateCheck : public testing::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    reset_session_state();
    reset_update_check();
    answer("1.2\n");
  }
  void TearDown() override {
    reset_update_check();
    ProgramTest::TearDown();
  }
  // The version file's body as the server answers it.
  void answer(std::string body, int status = 200) {
    std::lock_guard<std::mutex> g(sim::https_lock());
    sim::world().https_answer = [body, status](const std::string&, std::string*) {
      return std::optional<HttpsAnswer>(HttpsAnswer{status, body});
    };
  }
  std::vector<std::string> requests() {
    std::lock_guard<std::mutex> g(sim::https_lock());
    return sim::world().https_requests;
  }
  // One tick's update steps, with the worker's result collected in between.
  void tick() {
    maybe_check_for_update(local_now_us());
    ASSERT_TRUE(wait_for_workers(10000));
    tk::headless::advance(WORKER_COLLECT_INTERVAL_MS);
    mention_a_newer_hushden();
  }
  int mentions() {
    auto log = log_messages();
    return static_cast<int>(std::count_if(log.begin(), log.end(), [](const std::string& l) {
      return l.rfind("A newer Hushden is out: ", 0) == 0;
    }));
  }
  void next_day() { sim::advance_clock_ms(24LL * 3600 * 1000); }
};

TEST_F(UpdateCheck, AsksOnceADayAndMentionsANewerVersionOnce) {
  tick();
  tick();
  EXPECT_EQ(requests(), std::vector<std::string>{"https://hushden.app/latest.txt"});
  EXPECT_EQ(mentions(), 1);
  EXPECT_EQ(config()["update_told_about"], "1.2");
  EXPECT_EQ(config()["update_checked_on"], "2026-03-02");
  // The same version on the next day is not mentioned again; a later one is.
  next_day();
  tick();
  EXPECT_EQ(requests().size(), 2u);
  EXPECT_EQ(mentions(), 1);
  answer("1.3");
  next_day();
  tick();
  EXPECT_EQ(mentions(), 2);
  // What was noted is kept on disk: a new start on the same day asks nothing.
  Json saved = load_config();
  EXPECT_EQ(saved["update_told_about"], "1.3");
  config() = saved;
  tick();
  EXPECT_EQ(requests().size(), 3u);
}

TEST_F(UpdateCheck, AsksNothingWhenSwitchedOffOrDuringASession) {
  config()["check_for_updates"] = false;
  tick();
  config()["check_for_updates"] = "yes";  // not a switch: off
  tick();
  config()["check_for_updates"] = true;
  session().session_state = "active";
  tick();
  EXPECT_TRUE(requests().empty());
  EXPECT_TRUE(config()["update_checked_on"].is_null());
  // The session over, the day's check happens.
  session().session_state = "idle";
  tick();
  EXPECT_EQ(requests().size(), 1u);
}

TEST_F(UpdateCheck, WhatIsNotANewerVersionIsNeverMentioned) {
  struct Case {
    std::string body;
    int status;
  } cases[] = {
      {"1.1", 200},                           // the running version
      {"1.0.9", 200},                         // an older one
      {"not a version\n", 200},
      {"\n  \n\t\n", 200},                    // no line with text
      {"", 200},
      {"<html>not found 2.0</html>", 404},
      {"9.9", 500},
      {std::string(200, ' ') + "9.9", 200},  // the version lies beyond what is read
  };
  for (const Case& c : cases) {
    answer(c.body, c.status);
    next_day();
    tick();
  }
  EXPECT_EQ(requests().size(), std::size(cases));
  EXPECT_EQ(mentions(), 0);
  EXPECT_TRUE(config()["update_told_about"].is_null());
}

TEST_F(UpdateCheck, ReadsTheFirstNonBlankLineOfTheFile) {
  answer("\xEF\xBB\xBF  \r\n \x01\xC2\x85 \n   1.4 \r\n2.0\n");
  tick();
  EXPECT_EQ(config()["update_told_about"], "1.4");
}

TEST_F(UpdateCheck, OnlyTheVersionsOwnCharactersAreShownAndStored) {
  struct Case {
    std::string line, shown;
  } cases[] = {
      {"1.2", "1.2"},
      {"v1.3-beta2+build_7", "v1.3-beta2+build_7"},
      {"Hushden 1.4 (stable)", "1.4"},
      {"\u202E1.5\u202C", "1.5"},               // direction marks around it
      {"1.6\x1B[2J\u0085\u009B31m", "1.6"},  // terminal controls, C0 and C1
      {"<b>1.7</b>", "1.7"},
      {"1.8\u200F\u2066evil", "1.8"},
  };
  for (const Case& c : cases) {
    answer(c.line);
    next_day();
    tick();
    EXPECT_EQ(config()["update_told_about"], c.shown) << c.line;
    const auto log = log_messages();
    EXPECT_EQ(log.back(), "A newer Hushden is out: " + c.shown) << c.line;
  }
}

TEST_F(UpdateCheck, TheBalloonWaitsForTheSessionToEnd) {
  // Asked outside a session; the answer comes in after a session has started.
  maybe_check_for_update(local_now_us());
  ASSERT_TRUE(wait_for_workers(10000));
  tk::headless::advance(WORKER_COLLECT_INTERVAL_MS);
  session().session_state = "active";
  for (int i = 0; i < 5; ++i) mention_a_newer_hushden();
  EXPECT_TRUE(config()["update_told_about"].is_null());
  session().session_state = "idle";
  mention_a_newer_hushden();
  EXPECT_EQ(config()["update_told_about"], "1.2");
}

TEST_F(UpdateCheck, AFailedRequestIsLoggedAndNotRepeatedThatDay) {
  {
    std::lock_guard<std::mutex> g(sim::https_lock());
    sim::world().https_answer = [](const std::string&, std::string* error) {
      *error = "timed out";
      return std::optional<HttpsAnswer>();
    };
  }
  tick();
  tick();
  EXPECT_EQ(requests().size(), 1u);
  auto log = log_messages();
  EXPECT_NE(std::find(log.begin(), log.end(), "Update check: timed out"), log.end());
  EXPECT_EQ(mentions(), 0);
}

TEST_F(UpdateCheck, TheHostSettingNamesOnlyAHost) {
  struct Case {
    Json host;
    const char* url;
  } cases[] = {
      {"127.0.0.1:8443", "https://127.0.0.1:8443/latest.txt"},
      {"updates.example.org", "https://updates.example.org/latest.txt"},
      {"evil.example/other?x=", "https://hushden.app/latest.txt"},
      {"user@host", "https://hushden.app/latest.txt"},
      {"host:99999", "https://hushden.app/latest.txt"},
      {"", "https://hushden.app/latest.txt"},
      {nullptr, "https://hushden.app/latest.txt"},
      {42, "https://hushden.app/latest.txt"},
      {std::string("a\0b", 3), "https://hushden.app/latest.txt"},
  };
  for (const Case& c : cases) {
    config()["update_host"] = c.host;
    EXPECT_EQ(UPDATE_URL(), c.url) << c.host.dump();
  }
}

}  // namespace
}  // namespace hushden
