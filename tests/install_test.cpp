/*
 * Tests how the packaged program sets up starting at login, asks its first-run questions, keeps
 * its Start menu entry and login start pointing at the current executable, lists itself in
 * Installed apps and uninstalls, all against a simulated Windows world and a headless toolkit. The
 * Install fixture builds a frozen layout in the temp folder with its own roaming and desktop
 * folders and resets login and uninstall state. Uninstalling builds on it: it lists the program,
 * makes three shortcuts and a data file, and opens the uninstall window. Background work finishes
 * through collect, which waits for workers and then advances the UI clock so their answers are
 * taken in, so tests call it after each step that hands work to a worker. task_scheduler scripts
 * the elevation prompt and the answers of child processes, and records what was run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "app/startup.h"
#include "base/worker.h"
#include "base/paths.h"
#include "catalogue/lnk.h"
#include "common/files.h"
#include "common/utf8.h"
#include "install/login.h"
#include "install/startup.h"
#include "install/uninstall.h"
#include "session/screen.h"
#include "session/state.h"
#include "settings/appconfig.h"
#include "support/fixture.h"
#include "toolkit/headless/headless.h"
#include "toolkit/toolkit.h"
#include "tray/instance.h"
#include "winlayer/sim/sim.h"

namespace hushden {
namespace {

namespace hl = tk::headless;

// Registry path of the listing with the current-user hive in front, in the form that
// deny_registry_key and set_registry_text are given below.
const std::string UNINSTALL_PATH = std::string("HKCU\\") + UNINSTALL_KEY;

// The packaged build in the test's folder, with its own Start menu and desktop.
class Install : public testing::RoomTest {
 protected:
  // Making program/_internal before resolve_paths gives the paths of a packaged build, which the
  // FROZEN assertion checks; tests that need a development build remove that folder and resolve
  // again. The executable, APPDATA and the desktop folder all point into the temp folder, and
  // login and uninstall state are reset so nothing carries over between tests.
  void SetUp() override {
    RoomTest::SetUp();
    make_folders(join_path(join_path(temp_dir(), "program"), "_internal"));
    resolve_paths();
    ASSERT_TRUE(paths().FROZEN);
    exe = sim::world().executable_path;
    sim::world().environment["APPDATA"] = join_path(temp_dir(), "roaming");
    sim::world().desktop_folder = join_path(temp_dir(), "desktop");
    make_folders(*sim::world().desktop_folder);
    reset_login_state();
    reset_uninstall_state();
  }
  void TearDown() override {
    // Workers are waited for, up to 30000 ms, before the base teardown runs, so no background step
    // outlives the test; uninstall state is then reset once more.
    ASSERT_TRUE(wait_for_workers(30000));
    reset_uninstall_state();
    RoomTest::TearDown();
  }
  // Lets the workers finish and the UI loop collect their answers.
  void collect() {
    ASSERT_TRUE(wait_for_workers(30000));
    // Advancing by the worker collect interval gives the UI loop one turn to take in finished
    // work; tests call collect twice where one worker's answer starts another.
    hl::advance(WORKER_COLLECT_INTERVAL_MS);
  }
  // Matches whole log lines exactly, not substrings; tests that need part of a line search
  // log_messages themselves.
  bool logged(const std::string& line) const {
    auto lines = log_messages();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  // The sim keys shell links by lower-cased path, so the lookup lowers it too; an unknown path
  // gives nullopt rather than throwing.
  std::optional<ShellLink> link_at(const std::string& path) const {
    auto it = sim::world().shell_links.find(utf8::lower(path));
    if (it == sim::world().shell_links.end()) return std::nullopt;
    return it->second;
  }
  void answer(bool yes) { tk::invoke(yes ? question_screen().yes : question_screen().no); }
  // What the elevation prompt and schtasks.exe answer, with the runs they got.
  void task_scheduler(ElevatedRun prompt, int query_exit = 1, std::string query_output = "") {
    // Every elevated run is recorded as program and parameters joined by a space, and each gets
    // the same scripted prompt result.
    sim::world().elevated_answer = [this, prompt](const std::string& program, const std::string& parameters) {
      elevated_runs.push_back(program + " " + parameters);
      // The definition is there while schtasks.exe runs.
      auto start = parameters.find("/XML \"") + 6;
      // The path sits between /XML and the next quote: find gives the index of the six characters
      // /XML, space, quote, and adding 6 skips them; for parameters ending /XML "C:\t.xml" /F this
      // yields C:\t.xml.
      task_file = parameters.substr(start, parameters.find('"', start) - start);
      task_xml = read_text(task_file);
      return prompt;
    };
    // Every child run gets the same output text, empty unless a test gives one.
    sim::world().child_answer = [query_output](const sim::ChildRun&) { return query_output; };
    // Only a run whose first argument is /Query gets query_exit, 1 by default so the task looks
    // absent; every other schtasks call exits 0.
    sim::world().child_exit_code = [query_exit](const sim::ChildRun& run) {
      return run.arguments.at(0) == "/Query" ? query_exit : 0;
    };
  }
  // Marks start at login as already arranged with the given method and the desktop question as
  // already asked, so the first-run questions are skipped and only the checks of an existing
  // set-up run.
  void set_up_before(const std::string& method) {
    config()["start_at_login_set_up"] = true;
    config()["start_at_login_method"] = method;
    config()["desktop_shortcut_offered"] = true;
  }

  // Path of the simulated running executable, taken in SetUp.
  std::string exe;
  // Each elevated run as program plus parameters, in the order they came.
  std::vector<std::string> elevated_runs;
  // Path of the task definition named in the last elevated run, and the raw bytes read from it
  // during that run.
  std::string task_file, task_xml;
};

// ---- what a start at login does --------------------------------------------------------

TEST_F(Install, AStartAtLoginOpensAsTheSettingSays) {
  // One start of the program: whether --login was given, which process started it, how long ago
  // explorer.exe was created, the start_at_login setting, and whether the start should go quietly
  // to the tray.
  struct Case {
    const char* name;
    bool argument;
    const char* parent;
    int seconds_after_logon;
    Json setting;
    bool quietly;
  };
  // A quiet start needs the tray setting and either --login or a svchost.exe parent 40 seconds
  // after explorer.exe appeared; 200 seconds is too late, an explorer.exe parent is not quiet even
  // at 40 seconds, and with --login an unknown text or a number still shows the opening screen.
  const Case cases[] = {
      {"argument, tray", true, "explorer.exe", 600, "tray", true},
      {"logon task without the argument", false, "svchost.exe", 40, "tray", true},
      {"double-click soon after login", false, "explorer.exe", 40, "tray", false},
      {"long after login", false, "svchost.exe", 200, "tray", false},
      {"argument, opening screen", true, "svchost.exe", 40, "opening_screen", false},
      {"unknown kind", true, "svchost.exe", 40, "sometimes", false},
      {"not even a text", true, "svchost.exe", 40, 7, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The process table is rebuilt each case: explorer.exe created seconds_after_logon ago, the
    // parent created 1000 seconds ago, and this process under that parent with the executable
    // path.
    sim::world().processes.clear();
    const int64_t now = sim::world().local_us;
    sim::add_process("explorer.exe", {.created_us = now - c.seconds_after_logon * 1000000LL});
    ProcessId parent = sim::add_process(c.parent, {.created_us = now - 1000000000LL});
    sim::add_process("Hushden.exe", {.pid = sim::world().pid, .parent = parent, .executable_path = exe});
    config()["start_at_login"] = c.setting;
    // The question window is shown first so a quiet start can be seen hiding it.
    tk::show(question_screen().window);
    EXPECT_EQ(start_quietly_if_asked(c.argument), c.quietly);
    EXPECT_EQ(tk::is_shown(question_screen().window), !c.quietly);
    // The last log line names the outcome and, below, the parent process name.
    const std::string last = log_messages().back();
    EXPECT_TRUE(last.starts_with(c.quietly ? "Opening quietly into the tray: at login True"
                                           : "Opening the opening screen"))
        << last;
    EXPECT_NE(last.find("started by " + std::string(c.parent)), std::string::npos) << last;
  }
  // Only the unknown text gets its own log line checked; the number case is checked by its outcome
  // alone.
  EXPECT_TRUE(logged("The setting start_at_login holds 'sometimes', which is none of its choices; a start at login "
                     "shows the opening screen."));
}

TEST_F(Install, AStartAtLoginSwitchedOffEndsAtOnceWithoutItsPidFile) {
  tk::reset();
  reset_question_screen();
  // The config is saved to disk, not only set in memory, because run_hushden reads it from there.
  Json cfg = DEFAULT_CONFIG();
  cfg["start_at_login"] = "off";
  save_config(cfg);
  // A pid file left from an earlier run shows that the ending removes it rather than leaving it
  // behind; the run exits 0 and opens no window.
  write_text(paths().PID_PATH, "4242");
  EXPECT_EQ(run_hushden({"--login"}), 0);
  EXPECT_FALSE(file_exists(paths().PID_PATH));
  EXPECT_TRUE(logged("Started at login, but starting at login is set to off — exiting."));
  EXPECT_TRUE(tk::headless::all_windows().empty());
}

// ---- the first run ------------------------------------------------------------------------------

TEST_F(Install, AnAdministratorWhoStartsWithWindowsGetsTheTaskThenTheDesktopQuestionOnce) {
  // An administrator whose elevation succeeds takes the scheduled task route, and the Startup
  // shortcut made below is there to be removed.
  sim::world().administrator = true;
  task_scheduler(ElevatedRun::Done);
  // A Startup shortcut from an earlier set-up goes once the task does the job.
  ASSERT_TRUE(create_shortcut(startup_shortcut_path(), exe, "--login"));

  first_run_setup();
  EXPECT_EQ(dialogue().entry_stage, "startup_question");
  EXPECT_EQ(current_question(), STARTUP_QUESTION);
  EXPECT_EQ(tk::text(question_screen().yes), "Start with Windows");
  EXPECT_EQ(tk::text(question_screen().no), "A little later");

  answer(true);
  // While the task is being made the question shows a waiting text and hides the buttons, so the
  // second press below has no effect.
  EXPECT_EQ(current_question(), "One moment\xE2\x80\xA6");
  EXPECT_FALSE(tk::is_visible(question_screen().button_row));
  answer(true);  // a second press while it works changes nothing
  collect();

  // A single elevated run despite two presses; it creates the task from the XML file with /F,
  // replacing any task of that name.
  ASSERT_EQ(elevated_runs.size(), 1u);
  EXPECT_EQ(elevated_runs[0],
            "C:\\Windows\\System32\\schtasks.exe /Create /TN \"Hushden\" /XML \"" + task_file + "\" /F");
  // The temporary definition is deleted after the run; what was read during it starts with the
  // UTF-16LE mark, and decoding the rest finds the executable as command and --login as arguments.
  EXPECT_FALSE(file_exists(task_file));
  ASSERT_TRUE(task_xml.starts_with("\xFF\xFE"));
  std::string xml = utf8::from_utf16le(task_xml.substr(2)).value_or("");
  EXPECT_NE(xml.find("<Command>" + exe + "</Command>"), std::string::npos);
  EXPECT_NE(xml.find("<Arguments>--login</Arguments>"), std::string::npos);

  // The method is stored both in memory and on disk, and set_up becomes true.
  EXPECT_EQ(config()["start_at_login_method"], "task");
  EXPECT_EQ(config()["start_at_login_set_up"], true);
  EXPECT_EQ(load_config()["start_at_login_method"], "task");
  EXPECT_FALSE(startup_shortcut_exists());
  EXPECT_TRUE(logged("Startup shortcut removed, the task does this now: True"));

  // The desktop question follows; answering no makes no shortcut but records that it was offered,
  // so a second first_run_setup goes straight to the intention stage.
  EXPECT_EQ(dialogue().entry_stage, "desktop_question");
  EXPECT_EQ(current_question(), DESKTOP_QUESTION);
  EXPECT_EQ(tk::text(question_screen().no), "No, thanks");
  answer(false);
  collect();
  EXPECT_FALSE(file_exists(desktop_shortcut_path()));
  EXPECT_EQ(dialogue().entry_stage, "intention");
  EXPECT_EQ(load_config()["desktop_shortcut_offered"], true);

  first_run_setup();  // the next start asks nothing
  EXPECT_EQ(dialogue().entry_stage, "intention");
}

TEST_F(Install, ADeclinedOrFailingTaskFallsBackToTheStartupShortcut) {
  // Both a declined prompt and a failed run fall back; config and entry screen are reset each pass
  // so set-up runs from the start again.
  for (ElevatedRun prompt : {ElevatedRun::Declined, ElevatedRun::Failed}) {
    config() = DEFAULT_CONFIG();
    reset_entry_screen();
    sim::world().administrator = true;
    task_scheduler(prompt);
    first_run_setup();
    answer(true);
    collect();
    EXPECT_EQ(config()["start_at_login_method"], "shortcut");
    auto link = link_at(startup_shortcut_path());
    ASSERT_TRUE(link);
    EXPECT_EQ(link->target, exe);
    EXPECT_EQ(link->arguments, "--login");
    EXPECT_EQ(link->description, "Starts Hushden when you log in");
    // parse_lnk_target reads the target back from the written file, so the file itself is checked
    // and not only the sim's record.
    EXPECT_EQ(parse_lnk_target(startup_shortcut_path()), exe);
    EXPECT_EQ(dialogue().entry_stage, "desktop_question");
  }
  EXPECT_TRUE(logged("Creating the login task: declined"));
  EXPECT_TRUE(logged("Creating the login task: failed"));
}

TEST_F(Install, AnotherAccountGetsTheShortcutUnaskedAndTheDesktopIconOnYes) {
  // Without administrator, set-up makes the Startup shortcut without asking: the first question is
  // the desktop one and no ShellExecuteExW request appears.
  first_run_setup();
  EXPECT_EQ(dialogue().entry_stage, "desktop_question");
  collect();
  EXPECT_EQ(config()["start_at_login_method"], "shortcut");
  EXPECT_TRUE(sim::world().requests.end() == std::find_if(sim::world().requests.begin(), sim::world().requests.end(),
                                                          [](auto& r) { return r.starts_with("ShellExecuteExW"); }));
  // Yes to the desktop question makes a shortcut with no arguments, working in the program's
  // folder and taking its icon from the executable.
  answer(true);
  collect();
  auto link = link_at(desktop_shortcut_path());
  ASSERT_TRUE(link);
  EXPECT_EQ(link->target, exe);
  EXPECT_EQ(link->arguments, "");
  EXPECT_EQ(link->working_folder, parent_folder(exe));
  EXPECT_EQ(link->icon_path, exe);
  EXPECT_EQ(link->description, SHORTCUT_DESCRIPTION);
}

TEST_F(Install, AnAccountWhoseAdministratorTestFailsIsTakenForAnotherAccount) {
  // The administrator test failing outweighs administrator being true: the account is handled as
  // another account, the error is logged and the shortcut is used.
  sim::world().administrator = true;
  sim::world().administrator_test_fails = true;
  first_run_setup();
  collect();
  EXPECT_TRUE(logged("Could not tell whether this account is an administrator: the shell's administrator test is "
                     "not there: [WinError 127] The specified procedure could not be found"));
  EXPECT_EQ(config()["start_at_login_method"], "shortcut");
}

TEST_F(Install, NothingThatCanBeMadeLeavesStartAtLoginForTheNextStart) {
  // With every shell link failing, no method is stored and set_up stays false, so the next start
  // tries again.
  sim::world().shell_link_fails = true;
  first_run_setup();
  collect();
  EXPECT_EQ(config()["start_at_login_set_up"], false);
  EXPECT_TRUE(config()["start_at_login_method"].is_null());
  EXPECT_TRUE(logged("Start at login set up: could not be set up this time"));
  auto lines = log_messages();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](auto& l) {
    return l.starts_with("Could not create the shortcut ") && l.find("Access is denied") != std::string::npos;
  }));
}

TEST_F(Install, ADevelopmentBuildSetsNothingUp) {
  // Removing _internal and resolving again gives a development build; set-up, the Start menu entry
  // and the listing then make no links, no registry keys and ask no questions.
  std::filesystem::remove_all(to_path(join_path(temp_dir(), "program/_internal")));
  resolve_paths();
  first_run_setup();
  ensure_start_menu_entry();
  register_in_installed_apps_in_background("1.1");
  collect();
  EXPECT_EQ(dialogue().entry_stage, "intention");
  EXPECT_TRUE(sim::world().shell_links.empty());
  EXPECT_TRUE(sim::world().registry.empty());
}

// ---- every start: the Start menu entry and a moved program -----------------------------------

TEST_F(Install, TheStartMenuEntryIsMadeAgainOnlyWhenItPointsElsewhere) {
  // The first call makes the entry; the second, with requests cleared, finds it already pointing
  // at the executable and makes no IShellLinkW request.
  ensure_start_menu_entry();
  collect();
  ASSERT_TRUE(link_at(start_menu_shortcut_path()));
  EXPECT_EQ(parse_lnk_target(start_menu_shortcut_path()), exe);

  sim::world().requests.clear();
  ensure_start_menu_entry();
  collect();
  EXPECT_EQ(sim::count_requests("IShellLinkW"), 0u);
}

// A task definition as schtasks.exe prints it: UTF-16 with its byte-order mark.
std::string task_query_output(const std::string& command) {
  // The command is padded with line breaks and spaces, which the program must trim; one caller
  // passes an escaped ampersand, which the program logs decoded.
  return "\xFF\xFE" + utf8::to_utf16le("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<Task><Actions><Exec>\r\n"
                                       "<Command>\r\n  " + command + "  \r\n</Command></Exec></Actions></Task>");
}

TEST_F(Install, AMovedProgramArrangesTheTaskAgain) {
  set_up_before("task");
  task_scheduler(ElevatedRun::Done, 0, task_query_output("C:\\Old &amp; gone\\Hushden.exe"));
  // false means this is not a start at login; with true nothing is checked at all, as a later case
  // shows.
  ensure_login_start_points_here(false);
  collect();  // the query
  collect();  // the new task
  EXPECT_TRUE(logged("Starting at login points at C:\\Old & gone\\Hushden.exe, but Room is now " + exe +
                     " — arranging it again."));
  EXPECT_EQ(elevated_runs.size(), 1u);
  EXPECT_EQ(config()["start_at_login_method"], "task");
  EXPECT_EQ(dialogue().entry_stage, "intention");  // no questions again
}

TEST_F(Install, TheLoginStartIsLeftAloneWhenItPointsHereOrCannotBeRead) {
  // arrange scripts the sim for one case, and at_login is passed to the check, where true skips
  // it.
  struct Case {
    const char* name;
    std::string method;
    std::function<void()> arrange;
    bool at_login;
  };
  // Every case must leave things alone, with no elevated run, no shell link written and the method
  // unchanged: a path differing only in case and a trailing separator counts as here, plain UTF-8
  // output is read too, and a missing task, schtasks.exe failing to run or a Startup file that is
  // no shortcut are all left as they are.
  const Case cases[] = {
      {"task pointing here (other case, other separators)", "task",
       [&] { task_scheduler(ElevatedRun::Done, 0, task_query_output(utf8::lower(exe) + "/")); }, false},
      {"task UTF-8 output", "task",
       [&] { task_scheduler(ElevatedRun::Done, 0, "<Command>" + exe + "</Command>"); }, false},
      {"task that no longer exists", "task", [&] { task_scheduler(ElevatedRun::Done, 1, "ERROR"); }, false},
      {"schtasks.exe cannot run", "task", [&] { sim::world().child_answer = nullptr; }, false},
      {"Startup shortcut pointing nowhere", "shortcut",
       [&] {
         // A plain text file where the shortcut should be, so its target cannot be read.
         make_folders(parent_folder(startup_shortcut_path()));
         write_text(startup_shortcut_path(), "not a shortcut");
       },
       false},
      {"a start at login checks nothing", "task",
       [&] { task_scheduler(ElevatedRun::Done, 0, task_query_output("C:\\Old\\Hushden.exe")); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Records from earlier cases are cleared so each case counts only its own runs and requests.
    elevated_runs.clear();
    sim::world().requests.clear();
    set_up_before(c.method);
    c.arrange();
    ensure_login_start_points_here(c.at_login);
    // Two collects, as when a query leads to a new task, so any second step would have had time to
    // run.
    collect();
    collect();
    EXPECT_TRUE(elevated_runs.empty());
    EXPECT_EQ(sim::count_requests("IShellLinkW"), 0u);
    EXPECT_EQ(config()["start_at_login_method"], c.method);
  }
  EXPECT_TRUE(logged("Could not tell where starting at login (shortcut) points; left as it is."));
  EXPECT_TRUE(logged("Could not read the login task: [WinError 2] The system cannot find the file specified"));
}

TEST_F(Install, TheSettingsLineFollowsHowWindowsStartsHushdenNow) {
  // stored is the method in the config beforehand; method and line are what the check should store
  // and the text the label should get.
  struct Case {
    const char* name;
    std::string stored;
    std::function<void()> arrange;
    Json method;
    std::string line;
  };
  const std::string shortcut = startup_shortcut_path();
  make_folders(parent_folder(shortcut));
  // The cases run in order and share this file: the first writes it, the second relies on it still
  // being there, and the third removes it.
  auto shortcut_there = [&](bool there) {
    if (there)
      write_text(shortcut, "a shortcut");
    else
      std::filesystem::remove(to_path(shortcut));
  };
  // A task found (query exit 0) wins over a present shortcut; exit 1 with the shortcut gives
  // shortcut; neither clears the method and set_up; and when schtasks.exe cannot run, the stored
  // task method stands.
  const Case cases[] = {
      {"the task is there", "shortcut", [&] { task_scheduler(ElevatedRun::Done, 0); shortcut_there(true); }, "task",
       "Hushden starts as early as Windows allows."},
      {"only the Startup shortcut", "task", [&] { task_scheduler(ElevatedRun::Done, 1); }, "shortcut",
       "Hushden starts a little after you log in."},
      {"neither", "shortcut", [&] { shortcut_there(false); }, nullptr,
       "Starting at login isn't set up on this computer."},
      {"schtasks.exe cannot run", "task", [&] { sim::world().child_answer = nullptr; }, "task",
       "Hushden starts as early as Windows allows."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_up_before(c.stored);
    c.arrange();
    // A fresh label each case, holding a text the check must replace.
    tk::ElementId line = tk::add_label(tk::root(app().question_window), "as stored");
    confirm_start_at_login_method(line);
    collect();
    EXPECT_EQ(config()["start_at_login_method"], c.method);
    // set_up follows whether any method was found.
    EXPECT_EQ(config()["start_at_login_set_up"], !c.method.is_null());
    EXPECT_EQ(tk::text(line), c.line);
  }
  EXPECT_TRUE(logged("Start at login, as Windows has it now: shortcut"));
  EXPECT_TRUE(logged("Start at login, as Windows has it now: not set up"));

  // The window closed before the answer came: nothing is stored.
  set_up_before("shortcut");
  task_scheduler(ElevatedRun::Done, 0);
  tk::ElementId line = tk::add_label(tk::root(app().question_window), "as stored");
  confirm_start_at_login_method(line);
  // Destroying the label before the worker's answer is collected drops that answer: the stored
  // shortcut method stays even though a task is reported.
  tk::destroy_element(line);
  collect();
  EXPECT_EQ(config()["start_at_login_method"], "shortcut");
}

TEST_F(Install, AMovedProgramMakesTheStartupShortcutAgain) {
  set_up_before("shortcut");
  // The Startup shortcut points at an old path, so it is written again for the current executable
  // and the method stays shortcut.
  ASSERT_TRUE(create_shortcut(startup_shortcut_path(), join_path(temp_dir(), "old/Hushden.exe"), "--login"));
  ensure_login_start_points_here(false);
  collect();
  collect();
  EXPECT_EQ(parse_lnk_target(startup_shortcut_path()), exe);
  EXPECT_EQ(config()["start_at_login_method"], "shortcut");
}

// ---- the listing ------------------------------------------------------------------------------

TEST_F(Install, TheListingNamesTheProgramItsSizeAndItsUninstallCommand) {
  // Files of 3000 and 2000 bytes make 5000 bytes, which the listing gives as EstimatedSize 4,
  // matching 5000 divided by 1024 and rounded down.
  write_text(join_path(parent_folder(exe), "Hushden.exe"), std::string(3000, 'x'));
  write_text(join_path(join_path(parent_folder(exe), "_internal"), "door.png"), std::string(2000, 'x'));
  register_in_installed_apps_in_background("1.1");
  collect();
  // The sim stores key and value names lower-cased, so lookups lower them; value data is raw
  // bytes.
  const auto& values = sim::world().registry.at(utf8::lower("hkcu\\" + std::string(UNINSTALL_KEY))).values;
  auto text = [&](const char* name) { return values.at(utf8::lower(name)).data; };
  EXPECT_EQ(text("DisplayName"), "Hushden");
  EXPECT_EQ(text("DisplayVersion"), "1.1");
  EXPECT_EQ(text("DisplayIcon"), exe);
  EXPECT_EQ(text("InstallLocation"), parent_folder(exe));
  EXPECT_EQ(text("UninstallString"), "\"" + exe + "\" --uninstall");
  EXPECT_EQ(values.at("nomodify").type, sim::REG_DWORD);
  // DWORD values are four little-endian bytes, here 1.
  EXPECT_EQ(text("NoModify"), std::string("\x01\x00\x00\x00", 4));
  EXPECT_EQ(text("EstimatedSize"), std::string("\x04\x00\x00\x00", 4));  // 5000 bytes

  // With registry writes failing, the direct call returns false and logs the error.
  sim::world().registry_writes_fail = true;
  EXPECT_FALSE(register_in_installed_apps(exe, "1.1"));
  EXPECT_TRUE(logged("Could not list Room in Installed apps: [WinError 5] Access is denied"));
}

// ---- uninstalling -----------------------------------------------------------------------------

class Uninstalling : public Install {
 protected:
  // Each test starts with the program listed, all three shortcuts present, a database file, the
  // package marker in _internal, schtasks.exe answering SUCCESS, and the uninstall window open.
  void SetUp() override {
    Install::SetUp();
    ASSERT_TRUE(register_in_installed_apps(exe, "1.1"));
    for (const std::string& path : {startup_shortcut_path(), start_menu_shortcut_path(), desktop_shortcut_path()})
      ASSERT_TRUE(create_shortcut(path, exe));
    write_text(paths().DB_PATH, "rooms and history");
    write_text(join_path(join_path(parent_folder(exe), "_internal"), PACKAGE_MARKER), "Hushden 1.1");
    sim::world().child_answer = [](const sim::ChildRun&) { return std::string("SUCCESS"); };
    begin_uninstall();
  }
  // True while the listing's key exists in the sim registry.
  bool listed() const { return sim::world().registry.count(utf8::lower("hkcu\\" + std::string(UNINSTALL_KEY))); }
  std::string note() const { return tk::text(uninstall_window().note); }
  // A copy of the program that runs, named in room.pid, with its tray window; a
  // window of the same class of this process lies above it, as a copy's own would.
  ProcessId running_copy() {
    ProcessId pid = sim::add_process("hushden.exe");
    write_text(paths().PID_PATH, std::to_string(pid));
    sim::add_window(pid, "", {.class_name = "RoomTrayWindowClass", .visible = false});
    sim::add_window(sim::world().pid, "", {.class_name = "RoomTrayWindowClass", .visible = false});
    return pid;
  }
  // The exact detached command the program should request: cmd.exe waits by pinging four times,
  // deletes the executable and the watchdog, removes _internal only when resource_folder is true,
  // then removes the folder with a plain rmdir, which takes only an empty folder.
  std::string removal_command(bool resource_folder) const {
    const std::string folder = parent_folder(exe);
    return "CreateProcessW detached \"C:\\Windows\\System32\\cmd.exe\" /d /s /c \"ping -n 4 127.0.0.1 > nul & "
           "del /f /q \"" + exe + "\" & del /f /q \"" + join_path(folder, "HushdenWatchdog.exe") + "\"" +
           (resource_folder ? " & rmdir /s /q \"" + join_path(folder, "_internal") + "\"" : std::string()) +
           " & rmdir \"" + folder + "\"\"";
  }
};

TEST_F(Uninstalling, KeepingTheDataRemovesEverythingElseAtOnceAndEnds) {
  const UninstallWindow& w = uninstall_window();
  EXPECT_FALSE(tk::is_shown(question_screen().window));
  EXPECT_TRUE(tk::is_shown(w.window));
  EXPECT_EQ(tk::title(w.window), "Hushden");
  EXPECT_EQ(tk::text(w.question), UNINSTALL_QUESTION);
  EXPECT_EQ(tk::text(w.keep), UNINSTALL_KEEP);
  EXPECT_EQ(tk::text(w.everything), UNINSTALL_EVERYTHING);
  EXPECT_EQ(tk::text(w.cancel), UNINSTALL_CANCEL);
  EXPECT_EQ(note(), "");

  // Choosing keep shows the removing note at once; the removal itself runs on the next tick.
  tk::invoke(w.keep);
  EXPECT_EQ(note(), UNINSTALL_REMOVING);
  hl::advance(1);
  EXPECT_FALSE(listed());
  for (const std::string& path : {startup_shortcut_path(), start_menu_shortcut_path(), desktop_shortcut_path()})
    EXPECT_FALSE(file_exists(path)) << path;
  EXPECT_EQ(read_text(paths().DB_PATH), "rooms and history");
  ASSERT_EQ(sim::world().child_runs.size(), 1u);
  // The task is deleted with /F, and the folder removal includes _internal because the marker is
  // there.
  EXPECT_EQ(sim::world().child_runs[0].arguments, (std::vector<std::string>{"/Delete", "/TN", "Hushden", "/F"}));
  EXPECT_EQ(sim::count_requests(removal_command(true)), 1u);
  for (const char* line :
       {"Uninstalling. The login task: True", "The Startup shortcut: True", "The Start menu entry: True",
        "The desktop icon: True", "The listing in Installed apps: True", "Room's own folder, once Room has gone: True"})
    EXPECT_TRUE(logged(line)) << line;
  EXPECT_FALSE(tk::window_exists(w.window));
  EXPECT_FALSE(tk::window_exists(question_screen().window));  // the program ends
}

TEST_F(Uninstalling, EachStepThatFailsIsLoggedAndTheOthersStillRun) {
  // Each step is made to fail differently: schtasks exits 1, the Start menu shortcut is already
  // gone, the listing key is denied and process creation fails; all six steps are still tried, the
  // other two logging True.
  sim::world().child_exit_code = [](const sim::ChildRun&) { return 1; };  // the task: gone already
  remove_shortcut(start_menu_shortcut_path());
  sim::deny_registry_key(UNINSTALL_PATH);
  sim::world().process_creation_fails = true;
  remove_everything_room_left(false);
  for (const char* line : {"Uninstalling. The login task: False", "The Startup shortcut: True",
                           "The Start menu entry: False", "The desktop icon: True",
                           "The listing in Installed apps: False", "Room's own folder, once Room has gone: False"})
    EXPECT_TRUE(logged(line)) << line;
  EXPECT_TRUE(logged("Could not arrange for Room's own folder to go: [WinError 2] The system cannot find the file "
                     "specified"));
}

TEST_F(Uninstalling, AListingSomeoneElseTookOverAndAnOddFolderAreLeftAlone) {
  // A listing whose DisplayName names another program is neither removed nor counted as removed.
  sim::set_registry_text(UNINSTALL_PATH, "DisplayName", "Another program");
  EXPECT_FALSE(remove_from_installed_apps());
  EXPECT_TRUE(listed());
  EXPECT_TRUE(logged("The Installed apps entry now names 'Another program', not Hushden; left as it is."));

  sim::world().requests.clear();
  // A path with a literal variable in it, an empty path, a bare name and a relative path are all
  // refused before any CreateProcessW request.
  for (const std::string& odd : {std::string("C:\\Users\\me\\%USERPROFILE%\\Hushden.exe"), std::string(""),
                                 std::string("Hushden.exe"), std::string("Programs\\Hushden\\Hushden.exe")})
    EXPECT_FALSE(remove_app_folder_after_exit(odd)) << odd;
  EXPECT_EQ(sim::count_requests("CreateProcessW"), 0u);
}

TEST_F(Uninstalling, TheResourceFolderGoesOnlyWithThePackagesMark) {
  const std::string internal = join_path(parent_folder(exe), "_internal");
  // With the marker in _internal, the removal includes that folder.
  EXPECT_TRUE(remove_app_folder_after_exit(exe));
  EXPECT_EQ(sim::count_requests(removal_command(true)), 1u);
  // Another program's resource folder beside a copied Hushden.exe, or a link in its place.
  remove_file(join_path(internal, PACKAGE_MARKER));
  // Without the marker, the command leaves _internal out.
  EXPECT_TRUE(remove_app_folder_after_exit(exe));
  std::filesystem::remove_all(to_path(internal));
  const std::string elsewhere = join_path(temp_dir(), "their program");
  make_folders(elsewhere);
  write_text(join_path(elsewhere, PACKAGE_MARKER), "Hushden 1.1");
  std::error_code linked;
  std::filesystem::create_directory_symlink(to_path(elsewhere), to_path(internal), linked);
  if (linked) GTEST_SKIP() << "no symbolic link can be made here (Wine makes none): " << linked.message();
  EXPECT_TRUE(remove_app_folder_after_exit(exe));
  // Two requests leave _internal out, the one without the marker and the one through the link,
  // while the first request, with _internal, stays at one.
  EXPECT_EQ(sim::count_requests(removal_command(false)), 2u);
  EXPECT_EQ(sim::count_requests(removal_command(true)), 1u);
}

TEST_F(Uninstalling, ACopyThatQuitsIsWaitedFor) {
  // Keep with a running copy posts the quit message and waits; three waits pass with the listing
  // intact, and once the copy ends, one more wait and a tick finish the uninstall.
  ProcessId pid = running_copy();
  std::vector<ProcessId> asked;
  sim::world().on_posted_message = [&](ProcessId to, unsigned message) {
    asked.push_back(to);
    EXPECT_EQ(message, QUIT_REQUEST_MSG);
  };
  tk::invoke(uninstall_window().keep);
  EXPECT_EQ(note(), UNINSTALL_WAITING);
  hl::advance(QUIT_WAIT_MS * 3);
  EXPECT_TRUE(listed());
  sim::end_process(pid);
  hl::advance(QUIT_WAIT_MS);
  hl::advance(1);
  EXPECT_FALSE(listed());
  EXPECT_EQ(asked, std::vector<ProcessId>{pid});  // never this process's own window
  EXPECT_TRUE(logged("Asked the running copy (PID " + std::to_string(pid) + ") to quit."));
}

TEST_F(Uninstalling, ACopyThatDoesNotQuitLeavesEverythingAndTheChoiceOpen) {
  ProcessId pid = running_copy();
  tk::invoke(uninstall_window().everything);
  // One millisecond before QUIT_WAIT_MS times QUIT_WAIT_TRIES the note still says waiting; at that
  // moment it turns to busy, nothing has been removed and the window stays open.
  hl::advance(QUIT_WAIT_MS * QUIT_WAIT_TRIES - 1);
  EXPECT_EQ(note(), UNINSTALL_WAITING);
  hl::advance(1);
  EXPECT_EQ(note(), UNINSTALL_BUSY);
  EXPECT_TRUE(listed());
  EXPECT_TRUE(file_exists(startup_shortcut_path()));
  EXPECT_TRUE(file_exists(paths().DB_PATH));
  EXPECT_TRUE(tk::window_exists(uninstall_window().window));

  sim::end_process(pid);  // the session ended and the copy quit
  // Once the copy has ended, choosing keep again goes ahead without waiting.
  tk::invoke(uninstall_window().keep);
  hl::advance(1);
  EXPECT_FALSE(listed());
  EXPECT_TRUE(file_exists(paths().DB_PATH));
}

TEST_F(Uninstalling, LeavingItWhereItIsRemovesNothing) {
  // Cancel and the close box both end the program and remove nothing; after cancel the window is
  // built again and uninstall begun afresh for the close-box pass.
  for (bool close_box : {false, true}) {
    if (close_box)
      hl::request_close(uninstall_window().window);
    else
      tk::invoke(uninstall_window().cancel);
    EXPECT_FALSE(tk::window_exists(question_screen().window));
    EXPECT_TRUE(listed());
    EXPECT_TRUE(file_exists(desktop_shortcut_path()));
    EXPECT_EQ(sim::count_requests("CreateProcessW"), 0u);
    if (!close_box) {
      build_question_window();
      reset_uninstall_state();
      begin_uninstall();
    }
  }
}

TEST_F(Uninstalling, RemovingTheDataTakesOnlyWhatTheProgramMadeByNameAndFollowsNoLink) {
  // The person's own folder, reached through links in the data folder.
  const std::string theirs = join_path(temp_dir(), "their files");
  make_folders(theirs);
  for (const char* name : {"config.json", "room.log", "winword.exe.colour.png", "letter.docx"})
    write_text(join_path(theirs, name), "theirs");
  struct Case {
    const char* name;
    bool room_home;        // a folder of their choosing, else the installed data folder
    const char* link_as;   // where the link to their folder sits in the data folder
    bool folder_goes;
  };
  // The folder goes only when it holds nothing but the program's files; a link, whether among the
  // files, as the icon cache or named like a rotated log, is kept along with the folder.
  const Case cases[] = {
      {"installed folder, nothing else in it", false, nullptr, true},
      {"installed folder, a link among the files", false, "shared", false},
      {"the icon cache is a link", true, "icons", false},
      {"a link named like the log", false, "room.log.2", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Either a chosen data folder or the default one under LOCALAPPDATA with ROOM_HOME unset.
    if (c.room_home) {
      use_data_folder(join_path(temp_dir(), "chosen"));
    } else {
      sim::world().environment.erase("ROOM_HOME");
      sim::world().environment["LOCALAPPDATA"] = join_path(temp_dir(), "local");
      resolve_paths();
    }
    const std::string data = paths().SCRIPT_DIR;
    make_folders(data);
    // Files the program makes by name, including temporary, unreadable-copy, journal and
    // rotated-log variants.
    for (const char* own : {"config.json", "config.json.tmp", "config.json.unreadable-2026-03-02-101500", "room.db",
                            "room.db-journal", "room.log", "room.log.1", "room.pid", "opening.png", "edges.png"})
      write_text(join_path(data, own), "ours");
    // The icon cache is made as a real folder unless this case puts the link in its place.
    if (!c.link_as || std::string(c.link_as) != "icons") {
      make_folders(paths().ICON_CACHE_DIR);
      write_text(join_path(paths().ICON_CACHE_DIR, "chrome.exe.large.grey.png"), "png");
    }
    if (c.link_as) {
      std::error_code linked;
      std::filesystem::create_directory_symlink(to_path(theirs), to_path(join_path(data, c.link_as)), linked);
      if (linked) GTEST_SKIP() << "no symbolic link can be made here (Wine makes none): " << linked.message();
    }

    remove_data_folder();
    EXPECT_EQ(folder_exists(data), !c.folder_goes);
    if (!c.folder_goes) {
      // What is left is exactly the link, not its contents.
      auto left = folder_entry_names(data);
      ASSERT_TRUE(left);
      EXPECT_EQ(*left, std::vector<std::string>{c.link_as});
    }
    for (const char* name : {"config.json", "room.log", "winword.exe.colour.png", "letter.docx"})
      EXPECT_EQ(read_text(join_path(theirs, name)), "theirs") << name;
    // Cleared after each case so the next one starts empty.
    std::filesystem::remove_all(to_path(data));
  }
}

TEST_F(Uninstalling, AFolderOfTheirChoosingKeepsTheirFiles) {
  // Removing everything takes the program's own files and cached icons by name but keeps a note
  // and an icon-folder picture the program did not make, and removes the listing.
  write_text(file("config.json"), "{}");
  write_text(file("my notes.txt"), "mine");
  write_text(file("disable.txt"), "");
  make_folders(file("icons"));
  write_text(join_path(file("icons"), "a.colour.png"), "png");
  write_text(join_path(file("icons"), "holiday.png"), "theirs");
  tk::invoke(uninstall_window().everything);
  hl::advance(1);
  EXPECT_EQ(read_text(file("my notes.txt")), "mine");
  EXPECT_EQ(read_text(join_path(file("icons"), "holiday.png")), "theirs");
  for (const char* own : {"config.json", "room.db", "icons/a.colour.png"})
    EXPECT_FALSE(std::filesystem::exists(to_path(file(own)))) << own;
  EXPECT_FALSE(listed());
}

}  // namespace
}  // namespace hushden
