// Where the program's files live: the data folder, the resource folder and the
// files in them.
#pragma once

#include <string>

namespace hushden {

// The packaged build keeps its resources in "_internal" beside the executable; a
// development build has no such folder.
constexpr const char* PACKAGE_RESOURCE_FOLDER = "_internal";
// The packaging's mark in the resource folder: the folder and what is in it are the
// package's own, so uninstalling may take it whole.
constexpr const char* PACKAGE_MARKER = "hushden-package.txt";
constexpr const char* INSTALLED_DATA_FOLDER_NAME = "Calmvault";

struct Paths {
  bool FROZEN = false;     // the packaged build
  std::string SCRIPT_DIR;  // the data folder
  std::string BUNDLE_DIR;  // the resource folder
  std::string CONFIG_PATH, DB_PATH, LOG_PATH, PID_PATH, DISABLE_PATH, ICON_CACHE_DIR;
};

// The paths as resolved at start-up.
const Paths& paths();
// Works the folders out from the environment and the executable's place; in the
// packaged build the data folder is created. Returns the resolved paths.
const Paths& resolve_paths();
// Tells the packaged build from a development build by the executable's folder.
bool is_packaged_build(const std::string& executable_path);
// The user's home folder (USERPROFILE, else HOMEDRIVE and HOMEPATH, else HOME);
// empty when none is known.
std::string home_folder();
// The packaged build's data folder, created with any missing parents.
std::string installed_data_dir();

}  // namespace hushden
