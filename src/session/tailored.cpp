/*
 * Offers a tailored room for an intention. prompt_tailored_room stores the intention, minutes and
 * continuation in the dialogue state, switches the question window to two-button choice mode and
 * builds a scrollable app grid above the button row. Clicks on the grid add or remove an app's
 * whole process group in tailored_picks and mirror that on the grid's selection.
 * handle_tailored_choice takes the picks (or none), clears them, tears the panel down, saves
 * non-empty picks as the intention's suite allowlist and starts the session.
 */
#include "session/tailored.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "base/log.h"
#include "catalogue/choosable.h"
#include "common/text.h"
#include "controls/appgrid.h"
#include "controls/lists.h"
#include "session/changes.h"
#include "session/lifecycle.h"
#include "session/rooms.h"
#include "session/screen.h"
#include "session/state.h"
#include "settings/appconfig.h"
#include "controls/look.h"

namespace hushden {

namespace {

// The panel's frame, its scroll area and the grid; all zero or null while no panel is shown.
struct Panel {
  tk::ElementId frame = 0, area = 0;
  std::shared_ptr<AppGrid> grid;
};
Panel& panel() {
  static Panel p;
  return p;
}

void pick_or_unpick(const std::string& app_name) {
  std::set<std::string>& picks = tailored_picks();
  std::set<std::string> group = app_process_group(app_name);
  // Whether the clicked app itself is picked decides the direction for the whole group, so a
  // partly picked group becomes wholly unpicked or wholly picked.
  bool picked = picks.count(app_name) > 0;
  for (const auto& name : group) {
    if (picked)
      picks.erase(name);
    else
      picks.insert(name);
    if (panel().grid) panel().grid->set_selected(name, !picked);
  }
}

void show_tailored_panel() {
  const QuestionScreen& q = question_screen();
  if (!q.window) return;
  // Any earlier panel is removed first so that two grids never stack.
  hide_tailored_panel();
  Panel& p = panel();
  tk::ElementId root = tk::root(q.window);
  // The box is never wider than 80 % of the window; for example, a 1000 px window caps it at 800
  // px.
  const int box_width = std::min(TAILORED_BOX_WIDTH, tk::geometry(q.window).width * 8 / 10);
  // Above the button row, 10 px from it.
  p.frame = tk::add_frame(root);
  tk::pack(p.frame);
  // Packed in the order of the children: the button row moves after the panel.
  tk::lift(q.button_row);
  // The button row's top padding drops from the 20 px it gets back when the panel is hidden.
  tk::pack(q.button_row, {.pady = {10, 20}});
  p.area = tk::add_scroll_area(p.frame);
  tk::set_fill(p.area, BG_COLOR);
  tk::set_size(p.area, box_width, tailored_grid_height());
  tk::pack(p.area);
  quiet_scrollbar(p.area, BG_COLOR);

  AppGridOptions o;
  o.bg = BG_COLOR;
  o.hover = SECONDARY_BG;
  o.on_click = pick_or_unpick;
  o.more_apps = apps_behind_the_more_menu;
  tk::ElementId area = p.area;
  // Uses the area's measured width once it is laid out; before that, with a width of 0 or 1, it
  // falls back to the intended box width less the padding.
  o.available_width = [area, box_width] {
    int measured = tk::exists(area) ? tk::element_rect(area).width : 0;
    return measured > 1 ? measured : box_width - APPS_BOX_PADDING;
  };
  o.max_columns = TAILORED_COLUMNS;
  o.centred = true;
  p.grid = std::make_shared<AppGrid>(build_app_grid(tk::scroll_content(p.area), app_grid_sources(), o));
  p.grid->show({});
}

}  // namespace

std::set<std::string>& tailored_picks() {
  static std::set<std::string> picks;
  return picks;
}

int tailored_grid_height() { return tk::screen_size().second * 4 / 10; }

const AppGrid* tailored_grid() { return panel().grid.get(); }
tk::ElementId tailored_area() { return tk::exists(panel().area) ? panel().area : 0; }

void hide_tailored_panel() {
  Panel& p = panel();
  if (tk::exists(p.frame)) {
    tk::destroy_element(p.frame);
    const QuestionScreen& q = question_screen();
    if (tk::exists(q.button_row)) tk::pack(q.button_row, {.pady = {20, 20}});
  }
  p = Panel{};
}

void prompt_tailored_room(const std::string& intention, long long minutes, std::optional<int64_t> continued_from) {
  DialogueState& d = dialogue();
  d.pending_intention = intention;
  d.pending_minutes = minutes;
  d.pending_continued_from = continued_from;
  d.entry_stage = "tailored";
  set_question("It seems you'd like a tailored room.\nWhat apps would you like with that?");
  show_choice_mode("Start session", "Just the essentials");
  tailored_picks().clear();
  show_tailored_panel();
}

void handle_tailored_choice(bool use_picks) {
  DialogueState d = dialogue();
  // Taken before the clear below, which empties this same set.
  std::set<std::string> picks = use_picks ? tailored_picks() : std::set<std::string>{};
  tailored_picks().clear();
  hide_tailored_panel();
  std::string intention = d.pending_intention.value_or("");
  // Empty picks, from "Just the essentials" or from nothing clicked, leave the config untouched.
  if (!picks.empty()) {
    std::vector<std::string> sorted(picks.begin(), picks.end());
    // Stored as a sorted list under the intention's suite key, then the config is saved at once.
    suite_allowlists_to_write()[suite_key(intention)] = sorted;
    save_config(config());
    log_info("Tailored room created from the prompt: " + quoted_list(sorted));
  }
  // A missing minute count is passed on as 0.
  begin_session(intention, d.pending_minutes.value_or(0), d.pending_continued_from);
}

}  // namespace hushden
