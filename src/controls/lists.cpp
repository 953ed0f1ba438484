/*
 * Builds the list widgets: rows whose small controls light up under the pointer or the keyboard,
 * removable rows, add rows, and a dropdown whose list is a canvas laid over the window. All row
 * hover goes through bind_row_hover, which keeps one program-wide lit row in a static LitRow, so
 * lighting a row first resets the one lit before it. render_list_row shares a RowState among its
 * lambdas through a shared_ptr and makes its controls lazily, at the first hover, focus or
 * selection. build_dropdown keeps its State in a shared_ptr held only by a press handler on the
 * box; every other handler holds a weak_ptr and does nothing once the state is gone.
 */
#include "controls/lists.h"

#include <algorithm>
#include <memory>

#include "common/utf8.h"
#include "common/text.h"
#include "controls/chip.h"
#include "toolkit/canvas_parts.h"
#include "toolkit/keyboard.h"

namespace hushden {

namespace {

// The row lit now and the function that puts it out; a row of 0 with an empty reset means no row
// is lit.
struct LitRow {
  tk::ElementId row = 0;
  std::function<void()> reset;
};
// A function-local static, so the one shared record is made at first use; reset_list_controls
// empties it again.
LitRow& lit() {
  static LitRow l;
  return l;
}

// A button that shows a glyph, or its fallback text when no icon font is installed, sized in
// pixels and rounded like the rows so its hover fill matches them.
tk::ElementId icon_button(tk::ElementId parent, const Glyph& glyph, int width, int height,
                          std::function<void()> on_click) {
  tk::ElementId b = tk::add_button(parent, icon(glyph), std::move(on_click));
  tk::set_font(b, icon_font(12));
  tk::set_size(b, width, height);
  tk::set_radius(b, ROW_CORNER_RADIUS);
  tk::set_fill(b, "");
  tk::set_cursor(b, tk::Cursor::Hand);
  return b;
}

}  // namespace

// Checks that the element still exists, so a destroyed row reads as 0 rather than as a stale id.
tk::ElementId lit_row() { return tk::exists(lit().row) ? lit().row : 0; }

std::function<void()> bind_row_hover(tk::ElementId row, std::vector<RowControl> controls, ColourFn hover_bg,
                                     ColourFn idle_colour, ColourFn rest_bg, ColourFn revealed_colour) {
  // Restores the idle glyph colours and the resting fill only while the row exists, but clears the
  // lit record whenever it names this row, so a destroyed row never stays lit.
  auto reset = [row, controls, idle_colour, rest_bg] {
    if (tk::exists(row)) {
      for (const RowControl& c : controls)
        if (tk::exists(c.button)) tk::set_text_colour(c.button, idle_colour());
      tk::set_fill(row, rest_bg());
    }
    // Only clears the record when this row is the lit one, so a late reset from an earlier row
    // cannot wipe out a newer lit row.
    if (lit().row == row) lit() = LitRow{};
  };
  auto reveal = [row, controls, hover_bg, revealed_colour, reset] {
    // Puts out any other lit row first, so at most one row shows its controls; re-entering the
    // same row skips this.
    if (lit().row && lit().row != row && lit().reset) lit().reset();
    // Records this row's reset so that the next row to light can put this one out.
    lit() = LitRow{row, reset};
    for (const RowControl& c : controls)
      if (tk::exists(c.button)) tk::set_text_colour(c.button, revealed_colour());
    tk::set_fill(row, hover_bg());
  };
  auto leave = [row, reset] {
    // The delay lets the pointer pass from the row onto one of its child controls, which fires a
    // leave on the row, without a flicker; after ROW_HOVER_RESET_MS the row is reset only when it
    // is gone or the pointer is really outside.
    tk::after(ROW_HOVER_RESET_MS, [row, reset] {
      if (!tk::exists(row) || !tk::pointer_inside(row)) reset();
    });
  };
  tk::on_enter(row, reveal);
  tk::on_leave(row, leave);
  for (const RowControl& c : controls) {
    tk::on_enter(c.button, [button = c.button, pointed = c.pointed] { tk::set_text_colour(button, pointed()); });
    // Moving from a control back into the row gives every control its revealed colour again
    // through reveal; leaving the row altogether is left to the row's own leave handler.
    tk::on_leave(c.button, [row, reveal] {
      if (tk::pointer_inside(row)) reveal();
    });
  }
  // Handed back so a caller can light the row without the pointer, as render_list_row does when
  // the keyboard reaches the row.
  return reveal;
}

ListRow render_list_row(tk::ElementId parent, const std::string& label, bool selected, const ListRowOptions& options) {
  // Shared by every lambda of the row, so set_selected changes what the colour functions already
  // bound into the hover handlers return.
  struct RowState {
    bool selected = false;
    std::vector<tk::ElementId> controls;
  };
  auto st = std::make_shared<RowState>();
  st->selected = selected;
  ListRow r;
  r.frame = tk::add_frame(parent);
  tk::set_radius(r.frame, ROW_CORNER_RADIUS);
  // The left padding is INDENT - 2 * ROW_CORNER_RADIUS, that is 20 - 16 = 4 px.
  tk::pack(r.frame, {.fill = tk::Fill::X, .padx = {INDENT - 2 * ROW_CORNER_RADIUS, 0},
                     .pady = {LIST_ROW_GAP, LIST_ROW_GAP}});
  // Only the shown text is shortened to LIST_LABEL_LIMIT; the accessible name below keeps the
  // whole label.
  r.label = tk::add_button(r.frame, ellipsize(label, LIST_LABEL_LIMIT), options.on_select);
  tk::set_font(r.label, FONT_BODY);
  tk::set_justify(r.label, tk::Justify::Left);
  tk::set_size(r.label, -1, LIST_ROW_HEIGHT);
  tk::set_radius(r.label, ROW_CORNER_RADIUS);
  tk::set_fill(r.label, "");
  tk::set_inner_padding(r.label, LIST_BUTTON_TEXT_INSET, 0);
  tk::set_cursor(r.label, tk::Cursor::Hand);
  tk::set_accessible_role(r.label, tk::AccessRole::ListItem);
  tk::set_accessible_name(r.label, label);
  tk::set_accessible_selected(r.label, selected);

  tk::ElementId frame = r.frame, text = r.label;
  // Each colour function reads st->selected at every call, so a selected row keeps ACCENT_COLOR
  // whether or not it is pointed at.
  auto row_rest = [st] { return st->selected ? ACCENT_COLOR : BG_COLOR; };
  auto row_hover = [st] { return st->selected ? ACCENT_COLOR : SECONDARY_BG; };
  // On an unselected row the idle glyph colour equals the resting fill BG_COLOR, so the controls
  // cannot be seen until revealed.
  auto glyph_idle = [st] { return st->selected ? WHITE : BG_COLOR; };
  auto glyph_revealed = [st] { return st->selected ? WHITE : REMOVE_HOVER; };
  // Repaints the row to its resting look, with the hover fill instead when the pointer is still
  // over the frame.
  auto style = [st, frame, text, row_rest, row_hover, glyph_idle] {
    tk::set_fill(frame, tk::pointer_inside(frame) ? row_hover() : row_rest());
    tk::set_text_colour(text, st->selected ? WHITE : TEXT_COLOR);
    tk::set_hover_fill(text, st->selected ? ACCENT_COLOR : SECONDARY_BG);
    for (tk::ElementId c : st->controls) {
      tk::set_text_colour(c, glyph_idle());
      tk::set_hover_fill(c, st->selected ? ACCENT_COLOR : SECONDARY_BG);
    }
  };
  // The keyboard came to the row or left it: its controls can be reached (and show)
  // only while the focus is on the row's text or on one of them.
  auto reveal = std::make_shared<std::function<void()>>();
  // The bool is ignored: the state is worked out again from focus_within, so the result is the
  // same whichever element's focus event called it; when focus has left and the pointer is
  // elsewhere, style puts the row out, otherwise hover handling keeps it.
  auto follow_keyboard = [st, frame, reveal, style](bool) {
    if (!tk::exists(frame)) return;
    const bool within = tk::focus_within(frame);
    for (tk::ElementId c : st->controls) tk::set_focusable(c, within);
    // *reveal stays empty until make_controls has bound the hover, so a row without controls is
    // never lit from here.
    if (within && *reveal)
      (*reveal)();
    else if (!within && !tk::pointer_inside(frame))
      style();
  };
  // Does nothing when the controls already exist or no promote, demote or remove action was given,
  // so a row with only on_select never gets controls or a hover binding.
  auto make_controls = [st, frame, text, label, options, row_rest, row_hover, glyph_idle, glyph_revealed, style, reveal,
                        follow_keyboard] {
    if (!st->controls.empty() || (!options.on_promote && !options.on_demote && !options.on_remove)) return;
    std::vector<RowControl> controls;
    struct ControlKind {
      const std::function<void()>* action;
      Glyph glyph;
      std::string tip;
      bool cross;
    };
    // Fixed order promote, demote, remove; actions left empty are skipped, so st->controls holds
    // only the controls made, in that order.
    const ControlKind kinds[] = {{&options.on_promote, ICON_CHEVRON_UP, "Upgrade to standard suite", false},
                          {&options.on_demote, ICON_CHEVRON_DOWN, "Move to tailored tier", false},
                          {&options.on_remove, ICON_CLOSE, options.remove_tip, true}};
    for (const ControlKind& s : kinds) {
      if (!*s.action) continue;
      tk::ElementId b = icon_button(frame, s.glyph, LIST_CONTROL_WIDTH, LIST_ROW_HEIGHT, *s.action);
      attach_hover_popup(b, s.tip, true);
      // With the default remove_tip and the label "Foo" the cross is named "Remove: Foo".
      tk::set_accessible_name(b, s.tip + ": " + label);
      st->controls.push_back(b);
      // The cross takes CROSS_POINTED when pointed at, the other controls CONTROL_ARMED.
      controls.push_back({b, fixed_colour(s.cross ? CROSS_POINTED : CONTROL_ARMED)});
    }
    // Packed from the right: the last control keeps 8 px to the edge.
    for (size_t i = st->controls.size(); i-- > 0;)
      tk::pack(st->controls[i], {.side = tk::Side::Right,
                                 .padx = {0, i + 1 == st->controls.size() ? LIST_BUTTON_TEXT_INSET : 0}});
    // Packed (in the children's order) from the right, the last control first; the
    // label last, so that it takes what the controls leave and never squeezes them out.
    for (size_t i = st->controls.size(); i-- > 0;) tk::lift(st->controls[i]);
    // The label was packed earlier with the same inset on both sides; it is unpacked and packed
    // again after the controls, with 4 px on its right.
    tk::forget_layout(text);
    tk::lift(text);
    tk::pack(text, {.side = tk::Side::Left, .fill = tk::Fill::X, .expand = true,
                    .padx = {LIST_BUTTON_TEXT_INSET, 4}});
    // The row's own state is held by the handlers, never by itself.
    *reveal = bind_row_hover(frame, controls, row_hover, glyph_idle, row_rest, glyph_revealed);
    style();
    // The enter event that called make_controls came before reveal was bound, so a pointer already
    // inside the frame lights the row here.
    if (tk::pointer_inside(frame)) (*reveal)();
    // Each control starts focusable only if focus is already in the row, and then follows every
    // focus change, so moving between controls and out of the row keeps them in step.
    for (tk::ElementId c : st->controls) {
      tk::set_focusable(c, tk::focus_within(frame));
      tk::on_focus_change(c, follow_keyboard);
    }
  };
  // The first packing, used while the row has no controls.
  tk::pack(text, {.side = tk::Side::Left, .fill = tk::Fill::X, .expand = true,
                  .padx = {LIST_BUTTON_TEXT_INSET, LIST_BUTTON_TEXT_INSET}});
  // Focus on the label makes the controls first, so follow_keyboard finds them and can light the
  // row.
  tk::on_focus_change(text, [make_controls, follow_keyboard](bool focused) {
    if (focused) make_controls();
    follow_keyboard(focused);
  });
  tk::set_focus_group(frame, tk::Arrows::LeftRight);
  tk::set_focus_group(parent, tk::Arrows::UpDown);
  // The frame gets two enter handlers: this one makes the controls, the one below only fills the
  // row while it has none.
  tk::on_enter(frame, make_controls);
  // A row without controls has no bind_row_hover, so this delayed reset puts out its plain hover
  // fill instead.
  tk::on_leave(frame, [st, frame, style] {
    if (st->controls.empty()) tk::after(ROW_HOVER_RESET_MS, [frame, style] {
        if (tk::exists(frame) && !tk::pointer_inside(frame)) style();
      });
  });
  tk::on_enter(frame, [st, frame, row_hover] {
    if (st->controls.empty()) tk::set_fill(frame, row_hover());
  });
  // A selected row gets its controls at once so they show on the accent fill.
  if (selected) make_controls();
  style();
  // Selecting also makes the controls; deselecting keeps them and only restyles.
  r.set_selected = [st, make_controls, style](bool flag) {
    st->selected = flag;
    if (flag) make_controls();
    style();
  };
  // Answers a copy of the list as it is now, empty before the first hover, focus or selection.
  r.controls = [st] { return st->controls; };
  return r;
}

// The 26 x 26 cross is packed on the right before the label, so the label takes the width that is
// left; its glyph starts in the row's own fill colour, so it cannot be seen until the row is lit.
tk::ElementId render_removable_row(tk::ElementId parent, const std::string& label, std::function<void()> on_remove) {
  tk::ElementId row = tk::add_frame(parent);
  tk::set_fill(row, SECONDARY_BG);
  tk::pack(row, {.fill = tk::Fill::X, .pady = {2, 2}});
  tk::ElementId cross = icon_button(row, ICON_CLOSE, 26, 26, std::move(on_remove));
  tk::set_accessible_name(cross, "Remove " + label);
  tk::set_text_colour(cross, SECONDARY_BG);
  // With the keyboard on it the cross shows as under the pointer.
  tk::on_focus_change(cross, [cross, row](bool focused) {
    // Focus shows the pointed colour; when focus leaves, the cross goes back to REMOVE_HOVER if
    // the pointer is over the row, otherwise to the row's fill colour.
    tk::set_text_colour(cross, focused ? CROSS_POINTED : tk::pointer_inside(row) ? REMOVE_HOVER : SECONDARY_BG);
  });
  tk::pack(cross, {.side = tk::Side::Right, .padx = {0, 4}});
  tk::ElementId text = tk::add_label(row, label);
  tk::set_font(text, FONT_BODY);
  tk::set_text_colour(text, TEXT_COLOR);
  tk::set_justify(text, tk::Justify::Left);
  tk::pack(text, {.side = tk::Side::Left, .fill = tk::Fill::X, .expand = true, .padx = {4, 4}});
  // The revealed colour is the default REMOVE_HOVER; the returned reveal function is not kept.
  bind_row_hover(row, {{cross, fixed_colour(CROSS_POINTED)}}, fixed_colour(SECONDARY_ACTIVE),
                 fixed_colour(SECONDARY_BG), fixed_colour(SECONDARY_BG));
  return row;
}

tk::ElementId render_add_row(tk::ElementId parent, const std::string& placeholder,
                             std::function<void(const std::string&)> on_add, const std::string& bg, int indent) {
  tk::ElementId row = tk::add_frame(parent);
  tk::set_fill(row, bg);
  tk::pack(row, {.fill = tk::Fill::X, .padx = {indent, 0}, .pady = {8, 2}});
  tk::ElementId field = tk::add_entry(row);
  // Text that is only white space is trimmed to nothing and ignored; the field is not emptied
  // here.
  auto submit = [field, on_add] {
    std::string typed = utf8::trim(tk::text(field));
    if (!typed.empty() && on_add) on_add(typed);
  };
  tk::ElementId plus = tk::add_button(row, "+", submit);
  tk::set_accessible_name(plus, "Add: " + placeholder);
  tk::set_size(plus, 30, 30);
  tk::set_radius(plus, CORNER_RADIUS);
  tk::set_fill(plus, ACCENT_COLOR);
  tk::set_hover_fill(plus, ACCENT_ACTIVE);
  tk::set_text_colour(plus, WHITE);
  tk::set_cursor(plus, tk::Cursor::Hand);
  tk::pack(plus, {.side = tk::Side::Right});
  tk::set_size(field, -1, 30);
  tk::set_radius(field, CORNER_RADIUS);
  tk::set_fill(field, ENTRY_BG);
  give_control_edge(field);
  tk::set_text_colour(field, TEXT_COLOR);
  tk::set_placeholder(field, placeholder);
  tk::pack(field, {.side = tk::Side::Left, .fill = tk::Fill::X, .expand = true, .padx = {0, 4}});
  // Return submits and reports the key as handled; every other key is passed on.
  tk::on_element_key(field, [submit](const tk::KeyEvent& k) {
    if (k.key != tk::Key::Return) return false;
    submit();
    return true;
  });
  return row;
}

void quiet_scrollbar(tk::ElementId area, const std::string& rest_colour) {
  tk::set_scrollbar_colours(area, rest_colour, REMOVE_HOVER);
}

// The chevron is drawn as lines, not as a glyph: every font draws it the same (a
// fallback character missing from the fonts at hand would show as an empty box).
void draw_dropdown_chevron(tk::ElementId canvas, bool open) {
  // With S = 12, M = 6 and HALF = 3 a closed chevron runs from (1, 3) down to the tip (6, 9) and
  // up to (11, 3); open, the tip is at 3 and the ends at 9.
  constexpr float S = DROPDOWN_CHEVRON_SIZE, M = S / 2, HALF = S / 4;
  tk::canvas_clear(canvas);
  const float tip = open ? M - HALF : M + HALF, ends = open ? M + HALF : M - HALF;
  tk::canvas_line(canvas, {{1, ends}, {M, tip}, {S - 1, ends}}, {.fill = MUTED_TEXT_COLOR, .width = 2});
}

Dropdown build_dropdown(tk::ElementId parent, const std::vector<std::string>& values,
                        std::shared_ptr<std::string> variable, int width) {
  // Holds the Dropdown itself, so its function members can reach one another and the highlight
  // through a single weak pointer.
  struct State {
    Dropdown d;
    int highlighted = -1;
    bool open = false;
  };
  auto st = std::make_shared<State>();
  Dropdown& d = st->d;
  d.values = values;
  // Never narrower than its longest value beside the chevron, in the font on this system.
  int widest = 0;
  for (const std::string& v : values) widest = std::max(widest, tk::text_width(FONT_BODY, v));
  // For example, a widest value of 80 px gives 10 + 80 + 8 + 12 + 10 = 120, so a requested width
  // of 100 becomes 120.
  width = std::max(width, DROPDOWN_TEXT_X + widest + DROPDOWN_GAP +
                              DROPDOWN_CHEVRON_SIZE + DROPDOWN_TEXT_X);
  d.box = tk::add_frame(parent);
  tk::set_fill(d.box, ENTRY_BG);
  give_control_edge(d.box);
  tk::set_radius(d.box, CORNER_RADIUS);
  tk::set_size(d.box, width, 32);
  tk::set_cursor(d.box, tk::Cursor::Hand);
  tk::set_accessible_role(d.box, tk::AccessRole::ComboBox);
  tk::set_accessible_expanded(d.box, false);
  // With no variable the box starts with an empty label.
  d.label = tk::add_label(d.box, variable ? *variable : "");
  tk::set_font(d.label, FONT_BODY);
  tk::set_text_colour(d.label, TEXT_COLOR);
  tk::set_justify(d.label, tk::Justify::Left);
  tk::place(d.label, {.x = DROPDOWN_TEXT_X, .rely = 0.5, .anchor = tk::Anchor::W});
  d.chevron = tk::add_canvas(d.box, DROPDOWN_CHEVRON_SIZE, DROPDOWN_CHEVRON_SIZE);
  draw_dropdown_chevron(d.chevron, false);
  tk::place(d.chevron, {.x = -DROPDOWN_TEXT_X, .relx = 1, .rely = 0.5, .anchor = tk::Anchor::E});

  // One DROPDOWN_ROW_HEIGHT per value plus the bottom pad: 4 values give 4 * 30 + 6 = 126 px.
  const int height = int(values.size()) * DROPDOWN_ROW_HEIGHT + DROPDOWN_BOTTOM_PAD;
  tk::ElementId window_root = tk::root(tk::window_of(parent));
  // The list is a child of the window's root rather than of parent, so open can place it over
  // whatever lies below the box.
  d.list = tk::add_canvas(window_root, width, height);
  tk::set_visible(d.list, false);
  tk::set_accessible_role(d.list, tk::AccessRole::List);
  std::weak_ptr<State> weak = st;
  // Redraws the whole list on every change: the highlighted row in LIST_HIGHLIGHT, following the
  // rounded bottom corners, and the text of the highlighted or current value in TEXT_COLOR, the
  // rest in SOFT_TEXT_COLOR.
  auto draw = [weak, width, height, variable] {
    auto s = weak.lock();
    if (!s) return;
    tk::ElementId c = s->d.list;
    tk::canvas_clear(c);
    draw_bottom_rounded_rect(c, 0, 0, float(width), float(height), CORNER_RADIUS, {.fill = ENTRY_BG});
    std::vector<tk::AccessiblePart> rows;
    for (size_t i = 0; i < s->d.values.size(); ++i) {
      float top = float(i * DROPDOWN_ROW_HEIGHT);
      bool lit_row = int(i) == s->highlighted;
      if (lit_row)
        draw_list_highlight(c, float(width), float(height), CORNER_RADIUS, top, top + DROPDOWN_ROW_HEIGHT,
                            LIST_HIGHLIGHT);
      const bool current = variable && *variable == s->d.values[i];
      tk::canvas_text(c, 12, top + DROPDOWN_ROW_HEIGHT / 2.0f, s->d.values[i], FONT_BODY,
                      lit_row || current ? TEXT_COLOR : SOFT_TEXT_COLOR, tk::Anchor::W);
      rows.push_back({.name = s->d.values[i],
                      .box = {0, int(top), width, DROPDOWN_ROW_HEIGHT},
                      .selected = current,
                      .focused = lit_row,
                      .action = [weak, value = s->d.values[i]] {
                        if (auto again = weak.lock(); again && again->open) again->d.choose(value);
                      }});
    }
    tk::set_accessible_parts(c, std::move(rows));
  };
  // Turns the pointer's height into a row index by subtracting the list's top: y = 65 gives row 65
  // / 30 = 2. Above the list, or in the bottom pad below the last row, it answers -1.
  auto row_at = [weak](const tk::PointerEvent& e) {
    auto s = weak.lock();
    if (!s) return -1;
    int y = e.y - tk::element_rect(s->d.list).y;
    int row = y / DROPDOWN_ROW_HEIGHT;
    return y >= 0 && row < int(s->d.values.size()) ? row : -1;
  };
  // Closing an already closed list does nothing; the highlight is cleared for the next opening.
  d.close = [weak] {
    auto s = weak.lock();
    if (!s || !s->open) return;
    s->open = false;
    s->highlighted = -1;
    tk::set_visible(s->d.list, false);
    draw_dropdown_chevron(s->d.chevron, false);
    tk::set_accessible_expanded(s->d.box, false);
  };
  // Layout is brought up to date first so the box's rectangle is current; the list then goes 2 px
  // below the box and is lifted over its siblings.
  d.open = [weak, draw] {
    auto s = weak.lock();
    if (!s) return;
    tk::update_layout(tk::window_of(s->d.box));
    tk::Rect box = tk::element_rect(s->d.box);
    tk::place(s->d.list, {.x = box.x, .y = box.y + box.height + 2});
    s->open = true;
    s->highlighted = -1;
    draw();
    tk::set_visible(s->d.list, true);
    tk::lift(s->d.list);
    draw_dropdown_chevron(s->d.chevron, true);
    tk::set_accessible_expanded(s->d.box, true);
  };
  // Writes the variable and the label, then closes, so every choice from mouse, keyboard or
  // accessibility ends with the list closed.
  d.choose = [weak, variable](const std::string& value) {
    auto s = weak.lock();
    if (!s) return;
    if (variable) *variable = value;
    tk::set_text(s->d.label, value);
    s->d.close();
  };
  d.is_open = [weak] {
    auto s = weak.lock();
    return s && s->open;
  };
  auto toggle = [weak](const tk::PointerEvent&) {
    auto s = weak.lock();
    if (!s) return;
    if (s->open)
      s->d.close();
    else
      s->d.open();
  };
  // The label and chevron cover parts of the box, so presses on them toggle too.
  for (tk::ElementId e : {d.box, d.label, d.chevron}) tk::on_press(e, toggle);
  // From the keyboard: Space opens and closes it; while it is open Up and Down move
  // the highlight, Return or Space takes the highlighted value and Escape closes only
  // the list. Tab closes it and goes on.
  tk::set_focusable(d.box, true);
  // While open, activation takes the highlighted value, or closes when nothing is highlighted;
  // while closed it opens and highlights the current value, or none when the variable is missing
  // or not among the values, then redraws since open drew with no highlight.
  tk::on_activate(d.box, [weak, variable, draw] {
    auto s = weak.lock();
    if (!s) return;
    if (s->open) {
      if (s->highlighted >= 0) return s->d.choose(s->d.values[size_t(s->highlighted)]);
      return s->d.close();
    }
    s->d.open();
    auto at = std::find(s->d.values.begin(), s->d.values.end(), variable ? *variable : std::string());
    s->highlighted = at == s->d.values.end() ? -1 : int(at - s->d.values.begin());
    draw();
  });
  tk::on_element_key(d.box, [weak, draw](const tk::KeyEvent& k) {
    auto s = weak.lock();
    if (!s) return false;
    const int n = int(s->d.values.size());
    // While closed only Down is taken, and only when there are values; it goes through activation
    // so the current value gets highlighted.
    if (!s->open) {
      if (k.key != tk::Key::Down || n == 0) return false;
      tk::activate(s->d.box);
      return true;
    }
    switch (k.key) {
      // Down wraps from the last row to 0 and goes from no highlight (-1) to 0; Up goes from no
      // highlight or row 0 to the last row.
      case tk::Key::Down: s->highlighted = s->highlighted + 1 >= n ? 0 : s->highlighted + 1; break;
      case tk::Key::Up: s->highlighted = s->highlighted <= 0 ? n - 1 : s->highlighted - 1; break;
      case tk::Key::Return: tk::activate(s->d.box); return true;
      case tk::Key::Escape: s->d.close(); return true;
      // Tab reports the key as not handled so focus still moves on.
      case tk::Key::Tab: s->d.close(); return false;
      default: return false;
    }
    draw();
    return true;
  });
  // Losing the keyboard focus closes the list.
  tk::on_focus_change(d.box, [weak](bool focused) {
    auto s = weak.lock();
    if (s && !focused) s->d.close();
  });
  // Redraws only when the pointed row changes; the bottom pad counts as no row.
  tk::on_motion(d.list, [weak, row_at, draw](const tk::PointerEvent& e) {
    auto s = weak.lock();
    int row = row_at(e);
    if (!s || row == s->highlighted) return;
    s->highlighted = row;
    draw();
  });
  tk::on_leave(d.list, [weak, draw] {
    auto s = weak.lock();
    if (!s || s->highlighted < 0) return;
    s->highlighted = -1;
    draw();
  });
  // A press in the bottom pad keeps the list open with no choice.
  tk::on_press(d.list, [weak, row_at](const tk::PointerEvent& e) {
    auto s = weak.lock();
    int row = row_at(e);
    if (s && row >= 0) s->d.choose(s->d.values[size_t(row)]);
  });
  // A press anywhere else in the window closes the list without a choice, also one
  // that another control (a dropdown, a chip) takes for itself.
  tk::on_any_press(d.box, [weak](const tk::PointerEvent& e) {
    auto s = weak.lock();
    if (!s) return;
    // Walks up from the pressed element through its parents; a press inside the box or the list
    // leaves the list alone.
    for (tk::ElementId at = e.target; at; at = tk::parent(at))
      if (at == s->d.box || at == s->d.list) return;
    s->d.close();
  });
  // The state lives as long as the box.
  tk::on_press(d.box, [st](const tk::PointerEvent&) {});
  // The Dropdown handed back is a copy of st->d; its functions act on the shared State through
  // weak pointers.
  return d;
}

// Empties the lit record without resetting the row's look.
void reset_list_controls() { lit() = LitRow{}; }

}  // namespace hushden
