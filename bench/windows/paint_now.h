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

}  // namespace hushden::bench
