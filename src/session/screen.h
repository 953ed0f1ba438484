// The question window: one large question, a rounded entry field with its arrow
// button (text mode) or two buttons (choice mode), and its keys. What each answer
// does is the dialogue's (session/lifecycle.h).
#pragma once

#include <string>

#include "toolkit/toolkit.h"

namespace hushden {

inline const std::string DEFAULT_QUESTION = "What do you want to do?";

// Fills the question window with its elements and binds its keys.
void build_question_screen(tk::WindowId window);

void set_question(const std::string& text);
std::string current_question();
void clear_entry();
// Text mode: the entry area shown, the buttons hidden, the focus in the field.
void show_text_mode();
// Choice mode: the entry area hidden, the two buttons shown with these texts and the
// default selected.
void show_choice_mode(const std::string& yes_text = "Yes", const std::string& no_text = "No",
                      const std::string& default_answer = "yes");
// Choice mode with one button (the no button hidden).
void show_single_choice(const std::string& text);
// Stage "intention" with nothing pending, the question shown, the field empty.
void reset_entry_screen(const std::string& question = DEFAULT_QUESTION);

// The start action (Return in text mode, the arrow button), and the two buttons.
void on_start();
void on_yes();
void on_no();
// Escape: hides the screen; opens the room up when it is closed without a session.
void hide_idle_screen();
// The example balloons retired for good (the first session began).
void retire_intro_hint();
void hide_autocomplete_list();
// The intentions the list suggests are read again at the next keystroke.
void forget_remembered_intentions();

// A balloon: the text in white on the accent blended over black, with a tail
// pointing up (or down) at its centre; wrapped to max_width when one is given.
tk::ElementId make_hint_balloon(tk::ElementId parent, const std::string& text, bool tail_up = true, int max_width = 0);

// The screen's elements, for the strip and for tests.
struct QuestionScreen {
  tk::WindowId window = 0;
  tk::ElementId question = 0, entry_area = 0, entry = 0, arrow = 0, button_row = 0, yes = 0, no = 0;
};
const QuestionScreen& question_screen();
void reset_question_screen();

}  // namespace hushden
