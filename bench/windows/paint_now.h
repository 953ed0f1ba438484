// A toolkit window laid out and painted whole, at once, for the benchmarks under Wine.
#pragma once

#include <windows.h>

#include "toolkit/toolkit.h"

namespace hushden::bench {

inline void paint_now(tk::WindowId window) {
  tk::update_layout(window);
  auto hwnd = reinterpret_cast<HWND>(tk::native_id(window));
  InvalidateRect(hwnd, nullptr, FALSE);
  UpdateWindow(hwnd);
  GdiFlush();
}

// What the window waits to paint, painted now, and nothing more: the paint a person
// sees after a change, without a whole repaint that no one asked for.
inline void paint_pending(tk::WindowId window) {
  tk::update_layout(window);
  UpdateWindow(reinterpret_cast<HWND>(tk::native_id(window)));
  GdiFlush();
}

}  // namespace hushden::bench
