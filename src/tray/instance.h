#pragma once
#include <optional>
#include "winlayer/winlayer.h"
namespace hushden {
inline constexpr const char* TRAY_WINDOW_CLASS = "RoomTrayWindowClass";
inline constexpr unsigned BRING_FORWARD_MSG = 32770;  // WM_APP + 2
inline constexpr unsigned QUIT_REQUEST_MSG = 32771;   // WM_APP + 3
// The process id of a live copy of this program named in room.pid, or nothing.
std::optional<ProcessId> recorded_instance_pid();
}  // namespace hushden
