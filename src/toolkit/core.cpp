// Backend-neutral toolkit core: the window registry, timers and the failure hook.
#include "toolkit/core.h"

#include <cstdio>
#include <vector>

#include "winlayer/winlayer.h"

namespace hushden::tk {

namespace {

struct Timer {
  TimerId id;
  std::function<void()> fn;
};

struct State {
  std::map<WindowId, std::unique_ptr<core::WindowState>> windows;
  WindowId next_window = 1;
  // (due steady ms, id) -> timer: equal due times run in the order they were armed.
  std::map<std::pair<int64_t, TimerId>, Timer> timers;
  std::map<TimerId, int64_t> due_of;
  TimerId next_timer = 1;
  std::function<void(std::exception_ptr)> failure_hook;
};

State& state() {
  static State s;
  return s;
}

}  // namespace

namespace core {

std::map<WindowId, std::unique_ptr<WindowState>>& windows() { return state().windows; }

WindowState* find(WindowId w) {
  auto it = state().windows.find(w);
  return it == state().windows.end() ? nullptr : it->second.get();
}

void guarded(const std::function<void()>& fn) {
  try {
    fn();
  } catch (...) {
    if (state().failure_hook) {
      try {
        state().failure_hook(std::current_exception());
      } catch (...) {
        std::fputs("toolkit: the failure hook failed\n", stderr);
      }
    } else {
      std::fputs("toolkit: a callback failed\n", stderr);
    }
  }
}

void run_due_timers() {
  // Only timers already due when this pass starts run now; ones they arm wait.
  const int64_t now = steady_now_ms();
  std::vector<std::pair<int64_t, TimerId>> due;
  for (auto& [key, t] : state().timers) {
    if (key.first > now) break;
    due.push_back(key);
  }
  for (auto& key : due) {
    auto it = state().timers.find(key);
    if (it == state().timers.end()) continue;  // cancelled by an earlier one
    auto fn = std::move(it->second.fn);
    state().due_of.erase(it->second.id);
    state().timers.erase(it);
    guarded(fn);
  }
  backend::timers_changed();
}

size_t timer_count() { return state().timers.size(); }

int64_t next_timer_due() { return state().timers.empty() ? -1 : state().timers.begin()->first.first; }

void key_pressed(WindowId w, const KeyEvent& e) {
  WindowState* ws = find(w);
  if (!ws) return;
  bool handled = false;
  if (ws->key_handler) {
    auto handler = ws->key_handler;
    guarded([&] { handled = handler(e); });
  }
  if (!handled && e.alt && e.key == Key::F4) close_requested(w);
}

void close_requested(WindowId w) {
  WindowState* ws = find(w);
  if (!ws) return;
  if (ws->close_handler) {
    auto handler = ws->close_handler;
    guarded(handler);
  } else {
    destroy(w);
  }
}

void window_gone(WindowId w) {
  auto it = state().windows.find(w);
  if (it == state().windows.end()) return;
  auto owned = std::move(it->second);
  state().windows.erase(it);
  if (owned->destroyed_handler) guarded(owned->destroyed_handler);
}

}  // namespace core

Colour parse_colour(const std::string& text) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  if (text.size() == 7 && text[0] == '#') {
    int v[6];
    for (int i = 0; i < 6; ++i)
      if ((v[i] = hex(text[i + 1])) < 0) return {};
    return {uint8_t(v[0] * 16 + v[1]), uint8_t(v[2] * 16 + v[3]), uint8_t(v[4] * 16 + v[5])};
  }
  if (text.size() == 4 && text[0] == '#') {
    int v[3];
    for (int i = 0; i < 3; ++i)
      if ((v[i] = hex(text[i + 1])) < 0) return {};
    return {uint8_t(v[0] * 17), uint8_t(v[1] * 17), uint8_t(v[2] * 17)};
  }
  return {};
}

std::string colour_text(Colour c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c.r, c.g, c.b);
  return buf;
}

WindowId create_window(const WindowOptions& options) {
  auto ws = std::make_unique<core::WindowState>();
  ws->id = state().next_window++;
  ws->options = options;
  if (options.fullscreen) {
    auto [w, h] = backend::screen_size();
    ws->options.x = ws->options.y = 0;
    ws->options.width = w;
    ws->options.height = h;
  }
  core::WindowState& ref = *ws;
  state().windows[ws->id] = std::move(ws);
  backend::create(ref);
  return ref.id;
}

bool window_exists(WindowId w) { return core::find(w) != nullptr; }

