// Window events from the real Windows: out-of-context WinEvent hooks, delivered to
// the UI thread while it takes its messages. Only top-level windows' own events go on.
#include <windows.h>

#include <array>

#include "winlayer/window_events.h"

namespace hushden {

namespace {

struct Hooks {
  WindowEventHandler handler;
  std::array<HWINEVENTHOOK, 4> hooks{};
};

Hooks& hooks() {
  static Hooks h;
  return h;
}

void CALLBACK on_event(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD, DWORD) {
  if (!window || object != OBJID_WINDOW || child != CHILDID_SELF || !hooks().handler) return;
  // GetAncestor reads the window's own data: it sends no message and never waits.
  if (GetAncestor(window, GA_ROOT) != window) return;
  WindowEvent kind;
  switch (event) {
    case EVENT_OBJECT_CREATE: kind = WindowEvent::CREATED; break;
    case EVENT_OBJECT_SHOW: kind = WindowEvent::SHOWN; break;
    case EVENT_SYSTEM_FOREGROUND: kind = WindowEvent::FOREGROUND; break;
    case EVENT_SYSTEM_MINIMIZEEND: kind = WindowEvent::RESTORED; break;
    default: return;
  }
  try {
    WindowEventHandler handler = hooks().handler;  // it may stop the listening
    handler(reinterpret_cast<WindowHandle>(window), kind);
  } catch (...) {
    // Nothing may leave a hook procedure; the event is lost, the pass still sees the window.
  }
}

void unhook_all() {
  for (HWINEVENTHOOK& h : hooks().hooks) {
    if (h) UnhookWinEvent(h);
    h = nullptr;
  }
}

}  // namespace

bool start_window_events(WindowEventHandler handler) {
  Hooks& h = hooks();
  unhook_all();
  h.handler = std::move(handler);
  // One hook per event: a range would also bring every event between them.
  constexpr std::array<DWORD, 4> events = {EVENT_OBJECT_CREATE, EVENT_OBJECT_SHOW, EVENT_SYSTEM_FOREGROUND,
                                           EVENT_SYSTEM_MINIMIZEEND};
  bool any = false;
  for (size_t i = 0; i < events.size(); ++i) {
    h.hooks[i] = SetWinEventHook(events[i], events[i], nullptr, on_event, 0, 0,
                                 WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
    any = any || h.hooks[i];
  }
  if (!any) h.handler = nullptr;
  return any;
}

void stop_window_events() {
  unhook_all();
  hooks().handler = nullptr;
}

bool window_events_started() { return static_cast<bool>(hooks().handler); }

}  // namespace hushden
