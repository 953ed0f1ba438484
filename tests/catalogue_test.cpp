// The app catalogue against the simulated Windows: the scan's sources and their
// order, the discovered apps, display names, the cache's lifetimes and the
// background scan. Shortcuts and executables are real files in the test's folder.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "app/startup.h"
#include "base/worker.h"
#include "catalogue/apps.h"
#include "common/files.h"
#include "support/fixture.h"
#include "support/lnk_fixture.h"
#include "toolkit/headless/headless.h"
#include "winlayer/sim/sim.h"

namespace hushden {
namespace {

using sim::world;

const std::string HKLM_APP_PATHS = "HKLM\\" + std::string(APP_PATHS_KEY);
const std::string HKCU_APP_PATHS = "HKCU\\" + std::string(APP_PATHS_KEY);
const std::string PACKAGES = "HKCU\\" + std::string(STORE_PACKAGES_KEY);

class Catalogue : public testing::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    world().environment["PROGRAMDATA"] = make("programdata");
    world().environment["APPDATA"] = make("appdata");
    world().environment["WINDIR"] = make("windows");
    world().environment["PATH"] = make("bin");
    app().LAUNCH_COMMANDS = Json::object();
    app().APP_DISPLAY_NAMES = Json::object();
  }

  // A path in the test's folder, with the platform's separators.
  std::string at(const std::string& relative) const {
    return path_text(to_path(join_path(temp_dir(), relative)).make_preferred());
  }
  std::string make(const std::string& folder) {
    std::string path = at(folder);
    make_folders(path);
    return path;
  }
  // A real (empty) file; folders are made on the way.
  std::string exe(const std::string& relative, const std::string& description = "") {
    std::string path = at(relative);
    make_folders(parent_folder(path));
    write_text(path, "MZ");
    if (!description.empty()) sim::set_version_text(path, "FileDescription", description);
    return path;
  }
  std::string start_menu(bool common) { return START_MENU_DIRS().at(common ? 0 : 1); }
  void shortcut(bool common, const std::string& relative, const std::string& target) {
    std::string path = join_path(start_menu(common), relative);
    make_folders(parent_folder(path));
    testing::write_lnk(path, {.ansi_path = target});
  }
  // Runs the background scan to its end and lets the UI loop collect it.
  void finish_background_scan() {
    ASSERT_TRUE(wait_for_workers(30000));
    tk::headless::advance(WORKER_COLLECT_INTERVAL_MS);
  }
};

