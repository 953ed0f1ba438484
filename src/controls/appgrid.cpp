/*
 * Builds and refreshes a grid of selectable app tiles, keyed by process name, with a "more" tile
 * in the last cell and an optional add-app line. build_app_grid makes one shared GridState and
 * returns closures over it. Each show works out which apps to display from the sources. It then
 * either rebuilds every tile (when the apps, their split into usual and extra, or the column count
 * change) or restyles only the tiles whose selection or missing flag changed. Tile clicks, icon
 * arrivals and retry timers reach the state only through weak pointers, so it lives as long as the
 * returned closures. A width of 1 or less means the parent has no size yet, and the show is
 * retried on a timer.
 */
#include "controls/appgrid.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "common/utf8.h"
#include "common/text.h"
#include "controls/chip.h"
#include "toolkit/keyboard.h"

namespace hushden {

// Counts code points, not bytes, so a 12-letter name in any script stays on one line. Example:
// "Microsoft Edge Beta" has 19 points, and its spaces at 9 and 14 are looked at only up to index
// 12, so the break is at 9, giving "Microsoft" over "Edge Beta".
std::string tile_label(const std::string& name) {
  std::u32string points = utf8::decode(name);
  if (points.size() <= size_t(APP_TILE_LABEL_LIMIT)) return name;
  size_t space = std::u32string::npos;
  for (size_t i = 0; i < points.size() && i < size_t(APP_TILE_LABEL_LIMIT + 1); ++i)
    if (points[i] == U' ') space = i;
  // Without a usable space (none among the first 13 points, or only a leading one) the name stays
  // on one line, shortened to the limit.
  if (space == std::u32string::npos || space == 0) return ellipsize(name, APP_TILE_LABEL_LIMIT);
  // The first line ends before the space, which is at index 12 at most, so it holds at most 12
  // points; only the second line is shortened.
  return utf8::encode(points.substr(0, space)) + "\n" +
         ellipsize(utf8::encode(points.substr(space + 1)), APP_TILE_LABEL_LIMIT);
}

// n tiles take n*(92+2)-2 pixels, so adding one gap to the width before dividing counts exactly
// the tiles that fit: width 562 gives 6 columns, 561 gives 5. Narrow or negative widths still give
// one column.
int grid_columns_for(int width, int max_columns) {
  int columns = std::max(1, (width + APP_TILE_GAP) / (APP_TILE_WIDTH + APP_TILE_GAP));
  return max_columns > 0 ? std::min(columns, max_columns) : columns;
}

// Puts the page so its apps box is centred on the screen: on a 1920 wide screen 960 - 305 - 280 -
// 32 gives 343, and page_box_centre then gives 343 + 617 = 960. On narrow screens the margin stops
// at PAGE_MARGIN_X and the box sits right of centre.
int page_left_margin() {
  double wanted = tk::screen_size().first / 2.0 - APPS_BOX_WIDTH / 2.0 - LIST_COLUMN_WIDTH - PAGE_COLUMN_GAP;
  return std::max(PAGE_MARGIN_X, int(std::nearbyint(wanted)));  // halves to the even neighbour
}

int page_box_centre() { return page_left_margin() + LIST_COLUMN_WIDTH + PAGE_COLUMN_GAP + APPS_BOX_WIDTH / 2; }

namespace {

// One shown tile's elements; picture is 0 while the app has no icon, and missing records whether
// the app was in the missing set when the tile was last built or restyled.
struct Tile {
  tk::ElementId button = 0, picture = 0, label = 0;
  bool missing = false;
};

// State of one grid. wanted is the selection last asked for, hidden apps included, so retries and
// the more tile can show it again; selected is that selection without hidden apps. margin starts
// at -1 so the first place_frame always packs the frame.
struct GridState {
  // Set by build_app_grid so style_tile can give icon sources a callback that does not keep the
  // grid alive.
  std::weak_ptr<GridState> self;
  tk::ElementId parent = 0, frame = 0, note = 0, more = 0;
  AppGridSources sources;
  AppGridOptions options;
  std::vector<std::string> apps;  // in tile order
  std::map<std::string, Tile> tiles;
  int columns = 0, margin = -1;
  std::set<std::string> selected, wanted, missing, extras;
  bool retry_pending = false, expanded = false;
  // The add-app line.
  tk::ElementId chevron = 0, line = 0, field = 0;
  bool line_open = false;
};

// An empty display name falls back to the process name, as does an unset display_name source.
std::string name_of(const GridState& g, const std::string& app) {
  std::string name = g.sources.display_name ? g.sources.display_name(app) : app;
  return name.empty() ? app : name;
}

std::set<std::string> from(const std::function<std::set<std::string>()>& f) { return f ? f() : std::set<std::string>{}; }

// Sorts by lowered display name; the pair compares the process name next, so two apps with the
// same name keep a fixed order. Names compare bytewise as UTF-8.
void sort_by_name(const GridState& g, std::vector<std::string>& apps) {
  std::vector<std::pair<std::string, std::string>> keyed;
  for (const auto& a : apps) keyed.push_back({utf8::lower(name_of(g, a)), a});
  std::sort(keyed.begin(), keyed.end());
  for (size_t i = 0; i < keyed.size(); ++i) apps[i] = keyed[i].second;
}

// Does nothing for an app without a tile. An app is lit only when it is selected and not missing;
// otherwise its icon is asked for in grey. When the source has no icon yet, arrived calls back
// later and this runs again, unless the grid is gone or its frame destroyed.
void style_tile(GridState& g, const std::string& app) {
  auto it = g.tiles.find(app);
  if (it == g.tiles.end()) return;
  Tile& t = it->second;
  bool selected = g.selected.count(app) > 0;
  bool lit = selected && !t.missing;
  auto arrived = [weak = g.self, app] {
    auto s = weak.lock();
    if (s && tk::exists(s->frame)) style_tile(*s, app);
  };
  tk::ImageRef picture = g.sources.icon ? g.sources.icon(app, !lit, arrived) : nullptr;
  // Creates the picture for the first icon and swaps it afterwards. If the source later gives
  // none, the picture is removed so the label returns to the centre.
  if (picture) {
    if (!t.picture) {
      t.picture = tk::add_image(t.button, picture);
      tk::place(t.picture, {.x = APP_TILE_WIDTH / 2, .y = 10, .anchor = tk::Anchor::N});
    } else {
      tk::set_image(t.picture, picture);
    }
  } else if (t.picture) {
    tk::destroy_element(t.picture);
    t.picture = 0;
  }
  // With a picture the label hangs below it from y 50; without one it is centred in the 84 pixel
  // tile.
  tk::place(t.label, {.x = APP_TILE_WIDTH / 2,
                      .y = t.picture ? 50 : APP_TILE_HEIGHT / 2,
                      .anchor = t.picture ? tk::Anchor::N : tk::Anchor::Centre});
  // Missing beats selection: a missing app stays muted even when selected, though its accessible
  // state still reports the selection.
  tk::set_text_colour(t.label, t.missing ? MUTED_TEXT_COLOR : lit ? TEXT_COLOR : SOFT_TEXT_COLOR);
  tk::set_accessible_selected(t.button, selected);
}

tk::ElementId make_tile_button(GridState& g) {
  tk::ElementId b = tk::add_frame(g.frame);
  tk::set_size(b, APP_TILE_WIDTH, APP_TILE_HEIGHT);
  tk::set_radius(b, APP_TILE_RADIUS);
  tk::set_fill(b, g.options.bg);
  tk::set_hover_fill(b, g.options.hover);
  tk::set_cursor(b, tk::Cursor::Hand);
  tk::set_focusable(b, true);
  return b;
}

// Row-major: with 6 columns, index 7 lands in row 1, column 1. The 1 pixel padding on each side
// makes the 2 pixel APP_TILE_GAP. show_grid sets columns to at least 1 before any rebuild.
void put_in_cell(GridState& g, tk::ElementId e, size_t i) {
  tk::grid(e, {.row = int(i / g.columns), .column = int(i % g.columns), .padx = {1, 1}, .pady = {1, 1}});
}

void show_grid(const std::shared_ptr<GridState>& g, const std::set<std::string>& selected);

// Destroys every tile, the more tile included, and builds them again: usual apps by name, then
// extras by name, then the more tile in the next cell. The click handlers hold weak pointers, so a
// tile never keeps the grid alive.
void rebuild(const std::shared_ptr<GridState>& gp, std::vector<std::string> usual, std::vector<std::string> extras) {
  GridState& g = *gp;
  tk::destroy_children(g.frame);
  g.tiles.clear();
  sort_by_name(g, usual);
  sort_by_name(g, extras);
  g.apps = usual;
  g.apps.insert(g.apps.end(), extras.begin(), extras.end());
  std::weak_ptr<GridState> weak = gp;
  for (size_t i = 0; i < g.apps.size(); ++i) {
    const std::string& app = g.apps[i];
    Tile t;
    t.button = make_tile_button(g);
    t.missing = g.missing.count(app) > 0;
    t.label = tk::add_label(t.button, tile_label(name_of(g, app)));
    tk::set_accessible_name(t.button, name_of(g, app));
    tk::set_font(t.label, FONT_SMALL);
    tk::set_justify(t.label, tk::Justify::Centre);
    tk::on_click(t.button, [weak, app] {
      if (auto s = weak.lock())
        if (s->options.on_click) s->options.on_click(app);
    });
    if (t.missing) attach_hover_popup(t.button, MISSING_APP_TIP, true);
    put_in_cell(g, t.button, i);
    g.tiles[app] = t;
  }
  g.more = make_tile_button(g);
  tk::ElementId dots = tk::add_label(g.more, MORE_TILE_TEXT);
  tk::set_font(dots, segoe(16));
  tk::set_text_colour(dots, SOFT_TEXT_COLOR);
  tk::place(dots, {.relx = 0.5, .rely = 0.5, .anchor = tk::Anchor::Centre});
  attach_hover_popup(g.more, MORE_APPS_TIP, true);
  tk::set_accessible_name(g.more, MORE_APPS_TIP);
  tk::on_click(g.more, [weak] {
    auto s = weak.lock();
    if (!s) return;
    // The next show adds or drops the extras; it shows wanted rather than selected so hidden apps
    // and typed names are kept.
    s->expanded = !s->expanded;
    // The tiles are made anew: the keyboard stays on this tile.
    const bool keyboard_here = tk::focus_within(s->frame);
    show_grid(s, s->wanted);
    // The rebuild made a new more tile, so the keyboard is moved onto it, but only if it was
    // inside the grid before.
    if (keyboard_here && tk::exists(s->more)) tk::focus_element(s->more);
  });
  put_in_cell(g, g.more, g.apps.size());
}

// With centred, the leftover width is split evenly: width 800 and 6 columns leave 800 - 562 = 238,
// a margin of 119. The frame is repacked only when the margin changed.
void place_frame(GridState& g, int width) {
  int margin = 0;
  if (g.options.centred)
    margin = std::max(0, (width - (g.columns * (APP_TILE_WIDTH + APP_TILE_GAP) - APP_TILE_GAP)) / 2);
  if (margin == g.margin) return;
  g.margin = margin;
  tk::pack(g.frame, {.side = tk::Side::Top, .anchor = tk::Anchor::NW, .padx = {margin, 0}});
  // The note stays under the grid.
  if (tk::is_visible(g.note)) tk::pack(g.note, {.anchor = tk::Anchor::NW, .padx = {12, 0}, .pady = {6, 0}});
}

// wanted is stored first so a pending retry or a later more-tile click shows this latest request.
void show_grid(const std::shared_ptr<GridState>& gp, const std::set<std::string>& selected) {
  GridState& g = *gp;
  g.wanted = selected;
  int width = g.options.available_width ? g.options.available_width() : 0;
  // A width of 1 or less means the parent has no size yet. Only one retry is queued at a time, and
  // it reads wanted when it fires, so several early calls end in one show of the last selection.
  if (width <= 1) {
    if (!g.retry_pending && tk::exists(g.parent)) {
      g.retry_pending = true;
      std::weak_ptr<GridState> weak = gp;
      tk::after(GRID_RETRY_MS, [weak] {
        auto s = weak.lock();
        if (!s) return;
        s->retry_pending = false;
        if (tk::exists(s->parent)) show_grid(s, s->wanted);
      });
    }
    return;
  }
  if (!tk::exists(g.frame)) return;
  std::set<std::string> hidden = from(g.sources.hidden);
  g.missing = from(g.sources.missing);
  // Shown apps are the candidates plus every selected app, minus the hidden ones; hidden wins even
  // over a selection.
  std::set<std::string> usual = from(g.sources.candidates);
  for (const auto& a : selected)
    if (!hidden.count(a)) usual.insert(a);
  for (const auto& a : hidden) usual.erase(a);
  std::set<std::string> extras;
  // Extras leave out apps already among the usual ones, so no app gets two tiles.
  if (g.expanded)
    for (const auto& a : from(g.options.more_apps))
      if (!hidden.count(a) && !usual.count(a)) extras.insert(a);
  int columns = grid_columns_for(width, g.options.max_columns);

  // previous lets the restyle path below find tiles whose selection changed.
  std::set<std::string> previous = g.selected;
  g.selected.clear();
  for (const auto& a : selected)
    if (!hidden.count(a)) g.selected.insert(a);
  std::set<std::string> now_shown(usual);
  now_shown.insert(extras.begin(), extras.end());
  std::set<std::string> was_shown(g.apps.begin(), g.apps.end());
  // A rebuild is needed when the set of apps changes, when the columns change, or when nothing is
  // built yet. It is also needed when the same apps split differently between usual and extras,
  // since that changes their order.
  if (now_shown != was_shown || columns != g.columns || extras != g.extras || g.tiles.empty()) {
    g.columns = columns;
    g.extras = extras;
    rebuild(gp, std::vector<std::string>(usual.begin(), usual.end()),
            std::vector<std::string>(extras.begin(), extras.end()));
    for (const auto& a : g.apps) style_tile(g, a);
  } else {
    // Otherwise only the tiles whose selection or missing state changed are restyled; each app in
    // apps has a tile, since both come from the same rebuild.
    for (const auto& a : g.apps)
      if (previous.count(a) != g.selected.count(a) || g.tiles[a].missing != (g.missing.count(a) > 0)) {
        g.tiles[a].missing = g.missing.count(a) > 0;
        style_tile(g, a);
      }
  }
  place_frame(g, width);
  // Only selected apps count: a missing app that is merely shown does not bring up the note. The
  // note is packed only when it turns visible, which keeps it under the grid.
  bool any_missing = std::any_of(g.selected.begin(), g.selected.end(), [&](const auto& a) { return g.missing.count(a); });
  if (any_missing && !tk::is_visible(g.note)) {
    tk::set_visible(g.note, true);
    tk::pack(g.note, {.anchor = tk::Anchor::NW, .padx = {12, 0}, .pady = {6, 0}});
  } else if (!any_missing) {
    tk::set_visible(g.note, false);
  }
}

// ---- the add-app line ------------------------------------------------------------------------

void draw_chevron(GridState& g) {
  tk::set_text(g.chevron, icon(g.line_open ? ICON_CHEVRON_LEFT : ICON_CHEVRON_RIGHT));
}

// Turns the typed text into process names through normalise (none without it) and passes each one
// to include. It then clears the field and shows the grid with those names added to wanted. Text
// that gives no names still clears the field.
void add_typed(const std::shared_ptr<GridState>& gp) {
  GridState& g = *gp;
  std::string typed = tk::text(g.field);
  std::set<std::string> names = g.sources.normalise ? g.sources.normalise(typed) : std::set<std::string>{};
  for (const auto& n : names)
    if (g.options.include) g.options.include(n);
  tk::set_text(g.field, "");
  std::set<std::string> selection = g.wanted;
  selection.insert(names.begin(), names.end());
  show_grid(gp, selection);
}

// Puts the chevron and a hidden line with the field and the Add button into toggle_parent. Return
// in the field and the Add button both run add_typed; the chevron opens or closes the line and
// puts the keyboard in the field when opening.
void build_add_line(const std::shared_ptr<GridState>& gp) {
  GridState& g = *gp;
  std::weak_ptr<GridState> weak = gp;
  g.chevron = tk::add_label(g.options.toggle_parent);
  tk::set_font(g.chevron, icon_font(12));
  tk::set_text_colour(g.chevron, SOFT_TEXT_COLOR);
  tk::set_cursor(g.chevron, tk::Cursor::Hand);
  tk::set_focusable(g.chevron, true);
  tk::pack(g.chevron, {.side = tk::Side::Left, .padx = {12, 0}});
  attach_hover_popup(g.chevron, ADD_APP_TIP, true);
  g.line = tk::add_frame(g.options.toggle_parent);
  g.field = tk::add_entry(g.line);
  tk::set_size(g.field, 184, 32);
  tk::set_radius(g.field, pill_radius(32));
  tk::set_fill(g.field, ENTRY_BG);
  give_control_edge(g.field);
  tk::set_text_colour(g.field, TEXT_COLOR);
  tk::set_placeholder(g.field, "app name or app.exe");
  tk::pack(g.field, {.side = tk::Side::Left, .padx = {8, 6}});
  tk::ElementId add = tk::add_button(g.line, "Add", [weak] {
    if (auto s = weak.lock()) add_typed(s);
  });
  tk::set_size(add, 56, 32);
  tk::set_radius(add, pill_radius(32));
  tk::set_fill(add, SECONDARY_BG);
  tk::set_hover_fill(add, SECONDARY_ACTIVE);
  give_control_edge(add);
  tk::set_text_colour(add, TEXT_COLOR);
  tk::pack(add, {.side = tk::Side::Left});
  tk::on_element_key(g.field, [weak](const tk::KeyEvent& k) {
    // Other keys are left to the field.
    if (k.key != tk::Key::Return) return false;
    if (auto s = weak.lock()) add_typed(s);
    return true;
  });
  tk::pack(g.line, {.side = tk::Side::Left});
  tk::set_visible(g.line, false);
  tk::on_click(g.chevron, [weak] {
    auto s = weak.lock();
    if (!s) return;
    s->line_open = !s->line_open;
    tk::set_visible(s->line, s->line_open);
    draw_chevron(*s);
    if (s->line_open) tk::focus_element(s->field);
  });
  draw_chevron(g);
}

}  // namespace

AppGrid build_app_grid(tk::ElementId parent, const AppGridSources& sources, const AppGridOptions& options) {
  auto g = std::make_shared<GridState>();
  // self must be set before anything calls style_tile, whose icon callbacks copy it.
  g->self = g;
  g->parent = parent;
  g->sources = sources;
  g->options = options;
  g->frame = tk::add_frame(parent);
  tk::set_focus_group(g->frame, tk::Arrows::All);
  tk::pack(g->frame, {.side = tk::Side::Top, .anchor = tk::Anchor::NW});
  g->note = tk::add_label(parent, MISSING_APPS_NOTE);
  tk::set_font(g->note, FONT_SMALL);
  tk::set_text_colour(g->note, MUTED_TEXT_COLOR);
  tk::set_justify(g->note, tk::Justify::Left);
  tk::set_visible(g->note, false);
  if (options.toggle_parent) build_add_line(g);

  AppGrid grid;
  grid.frame = g->frame;
  grid.note = g->note;
  grid.show = [g](const std::set<std::string>& selected) { show_grid(g, selected); };
  // Restyles just this tile without a rebuild. An app with no tile does not appear now; because it
  // is added to wanted, it shows up on the next show.
  grid.set_selected = [g](const std::string& app, bool flag) {
    if (flag)
      g->selected.insert(app), g->wanted.insert(app);
    else
      g->selected.erase(app), g->wanted.erase(app);
    style_tile(*g, app);
  };
  // Only resets state; the extras go away on the next show call.
  grid.collapse = [g] {
    g->expanded = false;
    if (g->line_open) {
      g->line_open = false;
      tk::set_visible(g->line, false);
      draw_chevron(*g);
    }
  };
  grid.tile_of = [g](const std::string& app) {
    auto it = g->tiles.find(app);
    return it == g->tiles.end() ? tk::ElementId(0) : it->second.button;
  };
  grid.more_tile = [g] { return g->more; };
  grid.shown_apps = [g] { return g->apps; };
  grid.columns = [g] { return g->columns; };
  grid.add_chevron = [g] { return g->chevron; };
  grid.add_field = [g] { return g->field; };
  return grid;
}

namespace {
// A function-local static, so the sources exist for any caller and stay empty until
// set_app_grid_sources.
AppGridSources& grid_sources() {
  static AppGridSources s;
  return s;
}
}  // namespace

const AppGridSources& app_grid_sources() { return grid_sources(); }

void set_app_grid_sources(AppGridSources sources) { grid_sources() = std::move(sources); }

}  // namespace hushden
