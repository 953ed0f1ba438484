// This room's collection in a session: gathered on a worker when a session with a
// known intention begins, offered ticked in a panel, opened with each item's app put
// on the strip, and offered again from the quick menu as a plain list.
#include <gtest/gtest.h>

#include "settingswindow/forget.h"
#include "app/startup.h"
#include "base/worker.h"
#include "base/paths.h"
#include "catalogue/apps.h"
#include "collection/panel.h"
#include "collection/retrieval.h"
#include "common/files.h"
#include "controls/lists.h"
#include "history/database.h"
#include "history/history.h"
#include "session/changes.h"
#include "session/lifecycle.h"
#include "session/state.h"
#include "settings/appconfig.h"
#include "settings/wording.h"
#include "controls/look.h"
#include "strip/quickmenu.h"
#include "strip/room.h"
#include "support/accessible_tree.h"
#include "support/fixture.h"
#include "toolkit/headless/headless.h"
#include "winlayer/sim/sim.h"

namespace hushden {
namespace {

namespace hl = tk::headless;

// Names of what the earlier session worked on. PAGE_URL is the address that SetUp's
// browser-history row gives the PAGE title, and DOCUMENT is written as a real file under the
// simulated Documents folder.
const std::string PAGE = "Budget sheet";
const std::string PAGE_URL = "https://budget.example/sheet";
const std::string DOCUMENT = "Plan.docx";
const std::string EMAIL = "Re: budget";

// Each test gets fresh module state, six installed apps, a simulated home folder holding one
// document and a Chrome history database, a running Outlook process, and a room allowlist for the
// "plan budget" intention.
class CollectionPanel : public testing::RoomTest {
 protected:
  void SetUp() override {
    RoomTest::SetUp();
    // These resets clear state kept between tests, so one test's collection, panel, room changes
    // or quick menu cannot show up in the next. The two links are made only after these resets
    // have run.
    reset_collection_state();
    reset_retrieval_state();
    reset_room_changes();
    reset_list_controls();
    reset_quick_menu();
    app().STRIP_HEIGHT = 48;
    // Maps each process name to a full path under Program Files. store_installed_apps receives
    // this map, which lets the apps named in later sessions count as installed.
    AppPaths installed;
    for (const char* name : {"chrome.exe", "msedge.exe", "winword.exe", "excel.exe", "outlook.exe", "slack.exe"})
      installed[name] = std::string("C:\\Program Files\\Apps\\") + name;
    store_installed_apps(installed, {});
    link_room_changes_to_quick_menu();
    link_collection_to_quick_menu();

    // USERPROFILE and LOCALAPPDATA point into the test's temp folder, so every path the code
    // builds from them (Documents, Chrome's profile) lands in this tree.
    home = join_path(temp_dir(), "home");
    const std::string local = join_path(join_path(home, "AppData"), "Local");
    sim::world().environment["USERPROFILE"] = home;
    sim::world().environment["LOCALAPPDATA"] = local;
    // The document must exist on disk at this exact path, because Enter is expected to hand
    // document_path to the shell.
    document_path = join_path(join_path(home, "Documents"), DOCUMENT);
    make_folders(parent_folder(document_path));
    write_text(document_path, "x");
    // Builds Chrome's Default profile History database with only the columns read here. The first
    // row links the PAGE title to PAGE_URL. The "Long" row holds an address of over 100000
    // characters, which the first test expects to be left out as "too long".
    const std::string profile = join_path(join_path(local, "Google\\Chrome\\User Data"), "Default");
    make_folders(profile);
    chrome_history = join_path(profile, "History");
    Database h(chrome_history);
    h.exec("CREATE TABLE urls (id INTEGER PRIMARY KEY, url TEXT, title TEXT, last_visit_time INTEGER)");
    h.prepare("INSERT INTO urls (title, url, last_visit_time) VALUES (?, ?, 1)").bind(1, PAGE).bind(2, PAGE_URL).run();
    h.prepare("INSERT INTO urls (title, url, last_visit_time) VALUES ('Long', ?, 2)")
        .bind(1, "https://long.example/" + std::string(100000, 'x'))
        .run();
    // PowerShell: Outlook answers and finds the e-mail.
    sim::world().child_answer = [](const sim::ChildRun& run) -> std::optional<std::string> {
      const std::string& script = run.arguments.back();
      if (script.find("REACHED") != std::string::npos) return "REACHED";
      if (script.find("ROOM_EMAIL_SUBJECTS") != std::string::npos) return "FOUND 0 00AB 00CD";
      return "SHOWN";
    };
    // Kept so that tests can end the process; without Outlook running, no e-mail is offered or
    // looked up.
    outlook = sim::add_process("outlook.exe");
    // The room's apps for this intention. Outlook sits here so that its e-mail can join; one later
    // test swaps it for Excel.
    config()["suite_allowlists"][intention_key("plan budget")] = {"chrome.exe", "winword.exe", "outlook.exe"};
  }
  void TearDown() override {
    // Resets again before the base teardown, so state left by the panel or the quick menu does not
    // outlive the test.
    reset_collection_state();
    reset_room_changes();
    reset_quick_menu();
    RoomTest::TearDown();
  }

