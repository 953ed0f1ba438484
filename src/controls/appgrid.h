// The app grid shared by the session's prompts and the settings pages: tiles of app
// icons with their names that can be selected, a "more" tile for everything else,
// missing apps greyed with a note, and an optional line for typing an app's name.
// The grid knows apps only by process name; which apps exist, what they are called
// and what they look like come in through AppGridSources.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>

#include "controls/look.h"
#include "toolkit/toolkit.h"

namespace hushden {

inline constexpr int APP_TILE_WIDTH = 92;
inline constexpr int APP_TILE_HEIGHT = 84;
inline constexpr int APP_TILE_GAP = 2;  // 1 on each side of a tile
inline constexpr int APP_TILE_LABEL_LIMIT = 12;
inline constexpr int APP_TILE_RADIUS = 10;
inline constexpr int APP_GRID_MAX_COLUMNS = 6;
inline constexpr int APPS_BOX_PADDING = 48;
inline constexpr int APPS_BOX_WIDTH = APP_GRID_MAX_COLUMNS * (APP_TILE_WIDTH + APP_TILE_GAP) - APP_TILE_GAP +
                                      APPS_BOX_PADDING;  // 610
inline constexpr int LIST_COLUMN_WIDTH = 280;
inline constexpr int PAGE_COLUMN_GAP = 32;
inline constexpr int PAGE_MARGIN_X = 60;
inline constexpr int GRID_RETRY_MS = 30;
inline const std::string MISSING_APP_TIP = "Not installed on this computer";
inline const std::string MORE_APPS_TIP = "Everything else on this computer";
inline const std::string ADD_APP_TIP = "Add new app";
inline const std::string MISSING_APPS_NOTE = "It seems you haven't installed all apps for this room.";
inline const std::string MORE_TILE_TEXT = "\xE2\x8B\xAF";  // ⋯

// The label under a tile: one line of at most 12 characters, or two lines broken at
// the last space among the first 13 characters, the second cut to 12.
std::string tile_label(const std::string& name);
// Tile columns that fit a width: at least 1, at most max_columns when above 0.
int grid_columns_for(int width, int max_columns = 0);
// The left edge of a settings page's list column and the centre of its apps box.
int page_left_margin();
int page_box_centre();

// Where a grid's apps come from. Every member may be left empty (no apps, no names
// beyond the process name, no icons).
struct AppGridSources {
  std::function<std::set<std::string>()> candidates;  // the apps shown by default
  std::function<std::set<std::string>()> hidden;      // never shown, not even selected
  std::function<std::set<std::string>()> missing;     // configured but not installed here
  std::function<std::string(const std::string&)> display_name;
  // The app's grid icon in grey or in colour; null when it has none yet (the tile then
  // shows its label only). An icon that comes later is announced through arrived,
  // and the tile asks again.
  std::function<tk::ImageRef(const std::string& app, bool grey, std::function<void()> arrived)> icon;
  // Typed text to process names (the add-app line).
  std::function<std::set<std::string>(const std::string&)> normalise;
};

struct AppGridOptions {
  std::string bg = BG_COLOR;
  std::string hover = SECONDARY_BG;
  std::function<void(const std::string&)> on_click;
  std::function<std::set<std::string>()> more_apps;
  std::function<int()> available_width;
  int max_columns = 0;  // 0: as many as fit
  bool centred = false;
  // The frame that receives the add-app line, and what including a typed app does.
  tk::ElementId toggle_parent = 0;
  std::function<void(const std::string&)> include;
};

struct AppGrid {
  std::function<void(const std::set<std::string>&)> show;
  std::function<void(const std::string&, bool)> set_selected;
  std::function<void()> collapse;
  // What is on screen (tests and pages look at it).
  tk::ElementId frame = 0, note = 0;
  std::function<tk::ElementId(const std::string&)> tile_of;  // 0 when not shown
  std::function<tk::ElementId()> more_tile;
  std::function<std::vector<std::string>()> shown_apps;  // in tile order
  std::function<int()> columns;
  // The add-app line's chevron and field (0 without a toggle parent).
  std::function<tk::ElementId()> add_chevron;
  std::function<tk::ElementId()> add_field;
};

AppGrid build_app_grid(tk::ElementId parent, const AppGridSources& sources, const AppGridOptions& options);

// The sources of this computer's grids, handed over at start-up (empty until then).
const AppGridSources& app_grid_sources();
void set_app_grid_sources(AppGridSources sources);

}  // namespace hushden
