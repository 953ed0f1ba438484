// The settings window's Rooms page, built into a plain window and driven through its
// rows, fields and tiles on the headless toolkit.
#include <gtest/gtest.h>

#include "app/startup.h"
#include "base/worker.h"
#include "common/files.h"
#include "controls/lists.h"
#include "history/history.h"
#include "session/rooms.h"
#include "settings/working.h"
#include "settingswindow/pages.h"
#include "settingswindow/rooms_page.h"
#include "settingswindow/window.h"
#include "support/fixture.h"
#include "support/page_window.h"
#include "toolkit/headless/headless.h"
#include "winlayer/sim/sim.h"

namespace hushden {
namespace {

namespace hl = tk::headless;

// Fixture for the Rooms page on a fixed 1280x800 screen, so screen-based heights such as the
// tailored list's cap come out the same in each run; TearDown clears the settings window and the
// page state.
class RoomsPageTest : public testing::RoomTest {
 protected:
  void SetUp() override {
    RoomTest::SetUp();
    reset_list_controls();
    hl::set_screen_size(1280, 800);
  }
  void TearDown() override {
    reset_settings_window();
    reset_rooms_page();
    RoomTest::TearDown();
  }
  // Builds the page into a fresh window and keeps its commit function; moving time on by
  // GRID_RETRY_MS gives the grid its retry before anything is checked.
  RoomsPage& build() {
    window = testing::page_window();
    commit = build_rooms_page(tk::root(window));
    tk::update_layout(window);
    hl::advance(GRID_RETRY_MS);
    return rooms_page();
  }
  // Scrolls the list that holds the element so that it shows.
  void into_view(tk::ElementId e) {
    // The rooms list is tried first, then the tailored list; an element in neither is left where
    // it is.
    for (tk::ElementId area : {rooms_page().rooms_area, rooms_page().tailored_area}) {
      tk::ElementId content = tk::scroll_content(area);
      // Walks up the parents until it reaches the list's scroll content or runs out of parents.
      for (tk::ElementId up = e; up; up = tk::parent(up))
        if (up == content) {
          tk::update_layout(window);
          // Scrolls by the element's distance from the top of the area: at offset 40, an element
          // at y 300 in an area at y 100 gives a new offset of 240.
          tk::scroll_to(area, tk::scroll_offset(area) + tk::element_rect(e).y - tk::element_rect(area).y);
          tk::update_layout(window);
          return;
        }
    }
  }
  // Hovers a row and clicks its control: 0 is the first (promote or demote).
  void row_control(const ListRow& row, size_t index) {
    // The row is scrolled into view and hovered before its controls are counted.
    into_view(row.frame);
    hl::hover(row.frame);
    ASSERT_GT(row.controls().size(), index);
    tk::update_layout(window);
    // Whole, in their order from left to right, whatever the label's length.
    std::vector<tk::ElementId> controls = row.controls();
    for (size_t i = 0; i < controls.size(); ++i) {
      // Each control has the same fixed width and sits strictly to the right of the one before it.
      EXPECT_EQ(tk::element_rect(controls[i]).width, LIST_CONTROL_WIDTH);
      if (i > 0) {
        EXPECT_LT(tk::element_rect(controls[i - 1]).x, tk::element_rect(controls[i]).x);
      }
    }
    // The controls are read again after layout instead of using the earlier copy.
    hl::click(row.controls()[index]);
  }
  void type_into(tk::ElementId entry, const std::string& text) {
    // The entry is focused and emptied first, so the typed text stands alone; Return then submits
    // it.
    tk::focus_element(entry);
    tk::set_text(entry, "");
    hl::type_text(window, text);
    hl::press_key(window, tk::Key::Return);
  }
  tk::ElementId add_room_field() {
    // The add-room row is the last child of the rooms list's content, and its field is the first
    // Entry inside it.
    tk::ElementId add_row = tk::children(tk::scroll_content(rooms_page().rooms_area)).back();
    for (tk::ElementId c : tk::children(add_row))
      if (tk::role(c) == tk::Role::Entry) return c;
    return 0;
  }
  Json saved() {
    Json s = config();
    // Runs the page's commit on a copy of config(); nullopt means the page was accepted, and
    // config() itself is left as it was.
    EXPECT_EQ(commit(s), std::nullopt);
    return s;
  }
  std::vector<std::string> tailored_names() {
    std::vector<std::string> out;
    for (const TailoredSuite& s : rooms_page().tailored) out.push_back(s.intention);
    return out;
  }
  static std::vector<std::string> words_of(const Json& settings, const std::string& id) {
    return settings["rooms"][id]["trigger_words"].get<std::vector<std::string>>();
  }
  tk::WindowId window = 0;
  PageCommit commit;
};

TEST_F(RoomsPageTest, AddingARoomTakesTheTrimmedLowerCasedTextOnce) {
  RoomsPage& p = build();
  // The rooms map is ordered by id, so begin() gives the first id.
  EXPECT_EQ(p.selection.kind, "room");
  EXPECT_EQ(p.selection.key, p.rooms.begin()->first) << "the first room by id is selected";
  const size_t before = p.rooms.size();
  // The trailing space is trimmed and the text lower-cased to "deep work", which becomes the id,
  // the only word and the selection.
  type_into(add_room_field(), "Deep Work ");
  ASSERT_TRUE(p.rooms.count("deep work"));
  EXPECT_EQ(p.rooms["deep work"].words, std::vector<std::string>{"deep work"});
  EXPECT_EQ(p.selection.key, "deep work");
  EXPECT_TRUE(p.room_rows.count("deep work"));
  // An existing id in another case or with spaces, a repeat and a blank text each leave the count
  // at one more than before.
  for (const char* same : {"write", "  WRITE", "deep work", "   "}) {
    type_into(add_room_field(), same);
    EXPECT_EQ(p.rooms.size(), before + 1) << same;
    EXPECT_EQ(p.rooms["write"].words, std::vector<std::string>{"write"}) << same;
  }
  EXPECT_EQ(words_of(saved(), "deep work"), std::vector<std::string>{"deep work"});
  // Odd text is taken as typed, lower-cased: right-to-left marks, emoji, a dotted capital I.
  type_into(add_room_field(), "\xE2\x80\xAE\xC3\x87" "al\xC4\xB1\xC5\x9F \xF0\x9F\x98\x80 \xC4\xB0");
  EXPECT_EQ(p.selection.key, "\xE2\x80\xAE\xC3\xA7" "al\xC4\xB1\xC5\x9F \xF0\x9F\x98\x80 i\xCC\x87");
  EXPECT_EQ(p.rooms[p.selection.key].words, std::vector<std::string>{p.selection.key});
}

TEST_F(RoomsPageTest, ARemovedShippedRoomStaysAwayUntilAddedAgain) {
  RoomsPage& p = build();
  // Control 1 of a room row removes the room.
  row_control(p.room_rows.at("write"), 1);
  EXPECT_FALSE(p.rooms.count("write"));
  Json s = saved();
  // The shipped write room is remembered as removed so that a later start does not bring it back.
  EXPECT_EQ(s["rooms_removed"], Json::array({"write"}));
  // At the next start the shipped room is merged back in and then taken out again.
  Json loaded = DEFAULT_CONFIG();
  loaded["rooms_removed"] = s["rooms_removed"];
  clean_up_config(loaded);
  EXPECT_FALSE(loaded["rooms"].contains("write"));
  // A room of the user's own is not remembered as removed.
  type_into(add_room_field(), "mine");
  // A room of the user's own is added and removed again, and it never shows up in rooms_removed.
  row_control(p.room_rows.at("mine"), 1);
  // Adding write again takes it off rooms_removed, with its id as its one word.
  type_into(add_room_field(), "write");
  s = saved();
  EXPECT_EQ(s["rooms_removed"], Json::array());
  EXPECT_EQ(words_of(s, "write"), std::vector<std::string>{"write"});
  EXPECT_FALSE(s["rooms"].contains("mine"));
}

TEST_F(RoomsPageTest, DemotingAndPromotingAgainKeepsTheWords) {
  config()["rooms"]["code"]["trigger_words"] = {"code", "program", "debug"};
  RoomsPage& p = build();
  const std::vector<std::string> apps = p.rooms.at("code").apps;
  // Control 0 demotes: the room becomes a tailored room with the same apps, and the selection
  // follows it.
  row_control(p.room_rows.at("code"), 0);
  EXPECT_FALSE(p.rooms.count("code"));
  ASSERT_FALSE(p.tailored.empty());
  EXPECT_EQ(p.tailored.front().intention, "code");
  EXPECT_EQ(p.tailored.front().apps, apps);
  EXPECT_EQ(p.selection, (RoomsSelection{"suite", "code", false}));
  Json s = saved();
  // The words are kept aside under the demoted id, since a tailored room has no trigger words of
  // its own.
  EXPECT_EQ(s["demoted_room_words"]["code"], Json::array({"code", "program", "debug"}));
  EXPECT_TRUE(s["suite_allowlists"].contains("code"));
  EXPECT_EQ(s["rooms_removed"], Json::array({"code"}));

  // Promoting the tailored room back through its control 0 restores all three words and the apps.
  row_control(p.tailored_rows.front().second, 0);
  ASSERT_TRUE(p.rooms.count("code"));
  EXPECT_EQ(p.rooms["code"].words, (std::vector<std::string>{"code", "program", "debug"}));
  EXPECT_EQ(p.rooms["code"].apps, apps);
  EXPECT_EQ(p.selection, (RoomsSelection{"room", "code", false}));
  s = saved();
  // Both lists end up empty once the room is a room again.
  EXPECT_EQ(s["demoted_room_words"], Json::object());
  EXPECT_EQ(s["rooms_removed"], Json::array());
}

TEST_F(RoomsPageTest, PromotingTakesTheLongestNewWordAndNumbersATakenId) {
  config()["suite_allowlists"] = {{"polish the grant proposal", {"winword.exe"}}};
  RoomsPage& p = build();
  ASSERT_EQ(tailored_names(), std::vector<std::string>{"polish the grant proposal"});
  // The longest word of "polish the grant proposal" is "proposal" (8 letters against 6, 5 and 3);
  // each later promotion finds the id taken and numbers it (2), then (3).
  for (const char* id : {"proposal", "proposal (2)", "proposal (3)"}) {
    row_control(p.tailored_rows.front().second, 0);
    ASSERT_TRUE(p.rooms.count(id)) << id;
    EXPECT_EQ(p.rooms[id].words, std::vector<std::string>{"proposal"}) << id;
    EXPECT_EQ(p.rooms[id].apps, std::vector<std::string>{"winword.exe"}) << id;
    EXPECT_EQ(tailored_names().size(), 1u) << "the tailored room stays";
  }
  // Adding a room under a name that is taken changes nothing.
  p.rooms["proposal"].apps.push_back("excel.exe");
  // "Proposal" lower-cases to the taken id, so nothing is added or replaced.
  type_into(add_room_field(), "Proposal");
  EXPECT_EQ(p.rooms["proposal"].apps, (std::vector<std::string>{"winword.exe", "excel.exe"}));
}

TEST_F(RoomsPageTest, TriggerWordsAddAndRemoveButTheLastStays) {
  RoomsPage& p = build();
  select_in_rooms_page("room", "write");
  // The toggle shows the word entry for the selected room, and clicking it again hides the entry.
  hl::click(p.synonyms_toggle);
  ASSERT_TRUE(tk::exists(p.word_entry));
  struct Case {
    const char* typed;
    std::vector<std::string> words;
  } cases[] = {
      {"  Draft ", {"write", "draft"}},
      {"DRAFT", {"write", "draft"}},
      {"", {"write", "draft"}},
      {"code", {"write", "draft", "code"}},  // a word another room has too
  };
  for (const Case& c : cases) {
    type_into(p.word_entry, c.typed);
    EXPECT_EQ(p.rooms["write"].words, c.words) << c.typed;
    // Focus stays in the entry after each Return.
    EXPECT_EQ(tk::focused_element(window), p.word_entry) << "typing can go on";
  }
  hl::click(p.word_pills.at("write"));
  hl::click(p.word_pills.at("draft"));
  EXPECT_EQ(p.rooms["write"].words, std::vector<std::string>{"code"});
  hl::click(p.word_pills.at("code"));
  // A click on the only remaining pill is ignored.
  EXPECT_EQ(p.rooms["write"].words, std::vector<std::string>{"code"}) << "the last word stays";
  Json s = saved();
  EXPECT_EQ(words_of(s, "write"), std::vector<std::string>{"code"});
  // The code room keeps its own word, so two rooms may share one.
  EXPECT_EQ(words_of(s, "code"), std::vector<std::string>{"code"});
  hl::click(p.synonyms_toggle);
  EXPECT_FALSE(tk::exists(p.word_entry));
}

TEST_F(RoomsPageTest, EssentialsRemovedAndPutBackAndTheQuickView) {
  config()["quick_menu_essentials"] = Json::array({"taskmgr.exe"});
  RoomsPage& p = build();
  // Clicking the row's label selects the essentials.
  hl::click(p.essentials_row.label);
  ASSERT_EQ(p.selection.kind, "essentials");
  ASSERT_TRUE(p.essentials.count("taskmgr.exe"));
  // All essentials: Task Manager is a way out, and its removal asks first.
  hl::click(p.grid->tile_of("taskmgr.exe"));
  // A new window takes focus for the question, and nothing is removed before it is answered.
  tk::WindowId question = hl::focused_window();
  ASSERT_NE(question, window) << "the way-out question";
  EXPECT_TRUE(p.essentials.count("taskmgr.exe"));
  // Return takes the question's default answer, which here removes the app.
  hl::press_key(question, tk::Key::Return);
  EXPECT_FALSE(p.essentials.count("taskmgr.exe"));
  Json s = saved();
  EXPECT_EQ(s["essentials_removed"], Json::array({"taskmgr.exe"}));
  // Once an app is removed from the essentials, the commit no longer offers it in the quick menu.
  EXPECT_EQ(s["quick_menu_essentials"], Json::array()) << "not offered once not allowed";
  // Putting it back takes a single click, with no question.
  hl::click(p.grid->tile_of("taskmgr.exe"));
  EXPECT_TRUE(p.essentials.count("taskmgr.exe"));
  EXPECT_EQ(saved()["essentials_removed"], Json::array());

  // In the quick menu: no question, and the essentials keep it.
  hl::click(p.quick_chip);
  EXPECT_EQ(tk::text(p.chips_note), "The quick menu's Essentials row offers these.");
  // In the quick view a click toggles only the quick menu's list; the app stays an essential.
  hl::click(p.grid->tile_of("taskmgr.exe"));
  EXPECT_FALSE(p.quick_essentials.count("taskmgr.exe"));
  EXPECT_TRUE(p.essentials.count("taskmgr.exe"));
  // Selecting anything else goes back to all.
  select_in_rooms_page("room", "write");
  EXPECT_EQ(p.essentials_view, "all");
}

TEST_F(RoomsPageTest, AnAppTypedInTheQuickViewIsAlsoAllowed) {
  Json base = Json::array();
  // Builds a base allowlist without notepad.exe, so the typed app has to be added there too.
  for (const Json& a : DEFAULT_BASE_ALLOWLIST())
    if (a != "notepad.exe") base.push_back(a);
  config()["base_allowlist"] = base;
  config()["quick_menu_essentials"] = Json::array();
  RoomsPage& p = build();
  hl::click(p.essentials_row.label);
  hl::click(p.quick_chip);
  hl::click(p.grid->add_chevron());
  // "notepad" becomes notepad.exe and lands in both the quick list and the essentials.
  type_into(p.grid->add_field(), "notepad");
  EXPECT_TRUE(p.quick_essentials.count("notepad.exe"));
  EXPECT_TRUE(p.essentials.count("notepad.exe"));
  Json s = saved();
  EXPECT_EQ(s["quick_menu_essentials"], Json::array({"notepad.exe"}));
  EXPECT_NE(std::find(s["base_allowlist"].begin(), s["base_allowlist"].end(), "notepad.exe"),
            s["base_allowlist"].end());
}

TEST_F(RoomsPageTest, OnlyEditedTailoredRoomsAreStored) {
  for (const char* intention : {"read papers", "plan the trip"}) {
    // Two finished sessions that used acrord32.exe give two tailored rooms, neither of them stored
    // in the config.
    int64_t id = log_session_start(intention, 30, std::nullopt);
    log_session_end(id, "timer", std::set<std::string>{"acrord32.exe"});
  }
  RoomsPage& p = build();
  ASSERT_EQ(p.tailored.size(), 2u);
  // Each room is selected in turn, so the last one selected is the one edited.
  for (const TailoredSuite& s : p.tailored) select_in_rooms_page("suite", s.intention);
  const std::string edited = p.selection.key;
  // An app that is not an essential goes at once; the grid's tile shows it.
  ASSERT_NE(p.grid->tile_of("acrord32.exe"), 0u);
  // acrord32.exe is no essential, so the click removes it with no question.
  hl::click(p.grid->tile_of("acrord32.exe"));
  EXPECT_TRUE(p.tailored.back().apps.empty());
  Json s = saved();
  // Only the edited room is stored, under its suite_key, with an empty list; the untouched room is
  // not stored at all.
  EXPECT_EQ(s["suite_allowlists"], (Json{{suite_key(edited), Json::array()}}));
}

TEST_F(RoomsPageTest, RemovingATailoredRoomAsksThenForgetsItAtOnce) {
  int64_t id = log_session_start("Read papers", 30, std::nullopt);
  log_session_end(id, "timer", std::set<std::string>{"acrord32.exe"});
  config()["suite_allowlists"] = {{"read papers", {"acrord32.exe"}}};
  config()["hidden_suite_files"] = {{"read papers", {"draft.docx"}}};
  RoomsPage& p = build();
  // The row shows the intention as logged, while the stored keys are lower-case.
  ASSERT_EQ(tailored_names(), std::vector<std::string>{"Read papers"});
  for (bool answer : {false, true}) {
    row_control(p.tailored_rows.front().second, 1);
    tk::WindowId prompt = hl::focused_window();
    ASSERT_NE(prompt, window);
    // The first pass answers with the default No and keeps the room; the second moves to Yes with
    // Left and then presses Return.
    hl::press_key(prompt, answer ? tk::Key::Left : tk::Key::Return);  // No is the default
    if (answer) hl::press_key(prompt, tk::Key::Return);
  }
  EXPECT_TRUE(p.tailored.empty());
  // Removing the room also forgets the sessions logged for its intention.
  EXPECT_TRUE(session_ids_for_intention("read papers").empty());
  EXPECT_FALSE(config()["suite_allowlists"].contains("read papers")) << "stored at once, without Save";
  EXPECT_EQ(p.selection.kind, "room");
  // The hidden files kept for the room are dropped as well.
  EXPECT_EQ(saved()["hidden_suite_files"], Json::object());
}

TEST_F(RoomsPageTest, TheCommitRefusesARoomWithoutWordsAndChangesNothing) {
  config()["rooms"]["empty"] = {{"trigger_words", Json::array()}, {"apps", {"a.exe"}}};
  build();
  Json s = config();
  // A junk value is planted so that any write the refusing commit made would show.
  s["rooms_removed"] = "left alone";
  const Json before = s;
  // The refusal returns a message naming the room instead of nullopt.
  EXPECT_EQ(commit(s), "'empty' needs at least one word");
  EXPECT_EQ(s, before);
}

TEST_F(RoomsPageTest, ALongTailoredListFoldsAndUnfoldsForTheSelection) {
  hl::set_screen_size(1280, 600);  // a cap of 120 px: three rows fit
  for (int i = 0; i < 6; ++i) config()["suite_allowlists"]["room " + std::to_string(i)] = {"a.exe"};
  RoomsPage& p = build();
  // Six tailored rooms: folded, only two get rows; unfolded, all six do.
  EXPECT_EQ(p.tailored_rows.size(), 2u);
  ASSERT_NE(p.fold_button, 0u);
  hl::click(p.fold_button);
  EXPECT_EQ(p.tailored_rows.size(), 6u);
  // Unfolding can push the button below the visible part of the list, so it is scrolled back into
  // view first.
  into_view(p.fold_button);
  hl::click(p.fold_button);
  EXPECT_EQ(p.tailored_rows.size(), 2u);
  // A selection folded out of view unfolds the list at the next refresh.
  select_in_rooms_page("suite", "room 4");
  row_control(p.room_rows.at("write"), 1);
  EXPECT_EQ(p.tailored_rows.size(), 6u);
}

TEST_F(RoomsPageTest, SettingsOfTheWrongKindsOrHugeBuildThePage) {
  // Every Rooms-page setting with the wrong kind of value, at the top level and inside entries.
  Json variants[] = {
      {{"rooms", "nope"}, {"quick_menu_essentials", 5}, {"suite_allowlists", Json::array({1, 2})},
       {"demoted_room_words", "x"}, {"hidden_suite_files", 3}, {"rooms_removed", {{"a", 1}}}},
      {{"rooms", {{"a", 5}, {"b", {{"trigger_words", "b"}, {"apps", {{"x", 1}}}}}, {"c", {"c.exe"}}}},
       {"suite_allowlists", {{"k", "v"}, {"n", nullptr}}}, {"hidden_suite_files", {{"k", {1, "f"}}}},
       {"demoted_room_words", {{"k", 7}}}},
  };
  for (Json& v : variants) {
    Json cfg = DEFAULT_CONFIG();
    for (auto& [k, value] : v.items()) cfg[k] = value;
    config() = cfg;
    // The toolkit is reset between builds so that the elements of the last page are gone.
    tk::reset();
    build();
    Json s = config();
    // No result is checked: building and committing these values must simply complete.
    commit(s);
  }
  Json rooms = Json::object();
  for (int i = 0; i < 1000; ++i)
    rooms[std::string(5000, 'a' + i % 26) + std::to_string(i)] = {{"trigger_words", {"w"}}, {"apps", {"x.exe"}}};
  config() = DEFAULT_CONFIG();
  config()["rooms"] = rooms;
  tk::reset();
  RoomsPage& p = build();
  EXPECT_EQ(p.rooms.size(), 1000u);
  // However many rooms there are, the list's height stays within rooms_group_cap().
  EXPECT_LE(tk::element_rect(p.rooms_area).height, rooms_group_cap());
  EXPECT_EQ(saved()["rooms"].size(), 1000u);
}

TEST_F(RoomsPageTest, FilesHiddenFromATailoredRoomAreStoredSorted) {
  int64_t id = log_session_start("Read papers", 30, std::nullopt);
  log_session_end(id, "timer", std::set<std::string>{"winword.exe"});
  RoomsPage& p = build();
  // The room's collection as the collection's sources found it (they have tests of their own).
  p.collections["read papers"] = {"Report final.docx", "Notes.docx"};
  select_in_rooms_page("suite", "Read papers");
  ASSERT_TRUE(p.selection.files_shown);
  EXPECT_TRUE(tk::is_viewable(p.files_box));
  ASSERT_EQ(p.file_rows.size(), 2u);
  for (const char* name : {"Report final.docx", "Notes.docx"}) {
    tk::ElementId cross = 0;
    for (tk::ElementId c : tk::children(p.file_rows.at(name)))
      if (tk::role(c) == tk::Role::Button) cross = c;
    // Clicking each row's cross hides that file and removes its row.
    hl::click(cross);
  }
  EXPECT_TRUE(p.file_rows.empty());
  EXPECT_NE(hl::find_by_text(window, NO_FILES_LEFT), 0u);
  // Stored sorted, so Notes.docx comes before Report final.docx, under the lower-cased key.
  EXPECT_EQ(saved()["hidden_suite_files"], (Json{{"read papers", {"Notes.docx", "Report final.docx"}}}));
  // Chosen again later, a room with nothing left to show has no Files box.
  select_in_rooms_page("room", "write");
  select_in_rooms_page("suite", "Read papers");
  // With no file left to show, the Files box is not shown when the room is chosen again.
  EXPECT_FALSE(tk::is_viewable(p.files_box));
}

TEST_F(RoomsPageTest, ATailoredRoomsFilesAreGatheredOffTheWindowsThread) {
  const std::string home = join_path(temp_dir(), "home");
  // The simulated USERPROFILE points at a temporary home, so the document exists where the history
  // says.
  sim::world().environment["USERPROFILE"] = home;
  const std::string documents = join_path(home, "Documents");
  make_folders(documents);
  write_text(join_path(documents, "Report final.docx"), "x");
  int64_t id = log_session_start("Read papers", 30, std::nullopt);
  save_interval(id, "winword.exe", "Report final.docx - Word", local_now_us(), local_now_us(), 900, std::nullopt);
  log_session_end(id, "timer", std::set<std::string>{"winword.exe"});
  RoomsPage& p = build();

  select_in_rooms_page("suite", "Read papers");
  // The selection starts the gathering on a worker, so nothing is collected yet and no box is
  // shown.
  EXPECT_FALSE(p.collections.count("read papers")) << "the window goes on while the history is read";
  EXPECT_FALSE(tk::is_viewable(p.files_box));
  ASSERT_TRUE(wait_for_workers(20000));
  // After the workers finish, moving time on by the collect interval lets the window thread take
  // up their result.
  hl::advance(WORKER_COLLECT_INTERVAL_MS);
  EXPECT_TRUE(p.selection.files_shown);
  EXPECT_TRUE(tk::is_viewable(p.files_box));
  EXPECT_EQ(p.file_rows.count("Report final.docx"), 1u);

  // Chosen again, the files gathered show at once.
  select_in_rooms_page("room", "write");
  select_in_rooms_page("suite", "Read papers");
  // The second selection uses the gathered files without waiting again.
  EXPECT_TRUE(tk::is_viewable(p.files_box));
}

TEST_F(RoomsPageTest, TheSettingsWindowBuildsBothPagesAndSaveWritesThem) {
  link_settings_window();
  // A room with no words, so the Rooms commit refuses.
  config()["rooms"]["empty"] = {{"trigger_words", Json::array()}, {"apps", Json::array()}};
  const Json before = config();
  open_settings("Rooms");
  ASSERT_TRUE(settings_window_open());
  // Showing Itinerary as well builds the second page, so both commits are present.
  show_tab("Itinerary");
  OpenSettings& o = *settings_window_state().open;
  EXPECT_TRUE(o.commits.count("Rooms") && o.commits.count("Itinerary"));
  // The room without a word stops Save on the Rooms tab, and nothing is written.
  EXPECT_FALSE(save_settings());
  EXPECT_EQ(tk::text(o.banner), "'empty' needs at least one word");
  EXPECT_EQ(config(), before);
  // Gives the room a word through the page state, so the next commit accepts it.
  rooms_page().rooms["empty"].words = {"empty"};
  // row_control lays out and scrolls through this window, so it has to point at the settings
  // window.
  window = settings_window();
  show_tab("Rooms");
  row_control(rooms_page().room_rows.at("write"), 1);
  EXPECT_TRUE(save_settings());
  EXPECT_FALSE(config()["rooms"].contains("write"));
  EXPECT_EQ(config()["rooms_removed"], Json::array({"write"}));
  // A successful Save also updates the working values, not only the config.
  EXPECT_FALSE(app().ROOMS.contains("write")) << "the working values follow";
}

}  // namespace
}  // namespace hushden
