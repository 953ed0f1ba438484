// The fixed sets of process names that enforcement, the pickers and the lists agree
// on. Every name is lower case.
#pragma once

#include <set>
#include <string>

namespace hushden {

// Windows' own processes, the shell and this program: their windows are never
// minimised.
const std::set<std::string>& NEVER_KILL();
// Apps recognised by their windows' class rather than their process, because the
// process also runs the shell.
const std::set<std::string>& WINDOW_IDENTIFIED_APPS();
// NEVER_KILL without WINDOW_IDENTIFIED_APPS: never an app of a room.
const std::set<std::string>& NOT_AN_APP();
// Accessibility, text input, elevation and credential prompts, snipping, Windows
// Security: never blocked, even when dismissed.
const std::set<std::string>& ALWAYS_AVAILABLE();
// Task Manager and the terminals: the ways out of a misbehaving session.
const std::set<std::string>& ESCAPE_HATCH_APPS();
// Helpers other apps start and rely on: allowed when the app that started them is.
const std::set<std::string>& EMBEDDED_HELPERS();
// Console hosts: skipped when learning apps and never offered in the grid.
const std::set<std::string>& SYSTEM_HELPER_PROCESSES();
// The lower-cased file name of this program's executable.
std::string OWN_PROCESS_NAME();

}  // namespace hushden
