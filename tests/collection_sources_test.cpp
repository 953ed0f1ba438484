// Finding earlier sessions' pages, documents and e-mails: the window titles, the
// history database, the browsers' history files, the document folders, Office's
// recent files and cache, Outlook through PowerShell, and what may be opened.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "base/paths.h"
#include "collection/panel.h"
#include "collection/retrieval.h"
#include "collection/titles.h"
#include "common/files.h"
#include "history/database.h"
#include "history/history.h"
#include "support/fixture.h"
#include "winlayer/sim/sim.h"

namespace hushden {
namespace {

namespace fs = std::filesystem;

// UTF-8 byte strings used to build window titles. The results are compared byte for byte, so these
// pieces check exactly which characters are kept and which are removed.
const std::string ZWSP = "\xE2\x80\x8B";
const std::string EM_DASH = "\xE2\x80\x94";
const std::string RTL = "\xD7\xAA\xD7\xA7\xD7\xA6\xD7\x99\xD7\x91";  // Hebrew "budget"
const std::string EMOJI = "\xF0\x9F\x93\x8A";

// page_from_title cuts the browser's name off after the last separator, " - " or a spaced em dash,
// and trims spaces around the page. So "Plan - Budget - Google Chrome" keeps "Plan - Budget". A
// bare browser name, an empty page, Chromium and Excel give nothing. The Edge case shows that a
// zero-width space inside the browser's name does not stop the match.
TEST(CollectionTitles, BrowserWindowsNamePages) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"  Budget - Google Chrome  ", "Budget"},
      {"Budget - Microsoft" + ZWSP + " Edge", "Budget"},
      {"Budget - Microsoft Edge", "Budget"},
      {"Budget " + EM_DASH + " Mozilla Firefox", "Budget"},
      {"Budget - Mozilla Firefox", "Budget"},
      {"Budget - Brave", "Budget"},
      {"Budget - Opera", "Budget"},
      {"Budget - Vivaldi", "Budget"},
      {"Plan - Budget - Google Chrome", "Plan - Budget"},
      {RTL + " " + EMOJI + " - Google Chrome", RTL + " " + EMOJI},
      {"Google Chrome", std::nullopt},
      {" - Google Chrome", std::nullopt},
      {"Budget - Chromium", std::nullopt},
      {"Budget.xlsx - Excel", std::nullopt},
      {"", std::nullopt},
  };
  // Streaming the title into each expectation names the failing case in the output.
  for (const auto& [title, page] : cases) EXPECT_EQ(page_from_title(title), page) << title;
}

// subject_from_title takes the part before " - Message (…)" or its Dutch form " - Bericht (…)",
// whatever the body format. Placeholder subjects, an empty subject and Outlook's main window give
// nothing.
TEST(CollectionTitles, MessageWindowsNameSubjects) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"Re: plan - Message (HTML)", "Re: plan"},
      {"Budget 'Q3' - Message (Plain Text)", "Budget 'Q3'"},
      {"Budget - Message (Rich Text)", "Budget"},
      {"Begroting - Bericht (HTML)", "Begroting"},
      {"Begroting - Bericht (Platte tekst)", "Begroting"},
      {"Untitled - Message (HTML)", std::nullopt},
      {"NAAMLOOS - Bericht (HTML)", std::nullopt},
      {" - Message (HTML)", std::nullopt},
      {"Inbox - me@example.com - Outlook", std::nullopt},
  };
  for (const auto& [title, subject] : cases) EXPECT_EQ(subject_from_title(title), subject) << title;
}

// document_from_title finds a file name with a document extension anywhere in the title. The name
// keeps spaces, brackets, commas, apostrophes and accented or right-to-left letters. When there
// are two names, the first is taken. Path parts, the emoji and a control byte are cut away
// together with what comes before them. An extension that runs on ("docx2"), a program's extension
// or a bare extension gives nothing.
TEST(CollectionTitles, EditorWindowsNameDocuments) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"Report final.docx - Word", "Report final.docx"},
      {"\xE2\x97\x8F notes.md - project - Visual Studio Code", "notes.md"},
      {"Budget.XLSX - Excel", "Budget.XLSX"},
      {"budget.pdf", "budget.pdf"},
      {"a.doc and b.docx - Word", "a.doc"},
      {"Q3 (draft) [v2], John's.pptx - PowerPoint", "Q3 (draft) [v2], John's.pptx"},
      {"Écrire résumé.odt - LibreOffice", "Écrire résumé.odt"},
      {RTL + ".docx - Word", RTL + ".docx"},
      {EMOJI + " plan.txt - Notepad", "plan.txt"},
      {"..\\..\\evil.docx - Word", "evil.docx"},
      {"report.docx2 - Word", std::nullopt},
      {"report.exe - Word", std::nullopt},
      {".docx", std::nullopt},
      {"Budget - Google Chrome", std::nullopt},
      {"bad\x01name.docx - Word", "name.docx"},
  };
  // In the huge case after the table, ".doc" is followed by more letters, so no extension ends
  // there and the result is nothing.
  for (const auto& [title, name] : cases) EXPECT_EQ(document_from_title(title), name) << title;
  // A huge title without a document is read through once, not once per character.
  EXPECT_EQ(document_from_title(std::string(100000, 'a') + ".doc" + std::string(100000, 'b')), std::nullopt);
}

