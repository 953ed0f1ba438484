// The two small modal prompts used throughout the program, and keyboard selection
// between two buttons. A prompt takes the foreground and, while it is shown, input
// to the program's other windows; the caller goes on at once and the answer arrives
// through the actions given.
#pragma once

#include <functional>
#include <string>

#include "toolkit/toolkit.h"

namespace hushden {

// A prompt's window: borderless, always on top, "#1A1A1A", sized to its contents,
// without a taskbar button; withdrawn until shown.
tk::WindowId prompt_window(const std::string& title);
// A prompt's button: the accent look (white on the accent colour) or the secondary one.
void style_prompt_button(tk::ElementId button, bool accent, int width, int height);

struct BinaryChoice {
  std::function<void()> select_left, select_right, activate_selected;
};
// Exactly one of the two buttons is selected (the left one at first): accent fill,
// its hover colour and white text; the other has the secondary look.
BinaryChoice make_binary_choice_navigable(tk::ElementId left, tk::ElementId right);

// Yes closes the window and then runs on_yes; No (or Escape) closes it and runs
// on_no when there is one. Answers the prompt's window.
tk::WindowId prompt_yes_no(const std::string& text, std::function<void()> on_yes,
                           std::function<void()> on_no = nullptr, const std::string& default_answer = "yes",
                           const std::string& yes_text = "Yes", const std::string& no_text = "No");

// A notice with one button, which (like Return and Escape) only closes it. Answers
// the prompt's window.
tk::WindowId prompt_notice(const std::string& text, const std::string& button_text);

// The typed password is checked for the job; right, the window closes and on_success
// gets it; wrong, "Wrong password" shows and the field empties. Escape or Cancel
// closes the window and runs on_cancel when there is one.
tk::WindowId prompt_for_password(const std::string& text, std::function<void(const std::string&)> on_success,
                                 std::function<void()> on_cancel = nullptr, const std::string& job = "settings");

// A prompt with one text field. Return or the submit button hands the typed text to
// check, which answers "" (the window closes) or an error to show (the window stays).
// Escape or Cancel closes it.
tk::WindowId prompt_for_entry(const std::string& text, const std::string& submit_text,
                              std::function<std::string(const std::string&)> check);

}  // namespace hushden