  // An earlier "plan budget" session with a page, a document and an e-mail.
  int64_t earlier_session(const std::string& intention = "plan budget") {
    const int64_t id = log_session_start(intention, 30, std::nullopt);
    // Start and end share one timestamp, and the seconds are passed explicitly. Tests below show
    // that this figure decides the ranking, with the most time first.
    auto seen = [&](const std::string& process, const std::string& title, double seconds) {
      save_interval(id, process, title, local_now_us(), local_now_us(), seconds, std::nullopt);
    };
    seen("chrome.exe", PAGE + " - Google Chrome", 600);
    seen("chrome.exe", "Long - Google Chrome", 500);
    seen("winword.exe", DOCUMENT + " - Word", 900);
    seen("outlook.exe", EMAIL + " - Message (HTML)", 400);
    // Records the Outlook message as still open when the session ended.
    save_open_at_end(id, {{"outlook.exe", EMAIL + " - Message (HTML)"}});
    log_session_end(id, "timer", std::set<std::string>{"chrome.exe", "winword.exe", "outlook.exe"});
    return id;
  }
  // Lets the workers finish and the UI loop collect their results.
  void settle() {
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(wait_for_workers(20000));
      hl::advance(WORKER_COLLECT_INTERVAL_MS);
    }
  }
  void start(const std::string& intention = "plan budget") {
    begin_session(intention, 5);
    settle();
  }
  // Returns a false id whenever no panel is shown; tests use this to check that it was hidden. row
  // returns 0 without a panel, so find_by_text is never given one.
  tk::WindowId panel() { return retrieval_panel(); }
  tk::ElementId row(const std::string& text) { return panel() ? hl::find_by_text(panel(), text) : 0; }
  // The tick before a row's button.
  tk::ElementId tick_of(const std::string& text) {
    tk::ElementId button = row(text);
    return button ? tk::children(tk::parent(button)).front() : 0;
  }
  // A ticked tick carries text and an unticked one is empty, which is how ticks are read here.
  bool shows_tick(const std::string& text) { return !tk::text(tick_of(text)).empty(); }
  // Keeps the shell-open requests in the order they were made, cutting the 16-character
  // "ShellExecuteExW " prefix so that only the opened path or address remains.
  std::vector<std::string> opened() {
    std::vector<std::string> out;
    for (const std::string& r : sim::world().requests)
      if (r.starts_with("ShellExecuteExW ")) out.push_back(r.substr(16));
    return out;
  }
  // Opening an e-mail runs a child process that receives the entry through the ROOM_EMAIL_ENTRY
  // environment variable rather than its arguments; this collects every such value.
  std::vector<std::string> shown_messages() {
    std::vector<std::string> out;
    for (const sim::ChildRun& run : sim::world().child_runs)
      for (const auto& [name, value] : run.extra_environment)
        if (name == "ROOM_EMAIL_ENTRY") out.push_back(value);
    return out;
  }
  // Needs an exact match of the whole log line.
  bool logged(const std::string& message) {
    for (const auto& m : log_messages())
      if (m == message) return true;
    return false;
  }
  // App rows are labelled with these display names, so looking up an app's row needs them.
  std::string word() { return app_display_name("winword.exe"); }
  std::string chrome() { return app_display_name("chrome.exe"); }

