/*
 * Tests config.json from file to memory and back. load_config and clean_up_config merge the file
 * over the built-in defaults and drop obsolete keys. save_config writes the result back through a
 * temporary file. An unreadable file gives defaults and is copied aside under a name stamped with
 * the local time. Load and write steps registered beforehand run inside loading and saving, which
 * is how plain passwords become digests, and the password helpers are checked against which
 * setting guards which job.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/config_steps.h"
#include "base/paths.h"
#include "common/files.h"
#include "settings/appconfig.h"
#include "settings/passwords.h"
#include "support/fixture.h"
#include "winlayer/host_refusals.h"
#include "winlayer/sim/sim.h"
#include "winlayer/winlayer.h"

namespace hushden {
namespace {

class Config : public testing::ProgramTest {
 protected:
  // Writes the text as config.json and runs the same load and clean-up pair for every case, so
  // each check sees merged, tidied settings.
  Json load_from(const std::string& text) {
    write_text(CONFIG_PATH(), text);
    Json cfg = load_config();
    clean_up_config(cfg);
    return cfg;
  }
  // Collects names in SCRIPT_DIR that start with "config.json.unreadable-"; rfind at position 0 is
  // a starts-with test.
  std::vector<std::string> unreadable_copies() const {
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(to_path(paths().SCRIPT_DIR))) {
      std::string n = path_text(e.path().filename());
      if (n.rfind("config.json.unreadable-", 0) == 0) names.push_back(n);
    }
    return names;
  }
};

// A missing file is no error: defaults come back, nothing is written and nothing is logged.
TEST_F(Config, MissingFileGivesDefaultsAndWritesNothing) {
  Json cfg = load_config();
  EXPECT_EQ(cfg, DEFAULT_CONFIG());
  EXPECT_FALSE(file_exists(CONFIG_PATH()));
  EXPECT_TRUE(log_lines().empty());
}

// Each case writes one file and checks only the keys it names; the rest come from the defaults.
TEST_F(Config, MergesTheFileOverTheBuiltInTables) {
  struct Case {
    const char* name;
    const char* file;
    std::function<void(const Json&)> check;
  };
  const std::vector<Case> cases = {
      {"a room without primary keeps the built-in primary and the other rooms",
       R"({"rooms": {"write": {"trigger_words": ["write", "essay"], "apps": ["notepad.exe"]}}})",
       [](const Json& c) {
         EXPECT_EQ(c["rooms"]["write"]["trigger_words"], Json::array({"write", "essay"}));
         EXPECT_EQ(c["rooms"]["write"]["apps"], Json::array({"notepad.exe"}));
         // The file's write room has no primary, so the built-in room's primary is kept.
         EXPECT_EQ(c["rooms"]["write"]["primary"], "winword.exe");
         EXPECT_EQ(c["rooms"].size(), DEFAULT_ROOMS().size());
         EXPECT_EQ(c["rooms"]["present"], DEFAULT_ROOMS()["present"]);
       }},
      {"the base allowlist is the built-in list followed by new names",
       R"({"base_allowlist": ["spotify.exe", "notepad.exe"]})",
       [](const Json& c) {
         // 18 entries: the 17 built-in ones, with notepad.exe among them and counted once, then
         // spotify.exe appended.
         ASSERT_EQ(c["base_allowlist"].size(), 18u);
         EXPECT_EQ(c["base_allowlist"][17], "spotify.exe");
         EXPECT_EQ(std::count(c["base_allowlist"].begin(), c["base_allowlist"].end(), Json("notepad.exe")), 1);
       }},
      {"an older intention_apps list becomes a room without primary",
       R"({"intention_apps": {"study": ["chrome.exe"]}})",
       [](const Json& c) {
         // The key becomes the room's only trigger word and the list becomes its apps. No primary
         // is added, and the old key is removed.
         EXPECT_EQ(c["rooms"]["study"]["trigger_words"], Json::array({"study"}));
         EXPECT_EQ(c["rooms"]["study"]["apps"], Json::array({"chrome.exe"}));
         EXPECT_FALSE(c["rooms"]["study"].contains("primary"));
         EXPECT_FALSE(c.contains("intention_apps"));
       }},
      {"dictionary keys lay entries over the built-in map",
       R"({"launch_commands": {"chrome.exe": "C:\\chrome.exe", "new.exe": "new"}, "quick_menu": {"quick_check_enabled": false}})",
       [](const Json& c) {
         EXPECT_EQ(c["launch_commands"]["chrome.exe"], "C:\\chrome.exe");
         EXPECT_EQ(c["launch_commands"]["new.exe"], "new");
         EXPECT_EQ(c["launch_commands"]["notepad.exe"], "notepad");
         EXPECT_EQ(c["quick_menu"]["quick_check_enabled"], false);
         EXPECT_EQ(c["quick_menu"]["end_session_enabled"], true);
       }},
      {"a merge key of the wrong kind replaces the default unchanged", R"({"friendly_app_names": [1, 2]})",
       [](const Json& c) { EXPECT_EQ(c["friendly_app_names"], Json::array({1, 2})); }},
      {"obsolete keys are dropped, unknown keys kept in file order",
       R"({"zeta": 1, "block_mode": "hard", "denylist": ["x.exe"], "alpha": {"b": 2}})",
       [](const Json& c) {
         EXPECT_FALSE(c.contains("block_mode"));
         EXPECT_FALSE(c.contains("denylist"));
         std::vector<std::string> keys;
         for (auto& [k, v] : c.items()) keys.push_back(k);
         ASSERT_GE(keys.size(), 2u);
         // Unknown keys come after the built-in ones, zeta then alpha, in the order of the file.
         EXPECT_EQ(keys[keys.size() - 2], "zeta");
         EXPECT_EQ(keys.back(), "alpha");
       }},
      {"deleted built-in rooms stay deleted", R"({"rooms_removed": ["present"]})",
       [](const Json& c) { EXPECT_FALSE(c["rooms"].contains("present")); }},
      {"two passwords already set stay separate",
       R"({"settings_password_hash": "a", "quick_check_password": "b"})",
       [](const Json& c) { EXPECT_EQ(c["one_password"], false); }},
      // Empty text is not set: neither a room's primary nor a password.
      {"a room whose primary is empty text is refilled from the built-in room",
       R"({"rooms": {"write": {"trigger_words": ["write"], "primary": "", "apps": ["notepad.exe"]}}})",
       [](const Json& c) { EXPECT_EQ(c["rooms"]["write"]["primary"], "winword.exe"); }},
      {"an empty settings password beside a quick-check password is one password",
       R"({"settings_password_hash": "", "quick_check_password": "b"})",
       [](const Json& c) { EXPECT_EQ(c["one_password"], true); }},
      // Large enough for the reader to look keys up by hash.
      {"a key repeated in a large map: the last value stands, in the place of the first",
       R"({"found_emails": {"k0": 0, "k1": 1, "k2": 2, "k3": 3, "k4": 4, "k5": 5, "k6": 6, "k7": 7, "k8": 8,
                            "k9": 9, "k10": 10, "k11": 11, "k2": 22, "k12": 12, "k11": 111, "k0": 100}})",
       [](const Json& c) {
         // dump compares the whole text, so both values and order are pinned: k0 holds 100 from
         // its last line but still sits first.
         EXPECT_EQ(c["found_emails"].dump(), R"({"k0":100,"k1":1,"k2":22,"k3":3,"k4":4,"k5":5,"k6":6,"k7":7,)"
                                             R"("k8":8,"k9":9,"k10":10,"k11":111,"k12":12})");
       }},
      {"a file that has one_password keeps it",
       R"({"settings_password_hash": "a", "quick_check_password": "b", "one_password": true})",
       [](const Json& c) { EXPECT_EQ(c["one_password"], true); }},
  };
  for (const auto& c : cases) {
    // SCOPED_TRACE adds the case's name to any failure raised inside check.
    SCOPED_TRACE(c.name);
    c.check(load_from(c.file));
  }
}

// Entries naming an app's .exe, in any case, are dropped, and a room left empty goes too. One log
// line counts and lists what was dropped. With no such key, the result is an empty object.
TEST_F(Config, HiddenSuiteFilesLoseAppNames) {
  Json cfg = load_from(R"({"hidden_suite_files": {"read": ["Notes.docx", "WINWORD.EXE"], "write": ["winword.exe"]}})");
  EXPECT_EQ(cfg["hidden_suite_files"], Json::parse(R"({"read": ["Notes.docx"]})"));
  auto msgs = log_messages();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0], "Dropped 2 app name(s) from hidden_suite_files: ['WINWORD.EXE', 'winword.exe']");
  Json empty = load_from("{}");
  EXPECT_EQ(empty["hidden_suite_files"], Json::object());
}

// A file nested `depth` levels deep under the key "x": [[[...]]] or {"a": {"a": ...}}.
std::string nested(int depth, bool objects) {
  // Builds {"x": …} with depth arrays or objects. Depth 2 with arrays gives {"x": [[1]]}, three
  // levels counting the top object.
  std::string text = "{\"x\": ";
  for (int i = 0; i < depth; ++i) text += objects ? "{\"a\": " : "[";
  text += "1";
  for (int i = 0; i < depth; ++i) text += objects ? "}" : "]";
  return text + "}";
}

// Each case must fall back to the defaults and log the error. It must then log and write a copy
// holding the original bytes and times, while config.json itself stays as it was.
TEST_F(Config, UnreadableFilesGiveDefaultsAndAreKeptAside) {
  struct Case {
    std::string file;
    std::string error;
  };
  // The limit counts the top object: nested(64, false) has 65 levels and is refused, while
  // nested(63, true) below has 64 and loads.
  const std::string deeper = "config.json failed to load (config.json is nested more than 64 levels deep)";
  // Cases that expect only "config.json failed to load (" pin that prefix and leave the parser's
  // own words free. In the NUL cases the offset is 7 because {"a":1} is seven bytes.
  const std::vector<Case> cases = {
      {"[1, 2, 3]", "config.json failed to load (config.json's top level must be an object) — using built-in defaults"},
      {"{\"rooms\": ", "config.json failed to load ("},
      {"{\"a\": \"\xff\xfe\"}", "config.json failed to load ("},
      // An empty file (its copy keeps the times of an empty file too).
      {"", "config.json failed to load ("},
      // Bytes after the JSON text, whether or not a NUL byte comes first.
      {std::string("{\"a\":1}\0junk", 12), "config.json failed to load (config.json holds a NUL byte at offset 7)"},
      {std::string("{\"a\":1}\0", 8), "config.json failed to load (config.json holds a NUL byte at offset 7)"},
      {"{\"a\":1} junk", "config.json failed to load ("},
      // Nesting of any depth under any key, or at the top, is refused before it can
      // exhaust the stack.
      {nested(100000, false), deeper},
      {nested(100000, true), deeper},
      {nested(64, false), deeper},
      {std::string(100000, '[') + std::string(100000, ']'), deeper},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.substr(0, 40));
    // Each case gets its own second (2, 3, 4, …), so each copy's name differs and every copy is
    // counted at the end.
    const int second = 2 + n++;
    sim::set_local_time(2025, 11, 3, 9, 15, second);
    Json cfg = load_from(c.file);
    EXPECT_EQ(cfg["rooms"], DEFAULT_ROOMS());
    EXPECT_FALSE(cfg.contains("a"));
    auto msgs = log_messages();
    ASSERT_GE(msgs.size(), 2u);
    // Checks that the second-to-last log line starts with the expected error; rfind at 0 is a
    // starts-with test.
    EXPECT_EQ(msgs[msgs.size() - 2].rfind(c.error, 0), 0u) << msgs[msgs.size() - 2];
    char kept[64];
    // The expected copy name from the clock set above; for the first case it is
    // config.json.unreadable-2025-11-03-091502.
    std::snprintf(kept, sizeof kept, "config.json.unreadable-2025-11-03-0915%02d", second);
    EXPECT_EQ(msgs.back(), std::string("Kept the unreadable config.json as ") + kept);
    EXPECT_EQ(read_text(file(kept)), c.file);
    EXPECT_EQ(file_modified_local_us(file(kept)), file_modified_local_us(CONFIG_PATH())) << "the copy keeps the times";
    EXPECT_EQ(read_text(CONFIG_PATH()), c.file);  // left in place until the next save
  }
  EXPECT_EQ(unreadable_copies().size(), cases.size());

  // Nesting as deep as any setting needs loads.
  Json cfg = load_from(nested(63, true));
  int depth = 0;
  const Json* v = &cfg["x"];
  // Walks down through "a", counting object levels until it reaches the 1.
  for (; v->is_object(); ++depth) v = &(*v)["a"];
  EXPECT_EQ(depth, 63);
  EXPECT_EQ(*v, 1);
}

TEST_F(Config, SavesWithIndentEscapesAndKeyOrder) {
  Json cfg = load_from(R"({"extra": "café ☕", "confirm_threshold_minutes": 5})");
  cfg["set_later"] = Json::array();
  save_config(cfg);
  std::string text = read_text(CONFIG_PATH());
  // The file starts with "{", uses a two-space indent, and puts confirm_threshold_minutes before
  // max_duration_minutes whatever the file's order. Unknown keys follow, and keys added after
  // loading come last.
  EXPECT_EQ(text.rfind("{\n  \"confirm_threshold_minutes\": 5,\n  \"max_duration_minutes\": 600,", 0), 0u);
  EXPECT_NE(text.find("\"extra\": \"caf\\u00e9 \\u2615\",\n  \"set_later\": []\n}"), std::string::npos);
  for (unsigned char ch : text) EXPECT_LT(ch, 0x80);
  // Reloading gives back exactly the settings that were saved.
  EXPECT_EQ(load_config(), cfg);
}

TEST_F(Config, ObsoleteKeysAreGoneAfterTheFirstSave) {
  Json cfg = load_from(R"({"block_mode": 1, "denylist": []})");
  save_config(cfg);
  std::string text = read_text(CONFIG_PATH());
  EXPECT_EQ(text.find("block_mode"), std::string::npos);
  EXPECT_EQ(text.find("denylist"), std::string::npos);
}

TEST_F(Config, SaveReplacesAtomicallyAndSurvivesFailures) {
  // A temporary file left by an earlier, cut-off save is overwritten and gone after this save.
  write_text(CONFIG_PATH() + ".tmp", "left over from a cut-off save");
  Json cfg = DEFAULT_CONFIG();
  cfg["daily_check_budget"] = 9;
  save_config(cfg);
  EXPECT_FALSE(file_exists(CONFIG_PATH() + ".tmp"));
  EXPECT_EQ(load_config()["daily_check_budget"], 9);

  // A save that cannot write its temporary file is logged and leaves the old file whole.
  const std::string before = read_text(CONFIG_PATH());
  // A folder at the temporary file's path makes the write fail.
  std::filesystem::create_directories(to_path(CONFIG_PATH() + ".tmp"));
  cfg["daily_check_budget"] = 1;
  save_config(cfg);
  auto msgs = log_messages();
  ASSERT_FALSE(msgs.empty());
  EXPECT_EQ(msgs.back().rfind("Could not save config.json: ", 0), 0u);
  EXPECT_EQ(read_text(CONFIG_PATH()), before);
  EXPECT_EQ(cfg["daily_check_budget"], 1);  // the change stays in memory for the next save
}

// add_config_load_step and add_config_write_step register named steps. The load step runs during
// loading, before the drop of app names, which then empties the hidden_suite_files it set. The
// write step runs at save, and its change reaches the file.
TEST_F(Config, StepsRunInOrderAroundLoadingAndSaving) {
  std::vector<std::string> order;
  add_config_load_step("first", [&](Json& c) {
    order.push_back("load");
    // The drop of app names runs after the placed steps.
    c["hidden_suite_files"] = Json::parse(R"({"k": ["x.exe"]})");
  });
  add_config_write_step("write", [&](Json& c) {
    order.push_back("write");
    c["stamped"] = true;
  });
  Json cfg = load_from("{}");
  EXPECT_EQ(cfg["hidden_suite_files"], Json::object());
  save_config(cfg);
  EXPECT_EQ(order, (std::vector<std::string>{"load", "write"}));
  EXPECT_EQ(load_config()["stamped"], true);
}

TEST_F(Config, PlainPasswordsBecomeDigestsAtTheNextSave) {
  // install_config_steps registers the step that replaces plain passwords with hash_password
  // digests at save. An empty password stays empty. check_password accepts the original text both
  // before and after, and case matters.
  install_config_steps();
  config() = load_from(R"({"one_password": false, "unlock_password": "open sesame", "quick_check_password": ""})");
  EXPECT_TRUE(check_password("unlock", "open sesame"));
  save_config(config());
  Json saved = load_config();
  EXPECT_EQ(saved["unlock_password"], hash_password("open sesame"));
  EXPECT_EQ(saved["quick_check_password"], "");
  config() = saved;
  EXPECT_TRUE(check_password("unlock", "open sesame"));
  EXPECT_FALSE(check_password("unlock", "Open sesame"));
}

TEST_F(Config, APasswordWhoseDigestCannotBeMadeStaysAsItIs) {
  install_config_steps();
  // host_refusals makes digests unavailable, so the digest step cannot replace either password.
  host_refusals().digests_unavailable = true;
  config() = load_from(R"({"one_password": false, "unlock_password": "open sesame", "quick_check_password": "later"})");
  save_config(config());
  Json saved = load_config();
  EXPECT_EQ(saved["unlock_password"], "open sesame") << "never replaced by an empty digest";
  EXPECT_EQ(saved["quick_check_password"], "later");
  // One message per password kept, with quick_check_password first.
  const std::vector<std::string> msgs = log_messages();
  const std::vector<std::string> expected = {
      "Could not make a digest of quick_check_password, so it is kept as it is until one can be made.",
      "Could not make a digest of unlock_password, so it is kept as it is until one can be made."};
  EXPECT_EQ(msgs, expected);
  config() = saved;
  EXPECT_TRUE(check_password("unlock", "open sesame"));

  // Once digests can be made again, the next save replaces them.
  host_refusals().digests_unavailable = false;
  save_config(config());
  EXPECT_EQ(load_config()["unlock_password"], hash_password("open sesame"));
}

// Each row is a config and whether each job has a password. With one_password true or absent,
// settings_password_hash guards all three jobs, and a quick_check_password alone guards none. With
// one_password false, each job has its own key, and "options" and "settings" are the same job.
TEST(Passwords, WhichValueGuardsWhichJob) {
  struct Case {
    const char* cfg;
    bool options, quick_check, unlock;
  };
  const std::vector<Case> cases = {
      {R"({"one_password": true, "quick_check_password": "x"})", false, false, false},
      {R"({"one_password": true, "settings_password_hash": "s"})", true, true, true},
      {R"({"settings_password_hash": "s"})", true, true, true},
      {R"({"one_password": false, "settings_password_hash": "s"})", true, false, false},
      {R"({"one_password": false, "unlock_password": "u"})", false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cfg);
    config() = Json::parse(c.cfg);
    EXPECT_EQ(password_is_set("options"), c.options);
    EXPECT_EQ(password_is_set("settings"), c.options);
    EXPECT_EQ(password_is_set("quick_check"), c.quick_check);
    EXPECT_EQ(password_is_set("unlock"), c.unlock);
  }
  config() = Json::parse(R"({"settings_password_hash": null})");
  config()["settings_password_hash"] = hash_password("pässword");
  // hash_password of "abc" is pinned to one fixed digest. check_password then matches exactly: a
  // trailing space or an empty entry fails.
  EXPECT_EQ(hash_password("abc"), "ba7636373b41d9e2f21ad155e806639ad2ece9a3b7841b1c721466f4d865d212");
  EXPECT_TRUE(check_password("options", "pässword"));
  EXPECT_FALSE(check_password("options", "pässword "));
  EXPECT_FALSE(check_password("options", ""));
  // config() is shared by the whole test program, so it is put back to the defaults.
  config() = DEFAULT_CONFIG();
}

}  // namespace
}  // namespace hushden
