/*
 * Builds small modal prompts: a yes/no question, a notice, a password field and a checked text
 * entry. Each one gets a window from prompt_window, with labels, a field and buttons styled
 * through style_button. Key and close-request handlers are attached, and bring_up shows it. The
 * two field prompts share finish_field_prompt for their buttons, keys and focus. Every handler
 * that ends a prompt first checks that its window still exists, so a second key press or close
 * request after the answer does nothing.
 */
#include "session/prompts.h"

#include <memory>

#include "settings/passwords.h"
#include "controls/look.h"

namespace hushden {

namespace {

// Holds references, not copies, so the colour strings it names must outlive it.
struct ButtonLook {
  const std::string &fill, &hover, &text;
};

// Compares the fill text with SECONDARY_BG by content, so any look using that colour gets the
// edge.
void style_button(tk::ElementId b, const ButtonLook& look, int width, int height) {
  tk::set_size(b, width, height);
  tk::set_radius(b, CORNER_RADIUS);
  tk::set_font(b, FONT_BODY);
  tk::set_fill(b, look.fill);
  tk::set_hover_fill(b, look.hover);
  // A secondary button is filled like the prompt it sits on: its edge shows its shape.
  if (look.fill == SECONDARY_BG) give_control_edge(b);
  tk::set_text_colour(b, look.text);
  tk::set_cursor(b, tk::Cursor::Hand);
}

const ButtonLook ACCENT_LOOK{ACCENT_COLOR, ACCENT_ACTIVE, WHITE};
const ButtonLook SECONDARY_LOOK{SECONDARY_BG, SECONDARY_ACTIVE, TEXT_COLOR};

// Size, corners and modality are settled before the window shows; it is then pulled to the front
// so it receives the keyboard.
void bring_up(tk::WindowId w) {
  centre_on_screen(w);
  round_prompt_corners(w);
  tk::set_modal(w, true);
  tk::show(w);
  give_window_the_foreground(w);
}

tk::ElementId body_text(tk::ElementId parent, const std::string& text, const tk::Font& font, const std::string& colour) {
  tk::ElementId label = tk::add_label(parent, text);
  tk::set_font(label, font);
  tk::set_text_colour(label, colour);
  tk::set_justify(label, tk::Justify::Left);
  return label;
}

// A pill-shaped text field 190 × 32 in the entry look.
tk::ElementId add_pill_field(tk::ElementId parent) {
  tk::ElementId field = tk::add_entry(parent);
  tk::set_size(field, 190, 32);
  tk::set_radius(field, pill_radius(32));
  // The horizontal padding follows the radius that pill_radius(32) gives: half of it plus 4.
  tk::set_inner_padding(field, pill_radius(32) / 2 + 4, 0);
  tk::set_fill(field, ENTRY_BG);
  give_control_edge(field);
  tk::set_text_colour(field, TEXT_COLOR);
  tk::set_font(field, FONT_BODY);
  return field;
}

// The submit and Cancel buttons of a prompt with a field, Return and Escape bound to
// them, and the prompt brought up with the keyboard in the field.
void finish_field_prompt(tk::WindowId w, tk::ElementId field, const std::string& submit_text, int button_width,
                         std::function<void()> submit, std::function<void()> cancel) {
  tk::ElementId buttons = tk::add_frame(tk::root(w));
  tk::pack(buttons, {.pady = {8, 18}});
  tk::ElementId ok = tk::add_button(buttons, submit_text, submit);
  tk::ElementId cancel_button = tk::add_button(buttons, "Cancel", cancel);
  style_button(ok, ACCENT_LOOK, button_width, 32);
  style_button(cancel_button, SECONDARY_LOOK, button_width, 32);
  tk::pack(ok, {.side = tk::Side::Left});
  tk::pack(cancel_button, {.side = tk::Side::Left, .padx = {6, 0}});
  // Return and Escape run the same callbacks as the two buttons and report the key handled. The
  // comma operator calls the callback and then yields true. Other keys pass on.
  tk::on_key(w, [submit, cancel](const tk::KeyEvent& k) {
    if (k.key == tk::Key::Return) return submit(), true;
    if (k.key == tk::Key::Escape) return cancel(), true;
    return false;
  });
  // Closing the window from its frame counts as Cancel.
  tk::on_close_request(w, cancel);
  bring_up(w);
  // Focus is given after bring_up, once the window is shown and in front.
  tk::focus_element(field);
}

}  // namespace

// Topmost, sized to its content, without a taskbar button, and on SECONDARY_BG, the background
// that style_button tests for.
tk::WindowId prompt_window(const std::string& title) {
  tk::WindowOptions o;
  o.title = title;
  o.background = SECONDARY_BG;
  o.topmost = true;
  o.fit_content = true;
  o.taskbar_button = false;
  return tk::create_window(o);
}

void style_prompt_button(tk::ElementId button, bool accent, int width, int height) {
  style_button(button, accent ? ACCENT_LOOK : SECONDARY_LOOK, width, height);
}

BinaryChoice make_binary_choice_navigable(tk::ElementId left, tk::ElementId right) {
  // One shared selection is held by paint, select and the returned callbacks, so they all act on
  // the same button for as long as any of them lives. Left starts selected.
  auto selected = std::make_shared<tk::ElementId>(left);
  auto paint = [left, right, selected] {
    for (tk::ElementId b : {left, right}) {
      const ButtonLook& look = b == *selected ? ACCENT_LOOK : SECONDARY_LOOK;
      tk::set_fill(b, look.fill);
      tk::set_hover_fill(b, look.hover);
      tk::set_text_colour(b, look.text);
      // The selected button drops its border; the other gets the control edge like any secondary
      // button.
      if (b == *selected)
        tk::set_border(b, "", 0);
      else
        give_control_edge(b);
      tk::set_accessible_selected(b, b == *selected);
    }
  };
  paint();
  // The selection follows the keyboard focus, and the focus the selection while it is
  // on one of the two.
  auto select = [selected, left, right, paint](tk::ElementId b) {
    *selected = b;
    paint();
    const tk::ElementId other = b == left ? right : left;
    // Focus moves only when it sits on the other button, so arrow keys carry the focus along,
    // while focus elsewhere in the window stays put. The focus handler then calls select again,
    // which only repaints, because the other button no longer has focus.
    if (tk::focused_element(tk::window_of(b)) == other) tk::focus_element(b);
  };
  for (tk::ElementId b : {left, right})
    tk::on_focus_change(b, [select, b](bool focused) {
      // Tabbing onto a button selects it, keeping the highlight and the keyboard focus in step.
      if (focused) select(b);
    });
  BinaryChoice c;
  c.select_left = [select, left] { select(left); };
  c.select_right = [select, right] { select(right); };
  // Return acts on the highlighted button, whichever element holds the focus.
  c.activate_selected = [selected] { tk::invoke(*selected); };
  return c;
}

tk::WindowId prompt_yes_no(const std::string& text, std::function<void()> on_yes, std::function<void()> on_no,
                           const std::string& default_answer, const std::string& yes_text,
                           const std::string& no_text) {
  tk::WindowId w = prompt_window("Hushden");
  tk::ElementId root = tk::root(w);
  tk::ElementId label = body_text(root, text, FONT_BODY, TEXT_COLOR);
  tk::set_wrap_width(label, 320);
  tk::pack(label, {.anchor = tk::Anchor::W, .padx = {24, 24}, .pady = {20, 16}});

  tk::ElementId row = tk::add_frame(root);
  tk::pack(row, {.pady = {0, 20}});
  // The window is destroyed before the action runs. The existence check turns any later answer
  // into a no-op.
  auto answer = [w](const std::function<void()>& action) {
    if (!tk::window_exists(w)) return;
    tk::destroy(w);
    if (action) action();
  };
  tk::ElementId yes = tk::add_button(row, yes_text, [answer, on_yes] { answer(on_yes); });
  tk::ElementId no = tk::add_button(row, no_text, [answer, on_no] { answer(on_no); });
  style_button(yes, ACCENT_LOOK, 120, 36);
  style_button(no, SECONDARY_LOOK, 120, 36);
  tk::pack(yes, {.side = tk::Side::Left});
  tk::pack(no, {.side = tk::Side::Left, .padx = {6, 0}});

  BinaryChoice choice = make_binary_choice_navigable(yes, no);
  // Any default other than "no" leaves Yes selected.
  if (default_answer == "no") choice.select_right();
  tk::on_key(w, [choice, no](const tk::KeyEvent& k) {
    switch (k.key) {
      case tk::Key::Left: choice.select_left(); return true;
      case tk::Key::Right: choice.select_right(); return true;
      case tk::Key::Return: choice.activate_selected(); return true;
      // Escape and the close request always answer No, whatever is highlighted.
      case tk::Key::Escape: tk::invoke(no); return true;
      default: return false;
    }
  });
  tk::on_close_request(w, [no] { tk::invoke(no); });
  bring_up(w);
  return w;
}

tk::WindowId prompt_notice(const std::string& text, const std::string& button_text) {
  tk::WindowId w = prompt_window("Hushden");
  tk::ElementId root = tk::root(w);
  tk::ElementId label = body_text(root, text, FONT_BODY, TEXT_COLOR);
  tk::set_wrap_width(label, 320);
  tk::pack(label, {.anchor = tk::Anchor::W, .padx = {24, 24}, .pady = {20, 16}});
  // There is no callback: Return, Escape, the button and the close request all just close the
  // notice.
  auto close = [w] {
    if (tk::window_exists(w)) tk::destroy(w);
  };
  tk::ElementId ok = tk::add_button(root, button_text, close);
  style_button(ok, ACCENT_LOOK, 120, 36);
  tk::pack(ok, {.pady = {0, 20}});
  tk::on_key(w, [close](const tk::KeyEvent& k) {
    if (k.key != tk::Key::Return && k.key != tk::Key::Escape) return false;
    close();
    return true;
  });
  tk::on_close_request(w, close);
  bring_up(w);
  return w;
}

tk::WindowId prompt_for_password(const std::string& text, std::function<void(const std::string&)> on_success,
                                 std::function<void()> on_cancel, const std::string& job) {
  tk::WindowId w = prompt_window("Hushden");
  tk::ElementId root = tk::root(w);
  tk::pack(body_text(root, text, FONT_BODY, TEXT_COLOR), {.anchor = tk::Anchor::W, .padx = {20, 20}, .pady = {18, 8}});
  tk::ElementId error = body_text(root, "", FONT_CAPTION, ERROR_COLOR);
  tk::pack(error);

  tk::ElementId row = tk::add_frame(root);
  tk::pack(row);
  tk::ElementId field = add_pill_field(row);
  tk::set_masked(field, true);
  tk::pack(field, {.side = tk::Side::Left});
  tk::ElementId toggle = tk::add_button(row, "Show");
  style_button(toggle, SECONDARY_LOOK, 60, 28);
  tk::on_click(toggle, [field, toggle] {
    // reveal is true while the field is masked. The click unmasks the field, and the button then
    // offers "Hide".
    bool reveal = tk::is_masked(field);
    tk::set_masked(field, !reveal);
    tk::set_text(toggle, reveal ? "Hide" : "Show");
    tk::focus_element(field);  // the typing goes on in the field
  });
  tk::pack(toggle, {.side = tk::Side::Left, .padx = {6, 0}});

  auto submit = [w, field, error, job, on_success] {
    if (!tk::window_exists(w)) return;
    std::string typed = tk::text(field);
    // A wrong password keeps the window open, clears the field and shows the error. On success the
    // window is destroyed before on_success receives the typed text.
    if (check_password(job, typed)) {
      tk::destroy(w);
      if (on_success) on_success(typed);
      return;
    }
    tk::set_text(error, "Wrong password");
    tk::set_text(field, "");
    tk::focus_element(field);
  };
  auto cancel = [w, on_cancel] {
    if (!tk::window_exists(w)) return;
    tk::destroy(w);
    if (on_cancel) on_cancel();
  };
  finish_field_prompt(w, field, "OK", 90, submit, cancel);
  return w;
}

tk::WindowId prompt_for_entry(const std::string& text, const std::string& submit_text,
                              std::function<std::string(const std::string&)> check) {
  tk::WindowId w = prompt_window("Hushden");
  tk::ElementId root = tk::root(w);
  tk::pack(body_text(root, text, FONT_BODY, TEXT_COLOR), {.anchor = tk::Anchor::W, .padx = {20, 20}, .pady = {18, 8}});
  tk::ElementId error = body_text(root, "", FONT_CAPTION, ERROR_COLOR);
  tk::pack(error);
  tk::ElementId field = add_pill_field(root);
  tk::pack(field);
  auto submit = [w, field, error, check] {
    if (!tk::window_exists(w)) return;
    // check answers an empty string to accept. Any other answer is shown as the error, and the
    // window stays open.
    std::string problem = check(tk::text(field));
    if (problem.empty()) {
      tk::destroy(w);
      return;
    }
    tk::set_text(error, problem);
    tk::focus_element(field);
  };
  // This prompt has no cancel callback: Cancel, Escape and closing only destroy the window.
  auto cancel = [w] {
    if (tk::window_exists(w)) tk::destroy(w);
  };
  finish_field_prompt(w, field, submit_text, 100, submit, cancel);
  return w;
}

}  // namespace hushden