// opening_address returns the text handed to the shell for an address, or nothing when the address
// may not be opened. http and https pages pass unchanged, with the scheme in any case. https links
// to .docx, .xlsx and .pptx are wrapped for the matching Office program, keeping the query and
// fragment. A local document must be an absolute drive path with backslashes and an allowed type.
// A NUL, a line break or the 100,020-character address gives nothing.
TEST(CollectionOpening, OnlyWebPagesAndLocalDocumentsAreOpened) {
  // This test has no fixture, so it clears the simulated world itself.
  sim::reset();
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"https://example.com/budget", "https://example.com/budget"},
      {"HTTP://example.com/", "HTTP://example.com/"},
      {"https://x.sharepoint.com/Report.docx?web=1#p", "ms-word:ofe|u|https://x.sharepoint.com/Report.docx?web=1#p"},
      {"https://x.sharepoint.com/Budget.XLSX", "ms-excel:ofe|u|https://x.sharepoint.com/Budget.XLSX"},
      {"https://x.sharepoint.com/Deck.pptx", "ms-powerpoint:ofe|u|https://x.sharepoint.com/Deck.pptx"},
      // Office edits only macro-free types, and only from https; the rest are web pages.
      {"https://x.sharepoint.com/Deck.pptm", "https://x.sharepoint.com/Deck.pptm"},
      {"https://x.sharepoint.com/Book.xlsm", "https://x.sharepoint.com/Book.xlsm"},
      {"https://x.sharepoint.com/Old.doc", "https://x.sharepoint.com/Old.doc"},
      {"http://intranet.example/Report.docx", "http://intranet.example/Report.docx"},
      // "|" separates the Office scheme's arguments: never inside an address it wraps.
      {"https://a.example/b.docx?x|y", std::nullopt},
      {"https://a.example/b.pdf?x|y", "https://a.example/b.pdf?x|y"},
      // A browser's address holds no white space, quote or control character.
      {"http://a b/", std::nullopt},
      {"https://a.example/\"b", std::nullopt},
      {"https://a.example/\tb", std::nullopt},
      {"https://a.example/\xC2\xA0" "b", std::nullopt},
      {"https://a.example/\xE2\x80\xA8" "b", std::nullopt},
      {"https://a.example/\x7F" "b", std::nullopt},
      {"https://a.example/\xC2\x80" "b", std::nullopt},
      {"https://a.example/\xC2\x85" "b", std::nullopt},
      {"https://a.example/\xC2\x9F", std::nullopt},
      {"https://a.example/\xC2\xA9", "https://a.example/\xC2\xA9"},
      {"C:\\Users\\me\\\xC2\x9B" "a.docx", std::nullopt},
      // A local document is a drive's path with backslashes, as Windows will read it.
      {"C:/x.pdf", std::nullopt},
      {"C:\\Users/me\\x.pdf", std::nullopt},
      {"C:x.pdf", std::nullopt},
      {"\\\\?\\C:\\x.pdf", std::nullopt},
      {"\\\\.\\C:\\x.pdf", std::nullopt},
      {"C:\\Users\\me\\x.pdf.", std::nullopt},
      {"C:\\Users\\me\\x.pdf ", std::nullopt},
      {"C:\\Users\\me.\\x.pdf", std::nullopt},
      {"C:\\Users\\me\\\\x.pdf", std::nullopt},
      {"C:\\Users\\me\\a\"b.pdf", std::nullopt},
      {"C:\\Users\\me\\x.pdf:Zone.Identifier", std::nullopt},
      {"C:\\Users\\me\\run.exe", std::nullopt},
      {"C:\\Users\\me\\run.bat", std::nullopt},
      {"C:\\Users\\me\\page.hta", std::nullopt},
      {"https://example.com/report.pdf", "https://example.com/report.pdf"},
      {"https://example.com/?file=a.docx", "https://example.com/?file=a.docx"},
      {"C:\\Users\\me\\Documents\\Budget.xlsx", "C:\\Users\\me\\Documents\\Budget.xlsx"},
      {"C:\\Users\\me\\Documents\\notes", std::nullopt},
      {"C:\\Users\\me\\Downloads\\setup.exe", std::nullopt},
      {"C:\\Users\\me\\Desktop\\Budget.docx.lnk", std::nullopt},
      {"C:\\Users\\me\\run.docx:stream.exe", std::nullopt},
      {"C:\\Users\\me\\a.exe:evil.docx", std::nullopt},
      {"\\\\server\\share\\Budget.docx", std::nullopt},
      {"//server/share/Budget.docx", std::nullopt},
      {"file://server/share/Budget.docx", std::nullopt},
      {"file:///C:/Windows/System32/calc.exe", std::nullopt},
      {"javascript:alert(1)//.docx", std::nullopt},
      {"Budget.docx", std::nullopt},
      {std::string("https://example.com/a\0b", 23), std::nullopt},
      {"https://example.com/a\nb", std::nullopt},
      {"https://example.com/" + std::string(100000, 'a'), std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [address, target] : cases) EXPECT_EQ(opening_address(address), target) << address;
#ifdef _WIN32
  // The current drive's root is no local document (elsewhere "/" starts this host's own paths).
  EXPECT_EQ(opening_address("/x.pdf"), std::nullopt);
