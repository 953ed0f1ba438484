// The app buttons in the middle of the strip: a click brings the app's window
// forward, puts it away when it was in front, or starts the app; the app in front
// shows its colour icon; resting on the button of an app with two or more windows
// opens the window list with a thumbnail of each window. Sticky notes are named by
// their first lines, read in the background.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "controls/chip.h"  // WINDOW_LIST_HIDE_DELAY
#include "toolkit/toolkit.h"
#include "winlayer/winlayer.h"

namespace hushden {

inline constexpr int STRIP_FRONT_RECHECK_MS = 250;
inline constexpr int WINDOW_LIST_MIN = 2;
inline constexpr int WINDOW_PREVIEW_WIDTH = 200, WINDOW_PREVIEW_HEIGHT = 125;
inline constexpr int WINDOW_PREVIEW_GAP = 10;
inline constexpr int WINDOW_PREVIEW_MARGIN = 6;
inline constexpr int WINDOW_PREVIEW_INSET = 6;
inline constexpr int WINDOW_PREVIEW_TITLE_PX = 13;
inline constexpr const char* STICKY_NOTES = "microsoft.notes.exe";
inline constexpr int NOTE_REREAD_SECONDS = 15;
inline constexpr int NOTE_READ_TIMEOUT_SECONDS = 10;
inline constexpr int NOTE_LINE_LIMIT = 80;
inline constexpr int NOTE_FRAME_SLACK = 40;
inline constexpr int STRIP_TEXT_BUTTON_WIDTH = 100;
// How often, and how many times, the thumbnails wait for their popup to show.
inline constexpr int PREVIEW_WAIT_MS = 15, PREVIEW_WAIT_TRIES = 40;

// Adds one button per app of the session to the strip's centre row (build_strip).
void add_app_buttons(tk::ElementId centre_row);

void click_strip_button(const std::string& process_name, const std::optional<std::string>& command);
void activate_app(const std::string& process_name, const std::optional<std::string>& command);
std::optional<std::string> app_that_was_in_front();
std::optional<std::string> app_in_front_on_the_strip();
void update_front_icon();
// The same, from an answer of get_foreground taken moments before.
std::optional<std::string> app_in_front_on_the_strip(const std::optional<ForegroundApp>& front);
void update_front_icon(const std::optional<ForegroundApp>& front);
std::optional<std::string> strip_button_for(const std::string& process_name);
void paint_strip_icon(const std::string& process_name);
void bind_icon_hover(tk::ElementId button, tk::ImageRef grey, tk::ImageRef colour, const std::string& process_name);

void show_window_list(tk::ElementId button, const std::string& process_name);
void schedule_window_list_hide();
void cancel_window_list_hide();
void hide_window_list();
void choose_window(WindowHandle window);
void close_previewed_window(WindowHandle window);

// The thumbnail box of a window in the list, no wider than largest_width.
std::pair<int, int> preview_box_size(WindowHandle window, const std::string& title, const tk::Font& font,
                                     int largest_width);
// The text shortened with "…" until it fits the width.
std::string fit_text(const std::string& text, const tk::Font& font, int width);

void maybe_read_note_titles(int64_t now_ms);
// handle -> first line, from one PowerShell run; empty when it failed.
std::map<WindowHandle, std::string> read_note_first_lines(const std::vector<WindowHandle>& handles);
// Parked frames and detached notes, each with its (width, height): frame -> note.
std::map<WindowHandle, WindowHandle> pair_notes_with_frames(
    const std::vector<std::pair<WindowHandle, std::pair<int, int>>>& parked_frames,
    const std::vector<std::pair<WindowHandle, std::pair<int, int>>>& detached_notes);
std::string title_for_people(const std::string& process_name, WindowHandle window, const std::string& title);

// What the strip and its window list hold now (tests and the Windows checks).
struct AppButton {
  tk::ElementId holder = 0, button = 0;
  tk::ImageRef grey, colour;
  std::optional<std::string> command;
  bool hovered = false;
};
struct AppButtonsState {
  std::map<std::string, AppButton> buttons;  // by process name, in the strip's order
  std::optional<std::string> front_app;
  tk::WindowId window_list = 0;
  std::optional<std::string> window_list_app;
  std::optional<tk::TimerId> pending_hide;
  std::vector<intptr_t> thumbnails;
  // The list's rows: the window and its tile.
  std::vector<std::pair<WindowHandle, tk::ElementId>> rows;
  std::map<WindowHandle, std::string> note_lines;
  bool note_reading_busy = false;
  std::optional<int64_t> note_reading_started_ms;
};
AppButtonsState& app_buttons();
// Forgets the buttons and the front app (each build of the strip).
void forget_app_buttons();
void reset_app_buttons();

}  // namespace hushden
