// The settings window's "General" tab: how Hushden starts at login, the quick menu's
// rows, the quick-check budgets, the passwords and, behind "Further options", the
// rest. Its controls hold copies; only the window's Save writes them into the settings.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "controls/lists.h"
#include "settings/appconfig.h"
#include "toolkit/toolkit.h"

namespace hushden {

inline constexpr int SETTING_LABEL_WIDTH = 180;
// A label's text ends at least this far before its row's control; labels wider than
// the least width in this system's font widen their column up to the most.
inline constexpr int SETTING_LABEL_GAP = 10;
inline constexpr int SETTING_LABEL_MAX_WIDTH = 240;
inline constexpr int SETTING_NUMBER_WIDTH = 64;
inline constexpr int SETTING_ROW_WIDTH = INDENT + SETTING_LABEL_WIDTH + SETTING_NUMBER_WIDTH;  // 264
inline constexpr int ADVANCED_BUTTON_WIDTH = 264;
inline constexpr int PASSWORD_TOGGLE_WIDTH = 60;
inline constexpr int PASSWORD_TOGGLE_GAP = 6;
inline constexpr int PASSWORD_FIELD_WIDTH =
    SETTING_ROW_WIDTH - INDENT - PASSWORD_TOGGLE_GAP - PASSWORD_TOGGLE_WIDTH;  // 178
inline constexpr int START_AT_LOGIN_MENU_WIDTH = PASSWORD_FIELD_WIDTH + PASSWORD_TOGGLE_GAP + PASSWORD_TOGGLE_WIDTH;
inline constexpr int SCROLL_FRAME_INSET = 6;

// The choices of start_at_login: the stored key and the text shown, in menu order.
inline const std::vector<std::pair<std::string, std::string>> START_AT_LOGIN_CHOICES = {
    {"opening_screen", "Show the opening screen"},
    {"tray", "Start quietly in the tray"},
    {"off", "Don't start"}};

inline const std::string DELETE_HISTORY_QUESTION =
    "Delete everything Hushden has written down about what you have worked in? Your rooms and settings stay. "
    "This cannot be undone.";

// A row of the page: a frame indented 20 px with 3 px above and below, holding a label
// 180 px wide (wider when one of its words needs it in this system's font) whose text
// wraps clear of the control the caller packs to its right.
tk::ElementId labeled_row(tk::ElementId parent, const std::string& label_text);

// A numeric field of the page: the setting's key, the label of its row, the field,
// the row (hidden while a switch makes the setting moot) and the text the field
// showed when the page was built.
struct NumberField {
  std::string key, label;
  tk::ElementId field = 0, row = 0;
  std::string shown;
};

struct GeneralPage {
  tk::ElementId area = 0, content = 0;
  tk::ElementId further_column = 0, further_button = 0;
  tk::ElementId method_line = 0, countdown_row = 0, delete_history = 0;
  tk::ElementId password_heading = 0, options_password_label = 0;
  std::vector<tk::ElementId> other_password_rows;
  Dropdown start_at_login;
  std::shared_ptr<std::string> start_at_login_text;
  // Top to bottom: the numeric fields; by settings key, the check boxes of top-level
  // settings, the quick menu's check boxes (keys inside quick_menu) and the password fields.
  std::vector<NumberField> numbers;
  std::vector<std::pair<std::string, tk::ElementId>> flags, quick_menu, passwords;
  bool scrollbar_shown = false;
  std::function<void()> update_scrollbar;
  // Shows (true) or folds the further-options column, as its button does.
  std::function<void(bool)> show_further;
};

// Builds the page into parent from the settings; the "Options" password field holds
// the password typed to open the window.
std::shared_ptr<GeneralPage> build_general_page(tk::ElementId parent, const Json& settings,
                                                const std::string& known_settings_password);

// The numeric fields read as whole numbers, by key; or, in error, why one could not be,
// naming its row ("Daily quick-check budget can't be negative") and the field.
// A value stored out of range and left as shown is corrected (a negative becomes 0);
// a field whose row a switch hides keeps the value it showed (corrected too) when it cannot be read.
struct NumberReading {
  std::vector<std::pair<std::string, int>> values;
  std::string error;
  tk::ElementId field = 0;
};
NumberReading read_numbers(const GeneralPage& page);

// Brings a field of the page into view, unfolding "Further options" when it lies
// there, and gives it the keyboard focus.
void show_and_focus(GeneralPage& page, tk::ElementId field);

// Why the settings about to be saved may not be: unticking "One password for
// everything" with the "Door unlock" field empty and no door password stored would
// let the door open without asking. Nothing when they may; otherwise the banner's
// text and the field to fill.
struct GeneralRefusal {
  std::string message;
  tk::ElementId field = 0;
};
std::optional<GeneralRefusal> door_guard_refusal(const GeneralPage& page, const Json& before, const Json& next);

// Writes what the page holds into settings: the numbers read, the switches, the
// start at login and the passwords (as digests; an empty "Options" field removes the
// settings password, the other two keep what is stored when left empty).
void write_general_page(const GeneralPage& page, const NumberReading& numbers, Json& settings);

}  // namespace hushden
