// The settings window's "Rooms" page: the standard rooms with their trigger words and
// apps, the tailored rooms the history knows, and the essentials. The page edits a
// copy made when it is built; only removing a tailored room acts at once.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "controls/appgrid.h"
#include "controls/lists.h"
#include "session/rooms.h"
#include "settings/appconfig.h"
#include "toolkit/toolkit.h"

namespace hushden {

inline constexpr int LIST_GROUPS_RESERVED_HEIGHT = 360;
inline constexpr int LIST_ROW_PITCH = 32;
inline constexpr int LIST_ADD_ROW_HEIGHT = 40;
inline constexpr int LIST_GROUP_MIN_HEIGHT = 34;
inline constexpr int DETAIL_NAME_ROW_HEIGHT = 40;
inline constexpr int FILES_BOX_HEIGHT = 220;
inline constexpr int ESSENTIALS_CHIP_WIDTH = 130, ESSENTIALS_CHIP_HEIGHT = 26;
inline const std::string NO_FILES_LEFT = "No files left to show.";

// A standard room as the page edits it; keys of the stored record other than the
// words and the apps (the primary app) ride along untouched.
struct PendingRoom {
  std::vector<std::string> words, apps;
  Json rest = Json::object();
};

struct RoomsSelection {
  std::string kind;  // "room", "suite", "essentials" or "" for none
  std::string key;   // the room id or the tailored room's intention
  bool files_shown = false;
  bool operator==(const RoomsSelection&) const = default;
};

struct RoomsPage {
  // The working copy.
  std::map<std::string, PendingRoom> rooms;
  std::vector<TailoredSuite> tailored;
  std::set<std::string> essentials, quick_essentials;
  std::string essentials_view = "all";
  std::set<std::string> edited_keys, removed_rooms;
  std::map<std::string, std::vector<std::string>> demoted_words;
  std::map<std::string, std::set<std::string>> hidden_files;
  std::map<std::string, std::vector<std::string>> collections;  // file names per key, read once
  std::set<std::string> collections_asked;                       // keys being gathered or gathered
  int collections_round = 0;  // moves on when the history is deleted
  RoomsSelection selection;
  bool synonyms_shown = false;
  bool tailored_unfolded = false;

  // What is on screen.
  tk::ElementId page = 0, rooms_area = 0, tailored_area = 0, fold_button = 0;
  ListRow essentials_row;
  tk::ElementId name_line = 0, name_label = 0, synonyms_toggle = 0, word_entry = 0;
  tk::ElementId apps_box = 0, apps_area = 0, toggle_parent = 0, chips = 0, all_chip = 0, quick_chip = 0,
                chips_note = 0;
  tk::ElementId files_box = 0, files_list = 0;
  std::map<std::string, ListRow> room_rows;
  std::vector<std::pair<std::string, ListRow>> tailored_rows;  // in list order
  std::map<std::string, tk::ElementId> word_pills;             // word -> its remove button
  std::map<std::string, tk::ElementId> file_rows;
  std::shared_ptr<AppGrid> grid;
};

// The page built last (tests look at it and drive it).
RoomsPage& rooms_page();
void reset_rooms_page();

// The page's actions, as its controls run them.
void add_standard_room(const std::string& typed);
void select_in_rooms_page(const std::string& kind, const std::string& key);
void on_program_tile(const std::string& app);
// The height of a scrolling list group, and the group cap, for the screen's height.
int rooms_group_cap();
int rooms_group_height(int rows, bool add_row);
// The apps the grid shows selected for the selection.
std::set<std::string> rooms_selection_apps();
// The commit over the page's working copy.
std::optional<std::string> commit_rooms_page(Json& settings);

}  // namespace hushden