  std::string home, document_path, chrome_history;
  ProcessId outlook = 0;
};

TEST_F(CollectionPanel, ANewSessionOffersWhatEarlierOnesWorkedOnTickedAndEnterOpensIt) {
  earlier_session();
  start();
  ASSERT_TRUE(panel());
  EXPECT_TRUE(tk::is_shown(panel()));
  EXPECT_TRUE(hl::find_by_text(panel(), RETRIEVAL_PANEL_TITLE));
  EXPECT_TRUE(logged("Curating this room's collection..."));
  // The count of 2 leaves out the e-mail: it is added later, after the Outlook look-up. The "Long"
  // page is dropped as too long.
  EXPECT_TRUE(logged("This room's collection: 2 item(s), ['chrome.exe', 'winword.exe']"));
  EXPECT_TRUE(logged("Left something out of this room's collection: too long"));
  // The e-mail was looked up in Outlook once the panel showed, and joins it ticked.
  EXPECT_TRUE(logged("Outlook found 1 of this room's emails"));
  // The found address is kept in the in-memory config and also written to the config file on disk.
  EXPECT_EQ(config()["found_emails"][EMAIL], "outlook-message:00AB|00CD");
  EXPECT_EQ(Json::parse(read_text(CONFIG_PATH()))["found_emails"][EMAIL], "outlook-message:00AB|00CD");
  // Everything starts ticked: three apps and one item for each.
  for (const std::string& name : {word(), DOCUMENT, chrome(), PAGE, app_display_name("outlook.exe"), EMAIL})
    EXPECT_TRUE(shows_tick(name)) << name;

  hl::press_key(panel(), tk::Key::Return);  // as the "Enter" button does
  EXPECT_FALSE(panel());
  // Only the document and the page go through the shell, in this order. The e-mail opens through a
  // child run, which is checked after settle.
  EXPECT_EQ(opened(), (std::vector<std::string>{document_path, PAGE_URL}));
  EXPECT_TRUE(logged("Opening a docx file in winword.exe"));
  EXPECT_TRUE(logged("Opening a web page in chrome.exe"));
  EXPECT_TRUE(logged("Opening an email in outlook.exe"));
  settle();
  EXPECT_EQ(shown_messages(), std::vector<std::string>{"00AB"});
  // Opening adds each opened item's app to the session's featured apps.
  for (const char* app : {"winword.exe", "chrome.exe", "outlook.exe"})
    EXPECT_TRUE(session().current_session_featured_apps.count(app)) << app;
}

TEST_F(CollectionPanel, TicksFollowTheirAppAndOnlyTickedThingsOpen) {
  earlier_session();
  start();
  ASSERT_TRUE(panel());
  // Unticking an app unticks its items and turns their text to SOFT_TEXT_COLOR.
  hl::click(tick_of(word()));  // the app and its document
  EXPECT_FALSE(shows_tick(word()));
  EXPECT_FALSE(shows_tick(DOCUMENT));
  EXPECT_EQ(tk::text_colour_now(row(DOCUMENT)), tk::parse_colour(SOFT_TEXT_COLOR));
  hl::click(tick_of(PAGE));  // an item alone: its app stays
  EXPECT_FALSE(shows_tick(PAGE));
  EXPECT_TRUE(shows_tick(chrome()));
  hl::click(tick_of(DOCUMENT));  // ticking an item ticks its app again
  EXPECT_TRUE(shows_tick(DOCUMENT));
  EXPECT_TRUE(shows_tick(word()));
  hl::click(row(EMAIL));  // the row's button toggles as its tick does
  EXPECT_FALSE(shows_tick(EMAIL));
  // Unticking the app and ticking it again ticks the e-mail again, even though the e-mail had been
  // unticked on its own.
  hl::click(tick_of(app_display_name("outlook.exe")));
  hl::click(tick_of(app_display_name("outlook.exe")));
  EXPECT_TRUE(shows_tick(EMAIL));
  // The e-mail ends unticked and the page was unticked earlier, so Enter opens only the document
  // and shows no message.
  hl::click(tick_of(EMAIL));

  hl::click(hl::find_by_text(panel(), RETRIEVAL_ENTER));
  EXPECT_EQ(opened(), std::vector<std::string>{document_path});
  settle();
  EXPECT_TRUE(shown_messages().empty());
}

// Unticking an app at Enter takes it out of the featured apps, while the apps that stay ticked
// remain.
TEST_F(CollectionPanel, UntickedOfferedAppsLeaveTheStripForTheSession) {
  earlier_session();
  start();
  ASSERT_TRUE(panel());
  hl::click(tick_of(chrome()));
  hl::click(hl::find_by_text(panel(), RETRIEVAL_ENTER));
  EXPECT_FALSE(session().current_session_featured_apps.count("chrome.exe"));
  EXPECT_TRUE(session().current_session_featured_apps.count("winword.exe"));
  EXPECT_EQ(opened(), std::vector<std::string>{document_path}) << "the page's app was unticked";
}

TEST_F(CollectionPanel, EscapeAndLosingTheFocusHideIt) {
  earlier_session();
  start();
  ASSERT_TRUE(panel());
  hl::press_key(panel(), tk::Key::Escape);
  EXPECT_FALSE(panel());

  // false reopens the ticked form with an Enter button. The quick-menu tests pass true for the
  // plain list.
  show_retrieval_panel(false);
  ASSERT_TRUE(panel());
  // Moving the focus to the strip hides the panel once the clock has advanced one millisecond.
  // Hiding it opens nothing.
  tk::focus(app().strip_window);
  hl::advance(1);
  EXPECT_FALSE(panel());
  EXPECT_TRUE(opened().empty());
}

// With fold_webpages set, page rows start hidden under a chevron beside the browser's row. The
// chevron is found by its icon text, which flips between up and down as it folds and unfolds.
TEST_F(CollectionPanel, BrowserPagesFoldUnderTheirApp) {
  earlier_session();
  config()["fold_webpages"] = true;
  start();
  ASSERT_TRUE(panel());
  EXPECT_FALSE(row(PAGE)) << "folded away at first";
  EXPECT_TRUE(row(DOCUMENT));
  tk::ElementId chevron = 0;
  for (tk::ElementId e : tk::children(tk::parent(row(chrome()))))
    if (tk::text(e) == icon(ICON_CHEVRON_UP)) chevron = e;
  ASSERT_TRUE(chevron);
  hl::click(chevron);
  EXPECT_TRUE(row(PAGE));
  EXPECT_EQ(tk::text(chevron), icon(ICON_CHEVRON_DOWN));
  EXPECT_TRUE(shows_tick(PAGE)) << "folding changes no tick";
  hl::click(chevron);
  EXPECT_FALSE(row(PAGE));
  // Folded pages still open with Enter.
  hl::click(hl::find_by_text(panel(), RETRIEVAL_ENTER));
  EXPECT_EQ(opened(), (std::vector<std::string>{document_path, PAGE_URL}));
}

TEST_F(CollectionPanel, TheQuickMenuOffersAPlainListWhereAClickOpensOneThing) {
  earlier_session();
  start();
  // The panel is hidden first, so the one shown afterwards is the one the quick menu's row opens.
  hl::press_key(panel(), tk::Key::Escape);
  open_quick_menu(strip_parts().menu_chip);
  tk::ElementId menu_row = hl::find_by_text(quick_menu_window(), RETRIEVAL_PANEL_TITLE);
  ASSERT_TRUE(menu_row);
  hl::click(menu_row);
  ASSERT_TRUE(panel());
  EXPECT_FALSE(hl::find_by_text(panel(), RETRIEVAL_ENTER));
  // In the list form a row's parent holds no tick before the button. A single click opens just
  // that item and hides the panel.
  EXPECT_EQ(tk::children(tk::parent(row(PAGE))).front(), row(PAGE)) << "no tick column";
  hl::click(row(PAGE));
  EXPECT_EQ(opened(), std::vector<std::string>{PAGE_URL});
  EXPECT_FALSE(panel());
  // Only the page was clicked, so no e-mail shows.
  settle();
  EXPECT_TRUE(shown_messages().empty());

  show_retrieval_panel(true);
  hl::click(row(EMAIL));
  settle();
  EXPECT_EQ(shown_messages(), std::vector<std::string>{"00AB"});
}

TEST_F(CollectionPanel, DismissedItemsNeverComeBackForThatIntention) {
  earlier_session();
  start();
  ASSERT_TRUE(panel());
  // The cross is the last child of the row's parent.
  tk::ElementId cross = tk::children(tk::parent(row(DOCUMENT))).back();
  hl::click(cross);
  EXPECT_FALSE(row(DOCUMENT));
  EXPECT_TRUE(row(PAGE));
  EXPECT_TRUE(logged("Dropped something from this room's collection"));
  // The dismissal is stored on disk under the intention's key.
  EXPECT_EQ(Json::parse(read_text(CONFIG_PATH()))["hidden_suite_files"][intention_key("plan budget")],
            Json::array({DOCUMENT}));

  end_session("manual_release");
  EXPECT_FALSE(panel());
  // Different capitals and a double space still give the same intention key, so the dismissed
  // document stays out.
  start("Plan  Budget");  // another spelling with the same key
  ASSERT_TRUE(panel());
  EXPECT_FALSE(row(DOCUMENT));
  EXPECT_TRUE(row(PAGE));
}

TEST_F(CollectionPanel, DismissingAnAppTakesItsRowsOutAndItOutOfTheRoomWhileThePanelStays) {
  earlier_session();
  start();
  ASSERT_TRUE(panel());
  tk::ElementId cross = tk::children(tk::parent(row(word()))).back();
  hl::click(cross);
  EXPECT_FALSE(row(word()));
  EXPECT_FALSE(row(DOCUMENT));
  EXPECT_FALSE(session().current_session_featured_apps.count("winword.exe"));
  // Checks the allowlist's JSON text for the app's name anywhere in it.
  EXPECT_FALSE(config()["suite_allowlists"][intention_key("plan budget")].dump().find("winword.exe") !=
               std::string::npos);
  // The strip changing takes the focus for a moment: the panel holds on to itself.
  tk::focus(app().strip_window);
  hl::advance(1);
  ASSERT_TRUE(panel());
  hl::advance(RETRIEVAL_HOLD_REFOCUS_MS + RETRIEVAL_HOLD_RELEASE_MS);
  EXPECT_TRUE(tk::has_focus(panel()));
  tk::focus(app().strip_window);
  hl::advance(1);
  EXPECT_FALSE(panel()) << "after holding, losing the focus hides it again";
}

TEST_F(CollectionPanel, OnlyANewSessionGathersAndAStaleResultIsDropped) {
  const int64_t earlier = earlier_session();
  // The first session's gathering is still running when the session ends, so its result must be
  // dropped. Passing the earlier id continues that session, which starts no gathering of its own.
  begin_session("plan budget", 5);
  end_session("manual_release");  // before the gathering's result is collected
  begin_session("plan budget", 5, earlier);  // continuing: no gathering of its own
  settle();
  EXPECT_FALSE(panel());
  EXPECT_TRUE(retrieval_collection().empty());
  open_quick_menu(strip_parts().menu_chip);
  EXPECT_FALSE(hl::find_by_text(quick_menu_window(), RETRIEVAL_PANEL_TITLE));
}

// With Outlook ended there is no e-mail row and no child run at all, not even the reachability
// check.
TEST_F(CollectionPanel, WithoutOutlookRunningNoEmailIsOfferedOrLookedUp) {
  earlier_session();
  sim::end_process(outlook);
  start();
  ASSERT_TRUE(panel());
  EXPECT_FALSE(row(EMAIL));
  EXPECT_TRUE(sim::world().child_runs.empty());
}

// The intention has no history but does have an allowlist, so the panel still shows the room's
// apps while the collection stays empty.
TEST_F(CollectionPanel, AnIntentionNeverUsedShowsOnlyTheRoomsApps) {
  start("plan budget");
  ASSERT_TRUE(panel()) << "the room's apps are offered";
  EXPECT_TRUE(row(word()));
  EXPECT_TRUE(retrieval_collection().empty());
  hl::press_key(panel(), tk::Key::Escape);

  // Once the allowlists are cleared, a new intention has neither apps nor items, so no panel
  // appears.
  config()["suite_allowlists"] = Json::object();
  end_session("manual_release");
  start("something entirely new");
  EXPECT_FALSE(panel()) << "nothing to offer";
}

TEST_F(CollectionPanel, HidingTheStripOrForgettingTheHistoryClosesIt) {
  earlier_session();
  start();
  ASSERT_TRUE(panel());
  hide_strip();
  EXPECT_FALSE(panel());

  show_retrieval_panel(true);
  ASSERT_TRUE(panel());
  // Forgetting everything also empties the gathered collection.
  forget_everything();
  EXPECT_FALSE(panel());
  EXPECT_TRUE(retrieval_collection().empty());
}

TEST_F(CollectionPanel, AnythingUnsafeNeverReachesThePanelOrTheShell) {
  const int64_t id = earlier_session();
  // Addresses from outside: the browser's history for pages, Office's recent files for
  // documents, remembered e-mail addresses. Each name is seen long enough to count.
  Database history(chrome_history);
  // Each page gets 400 seconds under its title and a matching history row, so only its address
  // decides whether it is kept.
  auto page = [&](const std::string& title, const std::string& url) {
    save_interval(id, "chrome.exe", title + " - Google Chrome", local_now_us(), local_now_us(), 400, std::nullopt);
    history.prepare("INSERT INTO urls (title, url, last_visit_time) VALUES (?, ?, 5)").bind(1, title).bind(2, url).run();
  };
  const std::string mru = "HKCU\\Software\\Microsoft\\Office\\16.0\\Word\\User MRU\\ADAL_1\\File MRU";
  int values = 0;
  // Each document adds an interval and a numbered value (Item 1, Item 2, ...) to Word's
  // recent-files key, whose value text ends with the file's place.
  auto document = [&](const std::string& name, const std::string& place) {
    save_interval(id, "winword.exe", name + " - Word", local_now_us(), local_now_us(), 400, std::nullopt);
    sim::set_registry_text(mru, "Item " + std::to_string(++values), "[F00000000]*" + place);
  };
  // A file that is there, named as a network path: "//" and this host's path.
  const std::string shared = join_path(join_path(home, "Elsewhere"), "Shared.docx");
  make_folders(parent_folder(shared));
  write_text(shared, "x");
  page("Blank", "http://a b.example/");
  page("Quote", "https://a.example/\"onload");
  page("Tab", "https://a.example/\tb");
  page("Next line", "https://a.example/\xC2\x85" "b");
  page("Control", "https://a.example/\xC2\x9F");
  page("Script", "javascript:alert(1)");
  page("Local", "file:///C:/Windows/System32/calc.exe");
  page("Piped", "https://x.sharepoint.com/Deck.pptx?a|b");
  document("Shared.docx", "/" + shared);
  document("Unc.docx", "\\\\host\\share\\Unc.docx");
  document("Device.docx", "\\\\?\\C:\\Users\\me\\Device.docx");
  document("Slashed.docx", "C:/Users/me/Slashed.docx");
  document("Dotted.docx", "C:\\Users\\me.\\Dotted.docx");
  document("Cached.docx", "file://host/share/Cached.docx");
  document("Spaced.docx", "https://d.example/a b/Spaced.docx");
  document("Piped.docx", "https://d.example/x|y/Piped.docx");
  // A found address with extra text after it is refused and logged as "not an Outlook message's
  // address".
  config()["found_emails"] = {{EMAIL, "outlook-message:00AB|00CD & calc.exe"}};
  // And what may open, in the shapes that must not be taken for others.
  page("Shouted", "HTTPS://shouted.example/");
  page("Macro deck", "https://x.sharepoint.com/Deck.pptm");
  page("Intranet", "http://intranet.example/Notes.docx");

  start();
  ASSERT_TRUE(panel());
  // Every odd address or path listed here is left out of the panel entirely, along with the
  // e-mail.
  for (const char* name : {"Blank", "Quote", "Tab", "Next line", "Control", "Script", "Local", "Piped", "Shared.docx",
                           "Unc.docx", "Device.docx", "Slashed.docx", "Dotted.docx", "Cached.docx", "Spaced.docx",
                           "Piped.docx", EMAIL.c_str()})
    EXPECT_FALSE(row(name)) << name;
  EXPECT_TRUE(logged("Left something out of this room's collection: not an Outlook message's address"));
  hl::click(hl::find_by_text(panel(), RETRIEVAL_ENTER));
  // Only the two original items and the three allowed addresses reach the shell, in this order.
  EXPECT_EQ(opened(), (std::vector<std::string>{document_path, PAGE_URL, "http://intranet.example/Notes.docx",
                                                "https://x.sharepoint.com/Deck.pptm", "HTTPS://shouted.example/"}));
  EXPECT_TRUE(logged("Opening a web page in chrome.exe"));
  // An upper-case HTTPS address is logged as a web page, not as a cloud document.
  EXPECT_FALSE(logged("Opening a cloud document in chrome.exe")) << "HTTPS is a web page";
  settle();
  EXPECT_TRUE(shown_messages().empty());
}

TEST_F(CollectionPanel, TheSameThingMetTwiceIsOneItem) {
  const int64_t id = earlier_session();
  // Outlook is ended so that no e-mail joins the names compared below.
  sim::end_process(outlook);
  // A PDF read in the browser is a page and a document of one name; a page seen under
  // two titles that lead to one address is one page too.
  const std::string pdf = join_path(join_path(home, "Downloads"), "Report.pdf");
  make_folders(parent_folder(pdf));
  write_text(pdf, "x");
  save_interval(id, "chrome.exe", "Report.pdf - Google Chrome", local_now_us(), local_now_us(), 700, std::nullopt);
  save_interval(id, "chrome.exe", "Budget sheet (2) - Google Chrome", local_now_us(), local_now_us(), 550, std::nullopt);
  Database history(chrome_history);
  // This history row shares the PDF's name, so the PDF appears both as a page and as a file in
  // Downloads.
  history.exec("INSERT INTO urls (title, url, last_visit_time) VALUES ('Report.pdf', 'https://files.example/Report.pdf', 3)");
  // A second title leading to PAGE_URL, so it should fold into the existing page.
  history.prepare("INSERT INTO urls (title, url, last_visit_time) VALUES ('Budget sheet (2)', ?, 3)").bind(1, PAGE_URL).run();

  start();
  ASSERT_TRUE(panel());
  std::vector<std::string> names;
  for (const CollectionItem& item : retrieval_collection()) names.push_back(item.name);
  // Three items remain, with the most time first. The PDF opens as its local file, not as the web
  // address.
  EXPECT_EQ(names, (std::vector<std::string>{DOCUMENT, "Report.pdf", PAGE}));
  hl::press_key(panel(), tk::Key::Return);
  EXPECT_EQ(opened(), (std::vector<std::string>{document_path, pdf, PAGE_URL}));
}

TEST_F(CollectionPanel, TheQuickMenusPanelKeepsTheSessionsTicksAndDismissals) {
  const int64_t id = earlier_session();
  sim::end_process(outlook);
  // Excel replaces Outlook in the allowlist and gets an 800-second workbook that exists on disk.
  save_interval(id, "excel.exe", "Budget.xlsx - Excel", local_now_us(), local_now_us(), 800, std::nullopt);
  write_text(join_path(join_path(home, "Documents"), "Budget.xlsx"), "x");
  config()["suite_allowlists"][intention_key("plan budget")] = {"chrome.exe", "winword.exe", "excel.exe"};
  start();
  ASSERT_TRUE(panel());
  ASSERT_TRUE(row("Budget.xlsx"));
  hl::click(tick_of(word()));  // Word and its document unticked
  // Dismissing an app with its cross also removes its workbook's row.
  hl::click(tk::children(tk::parent(row(app_display_name("excel.exe")))).back());  // Excel dismissed
  ASSERT_FALSE(row("Budget.xlsx"));
  hl::click(hl::find_by_text(panel(), RETRIEVAL_ENTER));
  ASSERT_FALSE(session().current_session_featured_apps.count("winword.exe"));
  ASSERT_FALSE(session().current_session_featured_apps.count("excel.exe"));

  // The list opened from the quick menu keeps this session's choices: the dismissed Excel stays
  // out. Opening one item does not bring back the unticked Word, and Chrome stays featured.
  show_retrieval_panel(true);  // as the quick menu's row does
  ASSERT_TRUE(panel());
  EXPECT_FALSE(row(app_display_name("excel.exe"))) << "dismissed this session";
  EXPECT_FALSE(row("Budget.xlsx"));
  hl::click(row(PAGE));
  EXPECT_EQ(opened().back(), PAGE_URL);
  EXPECT_FALSE(session().current_session_featured_apps.count("winword.exe")) << "unticked at the start";
  EXPECT_FALSE(session().current_session_featured_apps.count("excel.exe"));
  EXPECT_TRUE(session().current_session_featured_apps.count("chrome.exe"));

  // An app put back on the strip since stays there when something else opens.
  allow_app_for_session("winword.exe");
  show_retrieval_panel(true);
  hl::click(row(PAGE));
  EXPECT_TRUE(session().current_session_featured_apps.count("winword.exe"));
}

TEST_F(CollectionPanel, LateEmailsJoinTheOpenPanelInPlace) {
  earlier_session();
  // Waits and collects by hand rather than calling settle, so the panel can be checked between the
  // gathering's result and the look-up's answer.
  begin_session("plan budget", 5);
  ASSERT_TRUE(wait_for_workers(20000));
  hl::advance(WORKER_COLLECT_INTERVAL_MS);  // the gathering's result: the panel shows
  const tk::WindowId shown = panel();
  ASSERT_TRUE(shown);
  // The row id and the page's unticked state are kept to prove the panel is updated in place, not
  // rebuilt.
  const tk::ElementId document_row = row(DOCUMENT);
  ASSERT_FALSE(row(EMAIL));
  hl::click(tick_of(PAGE));  // a choice made before the e-mail arrives
  const tk::Rect before = tk::geometry(shown);

  ASSERT_TRUE(wait_for_workers(20000));
  hl::advance(WORKER_COLLECT_INTERVAL_MS);  // the look-up's answer
  ASSERT_EQ(panel(), shown) << "the same panel";
  EXPECT_EQ(row(DOCUMENT), document_row) << "its rows stay";
  ASSERT_TRUE(row(EMAIL));
  EXPECT_TRUE(shows_tick(EMAIL));
  EXPECT_TRUE(shows_tick(app_display_name("outlook.exe")));
  EXPECT_FALSE(shows_tick(PAGE)) << "the choice made stays";
  // The panel keeps its top edge and only grows taller for the new row.
  const tk::Rect after = tk::geometry(shown);
  EXPECT_EQ(after.y, before.y) << "the rows under the pointer stay put";
  EXPECT_GT(after.height, before.height);
}

TEST_F(CollectionPanel, LateEmailsJoinThePanelFromTheQuickMenuToo) {
  earlier_session();
  begin_session("plan budget", 5);
  ASSERT_TRUE(wait_for_workers(20000));
  hl::advance(WORKER_COLLECT_INTERVAL_MS);
  ASSERT_TRUE(panel());
  hl::press_key(panel(), tk::Key::Escape);
  // Reopened as the quick-menu list before the look-up's answer, so the e-mail joins the list form
  // without a tick.
  show_retrieval_panel(true);
  const tk::WindowId shown = panel();
  ASSERT_TRUE(wait_for_workers(20000));
  hl::advance(WORKER_COLLECT_INTERVAL_MS);
  ASSERT_EQ(panel(), shown);
  ASSERT_TRUE(row(EMAIL));
  EXPECT_EQ(tk::children(tk::parent(row(EMAIL))).front(), row(EMAIL)) << "no tick from the menu";
  hl::click(row(EMAIL));
  settle();
  EXPECT_EQ(shown_messages(), std::vector<std::string>{"00AB"});
}

TEST_F(CollectionPanel, OutlookAwayAtOneSessionIsAskedAgainAtTheNext) {
  earlier_session();
  // The reachability check answers REFUSED and every other script answers empty, so no e-mail is
  // found this time.
  sim::world().child_answer = [](const sim::ChildRun& run) -> std::optional<std::string> {
    return run.arguments.back().find("REACHED") != std::string::npos ? "REFUSED" : "";
  };
  start();
  EXPECT_TRUE(logged("Outlook found 0 of this room's emails"));
  end_session("manual_release");
  // The next session asks again and finds the e-mail, so a refusal is not remembered.
  sim::world().child_answer = [](const sim::ChildRun& run) -> std::optional<std::string> {
    const std::string& script = run.arguments.back();
    if (script.find("REACHED") != std::string::npos) return "REACHED";
    return script.find("ROOM_EMAIL_SUBJECTS") != std::string::npos ? "FOUND 0 00AB 00CD" : "";
  };
  start();
  EXPECT_TRUE(logged("Outlook found 1 of this room's emails"));
  EXPECT_TRUE(row(EMAIL));
}

TEST_F(CollectionPanel, AFailingGatheringIsLoggedAndGivesNothing) {
  // The inputs point at a text file instead of a database. collection_for_room is called directly
  // here, not through a worker. It returns no items and logs the failure.
  CollectionInputs in = collection_inputs("plan budget", {"chrome.exe"});
  in.database = join_path(temp_dir(), "not-a-database.db");
  write_text(in.database, "this is not a database");
  earlier_session();
  GatheredCollection out = collection_for_room(in);
  EXPECT_TRUE(out.items.empty());
  bool failed = false;
  for (const auto& m : log_messages()) failed = failed || m.starts_with("Could not gather this room's collection: ");
  EXPECT_TRUE(failed);
}

// Ten documents at 1000+i seconds outrank everything else, with Doc9 at 1009 highest. The default
// cap keeps eight of them, Doc9 down to Doc2.
TEST_F(CollectionPanel, AtMostEightItemsAreGatheredMostTimeFirst) {
  const int64_t id = earlier_session();
  for (int i = 0; i < 10; ++i) {
    const std::string name = "Doc" + std::to_string(i) + ".docx";
    write_text(join_path(join_path(home, "Documents"), name), "x");
    save_interval(id, "winword.exe", name + " - Word", local_now_us(), local_now_us(), 1000 + i, std::nullopt);
  }
  sim::end_process(outlook);
  CollectionInputs in = collection_inputs("plan budget", {"winword.exe", "chrome.exe"});
  std::vector<std::string> names;
  for (const CollectionItem& item : collection_for_room(in).items) names.push_back(item.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Doc9.docx", "Doc8.docx", "Doc7.docx", "Doc6.docx", "Doc5.docx",
                                             "Doc4.docx", "Doc3.docx", "Doc2.docx"}));
  // Passing std::nullopt as the limit keeps all 12 items: ten documents, DOCUMENT and PAGE. "Long"
  // is too long and Outlook has ended.
  EXPECT_EQ(collection_for_room(in, std::nullopt).items.size(), 12u);
}

