// The settings window's tabs beyond "General". Each page edits a private copy of its
// settings and hands it back only through the commit it returns; the window runs the
// commits on "Save", before it applies and writes the configuration.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "settings/appconfig.h"
#include "toolkit/toolkit.h"

namespace hushden {

// Writes the page's working copy into `settings` and answers nothing, or refuses with
// the message for the error banner, having changed nothing.
using PageCommit = std::function<std::optional<std::string>(Json& settings)>;

// Builds the "Rooms" page into `parent` (a stacked page of the settings window).
PageCommit build_rooms_page(tk::ElementId parent);
// Builds the "Itinerary" page (the weekly planner) into `parent`.
PageCommit build_itinerary_page(tk::ElementId parent);

// The builders the settings window calls for those tabs, set by start-up; a builder
// left empty gives an empty page with no commit (the window's own tests use that).
// focus_shown runs each time the "Focus" page is shown.
struct PageBuilders {
  std::function<PageCommit(tk::ElementId)> rooms, itinerary, focus;
  std::function<void()> focus_shown;
};
PageBuilders& page_builders();

// Pages that show or keep what came from the history take it anew when the history is
// deleted while the window is open: a page registers with its own element, and a page
// whose element has gone (its window closed) is forgotten.
void when_history_changes(tk::ElementId page, std::function<void()> take_anew);
// Tells every page still built that the history changed.
void history_changed();
// Forgets every page told so far (their window has gone).
void forget_history_listeners();

// The frame both pages share: the page itself, filling the stacked page within the
// window's margins, and its left column of lists.
struct PageColumns {
  tk::ElementId page = 0, left = 0;
};
PageColumns page_with_list_column(tk::ElementId parent);

}  // namespace hushden