TEST_F(Catalogue, ScanTakesEachSourceInOrderAndTheFirstPathWins) {
  std::string chrome_elsewhere = exe("apps/chrome.exe");
  std::string writer = exe("apps/Writer.EXE");
  std::string deep = exe("apps/deep.exe");
  std::string readme = exe("apps/readme.txt");
  std::string notes = exe("bin/notes.exe");
  exe("bin/msteams:.exe");  // would be found if a protocol were looked for
  std::string calc = exe("pkg1/Calc.exe");
  exe("pkg1/Calc.dll");

  // 1. processes: a path that cannot be read, and one that ends meanwhile, offer nothing.
  sim::add_process("chrome.exe", {.executable_path = "C:\\Program Files\\Google\\chrome.exe"});
  sim::add_process("locked.exe", {.denies_access = true});
  sim::add_process("gone.exe", {.vanishes_when_listed = true});
  // 2. shortcuts at any depth; broken ones and other files are passed over.
  shortcut(true, "Google Chrome.lnk", chrome_elsewhere);
  shortcut(false, "Writer.lnk", writer);
  shortcut(false, "Tools/More/Deep.LNK", deep);
  shortcut(true, "Read me.lnk", readme);
  write_text(join_path(start_menu(true), "Empty.lnk"), "");
  shortcut(true, "Gone.lnk", at("apps/gone.exe"));  // points at nothing
  write_text(join_path(start_menu(false), "notes.txt"), "not a shortcut");
  // 3. App Paths: quotes stripped; no usable default value leaves the bare name.
  sim::set_registry_text(HKLM_APP_PATHS + "\\Tool.exe", "", "\"C:\\Tools\\tool.exe\"");
  sim::set_registry_text(HKLM_APP_PATHS + "\\chrome.exe", "", "C:\\Other\\chrome.exe");
  sim::set_registry_value(HKLM_APP_PATHS + "\\Typed.exe", "", {sim::REG_DWORD, std::string("\x01\0\0\0", 4)});
  sim::add_registry_key(HKCU_APP_PATHS + "\\Bare.exe");
  // 4. packages: a folder's executables; unreadable packages are skipped.
  sim::set_registry_text(PACKAGES + "\\Pkg1", "PackageRootFolder", at("pkg1"));
  sim::set_registry_text(PACKAGES + "\\Pkg2", "PackageRootFolder", at("missing"));
  sim::set_registry_value(PACKAGES + "\\Pkg3", "PackageRootFolder", {sim::REG_BINARY, "C:\\"});
  sim::set_registry_text(PACKAGES + "\\Pkg0", "PackageRootFolder", at("pkg1"));
  sim::deny_registry_key(PACKAGES + "\\Pkg0");
  // 5. launch commands along the PATH, never a protocol.
  app().LAUNCH_COMMANDS = {
      {"notes.exe", "notes"}, {"msteams.exe", "msteams:"}, {"chrome.exe", "chrome"}, {"ghost.exe", "ghost"}};

  InstalledAppsScan scan = scan_installed_apps();
  AppPaths expected = {
      {"chrome.exe", "C:\\Program Files\\Google\\chrome.exe"},
      {"writer.exe", writer},
      {"deep.exe", deep},
      {"readme.txt", readme},
      {"gone.exe", at("apps/gone.exe")},
      {"tool.exe", "C:\\Tools\\tool.exe"},
      {"typed.exe", "Typed.exe"},
      {"bare.exe", "Bare.exe"},
      {"calc.exe", calc},
      {"notes.exe", notes},
  };
  expected["hushden.exe"] = world().executable_path;  // the program itself runs too
  EXPECT_EQ(scan.paths, expected);
  EXPECT_EQ(scan.start_menu, (std::set<std::string>{"chrome.exe", "writer.exe", "deep.exe", "readme.txt", "gone.exe"}));

  // A hive whose key cannot be opened is skipped; the other is still read.
  sim::deny_registry_key(HKLM_APP_PATHS);
  scan = scan_installed_apps();
  EXPECT_FALSE(scan.paths.count("tool.exe"));
  EXPECT_EQ(scan.paths["bare.exe"], "Bare.exe");
}

TEST_F(Catalogue, DiscoversStartMenuProgramsThatAreAppsOutsideWindows) {
  std::string writer = exe("apps/writer.exe");
  for (const std::string& target :
       {writer, exe("apps/unins000.exe"), exe("apps/setup.exe"), exe("apps/updater.exe"), exe("apps/readme.txt"),
        exe("apps/Crashreporter.exe"), exe("windows/system32/notepad.exe"), exe("apps/applicationframehost.exe"),
        exe("apps/hushden.exe"), exe("apps/room.exe"), exe("apps/conhost.exe"), exe("apps/osk.exe"),
        exe("apps/msedgewebview2.exe"), exe("apps/mail.exe"), at("apps/uninstalled.exe"),
        std::string("relative\\bare.exe")})
    shortcut(true, file_name_of(target) + ".lnk", target);
  app().LAUNCH_COMMANDS = {{"mail.exe", "mail"}};

  EXPECT_EQ(discovered_apps(), (AppPaths{{"writer.exe", writer}}));
}

TEST_F(Catalogue, TwoExecutablesOfOneNameGiveOneAppAndNoneShadowsAConfiguredApp) {
  std::string wrt = exe("apps/wrt.exe", "Writer"), writer = exe("apps/writer.exe", "Writer");
  std::string pad2 = exe("apps/pad2.exe", "Pad"), pad1 = exe("apps/pad1.exe", "pad");
  std::string postbox = exe("apps/postbox.exe", "POST");
  for (const auto& target : {writer, wrt, pad2, pad1, postbox}) shortcut(false, file_name_of(target) + ".lnk", target);
  app().LAUNCH_COMMANDS = {{"mail.exe", "mail"}, {"msteams.exe", "msteams:"}};
  app().APP_DISPLAY_NAMES = {{"mail.exe", "Post"}};

  EXPECT_EQ(discovered_apps(), (AppPaths{{"wrt.exe", wrt}, {"pad1.exe", pad1}}));
  // Configured commands are launchable whether or not the app is here.
  EXPECT_EQ(launchable_apps(),
            (AppPaths{{"wrt.exe", wrt}, {"pad1.exe", pad1}, {"mail.exe", "mail"}, {"msteams.exe", "msteams:"}}));
}

