// The settings window, "Options": a full-screen page with the tabs "General", "Rooms",
// "Itinerary" and "Focus" over their pages, "Save" and "Cancel" at the foot and a banner for
// what stops a save. The controls edit copies; only Save writes the settings, and
// Cancel or Escape leaves them as they were.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "session/prompts.h"
#include "settingswindow/general.h"
#include "settingswindow/pages.h"
#include "toolkit/toolkit.h"

namespace hushden {

inline constexpr int FOOTER_AREA_HEIGHT = 64;
inline constexpr int ERROR_BANNER_HEIGHT = 32;
inline constexpr int TAB_PREBUILD_DELAY_MS = 300;
inline constexpr int TAB_PREBUILD_GAP_MS = 150;
inline constexpr int TAB_PREBUILD_FALLBACK_MS = 1500;
inline const std::vector<std::string> SETTINGS_TABS = {"General", "Rooms", "Itinerary", "Focus"};

// The one open settings window.
struct OpenSettings {
  tk::WindowId window = 0;
  std::map<std::string, tk::ElementId> tabs, pages;
  std::map<std::string, PageCommit> commits;
  std::set<std::string> built;
  std::string shown;
  tk::ElementId save = 0, cancel = 0, banner = 0;
  BinaryChoice choice;
  std::shared_ptr<GeneralPage> general;
  bool prebuild_started = false;
};
struct SettingsWindowState {
  std::optional<OpenSettings> open;
};
SettingsWindowState& settings_window_state();
// Closes the window without saving and forgets it (tests).
void reset_settings_window();

bool settings_window_open();
// The open window (0 when none).
tk::WindowId settings_window();

// Opens the window on a tab, first asking for the settings password when one is set.
void open_settings(const std::string& open_tab = "General");
// Builds and shows the window; the "Options" password field holds the password given.
void build_settings_window(const std::string& known_settings_password, const std::string& open_tab);
// Hides and forgets the window; during a session the strip comes back on top.
void close_settings();
// Builds the tab's page when it has not been built, shows it and clears the banner.
void show_tab(const std::string& name);
// "Save": true when the settings were written and the window closed; false when a
// number or a page's commit stopped it (the banner says why, nothing is changed).
bool save_settings();
// The working values taken anew from the settings and, during a session, the room
// brought in line with its edited definition.
void apply_config();

}  // namespace hushden
