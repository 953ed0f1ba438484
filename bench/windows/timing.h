// Timing for the benchmarks under Wine: a millisecond clock and a one-line summary.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace hushden::bench {

inline double now_ms() {
  LARGE_INTEGER f, t;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&t);
  return double(t.QuadPart) * 1000.0 / double(f.QuadPart);
}

inline void report(const char* what, std::vector<double> times) {
  std::sort(times.begin(), times.end());
  double sum = 0;
  for (double t : times) sum += t;
  std::printf("%s: median %.2f ms, mean %.2f ms, best %.2f ms, worst %.2f ms (%zu runs)\n", what,
              times[times.size() / 2], sum / double(times.size()), times.front(), times.back(), times.size());
}

// Times of full repaints of the window through WM_PAINT.
inline std::vector<double> time_repaints(HWND window, int runs) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    double t0 = now_ms();
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
    GdiFlush();
    times.push_back(now_ms() - t0);
  }
  return times;
}

}  // namespace hushden::bench