TEST_F(CollectionPanel, AScreenReaderReadsEveryRowWithItsTickAndCross) {
  earlier_session();
  config()["fold_webpages"] = true;
  start();
  ASSERT_TRUE(panel());
  // Checked again after unfolding, since the page rows appear only then.
  testing::expect_every_control_read(panel());
  // Each tick is a check box named by its row; each cross says what it dismisses.
  for (const std::string& name : {word(), DOCUMENT, chrome()}) {
    const tk::ElementId tick = tick_of(name);
    // Each tick is a check box named by its row's text, and each starts checked.
    EXPECT_EQ(tk::access::name(tick), name);
    EXPECT_EQ(tk::access::role(tick), tk::AccessRole::CheckBox);
    EXPECT_TRUE(tk::access::state(tick) & tk::access::CHECKED) << name;
  }
  EXPECT_TRUE(testing::seen_named(panel(), PERMANENT_DISMISS_TIP + ": " + DOCUMENT));
  // The chevron is named for the browser's pages and reports collapsed until it is activated.
  const tk::ElementId pages = testing::seen_named(panel(), "Pages in " + chrome());
  ASSERT_TRUE(pages);
  EXPECT_TRUE(tk::access::state(pages) & tk::access::COLLAPSED);
  ASSERT_TRUE(tk::activate(pages));
  EXPECT_TRUE(tk::access::state(pages) & tk::access::EXPANDED);
  EXPECT_TRUE(testing::seen_named(panel(), PAGE));
  testing::expect_every_control_read(panel());

  // Unticking the document alone leaves Word ticked, but only the page reaches the shell.
  ASSERT_TRUE(tk::activate(tick_of(DOCUMENT)));
  EXPECT_FALSE(tk::access::state(tick_of(DOCUMENT)) & tk::access::CHECKED);
  ASSERT_TRUE(tk::activate(testing::seen_named(panel(), RETRIEVAL_ENTER)));
  EXPECT_EQ(opened(), (std::vector<std::string>{PAGE_URL}));
}

}  // namespace
}  // namespace hushden
