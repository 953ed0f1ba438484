// Uninstall mode: a small window asks what to remove, a running copy is asked to
// quit and waited for, then everything the program put on the computer goes.
#pragma once

#include <string>

#include "toolkit/toolkit.h"

namespace hushden {

inline const std::string UNINSTALL_QUESTION = "Remove Hushden from this computer?";
inline const std::string UNINSTALL_KEEP = "Remove Hushden, keep my rooms and history";
inline const std::string UNINSTALL_EVERYTHING = "Remove Hushden and everything it saved";
inline const std::string UNINSTALL_CANCEL = "Leave Hushden where it is";
inline const std::string UNINSTALL_BUSY =
    "Hushden is still running. End the session, then quit Hushden from its tray icon, and try again.";
inline const std::string UNINSTALL_WAITING = "Waiting for Hushden to close...";
inline const std::string UNINSTALL_REMOVING = "Removing Hushden...";
inline constexpr int QUIT_WAIT_MS = 400;
inline constexpr int QUIT_WAIT_TRIES = 25;

// Hides the question window and shows the uninstall window; the program ends when
// the window is done (by destroying the question window).
void begin_uninstall();
// Whether another copy was found (by room.pid or by its tray window); it was asked
// to quit.
bool ask_running_room_to_quit();
// Every removal step, each on its own and logged with its outcome.
void remove_everything_room_left(bool also_the_data);
// Whether the data folder went; the log is closed first.
bool remove_data_folder();

// The window's elements (tests).
struct UninstallWindow {
  tk::WindowId window = 0;
  tk::ElementId question = 0, note = 0, keep = 0, everything = 0, cancel = 0;
};
const UninstallWindow& uninstall_window();
void reset_uninstall_state();

}  // namespace hushden