#endif

  // The kind logged reads schemes without regard to case, as the opening does.
  const std::vector<std::pair<std::string, std::string>> kinds = {
      {"HTTPS://a.example/", "a web page"},         {"https://a.example/", "a web page"},
      {"ms-word:ofe|u|https://a/b.docx", "a cloud document"}, {"C:\\d\\Report.PDF", "a pdf file"},
      {"outlook-message:00AB|00CD", "an email"},    {"C:\\d\\notes", "a plain file"}};
  // kind_of_address names an address's type for the log: a web page, an Office link, a pdf file
  // (".PDF" in any case), an Outlook message, or a plain file when there is no extension.
  for (const auto& [address, kind] : kinds) EXPECT_EQ(kind_of_address(address), kind) << address;

  // offerable_address accepts an Outlook message address only as two hex ids joined by "|". One
  // id, a non-hex id, or text after the second id is refused.
  EXPECT_TRUE(offerable_address("outlook-message:00AB|00CD"));
  EXPECT_FALSE(offerable_address("outlook-message:00AB"));
  EXPECT_FALSE(offerable_address("outlook-message:00AB|zz"));
  EXPECT_FALSE(offerable_address("outlook-message:00AB|00CD & calc"));
}

// A history database, the user's profile folders and a clean Outlook probe.
class CollectionSources : public testing::ProgramTest {
 protected:
  // Each test gets a fresh history database, a cleared memory of Outlook's last answer, and a home
  // folder inside its temporary folder. The simulated USERPROFILE and LOCALAPPDATA point at that
  // home folder, so the files the tests create sit where the code under test looks.
  void SetUp() override {
    ProgramTest::SetUp();
    init_db();
    reset_retrieval_state();
    home = join_path(temp_dir(), "home");
    local = join_path(join_path(home, "AppData"), "Local");
    make_folders(home);
    make_folders(local);
    sim::world().environment["USERPROFILE"] = home;
    sim::world().environment["LOCALAPPDATA"] = local;
    // The Outlook tests expect PowerShell under this Windows folder.
    sim::world().environment["SystemRoot"] = "C:\\Windows";
  }
  // Clears the retrieval state again so an Outlook answer from this test does not carry over. It
  // also puts back the real process variables changed by use_own_temporary_folder, before the base
  // fixture tears down.
  void TearDown() override {
    reset_retrieval_state();
    for (const auto& [name, value] : saved_env) set_env(name, value);
    ProgramTest::TearDown();
  }
  // Starts a session with the given intention and returns its id, which the recorded_* functions
  // take as one of the sessions to read.
  int64_t session(const std::string& intention = "plan budget") {
    return log_session_start(intention, 30, std::nullopt);
  }
  // Stores one interval with start and end both at the current time. Its seconds argument, not the
  // timestamps, is the duration the collectors add up.
  void seen(int64_t id, const std::string& process, const std::string& title, double seconds) {
    save_interval(id, process, title, local_now_us(), local_now_us(), seconds, std::nullopt);
  }
  std::string db() const { return paths().DB_PATH; }
  // A browser's history file in its own schema, with (title, url, last visit) rows.
  std::string history_file(const std::string& place,
                           const std::vector<std::tuple<std::string, std::string, int64_t>>& rows,
                           const std::string& profile = "Default") {
    // The file goes to LOCALAPPDATA, then place, then profile, then History, so a profile other
    // than "Default" can be tested, as Edge's "Profile 1" is.
    std::string folder = join_path(join_path(local, place), profile);
    make_folders(folder);
    std::string path = join_path(folder, "History");
    // Opening a Database on a new path creates the file, with a urls table using the browser's
    // column names.
    Database h(path);
    h.exec("CREATE TABLE urls (id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR, "
           "visit_count INTEGER DEFAULT 0, last_visit_time INTEGER NOT NULL)");
    // Each row binds title, address and visit time as given. last_visit_time must always be set
    // because the column is NOT NULL.
    for (const auto& [title, url, when] : rows)
      h.prepare("INSERT INTO urls (title, url, last_visit_time) VALUES (?, ?, ?)").bind(1, title).bind(2, url).bind(3, when).run();
    return path;
  }
  // A file under the home folder, its path given in parts.
  std::string document(std::initializer_list<std::string> parts) {
    std::string path = home;
    for (const std::string& part : parts) path = join_path(path, part);
    make_folders(parent_folder(path));
    write_text(path, "x");
    return path;
  }
  // The files left in the temporary folder, which is the test's own while it runs.
  std::vector<std::string> temporary_files() {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(to_path(own_temp))) out.push_back(path_text(e.path().filename()));
    return out;
  }
  // Points the real process's TMPDIR, TMP and TEMP at a new folder inside the test's temporary
  // folder. Temporary copies made while reading history then land where temporary_files can see
  // them. Each earlier value, or its absence, goes into saved_env for TearDown.
  void use_own_temporary_folder() {
    own_temp = join_path(temp_dir(), "tmp");
    make_folders(own_temp);
    for (const char* name : {"TMPDIR", "TMP", "TEMP"}) {
      const char* was = std::getenv(name);
      saved_env.emplace_back(name, was ? std::optional<std::string>(was) : std::nullopt);
      set_env(name, own_temp);
    }
  }
  // Sets or removes a variable of the real process. On Windows, _putenv_s with an empty value
  // removes it; elsewhere unsetenv does.
  static void set_env(const char* name, const std::optional<std::string>& value) {
#ifdef _WIN32
    _putenv_s(name, value ? value->c_str() : "");
#else
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
#endif
  }
  // The folder listed by temporary_files; empty unless use_own_temporary_folder ran.
  std::string own_temp;
  // Variable names with their earlier values, replayed in order by TearDown.
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_env;
  // home is the simulated profile folder, and local is its AppData\Local.
  std::string home, local;
};

