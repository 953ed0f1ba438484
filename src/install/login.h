// Starting with Windows: the first-run questions on the opening screen, what a start
// at login does, and keeping the shortcuts and the login start pointing at the
// running executable. Only the packaged build sets anything up or repairs anything.
#pragma once

#include <optional>
#include <string>

#include "toolkit/toolkit.h"

namespace hushden {

inline const std::string STARTUP_QUESTION =
    "For a clean start-up, Hushden starts together with Windows. Windows may ask for permission. Otherwise, "
    "Hushden still starts at login, just a little later.";
inline const std::string DESKTOP_QUESTION = "Would you like the Hushden icon on your desktop too?";
inline constexpr int LOGON_WINDOW_SECONDS = 90;

// Right after the configuration is loaded: true when this start at login is to end
// at once (the setting is "off"); room.pid is gone then.
bool login_start_is_off(bool launched_at_login);

// Whether this start opens quietly into the tray (at login, with the setting
// "tray"); then the tray hint shows once. Logs how the program opens either way.
bool start_quietly_if_asked(bool launched_at_login);
// The Start-menu shortcut made again when it points elsewhere (on a worker).
void ensure_start_menu_entry();
// The login start arranged again when it runs another executable (not at login).
void ensure_login_start_points_here(bool launched_at_login);
// The start-up question (administrators) or the shortcut, then the desktop offer.
void first_run_setup();
// The opening screen's answers at the stages "startup_question" and "desktop_question".
void handle_startup_answer(bool start_with_windows);
void handle_desktop_answer(bool wanted);

// What the settings' line under "At login" says for a method ("task", "shortcut", or
// "" for none).
std::string start_at_login_method_text(const std::string& method);
// How Windows starts Hushden at login now: "task", "shortcut" or "" for neither; the
// stored method when whether the task exists cannot be found out. Asks Windows: call
// it on a worker.
std::string start_at_login_method_now(const std::string& stored);
// Asks Windows on a worker how Hushden starts at login (packaged build), then stores
// a method that changed and sets the label's text for it; nothing once the label is gone.
void confirm_start_at_login_method(tk::ElementId label);

// The lower-cased name of our parent process, "" when there is none.
std::string parent_process_name();
// Seconds since the first explorer.exe started; absent when none runs.
std::optional<double> seconds_since_logon();

// Starts the listing's refresh on a worker (packaged build).
void register_in_installed_apps_in_background(const std::string& version);

// Back to a program that has arranged nothing (tests).
void reset_login_state();

}  // namespace hushden
