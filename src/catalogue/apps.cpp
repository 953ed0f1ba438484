/*
 * Catalogues installed apps: several sources (running processes, Start Menu shortcuts, the subkeys
 * of APP_PATHS_KEY, package folders under STORE_PACKAGES_KEY, launch commands found along the
 * PATH) fill a lower-cased name-to-path map and a set of Start Menu names. One never-destroyed
 * Catalogue caches them under a single mutex, with a steady-clock store time and a generation
 * counter. Readers rescan on their own thread once the cache is older than
 * INSTALLED_APPS_REFRESH_SECONDS, while keep_installed_apps_fresh starts a worker scan a margin
 * earlier, guarded by the busy flag. Discovered apps are derived lazily from the cache and dropped
 * at each store; display names stay cached until reset_catalogue.
 */
#include "catalogue/apps.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>

#include "base/log.h"
#include "settings/working.h"
#include "base/worker.h"
#include "catalogue/lnk.h"
#include "common/files.h"
#include "common/utf8.h"
#include "catalogue/appsets.h"

namespace hushden {

namespace {

// The settings the catalogue reads: the UI thread's working copies, or a worker's
// own copies taken on the UI thread when it started.
struct Settings {
  // References, not copies: the Json they name must outlive the Settings, which the background
  // scan ensures by holding shared copies in its job.
  const Json& launch_commands;
  const Json& display_names;
};
// Refers to the live working copies, so a settings change is seen by the next read through it.
Settings ui_settings() { return {app().LAUNCH_COMMANDS, app().APP_DISPLAY_NAMES}; }

struct Catalogue {
  std::mutex lock;
  // the installed-apps cache
  std::optional<int64_t> at;         // local time of the last store
  std::optional<int64_t> stored_ms;  // the same moment on the steady clock, which ages are measured on
  AppPaths paths;
  std::set<std::string> start_menu;
  std::optional<AppPaths> discovered;
  uint64_t generation = 0;  // counts stores, so a derivation from an older one is not kept
  // the display-name cache, never cleared while the program runs
  std::map<std::string, std::string> display_names;
  // set by the UI thread when a background scan starts, cleared by the scan
  std::atomic<bool> busy{false};
  // When set, it replaces scan_with only in the background refresh; installed_app_paths still
  // scans through scan_installed_apps.
  std::function<InstalledAppsScan()> scanner;
};

// Never destroyed: a background scan may still run while the process exits.
Catalogue& catalogue() {
  // Allocated and never deleted, so a worker still scanning at exit never reaches a destroyed
  // catalogue.
  static Catalogue* c = new Catalogue;
  return *c;
}

bool ends_with_ignoring_case(const std::string& text, std::string_view suffix) {
  // Only text is lowered, so suffix must be given in lower case, as ".exe".
  return utf8::lower(text).ends_with(suffix);
}

std::string without_extension(const std::string& name) {
  size_t dot = name.rfind('.');
  // A leading dot keeps the name whole, so ".config" stays ".config"; otherwise only the last
  // extension goes, so "setup.x.exe" gives "setup.x".
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::optional<std::string> text_setting(const Json& map, const std::string& key) {
  auto it = map.find(key);
  // A missing or non-string entry gives nothing; an empty string comes back as it is, and callers
  // check for it.
  if (it == map.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// A present, non-empty environment variable.
std::optional<std::string> env_value(const std::string& name) {
  auto value = env_var(name);
  // An empty value counts as absent, so callers' fallbacks apply.
  if (!value || value->empty()) return std::nullopt;
  return value;
}

// One item of a source that fails is skipped; the source goes on.
template <class F>
void skipping_failure(F&& f) {
  // Swallows every kind of exception without logging, so one bad item or source only leaves its
  // entries out.
  try {
    f();
  } catch (...) {
  }
}

// ---- the scan ------------------------------------------------------------------------------

struct Noter {
  InstalledAppsScan& scan;
  // Returns false, noting nothing, when the name or path is empty.
  bool note(const std::string& name, const std::string& path) {
    if (name.empty() || path.empty()) return false;
    // emplace keeps the first path for a name, so the scan order decides: a running process's path
    // beats a shortcut's, which beats the registry's, and so on.
    scan.paths.emplace(utf8::lower(name), path);
    return true;
  }
};

void scan_processes(Noter& n) {
  for (const auto& p : list_processes()) {
    // A process that ended since the snapshot, or denies access, has no path.
    if (auto path = process_executable_path(p.pid)) n.note(p.name, *path);
  }
}

void scan_start_menu(Noter& n) {
  for (const auto& folder : START_MENU_DIRS())
    for (const auto& lnk : files_under(folder, ".lnk"))
      skipping_failure([&] {
        auto target = parse_lnk_target(lnk);
        if (!target) return;
        std::string name = base_name(*target);
        if (name.empty()) return;
        // The Start Menu set holds lower-cased names, as derive_discovered expects when it matches
        // them against the map.
        n.scan.start_menu.insert(utf8::lower(name));
        n.note(name, *target);
      });
}

std::string unquoted(const std::string& text) {
  size_t a = text.find_first_not_of('"');
  if (a == std::string::npos) return {};
  // Strips every leading and trailing quote: "\"x.exe\"" gives x.exe, and a text of quotes only
  // gives the empty string.
  return text.substr(a, text.find_last_not_of('"') - a + 1);
}

void scan_app_paths(Noter& n) {
  for (RegistryHive hive : {RegistryHive::LOCAL_MACHINE, RegistryHive::CURRENT_USER}) {
    // LOCAL_MACHINE comes first, so its path wins for a name listed in both hives.
    RegistryKey key = open_registry_key(hive, std::string(APP_PATHS_KEY));
    if (!key) continue;
    for (const auto& name : registry_subkeys(key))
      skipping_failure([&] {
        RegistryKey sub = open_registry_key(key, name);
        std::string path = sub ? unquoted(registry_text(sub, "").value_or("")) : "";
        // Without a usable default value the bare name stands: not absolute, so it
        // is never discovered and app_exe_path looks along the PATH instead.
        n.note(name, path.empty() ? name : path);
      });
  }
}

void scan_store_packages(Noter& n) {
  RegistryKey packages = open_registry_key(RegistryHive::CURRENT_USER, std::string(STORE_PACKAGES_KEY));
  if (!packages) return;
  for (const auto& package : registry_subkeys(packages))
    skipping_failure([&] {
      RegistryKey key = open_registry_key(packages, package);
      if (!key) return;
      auto root = registry_text(key, "PackageRootFolder");
      if (!root || root->empty()) return;
      auto entries = folder_entry_names(*root);
      if (!entries) return;
      for (const auto& entry : *entries)
        if (ends_with_ignoring_case(entry, ".exe")) n.note(entry, join_folder(*root, entry));
    });
}

void scan_launch_commands(Noter& n, const Settings& s) {
  if (!s.launch_commands.is_object()) return;
  for (const auto& [name, command] : s.launch_commands.items())
    skipping_failure([&] {
      if (!command.is_string()) return;
      std::string text = command.get<std::string>();
      // Skips empty commands, commands ending in a colon, and names an earlier source already
      // noted, so a configured command never replaces a found path.
      if (text.empty() || text.back() == ':' || n.scan.paths.count(utf8::lower(name))) return;
      if (auto hit = find_on_path(text)) n.note(name, *hit);
    });
}

// The call order below is the precedence order, because Noter keeps the first path per name.
InstalledAppsScan scan_with(const Settings& s) {
  InstalledAppsScan scan;
  Noter n{scan};
  // Each source fails alone.
  skipping_failure([&] { scan_processes(n); });
  skipping_failure([&] { scan_start_menu(n); });
  skipping_failure([&] { scan_app_paths(n); });
  skipping_failure([&] { scan_store_packages(n); });
  skipping_failure([&] { scan_launch_commands(n, s); });
  return scan;
}

// ---- executables and names -----------------------------------------------------------------

std::optional<std::string> exe_path_in(const AppPaths& paths, const std::string& process_name) {
  auto it = paths.find(process_name);
  // A cached path counts only while its file still exists.
  if (it != paths.end() && file_exists(it->second)) return it->second;
  auto hit = find_on_path(without_extension(process_name));
  // Otherwise the bare stem is looked up along the PATH and accepted only as an .exe: "tool.exe"
  // searches "tool", tried with each PATHEXT extension.
  if (hit && ends_with_ignoring_case(*hit, ".exe")) return hit;
  return std::nullopt;
}

// known_paths: the installed paths when the caller has them; otherwise they are
// asked for only when the name has to be derived.
std::string display_name_with(const std::string& process_name, const Settings& s, const AppPaths* known_paths) {
  // A non-empty configured name wins and is never cached, so a settings change shows at once.
  if (auto configured = text_setting(s.display_names, process_name); configured && !configured->empty())
    return *configured;
  Catalogue& c = catalogue();
  {
    std::lock_guard<std::mutex> g(c.lock);
    auto it = c.display_names.find(process_name);
    if (it != c.display_names.end()) return it->second;
  }
  std::optional<AppPaths> fetched;
  // The installed paths are fetched only on a cache miss without known_paths, and that fetch may
  // scan synchronously.
  const AppPaths& paths = known_paths ? *known_paths : fetched.emplace(installed_app_paths());
  std::string name;
  if (auto exe = exe_path_in(paths, process_name))
    if (auto description = file_description(*exe); description && !ends_with_ignoring_case(*description, ".exe"))
      name = *description;
  // The name falls back to the stem, and is empty only for an empty process name.
  if (name.empty()) name = without_extension(process_name);
  if (name.empty()) name = process_name;
  std::lock_guard<std::mutex> g(c.lock);
  // The lock is dropped while deriving; emplace keeps a name another thread stored meanwhile and
  // returns it, so every caller gets the same name.
  return c.display_names.emplace(process_name, name).first->second;
}

bool offered_by_the_program(const std::string& name) {
  // Names the program already lists, or its own executables, are never offered as discovered apps.
  return NEVER_KILL().count(name) || ALWAYS_AVAILABLE().count(name) || SYSTEM_HELPER_PROCESSES().count(name) ||
         EMBEDDED_HELPERS().count(name) || name == FRAME_HOST_PROCESS || name == OWN_PROCESS_NAME() ||
         std::find(OUR_OWN_EXES.begin(), OUR_OWN_EXES.end(), name) != OUR_OWN_EXES.end();
}

bool not_really_an_app(const std::string& name) {
  // A fragment matches anywhere in the name, not only as a whole word.
  return std::any_of(NOT_REALLY_APPS.begin(), NOT_REALLY_APPS.end(),
                     [&](std::string_view fragment) { return name.find(fragment) != std::string::npos; });
}

AppPaths derive_discovered(const AppPaths& paths, const std::set<std::string>& start_menu, const Settings& s) {
  std::vector<std::string> configured_names;
  std::set<std::string> configured;
  if (s.launch_commands.is_object())
    for (const auto& [name, command] : s.launch_commands.items()) {
      // Configured names keep their case for the display-name lookup; the lowered set is what the
      // lowered Start Menu names are compared with.
      configured_names.push_back(name);
      configured.insert(utf8::lower(name));
    }
  std::vector<std::pair<std::string, std::string>> survivors;
  for (const auto& name : start_menu) {
    if (configured.count(name) || offered_by_the_program(name) || !name.ends_with(".exe") || not_really_an_app(name))
      continue;
    auto it = paths.find(name);
    // Bare names from the registry fail the absolute-path check here, as do executables under the
    // Windows folder.
    if (it == paths.end() || !is_absolute_path(it->second) || under_windows_folder(it->second)) continue;
    // A shortcut left behind by an app that is gone offers nothing to start.
    if (!file_exists(it->second)) continue;
    survivors.emplace_back(name, it->second);
  }
  // Between executables that call themselves the same the shorter name wins, and no
  // discovered app shadows a configured one.
  std::set<std::string> taken;
  // Configured apps claim their display names first, so no discovered app can take one.
  for (const auto& name : configured_names) taken.insert(utf8::lower(display_name_with(name, s, &paths)));
  std::sort(survivors.begin(), survivors.end(), [](const auto& a, const auto& b) {
    // Shorter names sort first, ties alphabetically: if "ed.exe" and "ed64.exe" both describe
    // themselves as "Editor", only ed.exe is kept.
    return a.first.size() != b.first.size() ? a.first.size() < b.first.size() : a.first < b.first;
  });
  AppPaths kept;
  for (const auto& [name, path] : survivors)
    if (taken.insert(utf8::lower(display_name_with(name, s, &paths))).second) kept.emplace(name, path);
  return kept;
}

// The discovered apps of the cache, derived and kept when it has none yet.
AppPaths discovered_with(const Settings& s) {
  Catalogue& c = catalogue();
  AppPaths paths;
  std::set<std::string> start_menu;
  uint64_t generation = 0;
  {
    std::lock_guard<std::mutex> g(c.lock);
    // A derivation already cached for the current generation is returned as a copy.
    if (c.discovered) return *c.discovered;
    paths = c.paths;
    start_menu = c.start_menu;
    generation = c.generation;
  }
  // Derived outside the lock, since it checks files and reads version resources.
  AppPaths derived = derive_discovered(paths, start_menu, s);
  std::lock_guard<std::mutex> g(c.lock);
  // Kept only if no store happened meanwhile; a result from older data is still returned but not
  // cached.
  if (c.generation == generation) c.discovered = derived;
  return derived;
}

bool younger_than(int seconds) {
  const Catalogue& c = catalogue();
  // Callers hold the lock. An empty cache is never young; with 60 seconds, a store 59,999 ms ago
  // is young and one 60,000 ms ago is not.
  return c.stored_ms && steady_now_ms() - *c.stored_ms < int64_t{seconds} * 1000;
}

// The worker's job. The flag is cleared whatever happens.
void refresh_in_background(const Json& launch_commands, const Json& display_names) {
  Catalogue& c = catalogue();
  struct ClearFlag {
    Catalogue& c;
    // Clears busy on every way out, exceptions included, so a later keep_installed_apps_fresh can
    // start another scan.
    ~ClearFlag() { c.busy = false; }
  } clear{c};
  try {
    Settings s{launch_commands, display_names};
    std::function<InstalledAppsScan()> scanner;
    {
      std::lock_guard<std::mutex> g(c.lock);
      // The scanner is copied under the lock, so replacing it mid-scan cannot race with this call.
      scanner = c.scanner;
    }
    InstalledAppsScan scan = scanner ? scanner() : scan_with(s);
    store_installed_apps(std::move(scan.paths), std::move(scan.start_menu));
    // Deriving here leaves the discovered apps cached for the UI thread, unless a newer store
    // drops them first.
    discovered_with(s);
  } catch (const std::exception& e) {
    // The failure is logged and ends here: the cache keeps its previous contents and store time.
    log_error(std::string("Could not scan the installed apps: ") + e.what());
  } catch (...) {
    log_error("Could not scan the installed apps: unknown error");
  }
}

}  // namespace

// File name of a Windows or host path.
std::string base_name(const std::string& path) {
  size_t cut = path.find_last_of("\\/");
  // Splits on either separator; a path with none is its own name, and a trailing separator gives
  // the empty string.
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Joins with the folder's own kind of separator (a host path on the native build).
std::string join_folder(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '\\' || folder.back() == '/') return folder + name;
  bool host_style = folder.find('/') != std::string::npos && folder.find('\\') == std::string::npos;
  // Slashes only means a host path and takes "/"; any backslash, or neither kind, takes "\":
  // "/home/u" gives "/home/u/x", "C:\\Data" gives "C:\\Data\\x".
  return folder + (host_style ? "/" : "\\") + name;
}

std::vector<std::string> START_MENU_DIRS() {
  std::vector<std::string> dirs;
  for (const auto& [variable, fallback] :
       {std::pair<const char*, const char*>{"PROGRAMDATA", "C:\\ProgramData"}, {"APPDATA", nullptr}}) {
    auto base = env_value(variable);
    // PROGRAMDATA falls back to its usual folder; APPDATA has no fallback and is skipped when
    // absent, so one or two folders come back.
    if (!base && !fallback) continue;
    std::string folder = base.value_or(fallback);
    for (const char* part : {"Microsoft", "Windows", "Start Menu", "Programs"}) folder = join_folder(folder, part);
    dirs.push_back(folder);
  }
  return dirs;
}

// Reads the UI thread's working settings, so it belongs on the UI thread.
InstalledAppsScan scan_installed_apps() { return scan_with(ui_settings()); }

AppPaths installed_app_paths() {
  Catalogue& c = catalogue();
  {
    std::lock_guard<std::mutex> g(c.lock);
    // A young cache answers a copy; a stale one is rescanned on the caller's thread without the
    // lock, so two callers may both scan.
    if (younger_than(INSTALLED_APPS_REFRESH_SECONDS)) return c.paths;
  }
  InstalledAppsScan scan = scan_installed_apps();
  store_installed_apps(scan.paths, std::move(scan.start_menu));
  // The map is stored as a copy, then the scan's own map is moved out to the caller.
  return std::move(scan.paths);
}

void store_installed_apps(AppPaths paths, std::set<std::string> from_start_menu) {
  Catalogue& c = catalogue();
  std::lock_guard<std::mutex> g(c.lock);
  c.paths = std::move(paths);
  c.start_menu = std::move(from_start_menu);
  // Dropping the derived apps and bumping the generation makes any derivation still running from
  // the old data go uncached.
  c.discovered.reset();
  c.at = local_now_us();
  c.stored_ms = steady_now_ms();
  ++c.generation;
}

void keep_installed_apps_fresh() {
  Catalogue& c = catalogue();
  // busy is atomic and read without the lock; it is set only here and cleared by the scan or a
  // failed start.
  if (c.busy) return;
  {
    std::lock_guard<std::mutex> g(c.lock);
    // Rescans a margin before readers would find the cache stale, so they seldom have to scan
    // synchronously.
    if (younger_than(INSTALLED_APPS_REFRESH_SECONDS - INSTALLED_APPS_RESCAN_MARGIN_SECONDS)) return;
  }
  c.busy = true;
  // The worker reads its own copies: the UI thread may change the settings meanwhile.
  auto launch_commands = std::make_shared<const Json>(app().LAUNCH_COMMANDS);
  auto display_names = std::make_shared<const Json>(app().APP_DISPLAY_NAMES);
  if (!start_worker("The installed-apps scan",
                    [launch_commands, display_names] { refresh_in_background(*launch_commands, *display_names); }))
    c.busy = false;
}

bool installed_apps_scan_running() { return catalogue().busy; }

AppPaths discovered_apps() {
  // Called for its side effect of refreshing a stale cache; its result is not needed.
  installed_app_paths();
  return discovered_with(ui_settings());
}

AppPaths launchable_apps() {
  AppPaths apps = discovered_apps();
  const Json& commands = app().LAUNCH_COMMANDS;
  if (commands.is_object())
    for (const auto& [name, command] : commands.items())
      if (command.is_string()) apps[name] = command.get<std::string>();
  return apps;
}

std::optional<std::string> file_description(const std::string& path) {
  auto text = version_resource_text(path, "FileDescription");
  if (!text) return std::nullopt;
  // A description of whitespace only counts as none.
  std::string trimmed = utf8::trim(*text);
  if (trimmed.empty()) return std::nullopt;
  return trimmed;
}

std::optional<std::string> app_exe_path(const std::string& process_name) {
  return exe_path_in(installed_app_paths(), process_name);
}

std::string app_display_name(const std::string& process_name) {
  return display_name_with(process_name, ui_settings(), nullptr);
}

bool under_windows_folder(const std::string& path) {
  if (path.empty()) return false;
  std::string windows = env_value("WINDIR").value_or("C:\\Windows");
  // Case-insensitive prefix test against WINDIR, or the usual folder when it is unset.
  return utf8::lower(path).starts_with(utf8::lower(windows));
}

// Reads every shortcut on every call, with no cache; process_name must be lower case to match the
// lowered base name.
std::optional<std::string> find_exe_via_start_menu(const std::string& process_name) {
  for (const auto& folder : START_MENU_DIRS())
    for (const auto& lnk : files_under(folder, ".lnk")) {
      auto target = parse_lnk_target(lnk);
      if (target && utf8::lower(base_name(*target)) == process_name) return target;
    }
  return std::nullopt;
}

std::vector<std::string> registry_subkeys(const RegistryKey& key) {
  std::vector<std::string> names;
  // Enumerates by index until registry_subkey_name answers nothing.
  for (uint32_t i = 0;; ++i) {
    auto name = registry_subkey_name(key, i);
    if (!name) return names;
    names.push_back(std::move(*name));
  }
}

std::optional<std::string> find_on_path(const std::string& command) {
  if (command.empty()) return std::nullopt;
  std::vector<std::string> extensions;
  std::string pathext = env_value("PATHEXT").value_or(".COM;.EXE;.BAT;.CMD;.VBS;.JS;.WS;.MSC");
  for (size_t start = 0; start <= pathext.size();) {
    size_t cut = std::min(pathext.find(';', start), pathext.size());
    // Pieces are lowered and empty ones dropped: ".COM;;.EXE" gives ".com" and ".exe".
    if (cut > start) extensions.push_back(utf8::lower(pathext.substr(start, cut - start)));
    start = cut + 1;
  }
  // A command that names its extension is looked for as it is, any other with each.
  std::vector<std::string> names;
  bool has_extension = std::any_of(extensions.begin(), extensions.end(),
                                   [&](const std::string& e) { return ends_with_ignoring_case(command, e); });
  // "tool.exe" is looked for as it is; "tool" is tried as tool.com, tool.exe and so on, in PATHEXT
  // order.
  if (has_extension)
    names.push_back(command);
  else
    for (const auto& e : extensions) names.push_back(command + e);
  auto first_existing = [&](const std::string& folder) -> std::optional<std::string> {
    for (const auto& name : names) {
      std::string candidate = folder.empty() ? name : join_folder(folder, name);
      if (file_exists(candidate)) return candidate;
    }
    return std::nullopt;
  };
  // A command containing a separator is checked only as given, never along the PATH.
  if (command.find_first_of("\\/") != std::string::npos) return first_existing("");
  std::string path = env_value("PATH").value_or("");
  for (size_t start = 0; start <= path.size();) {
    size_t cut = std::min(path.find(';', start), path.size());
    // Entries are unquoted and tried in PATH order; empty entries are skipped, and the first
    // existing candidate wins.
    std::string folder = unquoted(path.substr(start, cut - start));
    start = cut + 1;
    if (folder.empty()) continue;
    if (auto hit = first_existing(folder)) return hit;
  }
  return std::nullopt;
}

void reset_catalogue() {
  Catalogue& c = catalogue();
  std::lock_guard<std::mutex> g(c.lock);
  c.at.reset();
  c.stored_ms.reset();
  c.paths.clear();
  c.start_menu.clear();
  c.discovered.reset();
  c.generation = 0;
  c.display_names.clear();
  c.busy = false;
  c.scanner = nullptr;
}

void replace_installed_apps_scanner(std::function<InstalledAppsScan()> scanner) {
  std::lock_guard<std::mutex> g(catalogue().lock);
  // Only background refreshes started afterwards use the replacement.
  catalogue().scanner = std::move(scanner);
}

}  // namespace hushden