void show(WindowId w) {
  if (auto* ws = core::find(w); ws && !ws->shown) {
    ws->shown = true;
    backend::apply_visibility(*ws);
  }
}

void withdraw(WindowId w) {
  if (auto* ws = core::find(w); ws && ws->shown) {
    ws->shown = false;
    ws->focused = false;
    backend::apply_visibility(*ws);
  }
}

void raise(WindowId w) {
  if (auto* ws = core::find(w)) backend::raise(*ws);
}

void focus(WindowId w) {
  if (auto* ws = core::find(w)) {
    for (auto& [id, other] : state().windows) other->focused = false;
    ws->focused = true;
    backend::focus(*ws);
  }
}

void destroy(WindowId w) {
  if (auto* ws = core::find(w)) {
    backend::destroy(*ws);
    core::window_gone(w);
  }
}

bool is_shown(WindowId w) {
  auto* ws = core::find(w);
  return ws && ws->shown;
}

void set_title(WindowId w, const std::string& t) {
  if (auto* ws = core::find(w)) {
    ws->options.title = t;
    backend::apply_style(*ws);
  }
}

std::string title(WindowId w) {
  auto* ws = core::find(w);
  return ws ? ws->options.title : std::string();
}

void set_background(WindowId w, const std::string& colour) {
  if (auto* ws = core::find(w)) {
    ws->options.background = colour;
    backend::apply_style(*ws);
  }
}

Colour background(WindowId w) {
  auto* ws = core::find(w);
  return ws ? parse_colour(ws->options.background) : Colour{};
}

void set_topmost(WindowId w, bool topmost) {
  if (auto* ws = core::find(w)) {
    ws->options.topmost = topmost;
    backend::apply_style(*ws);
  }
}

bool is_topmost(WindowId w) {
  auto* ws = core::find(w);
  return ws && ws->options.topmost;
}

void set_fullscreen(WindowId w, bool fullscreen) {
  if (auto* ws = core::find(w)) {
    ws->options.fullscreen = fullscreen;
    if (fullscreen) {
      auto [sw, sh] = backend::screen_size();
      ws->options.x = ws->options.y = 0;
      ws->options.width = sw;
      ws->options.height = sh;
    }
    backend::apply_geometry(*ws);
  }
}

void move_resize(WindowId w, int x, int y, int width, int height) {
  if (auto* ws = core::find(w)) {
    ws->options.fullscreen = false;
    ws->options.x = x;
    ws->options.y = y;
    ws->options.width = width;
    ws->options.height = height;
    backend::apply_geometry(*ws);
  }
}

Rect geometry(WindowId w) {
  auto* ws = core::find(w);
  if (!ws) return {};
  return {ws->options.x, ws->options.y, ws->options.width, ws->options.height};
}

intptr_t native_id(WindowId w) {
  auto* ws = core::find(w);
  return ws ? backend::native_id(*ws) : 0;
}

void on_key(WindowId w, std::function<bool(const KeyEvent&)> handler) {
  if (auto* ws = core::find(w)) ws->key_handler = std::move(handler);
}

void on_close_request(WindowId w, std::function<void()> handler) {
  if (auto* ws = core::find(w)) ws->close_handler = std::move(handler);
}

void on_destroyed(WindowId w, std::function<void()> handler) {
  if (auto* ws = core::find(w)) ws->destroyed_handler = std::move(handler);
}

std::pair<int, int> screen_size() { return backend::screen_size(); }

TimerId after(int ms, std::function<void()> fn) {
  TimerId id = state().next_timer++;
  int64_t due = steady_now_ms() + (ms > 0 ? ms : 0);
  state().timers[{due, id}] = Timer{id, std::move(fn)};
  state().due_of[id] = due;
  backend::timers_changed();
  return id;
}

void cancel(TimerId id) {
  auto it = state().due_of.find(id);
  if (it == state().due_of.end()) return;
  state().timers.erase({it->second, id});
  state().due_of.erase(it);
  backend::timers_changed();
}

void set_failure_hook(std::function<void(std::exception_ptr)> hook) { state().failure_hook = std::move(hook); }

void run_loop(WindowId main_window) { backend::run_loop(main_window); }

void reset() {
  std::vector<WindowId> ids;
  for (auto& [id, w] : state().windows) ids.push_back(id);
  for (WindowId id : ids)
    if (auto* ws = core::find(id)) backend::destroy(*ws);
  state().windows.clear();
  state().timers.clear();
  state().due_of.clear();
  state().failure_hook = nullptr;
  backend::reset();
}

}  // namespace hushden::tk
