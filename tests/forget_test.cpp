/*
 * Checks that forget_everything removes every recorded history row, the rotated log files and the
 * remembered suite files and found e-mails. It also checks that it keeps the allowlists and
 * default rooms, returns the number of rows deleted and leaves a single log line. The second test
 * shows that when nothing is remembered, no configuration file is written at all. Both tests build
 * their state through the history and configuration calls, then read the database and the saved
 * file back.
 */
#include "settingswindow/forget.h"

#include <gtest/gtest.h>

#include "base/paths.h"
#include "common/files.h"
#include "history/history.h"
#include "settings/appconfig.h"
#include "support/fixture.h"
#include "winlayer/winlayer.h"

namespace hushden {
namespace {

class Forget : public testing::ProgramTest {
 protected:
  // Opens its own connection and reads the single COUNT(*) value of the given table.
  long long rows_in(const std::string& table) {
    Database db = connect();
    Statement q = db.prepare("SELECT COUNT(*) FROM " + table);
    q.step();
    return q.int64(0);
  }
};

TEST_F(Forget, EverythingRecordedGoesAndTheLogKeepsOneLine) {
  init_db();
  int64_t last = 0;
  // Each pass adds four rows: a session, a usage interval, a quick check and one window open at
  // the end. Three passes give the 12 rows expected below.
  for (const char* intention : {"write", "read", "plan"}) {
    last = log_session_start(intention, 25, std::nullopt);
    save_interval(last, "winword.exe", "Plan.docx - Word", local_now_us(), local_now_us(), 60, std::nullopt);
    log_check_start(last);
    save_open_at_end(last, {{"outlook.exe", "Plan - Message (HTML)"}});
  }
  // The allowlist must survive the forgetting, while the two keys set after it must be removed
  // from the saved configuration.
  config()["suite_allowlists"]["write"] = Json::array({"notepad.exe"});
  config()["hidden_suite_files"]["write"] = Json::array({"Plan.docx"});
  config()["found_emails"]["Plan"] = "outlook-message:01|02";
  write_text(paths().LOG_PATH + ".1", "older\n");
  write_text(paths().LOG_PATH + ".2", "oldest\n");
  // The log must hold lines beforehand, so the single message checked below proves the log was cut
  // down to one line.
  ASSERT_FALSE(log_lines().empty());

  EXPECT_EQ(forget_everything(), 12);

  for (const auto& table : TABLES()) EXPECT_EQ(rows_in(table), 0) << table;
  EXPECT_EQ(log_messages(), (std::vector<std::string>{"History deleted at the person's request: 12 rows."}));
  EXPECT_FALSE(file_exists(paths().LOG_PATH + ".1"));
  EXPECT_FALSE(file_exists(paths().LOG_PATH + ".2"));
  const Json saved = Json::parse(read_text(CONFIG_PATH()));
  EXPECT_FALSE(saved.contains("hidden_suite_files"));
  EXPECT_FALSE(saved.contains("found_emails"));
  EXPECT_EQ(saved["suite_allowlists"]["write"], Json::array({"notepad.exe"}));
  EXPECT_EQ(saved["rooms"], DEFAULT_ROOMS());
  // Ids keep growing after everything is deleted, so a new session gets an id above the last one
  // recorded.
  EXPECT_GT(log_session_start("again", 5, std::nullopt), last);
}

TEST_F(Forget, NothingRememberedWritesNoConfiguration) {
  init_db();
  // An empty object counts as nothing remembered. The key is dropped from memory, yet no
  // configuration file is written.
  config()["hidden_suite_files"] = Json::object();
  EXPECT_EQ(forget_everything(), 0);
  EXPECT_FALSE(file_exists(CONFIG_PATH()));
  EXPECT_FALSE(config().contains("hidden_suite_files"));
  EXPECT_EQ(log_messages(), (std::vector<std::string>{"History deleted at the person's request: 0 rows."}));
}

}  // namespace
}  // namespace hushden