using Found = std::vector<FoundItem>;

// recorded_pages adds up a page's seconds per browser process across the given sessions and lists
// pages by total, longest first. Budget in chrome.exe has 200 + 200 = 400 over sessions a and b
// and is listed. Forecast has 200 in Chrome and 200 in Edge, which are not joined. The 100 seconds
// under "Chrome.exe" and "BUDGET" do not join Budget's 400. With session a alone, Budget's 200 is
// too little.
TEST_F(CollectionSources, PagesAddUpOverSessionsButNotOverBrowsers) {
  const int64_t a = session(), b = session();
  seen(a, "chrome.exe", "Budget - Google Chrome", 200);
  seen(b, "chrome.exe", "Budget - Google Chrome", 200);  // 400 over two sessions
  seen(a, "chrome.exe", "Forecast - Google Chrome", 200);
  seen(a, "msedge.exe", "Forecast - Microsoft Edge", 200);  // 200 in each browser: neither counts
  seen(a, "Chrome.exe", "BUDGET - Google Chrome", 100);      // the same page, spelled otherwise
  seen(a, "firefox.exe", "Taxes " + EM_DASH + " Mozilla Firefox", 900);
  seen(a, "winword.exe", "Long - Google Chrome", 900);  // not a browser
  seen(a, "chrome.exe", "Google Chrome", 900);
  EXPECT_EQ(recorded_pages(db(), {a, b}),
            (Found{{"Taxes", "firefox.exe", 900}, {"Budget", "chrome.exe", 400}}));
  EXPECT_EQ(recorded_pages(db(), {a}), (Found{{"Taxes", "firefox.exe", 900}}));
  // With no session ids, the function returns empty without opening the file. With an id, a
  // missing database raises DatabaseError rather than giving an empty list.
  EXPECT_TRUE(recorded_pages(join_path(temp_dir(), "missing.db"), {}).empty()) << "no ids: the file is not opened";
  EXPECT_THROW(recorded_pages(join_path(temp_dir(), "missing.db"), {a}), DatabaseError);
}

// recorded_documents takes a document's name from any process's window title in the given sessions
// and orders by seconds, longest first. Even counted together, Budget.xlsx's two titles give only
// 299 + 1 = 300 seconds and stay out, while notes.md's 400 gets in. "Document1" has no extension,
// and Other.docx belongs to a session not asked for.
TEST_F(CollectionSources, DocumentsFromAnyProcessInTheOrderOfTheirTime) {
  const int64_t a = session(), other = session("write");
  seen(a, "winword.exe", "Report final.docx - Word", 500);
  seen(a, "code.exe", "\xE2\x97\x8F notes.md - project - Visual Studio Code", 400);
  seen(a, "excel.exe", "Budget.xlsx - Excel", 299);
  seen(a, "excel.exe", "Budget.xlsx - Excel [Compatibility Mode]", 1);  // same document, another title
  seen(a, "winword.exe", "Document1 - Word", 900);
  seen(other, "winword.exe", "Other.docx - Word", 900);
  EXPECT_EQ(recorded_documents(db(), {a}), (Found{{"Report final.docx", "winword.exe", 500},
                                                  {"notes.md", "code.exe", 400}}));
}

// recorded_emails keeps a subject only if its window was still open when the latest session
// holding it ended, and sums its seconds over all given sessions. "Re: plan" is open at the end of
// latest and gets 40 + 40 = 80. "Closed later" was open only at the end of first. "Brief", with 20
// seconds, stays out although it was open. "Untitled" gives no subject.
TEST_F(CollectionSources, EmailsCountOnlyWhenLeftOpenAtTheEndOfTheirLatestSession) {
  const int64_t first = session(), latest = session();
  seen(first, "outlook.exe", "Re: plan - Message (HTML)", 40);
  seen(latest, "outlook.exe", "Re: plan - Message (HTML)", 40);
  seen(first, "outlook.exe", "Closed later - Message (HTML)", 90);
  seen(latest, "outlook.exe", "Closed later - Message (HTML)", 90);
  seen(latest, "outlook.exe", "Brief - Message (HTML)", 20);
  seen(latest, "outlook.exe", "Untitled - Message (HTML)", 90);
  save_open_at_end(first, {{"outlook.exe", "Closed later - Message (HTML)"}});
  save_open_at_end(latest, {{"outlook.exe", "Re: plan - Message (HTML)"},
                            {"outlook.exe", "Brief - Message (HTML)"},
                            {"outlook.exe", "Untitled - Message (HTML)"}});
  EXPECT_EQ(recorded_emails(db(), {first, latest}), (Found{{"Re: plan", "outlook.exe", 80}}));

  // Without the open_at_end table, the function gives an empty list, not an error.
  Database(db()).exec("DROP TABLE open_at_end");
  EXPECT_TRUE(recorded_emails(db(), {first, latest}).empty());
}