TEST_F(Catalogue, NamesAnAppByItsSettingItsDescriptionOrItsFileName) {
  struct Case {
    const char* process;
    const char* description;  // of the installed executable; "" none
    const char* name;
  };
  const Case cases[] = {
      {"fake.exe", "Fake App", "Fake App"},
      {"spaced.exe", "  Spaced Out \t", "Spaced Out"},
      {"blank.exe", "   ", "blank"},
      {"selfnamed.exe", "SelfNamed.EXE", "selfnamed"},
      {"plain.exe", "", "plain"},
      {"ghost.exe", nullptr, "ghost"},  // not installed at all
      {"noextension", nullptr, "noextension"},
      {"my.tool.exe", nullptr, "my.tool"},
  };
  AppPaths paths;
  for (const auto& c : cases)
    if (c.description) paths[c.process] = exe(std::string("apps/") + c.process, c.description);
  store_installed_apps(paths, {});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.process);
    EXPECT_EQ(app_display_name(c.process), c.name);
  }
  // The configured name wins and is read anew on every call.
  app().APP_DISPLAY_NAMES = {{"fake.exe", "Mine"}};
  EXPECT_EQ(app_display_name("fake.exe"), "Mine");
  app().APP_DISPLAY_NAMES = {{"fake.exe", "Yours"}};
  EXPECT_EQ(app_display_name("fake.exe"), "Yours");
  // A derived name stays for the whole run, through later scans.
  app().APP_DISPLAY_NAMES = Json::object();
  sim::set_version_text(paths["plain.exe"], "FileDescription", "Plain Now");
  store_installed_apps(paths, {});
  EXPECT_EQ(app_display_name("plain.exe"), "plain");
  EXPECT_EQ(app_display_name("fake.exe"), "Fake App");
}

TEST_F(Catalogue, FindsAnExecutableByItsPathOrAlongThePath) {
  std::string installed = exe("apps/writer.exe");
  std::string on_path = exe("bin/tool.exe");
  exe("bin/script.bat");
  store_installed_apps({{"writer.exe", installed},
                        {"tool.exe", at("apps/tool.exe")},  // no longer there
                        {"bare.exe", "bare.exe"},
                        {"script.exe", "script.exe"}},
                       {});
  std::string bare_on_path = exe("bin/bare.exe");
  EXPECT_EQ(app_exe_path("writer.exe"), installed);
  EXPECT_EQ(app_exe_path("tool.exe"), on_path);
  EXPECT_EQ(app_exe_path("bare.exe"), bare_on_path);
  EXPECT_EQ(app_exe_path("script.exe"), std::nullopt);  // the PATH has only script.bat
  EXPECT_EQ(app_exe_path("ghost.exe"), std::nullopt);

  // The command line's rules: PATHEXT in order, a named extension as it is, a folder
  // looked at only there.
  world().environment["PATH"] = at("nowhere") + ";;\"" + at("bin") + "\"";
  world().environment["PATHEXT"] = ".BAT;.EXE";
  EXPECT_EQ(find_on_path("script"), at("bin/script.bat"));
  EXPECT_EQ(find_on_path("tool"), on_path);
  EXPECT_EQ(find_on_path("tool.exe"), on_path);
  EXPECT_EQ(find_on_path(installed), installed);
  EXPECT_EQ(find_on_path(at("elsewhere/tool.exe")), std::nullopt);
}

TEST_F(Catalogue, TheCacheLastsTenMinutesAndTheRefreshStartsOneEarlier) {
  sim::add_process("first.exe");
  EXPECT_TRUE(installed_app_paths().count("first.exe"));  // never scanned: scanned now
  sim::add_process("second.exe");
  sim::advance_clock_ms((INSTALLED_APPS_REFRESH_SECONDS - INSTALLED_APPS_RESCAN_MARGIN_SECONDS) * 1000 - 1);
  keep_installed_apps_fresh();
  EXPECT_FALSE(installed_apps_scan_running());
  sim::advance_clock_ms(INSTALLED_APPS_RESCAN_MARGIN_SECONDS * 1000);
  EXPECT_FALSE(installed_app_paths().count("second.exe"));  // 599.999 s old
  sim::advance_clock_ms(1);
  EXPECT_TRUE(installed_app_paths().count("second.exe"));  // 600 s: scanned again

  sim::add_process("third.exe");
  sim::advance_clock_ms((INSTALLED_APPS_REFRESH_SECONDS - INSTALLED_APPS_RESCAN_MARGIN_SECONDS) * 1000);
  keep_installed_apps_fresh();
  finish_background_scan();
  EXPECT_FALSE(installed_apps_scan_running());
  EXPECT_TRUE(installed_app_paths().count("third.exe"));  // 540 s old: only the background scan saw it
}

