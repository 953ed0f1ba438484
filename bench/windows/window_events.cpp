// How soon a blocked app's new window is minimised during a session for "write"
// under Wine: with the window events beside the once-a-second pass, and with the
// pass alone. A fake chrome.exe opens a new window on request and measures itself
// the time from its ShowWindow to the window being minimised. Then the program's CPU
// time over an idle stretch with 20 fake apps, as milliseconds per hour of session.
// Usage: bench_window_events [TRIALS] [IDLE_SECONDS]   (run from the fake apps' folder)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "../../tests/support/session_setup.h"
#include "../../tests/windows/fakeapp_launch.h"
#include "timing.h"
#include "base/log.h"
#include "app/startup.h"
#include "session/enforcement.h"
#include "session/state.h"
#include "session/window_events.h"
#include "settings/appconfig.h"
#include "toolkit/toolkit.h"
#include "toolkit/win32/render.h"
#include "winlayer/window_events.h"

namespace {

using namespace hushden;

double cpu_ms() {
  FILETIME created, ended, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user);
  auto ms = [](const FILETIME& f) { return double((uint64_t(f.dwHighDateTime) << 32) | f.dwLowDateTime) / 1e4; };
  return ms(kernel) + ms(user);
}

// The fake app's lag from ShowWindow to minimised in ms; -1 when it was not minimised
// within the wait.
double lag_ms(HWND app_window, double wait_ms) {
  double t0 = bench::now_ms();
  while (bench::now_ms() - t0 < wait_ms) {
    tk::win32::pump_messages(2);
    DWORD_PTR lag = 0;
    if (SendMessageTimeoutW(app_window, fakeapp::FAKEAPP_LAG, 0, 0, SMTO_ABORTIFHUNG, 200, &lag) &&
        static_cast<LRESULT>(lag) >= 0)
      return double(static_cast<LRESULT>(lag)) / 1000.0;
  }
  return -1;
}

void run_trials(const char* what, HWND chrome, int trials, WPARAM show_delay_ms) {
  bench::Figures f;
  int missed = 0;
  for (int i = 0; i < trials; ++i) {
    PostMessageW(chrome, fakeapp::FAKEAPP_OPEN, show_delay_ms, 0);
    double lag = lag_ms(chrome, 3000 + double(show_delay_ms));
    if (lag < 0) ++missed;
    else f.samples.push_back(lag);
    // The next window opens at another moment of the pass's second.
    tk::win32::pump_messages(40 + (i * 97) % 400);
  }
  double max = f.samples.empty() ? -1 : *std::max_element(f.samples.begin(), f.samples.end());
  std::printf("  %-44s median %7.1f ms, p95 %7.1f ms, max %7.1f ms (%zu trials, %d not minimised in 3 s)\n", what,
              f.at(0.5), f.at(0.95), max, f.samples.size(), missed);
  std::fflush(stdout);
}

void idle_cpu(const char* what, int seconds) {
  double before = cpu_ms();
  tk::win32::pump_messages(seconds * 1000);
  double used = cpu_ms() - before;
  std::printf("  %-44s %8.1f ms CPU over %d s idle = %8.1f ms per hour\n", what, used, seconds,
              used * 3600.0 / seconds);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  int trials = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
  int idle_seconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 60;
  const wchar_t* names[] = {L"winword.exe", L"chrome.exe", L"fakeapp.exe"};
  std::vector<std::unique_ptr<fakeapp::App>> apps;
  for (int i = 0; i < 20; ++i)
    apps.push_back(std::make_unique<fakeapp::App>(
        names[i % 3], std::vector<std::wstring>{L"captioned=Doc " + std::to_wstring(i), L"hidden=Hidden"}));
  for (size_t i = 0; i < apps.size(); ++i) {
    if (!apps[i]->started() || !apps[i]->window(L"Doc " + std::to_wstring(i))) {
      std::fprintf(stderr, "a fake app did not start\n");
      return 1;
    }
  }
  HWND chrome = apps[1]->window(L"Doc 1");

  setup_log("NUL");
  config() = DEFAULT_CONFIG();
  testing::running_session_allowing({"winword.exe"});

  // The monitor's pass, once a second on the UI loop as in a session.
  std::function<void()> tick = [&] {
    enforce_blocking();
    tk::after(1000, tick);
  };
  tick();
  tk::win32::pump_messages(1500);

  std::printf("a new chrome.exe window during a session for \"write\", %d trials each\n", trials);
  watch_windows_coming_into_view();
  std::printf("  (window events %s)\n", window_events_started() ? "listened to" : "refused");
  run_trials("events and the pass, shown at once", chrome, trials, 0);
  run_trials("events and the pass, shown 200 ms late", chrome, trials, 200);
  stop_watching_windows();
  run_trials("the pass alone, shown at once", chrome, trials, 0);

  std::printf("CPU of a session with 20 idle fake apps\n");
  idle_cpu("the pass alone", idle_seconds);
  watch_windows_coming_into_view();
  idle_cpu("events and the pass", idle_seconds);
  stop_watching_windows();
  return 0;
}