// locate_pages looks up titles in each browser's History file under LOCALAPPDATA, in any profile
// shown here, comparing titles trimmed and without case. Within a file the latest visit wins: "
// budget " at 2 beats "Budget" at 1. javascript: and file: addresses are not returned. A
// 100,000-character address is found but refused by opening_address.
TEST_F(CollectionSources, PagesAreFoundInEveryBrowsersHistoryTheLatestVisitWinning) {
  // Temporary copies of history files land in a folder the test can list.
  use_own_temporary_folder();
  history_file("Google\\Chrome\\User Data",
               {{"Budget", "https://old.example/budget", 1}, {" budget ", "https://new.example/budget", 2},
                {"Script", "javascript:alert(1)", 3}, {"Local", "file:///C:/Windows/calc.exe", 4},
                {"Huge", "https://example.com/" + std::string(100000, 'x'), 5}});
  history_file("Microsoft\\Edge\\User Data", {{"Forecast", "https://edge.example/forecast", 1}}, "Profile 1");
  // The last file read (Brave after Chrome) decides a title both know.
  history_file("BraveSoftware\\Brave-Browser\\User Data", {{"BUDGET", "https://brave.example/budget", 0}});
  // A history file held with a write lock by its browser, and one that is no database.
  std::string locked = history_file("Vivaldi\\User Data", {{"Notes", "https://vivaldi.example/notes", 1}});
  // A second connection holds BEGIN EXCLUSIVE with an uncommitted row, as a running browser may.
  // The lookup still returns the other browsers' pages and never that row.
  Database holder(locked);
  holder.exec("BEGIN EXCLUSIVE");
  holder.exec("INSERT INTO urls (title, url, last_visit_time) VALUES ('Uncommitted', 'https://x.example/', 9)");
  // A Vivaldi profile whose History holds plain text. It does not stop Chrome's, Edge's or Brave's
  // files from being read.
  const std::string damaged = join_path(join_path(local, "Vivaldi\\User Data"), "Profile 2");
  make_folders(damaged);
  write_text(join_path(damaged, "History"), "not a database at all");

  Locations found = locate_pages({"Budget", "Forecast", "Script", "Local", "Huge", "Notes", "Uncommitted", "Unknown"});
  EXPECT_EQ(found["Budget"], "https://brave.example/budget");
  EXPECT_EQ(found["Forecast"], "https://edge.example/forecast");
  EXPECT_EQ(found.count("Script"), 0u);
  EXPECT_EQ(found.count("Local"), 0u);
  EXPECT_EQ(found.count("Unknown"), 0u);
  EXPECT_EQ(found.count("Uncommitted"), 0u) << "only what the browser committed is read";
  EXPECT_FALSE(opening_address(found["Huge"])) << "found, but too long to be handed to the shell";
  EXPECT_TRUE(temporary_files().empty()) << "every temporary copy is deleted";
  // Rolling back releases the lock taken before the lookup.
  holder.exec("ROLLBACK");
}

// locate searches the profile's folders first, comparing names without case ("budget.xlsx" finds
// Budget.xlsx). It descends into subfolders, except those starting with a full stop, and meets
// Documents before Downloads. Other names come from Office's recent-file lists in the registry,
// then from addresses in the Office file cache.
TEST_F(CollectionSources, DocumentsComeFromTheFoldersThenOfficesListsThenItsCache) {
  const std::string in_documents = document({"Documents", "Budget.xlsx"});
  document({"Downloads", "Budget.xlsx"});         // a later folder: the first path met wins
  document({"Documents", ".hidden", "Secret.docx"});  // folders starting with a full stop are skipped
  const std::string deep = document({"Desktop", "sub", "deeper", "Deep Plan.docx"});
  // An opened attachment met first in a folder is passed over for Office's list.
  document({"Documents", "INetCache", "Content.Outlook", "X", "Memo.docx"});
  const std::string from_mru = document({"Elsewhere", "Memo.docx"});
  const std::string weird = document({"Documents", "a & b %41 'q'.docx"});

  // Recent-file values hold bracketed fields, then "*", then the location. Item 3 points at a file
  // that does not exist and Item 4 at a folder. Items 5 and 6 are binary and DWORD values. None of
  // these four yields a name.
  const std::string mru = "HKCU\\Software\\Microsoft\\Office\\16.0\\Word\\User MRU\\ADAL_1\\File MRU";
  sim::set_registry_text(mru, "Item 2", "[F00000000][T01D9]*" + from_mru);
  sim::set_registry_text(mru, "Item 3", "[F00000000][T01D9]*C:%5CGone%5CMissing.docx");
  sim::set_registry_text(mru, "Item 4", "[F00000000]*C:\\Folder\\");
  sim::set_registry_value(mru, "Item 5", {sim::REG_BINARY, std::string("\x01\x02\x00\x03", 4)});
  sim::set_registry_value(mru, "Item 6", {sim::REG_DWORD, std::string("\x01\x00\x00\x00", 4)});
  // Another program's list under another account key is read as well.
  sim::set_registry_text("HKCU\\Software\\Microsoft\\Office\\16.0\\Excel\\User MRU\\LiveId_2\\File MRU", "Item 1",
                         "[F00000000]*https://d.docs.live.net/abc/Shared%20Sheet.xlsx");

  // The cache folder "0" under Office's OfficeFileCache in LOCALAPPDATA.
  const std::string cache = join_path(join_path(local, "Microsoft\\Office\\16.0\\OfficeFileCache"), "0");
  make_folders(cache);
  std::string utf16;
  // Builds UTF-16LE text by following each ASCII byte with a zero byte.
  for (char c : std::string("<u>https://x.sharepoint.com/sites/t/Deck.pptx</u>")) utf16 += std::string{c, '\0'};
  // The explicit length 60 keeps the leading NUL and exactly the whole first literal; that address
  // ends at the quote. The three spellings of report.docx check which spelling is returned.
  write_text(join_path(cache, "FSD-1.C4"),
             std::string("\x00\xFF junk https://x.sharepoint.com/sites/t/report.docx\" more  ", 60) + utf16 +
                 " https://x.sharepoint.com/sites/t/Report.docx and https://x.sharepoint.com/sites/t/report.docx");
  // A file beside FSD-1.C4 with another name is not read, so Ignored.docx stays unfound.
  write_text(join_path(cache, "ignored.txt"), "https://x.sharepoint.com/sites/t/Ignored.docx");

  // The result's keys are the names as asked, so the checks below use the asked spelling.
  Locations found = locate({"budget.xlsx", "Secret.docx", "Deep Plan.docx", "Memo.docx", "Missing.docx",
                            "Shared Sheet.xlsx", "report.docx", "Deck.pptx", "Ignored.docx", "A & B %41 'Q'.docx"});
  EXPECT_EQ(found["budget.xlsx"], in_documents);
  EXPECT_EQ(found.count("Secret.docx"), 0u);
  EXPECT_EQ(found["Deep Plan.docx"], deep);
  EXPECT_EQ(found["Memo.docx"], from_mru);
  EXPECT_EQ(found.count("Missing.docx"), 0u) << "a remembered file that is gone";
  EXPECT_EQ(found["Shared Sheet.xlsx"], "https://d.docs.live.net/abc/Shared%20Sheet.xlsx")
      << "the name decoded, the address kept as a browser takes it";
  EXPECT_EQ(found["report.docx"], "https://x.sharepoint.com/sites/t/Report.docx") << "the properly cased spelling";
  EXPECT_EQ(found["Deck.pptx"], "https://x.sharepoint.com/sites/t/Deck.pptx") << "from UTF-16 text";
  EXPECT_EQ(found.count("Ignored.docx"), 0u);
  EXPECT_EQ(found["A & B %41 'Q'.docx"], weird) << "names compare without case, nothing in them decoded";
}

