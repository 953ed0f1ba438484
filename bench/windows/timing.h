// Timing for the benchmarks under Wine: a millisecond clock and percentiles.
#pragma once

#include <windows.h>

#include <algorithm>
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

}  // namespace hushden::bench
