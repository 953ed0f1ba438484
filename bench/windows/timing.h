// Timing for the benchmarks under Wine: a millisecond clock, percentiles and a
// one-line summary.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace hushden::bench {

inline double now_ms() {
  static LARGE_INTEGER freq = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return double(t.QuadPart) * 1000.0 / double(freq.QuadPart);
}

// Samples in milliseconds; at(0.5) is the median, at(0.95) the 95th percentile.
struct Figures {
  std::vector<double> samples;
  double at(double q) {
    std::sort(samples.begin(), samples.end());
    return samples.empty() ? -1 : samples[std::min(samples.size() - 1, size_t(q * samples.size()))];
  }
};

inline void report(const char* what, std::vector<double> times) {
  if (times.empty()) return;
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
