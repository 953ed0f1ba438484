// Our windowing toolkit: top-level windows, one-shot timers and the loop.
// The backend (win32 or headless) is chosen at link time; this header is the
// whole interface the program's units use.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>

namespace hushden::tk {

// ---- colours --------------------------------------------------------------------
struct Colour {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Colour&) const = default;
};
// "#1A1A1A" or "#1a1a1a" (also the short "#fff"); black when malformed.
Colour parse_colour(const std::string& text);
std::string colour_text(Colour c);  // "#1a1a1a"

// ---- top-level windows ------------------------------------------------------------
using WindowId = uint64_t;  // 0 is no window; ids are never reused

struct WindowOptions {
  std::string title;
  std::string background = "#000000";
  bool borderless = true;
  bool topmost = false;
  bool fullscreen = false;  // covers the main screen
  int x = 0, y = 0, width = 300, height = 200;
};

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
};

// Keys as the toolkit reports them.
enum class Key { Other, Return, Escape, Tab, Left, Right, Up, Down, Backspace, Delete, F4 };
struct KeyEvent {
  Key key = Key::Other;
  bool alt = false, ctrl = false, shift = false;
};

// Windows start withdrawn (not shown).
WindowId create_window(const WindowOptions& options);
bool window_exists(WindowId w);
void show(WindowId w);
void withdraw(WindowId w);
void raise(WindowId w);
void focus(WindowId w);
void destroy(WindowId w);
bool is_shown(WindowId w);
void set_title(WindowId w, const std::string& title);
std::string title(WindowId w);
void set_background(WindowId w, const std::string& colour);
Colour background(WindowId w);
void set_topmost(WindowId w, bool topmost);
bool is_topmost(WindowId w);
void set_fullscreen(WindowId w, bool fullscreen);
void move_resize(WindowId w, int x, int y, int width, int height);
Rect geometry(WindowId w);
// The native handle (HWND as an integer on Windows; a made-up number headless).
intptr_t native_id(WindowId w);

// A key pressed while the window has the keyboard; return true when handled.
void on_key(WindowId w, std::function<bool(const KeyEvent&)> handler);
// The system's close command (Alt+F4, the close button). Without a handler the
// window is destroyed.
void on_close_request(WindowId w, std::function<void()> handler);
// Runs once the window is gone, for whatever reason.
void on_destroyed(WindowId w, std::function<void()> handler);

// The screen as the toolkit sees it.
std::pair<int, int> screen_size();

// ---- timers and the loop --------------------------------------------------------------
using TimerId = uint64_t;
// Runs fn once, ms milliseconds from now, on the UI loop.
TimerId after(int ms, std::function<void()> fn);
void cancel(TimerId id);

// Called with the failure of any callback the loop runs; the loop goes on.
void set_failure_hook(std::function<void(std::exception_ptr)> hook);

// Runs the UI loop until the given window is destroyed.
void run_loop(WindowId main_window);

// Forgets every window and timer (tests start from a clean toolkit).
void reset();

}  // namespace hushden::tk
