// One copy of the program per data folder: the lock, room.pid, and the messages a
// second copy (come forward) and the uninstaller (quit) post to the running copy's
// tray window.
#pragma once
#include <optional>
#include <string>

#include "winlayer/winlayer.h"
namespace hushden {
inline constexpr const char* TRAY_WINDOW_CLASS = "RoomTrayWindowClass";
inline constexpr unsigned BRING_FORWARD_MSG = 32770;  // WM_APP + 2
inline constexpr unsigned QUIT_REQUEST_MSG = 32771;   // WM_APP + 3
// The process id of a live copy of this program named in room.pid, or nothing.
std::optional<ProcessId> recorded_instance_pid();

inline constexpr const char* INSTANCE_LOCK_PREFIX = "Local\\Calmvault.SingleInstance.";
// The lock's name for a data folder: the prefix and the MD5 digest of the folder's
// path as one text for every way of writing it (absolute, lower-cased, separators
// alike, none trailing).
std::string instance_lock_name(const std::string& data_folder);
// True in the copy that may run: it holds the lock and room.pid names it. A second
// copy has logged so and, unless started at login, asked the running copy forward.
bool check_single_instance(bool launched_at_login);
// Asks the running copy's tray window to come forward.
void bring_running_instance_forward(std::optional<ProcessId> running);
// Deletes room.pid unless it names another live copy.
void forget_pid_file();
}  // namespace hushden