TEST_F(CollectionSources, PlacesThatMayNotBeOpenedAreNeverLookedAt) {
  // Each names a file that exists here; a network or unopenable path is passed over
  // before the disk is asked (asking for \\host\share\x.docx reaches that host).
  // "//" followed by a path of this host is the same file to it, and a network path
  // to Windows.
  const std::string shared = document({"Shared", "Minutes.docx"});
  // This local variable shadows the fixture's local folder inside the test.
  const std::string local = document({"Elsewhere", "Minutes.docx"});
  const std::string mru = "HKCU\\Software\\Microsoft\\Office\\16.0\\Word\\User MRU\\ADAL_1\\File MRU";
  // Word's entry puts "/" before the existing file's path. Only the Excel entry's plain path comes
  // back.
  sim::set_registry_text(mru, "Item 1", "[F00000000]*/" + shared);
  sim::set_registry_text("HKCU\\Software\\Microsoft\\Office\\16.0\\Excel\\User MRU\\ADAL_1\\File MRU", "Item 1",
                         "[F00000000]*" + local);
  EXPECT_EQ(locate({"Minutes.docx"}), (Locations{{"Minutes.docx", local}}));
}

// locate_pages must also see rows that are still in the -wal file.
TEST_F(CollectionSources, OnlyTheWantedTitlesAreReadWithTheVisitsNotYetWrittenBack) {
  use_own_temporary_folder();
  const std::string path = history_file("Google\\Chrome\\User Data",
                                        {{"\xC3\x89" "crire - Plan", "https://old.example/ecrire", 1},
                                         {"Other", "https://other.example/", 2}});
  // The browser keeps its history in write-ahead mode: recent visits wait in the
  // "-wal" file beside it while the browser runs.
  Database browser(path);
  // WAL mode with automatic checkpoints off keeps the two new rows in History-wal rather than in
  // History.
  browser.exec("PRAGMA journal_mode=WAL");
  browser.exec("PRAGMA wal_autocheckpoint=0");
  browser.prepare("INSERT INTO urls (title, url, last_visit_time) VALUES (?, ?, 3)")
      .bind(1, "Fresh")
      .bind(2, "https://fresh.example/")
      .run();
  browser.prepare("INSERT INTO urls (title, url, last_visit_time) VALUES (?, ?, 4)")
      .bind(1, " \xC3\xA9" "CRIRE - plan ")
      .bind(2, "https://new.example/ecrire")
      .run();
  // Proves the rows are waiting in the -wal file. browser stays open to the end, because closing
  // SQLite's last connection may checkpoint the rows and delete that file.
  ASSERT_TRUE(file_exists(path + "-wal"));

  // " \xC3\xA9CRIRE - plan " at time 4 matches the asked title after trimming and lower-casing,
  // and beats the older row at time 1.
  Locations found = locate_pages({"Fresh", "\xC3\xA9" "crire - Plan"});
  EXPECT_EQ(found, (Locations{{"Fresh", "https://fresh.example/"},
                              {"\xC3\xA9" "crire - Plan", "https://new.example/ecrire"}}))
      << "titles compared trimmed and in lower case, letters of any script";
  EXPECT_TRUE(temporary_files().empty());
}

