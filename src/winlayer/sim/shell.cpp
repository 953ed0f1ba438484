// The simulated shell: appbars (the Windows taskbar's edge and auto-hide state, the
// bars other programs register and the space they reserve) and opening addresses.
#include <algorithm>

#include "winlayer/sim/dialogs.h"
#include "winlayer/sim/sim.h"
#include "winlayer/winlayer.h"

namespace hushden::sim {

namespace {

// Adds the line to the world's request log, but unlike the tray's logging helper it does not count
// it in api_calls.
void note(std::string line) { world().requests.push_back(std::move(line)); }

// Gives the Windows ABM_ name for the request log; a value outside the enumeration falls through
// to "ABM_?".
const char* message_name(AppbarMessage m) {
  switch (m) {
    case AppbarMessage::New: return "ABM_NEW";
    case AppbarMessage::Remove: return "ABM_REMOVE";
    case AppbarMessage::QueryPos: return "ABM_QUERYPOS";
    case AppbarMessage::SetPos: return "ABM_SETPOS";
    case AppbarMessage::GetState: return "ABM_GETSTATE";
    case AppbarMessage::GetTaskbarPos: return "ABM_GETTASKBARPOS";
  }
  return "ABM_?";
}

// Searches the appbars linearly by window and returns end() when the window has none; the iterator
// is invalidated by any later registration or removal.
std::vector<Appbar>::iterator appbar_of(WindowHandle window) {
  auto& bars = world().appbars;
  return std::find_if(bars.begin(), bars.end(), [window](const Appbar& a) { return a.window == window; });
}

// Pulls the rectangle's side on that edge in, past what the taskbar and the other
// bars on the same edge reserve: the shell keeps bars from overlapping.
void keep_clear_of_others(WindowHandle window, uint32_t edge, ScreenRect& r) {
  // Skips rectangles with no area, so a bar that is registered but has not yet had ABM_SETPOS
  // (reserved still empty) pushes nobody; for example, on the bottom edge with r.bottom 800 and
  // the taskbar's top at 752, r.bottom becomes 752.
  auto avoid = [&](const ScreenRect& other) {
    if (other.width() <= 0 || other.height() <= 0) return;
    switch (edge) {
      case APPBAR_EDGE_BOTTOM: r.bottom = std::min(r.bottom, other.top); break;
      case APPBAR_EDGE_TOP: r.top = std::max(r.top, other.bottom); break;
      case APPBAR_EDGE_LEFT: r.left = std::max(r.left, other.right); break;
      case APPBAR_EDGE_RIGHT: r.right = std::min(r.right, other.left); break;
    }
  };
  const Taskbar& t = world().main_taskbar;
  // An auto-hidden taskbar reserves no space; only the main taskbar is weighed here, not the
  // secondary ones.
  if (t.exists && !t.autohide && t.edge == edge) avoid({t.left, t.top, t.right, t.bottom});
  // The window's own reservation is left out, so setting its position again does not push it
  // against itself.
  for (const Appbar& a : world().appbars)
    if (a.window != window && a.edge == edge) avoid(a.reserved);
}

}  // namespace

// The pointer points into the appbars vector and stays valid only until the next registration or
// removal.
const Appbar* find_appbar(WindowHandle window) {
  auto it = appbar_of(window);
  return it == world().appbars.end() ? nullptr : &*it;
}

}  // namespace hushden::sim

namespace hushden {

using sim::world;

uintptr_t appbar_message(AppbarMessage message, AppbarData& data) {
  // Every message is logged before any check, so refused calls appear in the record too.
  sim::note(std::string("SHAppBarMessage ") + sim::message_name(message) + " " + std::to_string(data.window));
  const sim::Taskbar& taskbar = world().main_taskbar;
  auto registered = sim::appbar_of(data.window);
  bool is_registered = registered != world().appbars.end();
  switch (message) {
    case AppbarMessage::GetTaskbarPos:
      // Without a taskbar, data is left untouched and 0 is returned.
      if (!taskbar.exists) return 0;
      data.edge = taskbar.edge;
      data.rect = {taskbar.left, taskbar.top, taskbar.right, taskbar.bottom};
      return 1;
    case AppbarMessage::GetState:
      return taskbar.exists && taskbar.autohide ? APPBAR_STATE_AUTOHIDE : 0;
    case AppbarMessage::New:
      // Refuses a second registration of the same window and refuses unknown windows; the new bar
      // reserves nothing until ABM_SETPOS.
      if (is_registered || !sim::find_window(data.window)) return 0;
      world().appbars.push_back({data.window, data.edge, {}});
      return 1;
    case AppbarMessage::Remove:
      if (!is_registered) return 0;
      world().appbars.erase(registered);
      return 1;
    case AppbarMessage::QueryPos:
    case AppbarMessage::SetPos:
      if (!is_registered) return 0;
      // Both messages trim the proposed rectangle in place, but only SetPos stores the edge and
      // the trimmed rectangle as the bar's reservation.
      sim::keep_clear_of_others(data.window, data.edge, data.rect);
      if (message == AppbarMessage::SetPos) {
        registered->edge = data.edge;
        registered->reserved = data.rect;
      }
      return 1;
  }
  return 0;
}

}  // namespace hushden

namespace hushden {

sim::SaveDialogs& sim::save_dialogs() {
  // This is a function-local static that is built on first use and kept for the rest of the
  // process.
  static SaveDialogs dialogs;
  return dialogs;
}

std::optional<std::string> ask_save_path(const SaveFileRequest& request) {
  sim::SaveDialogs& d = sim::save_dialogs();
  d.asked.push_back(request);
  // Every request is recorded even when no answer function is set; in that case no path is
  // returned.
  return d.answer ? d.answer(request) : std::nullopt;
}

}  // namespace hushden
