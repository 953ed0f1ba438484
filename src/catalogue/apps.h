// The app catalogue: which apps exist on this computer, where their executables are
// and what to call them on screen. Everywhere else an app is a process name; this
// turns process names into executable paths and display names.
//
// A scan of running processes, Start-menu shortcuts, the registry's App Paths and
// the packaged apps' folders is slow, so it runs on a worker thread about every nine
// minutes and the user interface reads its cached result. The cache and the
// display-name cache are guarded by one lock; readers get copies.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "settings/appconfig.h"
#include "winlayer/winlayer.h"

namespace hushden {

inline constexpr int INSTALLED_APPS_REFRESH_SECONDS = 600;
// How long before the cache's lifetime ends the background scan starts.
inline constexpr int INSTALLED_APPS_RESCAN_MARGIN_SECONDS = 60;
inline constexpr std::string_view APP_PATHS_KEY = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths";
inline constexpr std::string_view STORE_PACKAGES_KEY =
    "Software\\Classes\\Local Settings\\Software\\Microsoft\\Windows\\CurrentVersion\\AppModel\\Repository\\Packages";
// Fragments of the names of programs that come with apps but are not apps.
inline constexpr std::array<std::string_view, 14> NOT_REALLY_APPS = {
    "uninstall", "unins",  "update", "setup",       "install",      "readme",  "licence",
    "license",   "remove", "repair", "crashreport", "crashhandler", "diagnos", "report problem"};
inline constexpr std::array<std::string_view, 2> OUR_OWN_EXES = {"room.exe", "hushden.exe"};

// The common Start-menu programs folder, then the user's (absent variables skip one).
std::vector<std::string> START_MENU_DIRS();

// Process name -> path (or command).
using AppPaths = std::map<std::string, std::string>;

struct InstalledAppsScan {
  AppPaths paths;                    // keys lower case; the first source to name an app wins
  std::set<std::string> start_menu;  // lower-case file names of every Start-menu target
};

// The settings a scan reads (the launch commands and display names), copied on the UI
// thread for a worker: the UI thread may change its working values meanwhile.
struct CatalogueSettings {
  std::shared_ptr<const Json> launch_commands, display_names;
};
// Copies of the working values now (UI thread).
CatalogueSettings catalogue_settings();

// ---- the scan and its cache ------------------------------------------------------------
// Scans now on the calling thread; does not touch the cache.
InstalledAppsScan scan_installed_apps();
// Every process name any source could place, mapped to a path (keys lower case). A
// cache older than INSTALLED_APPS_REFRESH_SECONDS (or none) is replaced by a scan on
// the calling thread first.
AppPaths installed_app_paths();
// The same for a worker: a scan it needs reads these copies.
AppPaths installed_app_paths(const CatalogueSettings& copies);
// Replaces the cache in one step: the paths, the Start-menu names, no discovered apps
// yet, stored now.
void store_installed_apps(AppPaths paths, std::set<std::string> from_start_menu);
// The background refresher, once a second from the monitor tick: starts a scan on a
// worker thread when none runs and the cache is within the margin of its end.
void keep_installed_apps_fresh();
// True while a background scan runs.
bool installed_apps_scan_running();

// ---- the apps offered to the user --------------------------------------------------------
// The Start-menu apps offered beyond the configured ones: process name -> absolute
// executable path. Derived once per scan.
AppPaths discovered_apps();
// The discovered apps overlaid with every configured launch command: process name ->
// command for starting the app.
AppPaths launchable_apps();

// ---- single apps -------------------------------------------------------------------------
// The "FileDescription" of an executable's version resource, trimmed; absent when
// it has none or only white space.
std::optional<std::string> file_description(const std::string& path);
// An existing executable for the process name: its installed path, else a PATH hit
// for the name without its extension that is an .exe.
std::optional<std::string> app_exe_path(const std::string& process_name);
// The same for a worker, any scan reading the copies.
std::optional<std::string> app_exe_path(const std::string& process_name, const CatalogueSettings& copies);
// The name shown for an app: its configured display name, else (remembered for the
// rest of the run) its file description, else the process name without extension.
// Never empty.
std::string app_display_name(const std::string& process_name);
// True when the path begins, ignoring case, with the Windows folder.
bool under_windows_folder(const std::string& path);
// The first Start-menu shortcut target whose file name is the process name (walks
// the shortcuts on every call).
std::optional<std::string> find_exe_via_start_menu(const std::string& process_name);
// The names of an open key's subkeys, by index from 0 until enumeration fails.
std::vector<std::string> registry_subkeys(const RegistryKey& key);
// A command looked up along the PATH with the extensions of PATHEXT, as the command
// line would (a command with a folder in it is only looked at there).
std::optional<std::string> find_on_path(const std::string& command);

// File name of a Windows or host path.
std::string base_name(const std::string& path);
// Joins with the folder's own kind of separator (a host path on the native build).
std::string join_folder(const std::string& folder, const std::string& name);

// ---- tests ---------------------------------------------------------------------------------
// Empties both caches and the scan flag (no scan may be running).
void reset_catalogue();
// Background scans call this in place of the real scan (empty: the real one again).
void replace_installed_apps_scanner(std::function<InstalledAppsScan()> scanner);

}  // namespace hushden
