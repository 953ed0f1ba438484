// This room's collection: what earlier sessions with the same intention worked on,
// gathered on a worker when a session with a new intention begins, offered in a
// small panel with ticks (and later from the quick menu as a plain list), and
// opened with each item's app put on the strip.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/toolkit.h"

namespace hushden {

inline const std::string RETRIEVAL_PANEL_TITLE = "This room's collection";
inline constexpr size_t RETRIEVAL_PANEL_ROWS = 8;
inline constexpr int RETRIEVAL_ROW_WIDTH = 360;
inline constexpr int RETRIEVAL_ROW_MIN_WIDTH = 170;
inline constexpr int RETRIEVAL_ROW_HEIGHT = 32;
inline constexpr int RETRIEVAL_NAME_LIMIT = 44;
inline constexpr int RETRIEVAL_TICK_WIDTH = 18;
inline constexpr int RETRIEVAL_TIGHT_GAP = 1;
inline constexpr int RETRIEVAL_GROUP_GAP = 4;
inline constexpr int RETRIEVAL_ICON_RUN = 26;
inline constexpr int RETRIEVAL_FILE_STEP = 10;
inline constexpr int RETRIEVAL_FILE_INDENT = RETRIEVAL_ICON_RUN + RETRIEVAL_FILE_STEP;
inline const std::string RETRIEVAL_ENTER = "Enter";
// How long the panel keeps itself while an app is dismissed from it.
inline constexpr int RETRIEVAL_HOLD_REFOCUS_MS = 150;
inline constexpr int RETRIEVAL_HOLD_RELEASE_MS = 200;
inline constexpr int RETRIEVAL_CHEVRON_RESET_MS = 30;

// One item of the collection: a page title, e-mail subject or document name, the
// process it was seen in, and where it is now.
struct CollectionItem {
  std::string name, process, address;
  bool operator==(const CollectionItem&) const = default;
};

// What a gathering needs from the UI thread, copied there before the worker starts.
struct CollectionInputs {
  std::string intention;
  std::set<std::string> allowed;
  std::string database;
  std::set<std::string> dismissed;                   // lower-cased
  std::map<std::string, std::string> found_emails;  // lower-cased subject -> address
};
struct GatheredCollection {
  std::vector<CollectionItem> items;
  // E-mails found in the history whose Outlook address is not known yet.
  std::vector<std::pair<std::string, std::string>> emails_to_look_up;  // (subject, process)
};
CollectionInputs collection_inputs(const std::string& intention, const std::set<std::string>& allowed);
// The collection for those inputs, most seconds first, at most limit items (all
// without one). Off the UI thread; a failure is logged and gives nothing.
GatheredCollection collection_for_room(const CollectionInputs& inputs,
                                       std::optional<size_t> limit = RETRIEVAL_PANEL_ROWS);

// Empties the collection, its ticks and its panel (every session's beginning).
void empty_the_collection();
// Gathers on a worker for the running session and shows the panel when done.
void start_gathering_the_collection(const std::string& intention);
// Starts looking the waiting e-mails up in Outlook, unless a look-up is busy.
void look_up_emails_later();

const std::vector<CollectionItem>& retrieval_collection();
std::set<std::string> apps_the_room_offers();
// This intention's dismissed names.
std::vector<std::string> dismissed_from_collection();
void hide_from_collection(const std::string& name);

void show_retrieval_panel(bool from_menu = false);
void hide_retrieval_panel();
tk::WindowId retrieval_panel();

void open_chosen_documents();
void open_one_document(const std::string& name);
void open_one_app(const std::string& process_name);
void apply_the_collections_ticks(const std::set<std::string>& offered);
void feature_what_the_collection_opens(const std::string& process_name);
// "an email", "a web page", "a cloud document", "a docx file", "a plain file".
std::string kind_of_address(const std::string& address);

// Connects the quick menu's collection row.
void link_collection_to_quick_menu();

// What tests look at: the ticks, the rows and the waiting e-mails.
struct CollectionView {
  std::set<std::string> chosen, apps_chosen;
  std::vector<std::pair<std::string, std::string>> emails_to_look_up;
  bool email_lookup_busy = false;
};
CollectionView collection_view();
// Forgets everything of the collection (tests, and forgetting the history).
void reset_collection_state();

}  // namespace hushden
