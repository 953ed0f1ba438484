// The collection's state, shared by its gathering and its panel (this unit only).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "collection/panel.h"
#include "toolkit/toolkit.h"

namespace hushden {

struct CollectionState {
  std::vector<CollectionItem> retrieval_collection;
  std::set<std::string> retrieval_chosen, retrieval_apps_chosen, retrieval_apps_offered;
  // Counts gatherings: a result whose number is no longer this one is dropped.
  uint64_t gathering = 0;
  std::vector<std::pair<std::string, std::string>> emails_to_look_up;
  std::optional<int64_t> email_lookup_session;
  bool email_lookup_busy = false;

  // Ticks are set once a session, when the panel is first built; every later panel
  // keeps them, and leaves out the apps dismissed from it.
  bool ticks_set = false;
  std::set<std::string> apps_dismissed;

  // the panel
  tk::WindowId panel = 0;
  bool from_menu = false;
  bool holding = false;
  struct Row {
    tk::ElementId frame = 0, tick = 0, button = 0;
    std::string process;               // the app of the row (of its item, for an item row)
    std::optional<std::string> item;   // an item row's name
  };
  std::vector<Row> rows;
  // Each app's group of rows (its app row, then its items), in the panel's body.
  tk::ElementId body = 0;
  std::map<std::string, tk::ElementId> groups;
  // A browser's page rows, and whether they are folded away.
  std::map<std::string, bool> folded;
  std::map<std::string, tk::ElementId> chevrons;
};
CollectionState& collection_state();
// E-mails the look-up found join the ticks beside what was chosen so far, and an
// open panel gets their rows in place.
void offer_late_emails(const std::vector<CollectionItem>& emails);

}  // namespace hushden