// ---- Outlook through PowerShell ---------------------------------------------------------------

// A fake PowerShell that answers the probe, the search and the opening as given.
class CollectionOutlook : public CollectionSources {
 protected:
  // Installs a child_answer that picks a reply by the script, which is the last argument. A script
  // containing REACHED is the probe, one containing ROOM_EMAIL_SUBJECTS is the search, and any
  // other is the opening. The strings are captured by value because the lambda runs after answer
  // returns.
  void answer(std::string probe, std::string search, std::string shown = "SHOWN") {
    sim::world().child_answer = [=](const sim::ChildRun& run) -> std::optional<std::string> {
      const std::string& script = run.arguments.back();
      if (script.find("REACHED") != std::string::npos) return probe;
      if (script.find("ROOM_EMAIL_SUBJECTS") != std::string::npos) return search;
      return shown;
    };
  }
  // Looks up a variable passed to the child. Returning "<unset>" makes a missing variable fail its
  // comparison with a readable value.
  std::string env(const sim::ChildRun& run, const std::string& name) {
    for (const auto& [n, v] : run.extra_environment)
      if (n == name) return v;
    return "<unset>";
  }
};

// Each search line "FOUND index entry store" gives an address to the subject at that index in the
// list. Here indexes 2 and 0 are taken. An index out of range, a non-number, a missing or extra
// field, a non-hex id and other lines are skipped. The empty subject at index 1 gets no address.
TEST_F(CollectionOutlook, SearchesThroughTheEnvironmentAndReadsFoundLines) {
  answer("REACHED\r\n",
         "FOUND 2 00AB 00CD\r\nFOUND 0 0A0B 0C0D\r\nFOUND 7 00AB 00CD\r\nFOUND x 1 2\r\nFOUND 1 00AB\r\n"
         "FOUND 0 00AB 00CD extra\r\nFOUND 0 ZZ 00CD\r\nwarning: something\r\n");
  const std::vector<std::string> subjects = {"Re: 'plan'", "", "Budget\"; Remove-Item C:\\ -Recurse #"};
  Locations found = locate_emails(subjects);
  EXPECT_EQ(found, (Locations{{"Re: 'plan'", "outlook-message:0A0B|0C0D"},
                              {subjects[2], "outlook-message:00AB|00CD"}}));
  const auto& runs = sim::world().child_runs;
  // One run for the probe and one for the search.
  ASSERT_EQ(runs.size(), 2u);
  for (const auto& run : runs) {
    EXPECT_EQ(run.program, "C:\\Windows\\System32\\WindowsPowerShell\\v1.0\\powershell.exe");
    EXPECT_EQ(run.arguments.size(), 6u);
    EXPECT_EQ(run.arguments[4], "-Command");
    // Subjects reach PowerShell only through the environment, so their quotes and commands never
    // become part of the script's text.
    EXPECT_EQ(run.arguments.back().find("plan"), std::string::npos) << "no subject in the script's text";
    EXPECT_EQ(run.arguments.back().find("Remove-Item"), std::string::npos);
  }
  // Subjects are joined with "\n". The empty one keeps its empty line, so the later indexes still
  // line up.
  EXPECT_EQ(env(runs[1], "ROOM_EMAIL_SUBJECTS"), "Re: 'plan'\n\n" + subjects[2]);
}

// A subject holding a line break is sent as an empty line, so "Second" stays at index 1. The FOUND
// line for index 2 falls on the blanked "Third\r" and is dropped. Output using "\n" alone is read
// too.
TEST_F(CollectionOutlook, SubjectsWithLineBreaksKeepTheOthersInPlace) {
  answer("REACHED", "FOUND 1 00AB 00CD\nFOUND 2 0E0F 0A0B");
  Locations found = locate_emails({"Two\nlines", "Second", "Third\r"});
  EXPECT_EQ(found, (Locations{{"Second", "outlook-message:00AB|00CD"}}));
  EXPECT_EQ(env(sim::world().child_runs.back(), "ROOM_EMAIL_SUBJECTS"), "\nSecond\n");
}

// A refusal is remembered: the second call gets nothing though Outlook now answers, and child_runs
// holds only the first probe. ask_outlook_again_if_it_was_away drops a no, so the next call probes
// and searches (runs 2 and 3). After a yes it asks nothing, so the count stays at 3.
TEST_F(CollectionOutlook, ANoIsKeptUntilTheNextSessionAYesForTheRun) {
  answer("REFUSED", "FOUND 0 00AB 00CD");
  EXPECT_TRUE(locate_emails({"Re: plan"}).empty());
  answer("REACHED", "FOUND 0 00AB 00CD");  // Outlook started later
  EXPECT_TRUE(locate_emails({"Re: plan"}).empty());
  EXPECT_FALSE(outlook_reachable());
  EXPECT_EQ(sim::world().child_runs.size(), 1u);
  EXPECT_TRUE(locate_emails({}).empty());

  ask_outlook_again_if_it_was_away();  // the next session
  EXPECT_EQ(locate_emails({"Re: plan"}), (Locations{{"Re: plan", "outlook-message:00AB|00CD"}}));
  answer("REFUSED", "");
  ask_outlook_again_if_it_was_away();
  EXPECT_TRUE(outlook_reachable()) << "a yes is not asked again";
  EXPECT_EQ(sim::world().child_runs.size(), 3u);
}

