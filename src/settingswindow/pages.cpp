/*
 * Keeps the process-wide table of page builders and the list of pages to tell when the history
 * changes, and builds the two-column frame the list pages share. Each registration and each change
 * first drops listeners whose element has gone, and the change calls a copy of the list, so a page
 * that registers again while taking the history anew does not disturb the walk.
 */
#include "settingswindow/pages.h"

#include <utility>
#include <vector>

#include "base/frame.h"
#include "controls/appgrid.h"
#include "controls/look.h"

namespace hushden {

PageBuilders& page_builders() {
  static PageBuilders builders;
  return builders;
}

namespace {

std::vector<std::pair<tk::ElementId, std::function<void()>>>& history_listeners() {
  static std::vector<std::pair<tk::ElementId, std::function<void()>>> listeners;
  return listeners;
}

}  // namespace

void when_history_changes(tk::ElementId page, std::function<void()> take_anew) {
  auto& listeners = history_listeners();
  std::erase_if(listeners, [](const auto& l) { return !tk::exists(l.first); });
  listeners.emplace_back(page, std::move(take_anew));
}

void history_changed() {
  auto& listeners = history_listeners();
  std::erase_if(listeners, [](const auto& l) { return !tk::exists(l.first); });
  // A copy: a page taking the history anew may register again.
  const auto now = listeners;
  // Checked again per listener, because an earlier listener's work may have destroyed a later
  // page's element.
  for (const auto& [page, take_anew] : now)
    if (tk::exists(page)) attempt("Taking the history anew", take_anew);
}

void forget_history_listeners() { history_listeners().clear(); }

PageColumns page_with_list_column(tk::ElementId parent) {
  PageColumns c;
  c.page = tk::add_frame(parent);
  tk::set_fill(c.page, BG_COLOR);
  tk::pack(c.page, {.fill = tk::Fill::Both, .expand = true, .padx = {page_left_margin(), PAGE_MARGIN_X},
                    .pady = {4, 4}});
  c.left = tk::add_frame(c.page);
  tk::set_fill(c.left, BG_COLOR);
  tk::set_size(c.left, LIST_COLUMN_WIDTH, -1);
  tk::pack(c.left, {.side = tk::Side::Left, .fill = tk::Fill::Y});
  return c;
}

}  // namespace hushden
