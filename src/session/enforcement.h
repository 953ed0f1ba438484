// While a session runs only the room's apps may be in view: the rule that says
// whether an app is blocked, the once-a-second pass that minimises blocked apps'
// windows, clearing the desk at a session's start, keeping the Windows taskbar
// hidden while the room is closed, and learning how to open apps used at length.
// Enforcement only ever minimises: it never closes, hides or ends anything.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "catalogue/appsets.h"
#include "winlayer/winlayer.h"

namespace hushden {

constexpr int LEARN_APP_SECONDS = 300;
// How far up an embedded helper's ancestry the owner is looked for.
constexpr int MAX_HELPER_ANCESTORS = 5;
// A window minimised on its event writes its app's "Minimised" line at most this often.
constexpr int64_t MINIMISED_LOG_GAP_MS = 1000;

// Whether the app of that (lower-case) process name is blocked now. The process id
// is only used for embedded helpers.
bool app_blocked(const std::string& name, std::optional<ProcessId> process = std::nullopt);

// How often the session's second-by-second look also reads every window's state,
// for a window put back in view without coming to the front (an app restoring itself
// behind the others): events report it where Windows sends them.
constexpr int64_t ENFORCEMENT_SWEEP_MS = 10000;

// One enforcement pass over every window (the session id is not used).
void enforce_blocking(std::optional<int64_t> session_id = std::nullopt);
// The session tick's pass: one look at the list of windows, compared with the last;
// only a window that is new or came forward past another is judged. Every
// ENFORCEMENT_SWEEP_MS, after a pause (a quick check) and when the room's apps
// changed, it is the whole pass. A person restoring a window brings it to the front,
// so it is caught within the second.
void enforce_blocking_on_changes();
// Since when (steady ms) the passes' looks have found the same top-level windows;
// absent when they have lapsed (no session, a quick check).
std::optional<int64_t> same_windows_since();
// The pass's judgement of one top-level window, for a window that just came into
// view: minimised when the pass would minimise it, and logged as the pass logs it
// (one line per app a second at most); true when it was.
bool minimise_if_blocked(WindowHandle window);

// Clearing the desk as a session starts: every app's windows (allowed and blocked
// alike, never the shell's or the essentials') are asked to minimise, then waited for
// and the count logged. Between the two steps the caller builds the strip while the
// apps minimise side by side.
MinimiseRequest start_clearing_the_desk();
void finish_clearing_the_desk(MinimiseRequest& request);
void learn_apps_you_use();
// The same with the installed apps' paths from the given source (asked only when
// the history names an app worth learning).
void learn_apps_you_use(const std::function<std::map<std::string, std::string>()>& installed_paths);
void keep_windows_taskbar_hidden();

// The helper-owner cache and the warned pairs emptied (tests).
void reset_enforcement_state();

}  // namespace hushden