// Text on standard error is not mixed into the answers, so the probe, the search and the opening
// all succeed.
TEST_F(CollectionOutlook, WarningsOnStandardErrorNeverSpoilTheAnswer) {
  answer("REACHED", "FOUND 0 00AB 00CD", "SHOWN");
  sim::world().child_error_output = [](const sim::ChildRun&) {
    return std::string("WARNING: The names of some imported commands include unapproved verbs.\r\n");
  };
  EXPECT_TRUE(outlook_reachable());
  EXPECT_EQ(locate_emails({"Re: plan"}), (Locations{{"Re: plan", "outlook-message:00AB|00CD"}}));
  EXPECT_TRUE(show_message("outlook-message:00AB|00CD"));
}

// The run's first probe waits up to OUTLOOK_PROBE_COLD_SECONDS, and later ones wait
// OUTLOOK_PROBE_SECONDS. cold_start_ms is 2 seconds past the short limit, and the assertion holds
// it within the cold one. So the same delay passes a first probe and fails a later one.
TEST_F(CollectionOutlook, TheRunsFirstProbeHasTimeForPowerShellsColdStart) {
  const int cold_start_ms = (OUTLOOK_PROBE_SECONDS + 2) * 1000;
  ASSERT_LT(cold_start_ms, OUTLOOK_PROBE_COLD_SECONDS * 1000);
  answer("REACHED", "");
  sim::world().child_run_ms = cold_start_ms;
  EXPECT_TRUE(outlook_reachable());

  // A later probe (Outlook was away at first) finds PowerShell warm: the shorter limit.
  reset_retrieval_state();
  sim::world().child_run_ms = 0;
  answer("REFUSED", "");
  EXPECT_FALSE(outlook_reachable());
  ask_outlook_again_if_it_was_away();
  answer("REACHED", "");
  sim::world().child_run_ms = cold_start_ms;
  EXPECT_FALSE(outlook_reachable());
}

// Each pair fails somewhere: an empty search, a garbled search, an empty probe, or a probe with a
// trailing space paired with a line holding one id. The state is reset before each pair, so every
// probe is a first probe.
TEST_F(CollectionOutlook, AFailingOrSlowPowerShellFindsNothing) {
  const std::vector<std::pair<std::string, std::string>> answers = {
      {"REACHED", ""}, {"REACHED", "\xFF\xFE garbage \x01"}, {"", "FOUND 0 00AB 00CD"}, {"REACHED ", "FOUND 0 00AB"}};
  for (const auto& [probe, search] : answers) {
    reset_retrieval_state();
    answer(probe, search);
    EXPECT_TRUE(locate_emails({"Re: plan"}).empty()) << probe << " / " << search;
  }
  // Past the search's time limit nothing is read, even what was printed.
  reset_retrieval_state();
  answer("REACHED", "FOUND 0 00AB 00CD");
  EXPECT_TRUE(outlook_reachable());
  // One millisecond past EMAIL_FIND_SECONDS.
  sim::world().child_run_ms = EMAIL_FIND_SECONDS * 1000 + 1;
  EXPECT_TRUE(locate_emails({"Re: plan"}).empty());
  // A probe that does not answer in time counts as no Outlook.
  reset_retrieval_state();
  // One millisecond past the cold limit, on a fresh run's first probe.
  sim::world().child_run_ms = OUTLOOK_PROBE_COLD_SECONDS * 1000 + 1;
  EXPECT_FALSE(outlook_reachable());
}

// show_message passes the entry and store ids in ROOM_EMAIL_ENTRY and ROOM_EMAIL_STORE, not in the
// script, and runs no probe first, so the REFUSED probe answer plays no part. It is true only when
// the opening answers SHOWN, with a trailing line break allowed.
TEST_F(CollectionOutlook, ShowingAMessageHandsItsIdsOverInTheEnvironment) {
  answer("REFUSED", "", "SHOWN\r\n");
  EXPECT_TRUE(show_message("outlook-message:00AB|00CD"));
  const sim::ChildRun& run = sim::world().child_runs.back();
  EXPECT_EQ(env(run, "ROOM_EMAIL_ENTRY"), "00AB");
  EXPECT_EQ(env(run, "ROOM_EMAIL_STORE"), "00CD");
  EXPECT_EQ(run.arguments.back().find("00AB"), std::string::npos);
  EXPECT_EQ(sim::world().child_runs.size(), 1u) << "opening does not ask the probe";

  // An answer other than SHOWN, such as an exception's text, makes show_message false.
  answer("REFUSED", "", "Exception calling GetItemFromID");
  EXPECT_FALSE(show_message("outlook-message:00AB|00CD"));
  const size_t runs = sim::world().child_runs.size();
  for (const char* bad : {"outlook-message:00AB", "outlook-message:|00CD", "outlook-message:0A'; calc|00", "https://x/"})
    EXPECT_FALSE(show_message(bad)) << bad;
  EXPECT_EQ(sim::world().child_runs.size(), runs) << "a malformed address never reaches PowerShell";
}

}  // namespace
}  // namespace hushden
