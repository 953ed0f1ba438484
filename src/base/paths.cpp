/*
 * Works the program's folders out once from the environment and the executable's place, and keeps
 * them in a process-wide Paths; until resolve_paths runs, paths() answers a default Paths with
 * empty strings and FROZEN false.
 */
#include "base/paths.h"

#include "common/files.h"
#include "winlayer/winlayer.h"

namespace hushden {

namespace {
Paths& the_paths() {
  static Paths p;
  return p;
}

// An absent variable and an empty one both give the empty string.
std::string non_empty_env(const char* name) {
  auto v = env_var(name);
  return v ? *v : std::string();
}
}  // namespace

std::string home_folder() {
  std::string home = non_empty_env("USERPROFILE");
  if (home.empty()) {
    std::string drive = non_empty_env("HOMEDRIVE"), path = non_empty_env("HOMEPATH");
    // HOMEPATH alone is enough (the drive may be empty); HOMEDRIVE without HOMEPATH is ignored.
    if (!path.empty()) home = drive + path;
  }
  if (home.empty()) home = non_empty_env("HOME");
  return home;
}

const Paths& paths() { return the_paths(); }

bool is_packaged_build(const std::string& executable_path) {
  return folder_exists(join_path(parent_folder(executable_path), PACKAGE_RESOURCE_FOLDER));
}

std::string installed_data_dir() {
  std::string base = non_empty_env("LOCALAPPDATA");
  if (base.empty()) base = home_folder();
  std::string dir = join_path(base, INSTALLED_DATA_FOLDER_NAME);
  make_folders(dir);
  return dir;
}

const Paths& resolve_paths() {
  Paths p;
  const std::string exe = own_executable_path();
  const std::string exe_dir = parent_folder(exe);
  p.FROZEN = is_packaged_build(exe);
  p.BUNDLE_DIR = p.FROZEN ? join_path(exe_dir, PACKAGE_RESOURCE_FOLDER) : exe_dir;
  std::string room_home = non_empty_env("ROOM_HOME");
  if (!room_home.empty()) {
    p.SCRIPT_DIR = room_home;
    // ROOM_HOME wins in both builds, but only the packaged build creates the folder.
    if (p.FROZEN) make_folders(room_home);
  } else if (p.FROZEN) {
    p.SCRIPT_DIR = installed_data_dir();
  } else {
    p.SCRIPT_DIR = exe_dir;
  }
  p.CONFIG_PATH = join_path(p.SCRIPT_DIR, "config.json");
  p.DB_PATH = join_path(p.SCRIPT_DIR, "room.db");
  p.LOG_PATH = join_path(p.SCRIPT_DIR, "room.log");
  p.PID_PATH = join_path(p.SCRIPT_DIR, "room.pid");
  p.DISABLE_PATH = join_path(p.SCRIPT_DIR, "disable.txt");
  p.ICON_CACHE_DIR = join_path(p.SCRIPT_DIR, "icons");
  // Filled in a local and assigned whole, so a second call replaces every field.
  the_paths() = p;
  return the_paths();
}

}  // namespace hushden
