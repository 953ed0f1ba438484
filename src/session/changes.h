// Changing the room from inside a session: admitting and dismissing apps for the
// session or for good, opening an essential, and the door (locking it, and
// unlocking it behind its password when the settings allow).
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "settings/appconfig.h"
#include "toolkit/toolkit.h"

namespace hushden {

inline constexpr int PICKER_COLUMN_ROWS = 11;
inline constexpr int TAILORED_COLUMNS = 8;
inline constexpr int TAILORED_BOX_WIDTH = 798;
inline const std::string PERMANENT_ADMIT_TIP = "Admit permanently";
inline const std::string PERMANENT_DISMISS_TIP = "Dismiss permanently";
inline const std::string UNLOCK_PROMPT = "To unlock the door, enter your password.";
inline const std::string LOCK_QUESTION = "This locks you into your current room. Are you sure?";
inline const std::string WRONG_UNLOCK_PASSWORD = "That isn't it.";

// ---- the app sets ------------------------------------------------------------------------
std::set<std::string> apps_on_the_taskbar();
std::set<std::string> essentials_to_open();
std::set<std::string> allowable_apps(bool prioritised = true);

// ---- changes for the session -------------------------------------------------------------
void disallow_app_for_session(const std::string& process_name);
void allow_app_for_session(const std::string& process_name);
void admit_essential(const std::string& process_name);

// ---- changes for good ----------------------------------------------------------------------
struct PermanentTarget {
  enum Kind { StandardRoom, TailoredRoom, NewTailoredRoom } kind = NewTailoredRoom;
  std::string key;  // the room id, or the suite_allowlists key
};
std::optional<PermanentTarget> where_permanent_goes();
// True when the stored room changed.
bool change_room_for_good(const std::string& process_name, bool admit);
void admit_for_good(const std::string& process_name);
void dismiss_for_good(const std::string& process_name);
// Runs do_remove, first asking when the app is one of the ways out of a session.
void warn_before_closing_way_out(const std::string& process_name, std::function<void()> do_remove);

// The configuration's suite_allowlists made a map when it is missing or of another
// kind (which is logged), ready for a tailored room to be stored in it.
Json& suite_allowlists_to_write();

struct PermanentControl {
  std::string glyph, pointed_colour, tip;
  std::function<void(const std::string&)> action;
};
// kind "admit" or "dismiss"; absent when a change for good has nowhere to go.
std::optional<PermanentControl> permanent_control(const std::string& kind);

// ---- the pickers ----------------------------------------------------------------------------
// (columns, index of the middle column)
std::pair<std::vector<std::vector<std::string>>, int> picker_columns(const std::vector<std::string>& primary,
                                                                     const std::vector<std::string>& extra,
                                                                     int per_column = PICKER_COLUMN_ROWS);
struct PickerOptions {
  std::function<void(const std::string&)> on_choose;
  std::function<void()> on_more;  // the "More apps" button, when given
  std::vector<std::vector<std::string>> columns;
  int middle = 0;
  std::optional<PermanentControl> permanent;
  // Which rows carry the permanent control (all of them when empty).
  std::function<bool(const std::string&)> permanent_for;
};
tk::WindowId prompt_app_picker(const std::string& title, const std::vector<std::string>& apps,
                               const PickerOptions& options);
tk::WindowId prompt_allow_app();
tk::WindowId prompt_allow_app_spread();
tk::WindowId prompt_open_essential();
tk::WindowId prompt_disallow_app();
// The open picker's window (0 when none).
tk::WindowId picker_window();

// ---- the door ---------------------------------------------------------------------------------
void disable_flexibility_for_session();
tk::WindowId prompt_disable_flexibility();
bool unlock_the_door(const std::string& typed);
// Unlocks at once without an unlock password; otherwise answers the password window.
tk::WindowId prompt_unlock_the_door();

// How an essential is brought forward or started (the strip's app buttons own this);
// without one, a running app's windows are restored and nothing is started.
using AppActivator = std::function<void(const std::string& process_name, const std::string& command)>;
void set_app_activator(AppActivator activator);

// Connects the quick menu's rows to these operations.
void link_room_changes_to_quick_menu();

// Forgets the picker and the activator (tests).
void reset_room_changes();

}  // namespace hushden
