// Timing for the benchmarks under Wine: a millisecond clock, percentiles and a
// one-line summary; and the desk the benchmarks that start the packaged program set
// out before it.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../../tests/windows/fakeapp_launch.h"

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

// Waits (pumping nothing: the benchmark owns no windows) until the condition holds;
// false on time-out.
template <class F>
bool wait_until(F condition, double ms, DWORD step_ms) {
  const double start = now_ms();
  while (!condition()) {
    if (now_ms() - start > ms) return false;
    Sleep(step_ms);
  }
  return true;
}

// The question window's entry, or null.
inline HWND find_edit(HWND question) {
  HWND found = nullptr;
  EnumChildWindows(
      question,
      [](HWND child, LPARAM lp) -> BOOL {
        wchar_t name[32];
        GetClassNameW(child, name, 32);
        if (std::wstring(name) != L"Edit") return TRUE;
        *reinterpret_cast<HWND*>(lp) = child;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

// What a session benchmark starts from: a fresh data folder where the first-run
// questions are answered (the opening screen asks for an intention), and windows of
// fake apps titled "Page N", every other one a chrome.exe.
struct Desk {
  std::filesystem::path data;
  std::vector<std::unique_ptr<fakeapp::App>> apps;
  std::vector<HWND> windows;
  bool ready = false;  // every fake app showed its window

  Desk(const std::string& folder_name, int window_count) {
    data = std::filesystem::temp_directory_path() / folder_name;
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
    std::filesystem::create_directories(data);
    std::ofstream(data / "config.json") << R"({"start_at_login_set_up": true, "desktop_shortcut_offered": true})";
    for (int i = 0; i < window_count; ++i) {
      const std::wstring title = L"Page " + std::to_wstring(i);
      apps.push_back(std::make_unique<fakeapp::App>(i % 2 ? L"chrome.exe" : L"fakeapp.exe",
                                                    std::vector<std::wstring>{L"captioned=" + title}));
      windows.push_back(apps.back()->window(title));
      if (!windows.back()) {
        std::fprintf(stderr, "a fake app did not start\n");
        return;
      }
    }
    ready = true;
  }
  // The fake apps end, the data folder goes.
  ~Desk() {
    apps.clear();
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
  }
  Desk(const Desk&) = delete;
  Desk& operator=(const Desk&) = delete;

  // Starts the program on this data folder; false when it could not be started.
  bool start(const std::wstring& program, PROCESS_INFORMATION& pi) const {
    SetEnvironmentVariableW(L"ROOM_HOME", data.wstring().c_str());
    STARTUPINFOW si{};
    si.cb = sizeof si;
    std::wstring line = L"\"" + program + L"\"";
    if (CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return true;
    std::fprintf(stderr, "could not start the program\n");
    return false;
  }
};

}  // namespace hushden::bench
