// The quick menu: the session's one place for ending, extending, admitting and
// dismissing apps, quick checks, the door lock and the settings. It slides up from
// the strip's "Menu" chip and slides away when it loses the focus.
#pragma once

#include <functional>
#include <set>
#include <string>

#include "toolkit/toolkit.h"

namespace hushden {

inline constexpr int QUICK_MENU_SLIDE_DISTANCE = 36;
inline constexpr int QUICK_MENU_SLIDE_DURATION_MS = 140;
inline constexpr int QUICK_MENU_SLIDE_STEPS = 8;
inline constexpr int QUICK_MENU_SLIDE_STEP_MS = QUICK_MENU_SLIDE_DURATION_MS / QUICK_MENU_SLIDE_STEPS;  // 17
inline constexpr int QUICK_MENU_ROW_GAP = 1;
inline constexpr int QUICK_MENU_GROUP_GAP = 6;
inline constexpr int QUICK_MENU_WIDTH = 220;
inline constexpr int QUICK_MENU_ROW_HEIGHT = 32;
inline constexpr int QUICK_MENU_SCREEN_MARGIN = 8;

// What the menu asks of the units that own its other rows. A hook left empty keeps
// its row as an empty room would show it (no collection, no itinerary, no essentials,
// nothing to admit) and its press does nothing.
struct QuickMenuLinks {
  std::function<bool()> collection_has_items;
  std::function<void()> show_collection;
  std::function<bool()> itinerary_blocks_ahead;
  std::function<void()> show_itinerary;
  std::function<std::set<std::string>()> essentials_to_open;
  std::function<void()> prompt_open_essential;
  // Without it: the featured apps not dismissed for the session.
  std::function<std::set<std::string>()> apps_on_the_taskbar;
  std::function<void()> prompt_disallow_app;
  std::function<std::set<std::string>()> allowable_apps;
  std::function<void()> prompt_allow_app;
  std::function<void()> prompt_unlock_the_door;
  // Without it: asks, and "Yes" locks the door of this session.
  std::function<void()> prompt_disable_flexibility;
  std::function<void()> open_settings;
};
QuickMenuLinks& quick_menu_links();

// The row of the menu: a button running command (the menu closes first), or, when
// not enabled, a grey label with the reason in brackets.
tk::ElementId create_quick_menu_row(tk::ElementId parent, const std::string& text, std::function<void()> command,
                                    bool enabled = true, const std::string& disabled_reason = "");

void open_quick_menu(tk::ElementId anchor);
void toggle_quick_menu(tk::ElementId anchor);
// Hides the menu at once.
void close_quick_menu();
// Slides the menu down and closes it.
void animate_quick_menu_close();
// The open menu's window (0 when closed).
tk::WindowId quick_menu_window();

// Closes the menu, destroys its window and forgets the links (tests).
void reset_quick_menu();

}  // namespace hushden
