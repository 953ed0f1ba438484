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

// Whether the app of that (lower-case) process name is blocked now. The process id
// is only used for embedded helpers.
bool app_blocked(const std::string& name, std::optional<ProcessId> process = std::nullopt);
// The nearest ancestor that is not an embedded helper; absent when there is none or
// the ancestry cannot be read.
std::optional<std::string> owner_of_helper(ProcessId process);
bool helper_of_allowed_app(ProcessId process);

// One enforcement pass (the session id is not used).
void enforce_blocking(std::optional<int64_t> session_id = std::nullopt);
// The pass's judgement of one top-level window, for a window that just came into
// view: minimised when the pass would minimise it; true when it was. Logs nothing.
bool minimise_if_blocked(WindowHandle window);
void enforce_frame_windows();
void enforce_file_browser_windows();
void warn_if_started_by_allowed_app(ProcessId process, const std::string& name);

void clear_the_desk();
void learn_apps_you_use();
// The same with the installed apps' paths from the given source (asked only when
// the history names an app worth learning).
void learn_apps_you_use(const std::function<std::map<std::string, std::string>()>& installed_paths);
void keep_windows_taskbar_hidden();

// The helper-owner cache and the warned pairs emptied (tests).
void reset_enforcement_state();

}  // namespace hushden
