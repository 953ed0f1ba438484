// How soon the room is ready under Wine: the packaged program is started on a fresh
// data folder with 20 windows of fake apps open (blocked for "write"), "write for 5m"
// is typed into its question window, and from the Return key on the benchmark looks
// every millisecond for the three things a person sees: the Windows taskbar hidden,
// the strip shown and every fake window minimised. Each run ends the program and its
// apps. Prints each run, the median and worst of each time, and for the last run the
// program's log lines from the key on, with their times, as the breakdown.
// Usage: bench_room_ready PATH_TO_HUSHDEN_EXE [RUNS]   (run from the fake apps' folder)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "fakeapp_launch.h"
#include "timing.h"

namespace {

using hushden::bench::Desk;
using hushden::bench::find_edit;
using hushden::bench::now_ms;

template <class F>
bool wait_until(F condition, double ms) {
  return hushden::bench::wait_until(condition, ms, 20);
}

constexpr int FAKE_WINDOWS = 20;
constexpr UINT QUIT_MESSAGE = 32771;  // asks the running program to quit
constexpr double GIVE_UP_MS = 5000;

struct Run {
  double taskbar = -1, strip = -1, minimised = -1;
  double ready() const { return taskbar < 0 || strip < 0 || minimised < 0 ? -1 : std::max({taskbar, strip, minimised}); }
};

bool visible(const wchar_t* window_class, const wchar_t* title) {
  HWND w = FindWindowW(window_class, title);
  return w && IsWindowVisible(w);
}

// The program's log lines written at or after the local time given (ms since midnight).
void print_breakdown(const std::string& log_path, double key_local_ms) {
  std::ifstream in(log_path);
  std::string line;
  std::printf("  log of the last run, ms after the key:\n");
  while (std::getline(in, line)) {
    if (line.size() < 24) continue;
    int h = 0, m = 0, s = 0, ms = 0;
    if (std::sscanf(line.c_str() + 11, "%d:%d:%d,%d", &h, &m, &s, &ms) != 4) continue;
    const double at = ((h * 60.0 + m) * 60.0 + s) * 1000.0 + ms - key_local_ms;
    if (at < -5) continue;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::printf("  %7.0f  %s\n", at, line.substr(24, 110).c_str());
  }
}

double local_ms_now() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  return ((t.wHour * 60.0 + t.wMinute) * 60.0 + t.wSecond) * 1000.0 + t.wMilliseconds;
}

Run one_run(const std::wstring& program, int index, bool last) {
  Run run;
  Desk desk("hushden-room-ready-" + std::to_string(index), FAKE_WINDOWS);
  if (!desk.ready) return run;
  const std::vector<HWND>& windows = desk.windows;
  PROCESS_INFORMATION pi{};
  if (!desk.start(program, pi)) return run;
  HWND question = nullptr, edit = nullptr;
  wait_until([&] { return (question = FindWindowW(nullptr, L"Hushden")) && IsWindowVisible(question) &&
                          (edit = find_edit(question)); },
             20000);
  if (!edit) {
    std::fprintf(stderr, "the question window did not show\n");
  } else {
    Sleep(1500);  // the history opened, the first tick passed: a quiet program
    for (wchar_t c : std::wstring(L"write for 5m")) PostMessageW(edit, WM_CHAR, c, 1);
    Sleep(400);
    const double key_local = local_ms_now();
    const double t0 = now_ms();
    PostMessageW(edit, WM_KEYDOWN, VK_RETURN, 1);
    while (now_ms() - t0 < GIVE_UP_MS && (run.taskbar < 0 || run.strip < 0 || run.minimised < 0)) {
      const double t = now_ms() - t0;
      if (run.taskbar < 0 && !visible(L"Shell_TrayWnd", nullptr)) run.taskbar = t;
      if (run.strip < 0 && visible(nullptr, L"Hushden strip")) run.strip = t;
      if (run.minimised < 0 &&
          std::all_of(windows.begin(), windows.end(), [](HWND w) { return IsIconic(w) != FALSE; }))
        run.minimised = t;
      Sleep(1);
    }
    Sleep(300);
    if (last) print_breakdown((desk.data / "room.log").string(), key_local);
  }
  if (HWND tray = FindWindowW(L"RoomTrayWindowClass", nullptr)) PostMessageW(tray, QUIT_MESSAGE, 0, 0);
  if (WaitForSingleObject(pi.hProcess, 10000) == WAIT_TIMEOUT) TerminateProcess(pi.hProcess, 1);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return run;
}

void summary(const char* what, std::vector<double> times) {
  std::erase_if(times, [](double t) { return t < 0; });
  if (times.empty()) {
    std::printf("  %-28s never\n", what);
    return;
  }
  std::sort(times.begin(), times.end());
  std::printf("  %-28s median %6.0f ms, worst %6.0f ms (%zu runs)\n", what, times[times.size() / 2], times.back(),
              times.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_room_ready PATH_TO_HUSHDEN_EXE [RUNS]\n");
    return 2;
  }
  const std::filesystem::path program = std::filesystem::absolute(argv[1]);
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
  std::vector<Run> results;
  for (int i = 0; i < runs; ++i) {
    results.push_back(one_run(program.wstring(), i, i == runs - 1));
    const Run& r = results.back();
    std::printf("run %d: taskbar hidden %6.0f ms, strip shown %6.0f ms, last window minimised %6.0f ms\n", i + 1,
                r.taskbar, r.strip, r.minimised);
    std::fflush(stdout);
  }
  std::vector<double> taskbar, strip, minimised, ready;
  for (const Run& r : results) {
    taskbar.push_back(r.taskbar);
    strip.push_back(r.strip);
    minimised.push_back(r.minimised);
    ready.push_back(r.ready());
  }
  std::printf("from the Return key, %d runs, %d windows of fake apps:\n", runs, FAKE_WINDOWS);
  summary("the Windows taskbar hidden", taskbar);
  summary("the strip shown", strip);
  summary("every window minimised", minimised);
  summary("the room ready (all three)", ready);
  return 0;
}