TEST_F(Catalogue, TheBackgroundScanStoresItsResultAndDerivesTheDiscoveredApps) {
  std::string writer = exe("apps/writer.exe", "Writer");
  shortcut(true, "Writer.lnk", writer);
  keep_installed_apps_fresh();
  finish_background_scan();
  // The scan filled the cache and the display-name cache: no scan and no reading of
  // the version resource is needed any more.
  sim::set_version_text(writer, "FileDescription", "Changed");
  world().environment["PROGRAMDATA"] = make("elsewhere");
  EXPECT_EQ(discovered_apps(), (AppPaths{{"writer.exe", writer}}));
  EXPECT_EQ(app_display_name("writer.exe"), "Writer");
}

TEST_F(Catalogue, OneBackgroundScanAtATimeAndAFailedOneIsTriedAgain) {
  std::atomic<int> scans{0};
  std::atomic<bool> release{false};
  replace_installed_apps_scanner([&] {
    ++scans;
    while (!release) std::this_thread::yield();
    return InstalledAppsScan{{{"first.exe", "C:\\First\\first.exe"}}, {}};
  });
  keep_installed_apps_fresh();
  for (int tick = 0; tick < 5; ++tick) {
    tk::headless::advance(1000);
    keep_installed_apps_fresh();
  }
  release = true;
  finish_background_scan();
  EXPECT_EQ(scans, 1);
  EXPECT_EQ(installed_app_paths(), (AppPaths{{"first.exe", "C:\\First\\first.exe"}}));

  replace_installed_apps_scanner([&]() -> InstalledAppsScan {
    ++scans;
    throw std::runtime_error("the registry is gone");
  });
  sim::advance_clock_ms((INSTALLED_APPS_REFRESH_SECONDS - INSTALLED_APPS_RESCAN_MARGIN_SECONDS) * 1000);
  keep_installed_apps_fresh();
  finish_background_scan();
  EXPECT_FALSE(installed_apps_scan_running());
  EXPECT_EQ(installed_app_paths(), (AppPaths{{"first.exe", "C:\\First\\first.exe"}}));  // kept
  auto msgs = log_messages();
  EXPECT_EQ(std::count(msgs.begin(), msgs.end(), "Could not scan the installed apps: the registry is gone"), 1);
  keep_installed_apps_fresh();  // the next tick tries again
  finish_background_scan();
  EXPECT_EQ(scans, 3);
}

TEST_F(Catalogue, KnowsTheWindowsFolderAndTheStartMenuFolders) {
  world().environment.erase("WINDIR");
  world().environment.erase("PROGRAMDATA");
  world().environment.erase("APPDATA");
  struct Case {
    const char* path;
    bool under;
  };
  for (const Case& c : {Case{"C:\\Windows\\notepad.exe", true},
                        {"c:\\WINDOWS\\System32\\x.exe", true},
                        {"C:\\Program Files\\x.exe", false},
                        {"", false},
                        {"D:\\Windows\\x.exe", false}}) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(under_windows_folder(c.path), c.under);
  }
  world().environment["WINDIR"] = "D:\\Win";
  EXPECT_TRUE(under_windows_folder("d:\\win\\x.exe"));
  EXPECT_FALSE(under_windows_folder("C:\\Windows\\x.exe"));

  EXPECT_EQ(START_MENU_DIRS(), (std::vector<std::string>{"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs"}));
  world().environment["APPDATA"] = "C:\\Users\\me\\AppData\\Roaming";
  EXPECT_EQ(START_MENU_DIRS().back(), "C:\\Users\\me\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs");
}

TEST_F(Catalogue, FindsAnExecutableThroughTheStartMenuCommonFolderFirst) {
  std::string common = exe("common/writer.exe"), own = exe("own/writer.exe");
  shortcut(false, "A Writer.lnk", own);
  shortcut(true, "Z Writer.lnk", common);
  write_text(join_path(start_menu(true), "Broken.lnk"), "L");
  EXPECT_EQ(find_exe_via_start_menu("writer.exe"), common);
  EXPECT_EQ(find_exe_via_start_menu("other.exe"), std::nullopt);
}

}  // namespace
}  // namespace hushden
