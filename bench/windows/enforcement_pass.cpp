// One enforcement pass under Wine over 20 fake apps (winword.exe allowed, chrome.exe
// and fakeapp.exe blocked), beside the same pass written as a walk over every
// process. Prints the median and the 95th percentile of a pass and the Windows
// calls it makes: in the usual second (everything blocked is minimised already) and
// in a second after the user restored one blocked window.
// Usage: bench_enforcement_pass [PASSES]   (run from the folder that holds the fake apps)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "../../tests/windows/fakeapp_launch.h"
#include "../enforcement_literal.h"
#include "timing.h"
#include "base/log.h"
#include "app/startup.h"
#include "session/enforcement.h"
#include "session/state.h"
#include "settings/appconfig.h"
#include "winlayer/winlayer.h"

namespace {

using namespace hushden;

using bench::now_ms;

struct Figures : bench::Figures {
  uint64_t calls = 0;
};

// Times passes; before_each runs untimed before every pass.
Figures measure(int passes, const std::function<void()>& pass, const std::function<void()>& before_each) {
  Figures f;
  for (int i = 0; i < passes; ++i) {
    if (before_each) before_each();
    uint64_t calls = windows_calls_made();
    double t0 = now_ms();
    pass();
    f.samples.push_back(now_ms() - t0);
    f.calls += windows_calls_made() - calls;
  }
  return f;
}

void print(const char* what, Figures f, int passes) {
  std::printf("  %-38s median %7.3f ms, p95 %7.3f ms, %6.1f calls/pass\n", what, f.at(0.5), f.at(0.95),
              double(f.calls) / passes);
}

}  // namespace

int main(int argc, char** argv) {
  int passes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  const wchar_t* names[] = {L"winword.exe", L"chrome.exe", L"fakeapp.exe"};
  std::vector<std::unique_ptr<fakeapp::App>> apps;
  std::vector<HWND> blocked;
  for (int i = 0; i < 20; ++i) {
    std::wstring n = std::to_wstring(i);
    apps.push_back(std::make_unique<fakeapp::App>(
        names[i % 3], std::vector<std::wstring>{L"captioned=Doc " + n, L"owned=Find " + n, L"tool=Palette " + n,
                                                L"hidden=Hidden " + n, L"minimised=Parked " + n}));
  }
  for (size_t i = 0; i < apps.size(); ++i) {
    HWND doc = apps[i]->started() ? apps[i]->window(L"Doc " + std::to_wstring(i)) : nullptr;
    if (!doc || !apps[i]->window(L"Parked " + std::to_wstring(i))) {
      std::fprintf(stderr, "a fake app did not start\n");
      return 1;
    }
    if (i % 3) blocked.push_back(doc);
  }

  setup_log("NUL");
  config() = DEFAULT_CONFIG();
  take_working_values(config());
  SessionState& s = session();
  s.session_state = "active";
  s.current_session_allowlist = app().BASE_ALLOWLIST;
  s.current_session_allowlist.insert("winword.exe");

  size_t windows = top_level_windows().size();
  std::printf("enforcement pass over %zu top-level windows of 20 fake apps and Wine's own, %d passes\n", windows,
              passes);
  size_t next = 0;
  auto restore_one = [&] {
    set_minimised(reinterpret_cast<WindowHandle>(blocked[next++ % blocked.size()]), false);
  };
  struct Pass {
    const char* name;
    std::function<void()> run;
  };
  const Pass kinds[] = {{"enforce_blocking", [] { enforce_blocking(); }},
                        {"walk over every process", [] { bench::process_walk_pass(); }}};
  for (const Pass& p : kinds) {
    std::printf("%s\n", p.name);
    p.run();  // puts the blocked apps away
    print("nothing to put away", measure(passes, p.run, nullptr), passes);
    int few = std::max(1, passes / 4);
    print("one blocked window restored", measure(few, p.run, restore_one), few);
  }
  return 0;
}
