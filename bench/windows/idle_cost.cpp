// What a waiting Hushden costs under Wine: the processor time of the packaged program
// and of the Wine server over a quiet stretch, in two states a person leaves it in:
//   - the tray only: the question window put away, no session;
//   - an idle session: "write for 30m" with 20 windows of blocked fake apps
//     minimised, after the room settled.
// The server serves every process of the prefix, so its time is also measured over a
// stretch with the fake apps open before Hushden starts and again after it quit, and
// the mean of the two (the background) is taken off. Wine answers another process's processor time with zeros, so both are
// read from the system's own records (/proc, through Wine's Z: drive): the program's
// process and the server are the ones whose environment names this prefix.
// With --tally the program also keeps its tally of where its time went (which timers
// and messages woke it, each step of the tick, for how long) and the benchmark prints
// it after each run; the tally's own upkeep then adds to the figures.
// Usage: bench_idle_cost PATH_TO_HUSHDEN_EXE [SECONDS] [RUNS] [--tally]   (run from the fake apps' folder)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "fakeapp_launch.h"
#include "timing.h"

namespace {

namespace fs = std::filesystem;
using hushden::bench::Desk;
using hushden::bench::find_edit;
using hushden::bench::now_ms;

template <class F>
bool wait_until(F condition, double ms) {
  return hushden::bench::wait_until(condition, ms, 50);
}

constexpr int FAKE_WINDOWS = 20;
constexpr UINT TRAY_CALLBACK = 32769;  // the tray icon's mouse messages
constexpr UINT COME_FORWARD = 32770;
constexpr UINT QUIT_MESSAGE = 32771;
constexpr UINT END_SESSION_ITEM = 1004;  // the tray menu's "End Session"
constexpr int SETTLE_MS = 10000;          // after the room closed: icons, gathering, first passes

const fs::path PROC = "Z:\\proc";

std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The entries of a process's environment (NUL-separated in its record).
bool environment_has(const fs::path& process, const std::string& entry) {
  std::string env = read_all(process / "environ");
  size_t at = 0;
  while (at < env.size()) {
    size_t end = env.find('\0', at);
    if (end == std::string::npos) end = env.size();
    if (env.compare(at, end - at, entry) == 0) return true;
    at = end + 1;
  }
  return false;
}

// The system's id of the first process whose program (the command line's first word:
// the benchmark's own names the program among its arguments) holds the word and whose
// environment holds the entry.
std::optional<int> find_process(const std::string& word, const std::string& entry) {
  std::error_code ec;
  for (const auto& d : fs::directory_iterator(PROC, ec)) {
    const std::string name = d.path().filename().string();
    if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
    std::string cmd = read_all(d.path() / "cmdline");
    cmd = cmd.substr(0, cmd.find('\0'));
    if (cmd.find(word) == std::string::npos || !environment_has(d.path(), entry)) continue;
    return std::atoi(name.c_str());
  }
  return std::nullopt;
}

// User and system time of a process in ms, from its record (fields 14 and 15, in
// clock ticks of 10 ms).
double cpu_ms(int pid) {
  std::string stat = read_all(PROC / std::to_string(pid) / "stat");
  size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream rest(stat.substr(close + 2));
  std::string field;
  double user = 0, system = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) user = std::atof(field.c_str());
    if (i == 15) system = std::atof(field.c_str());
  }
  return (user + system) * 10.0;
}

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

struct Stretch {
  double hushden_ms = -1, server_ms = -1, seconds = 0;
};

// Both processes' time over a quiet stretch (the benchmark itself only sleeps).
Stretch measure(std::optional<int> hushden, int server, int seconds) {
  Stretch s;
  s.seconds = seconds;
  double h0 = hushden ? cpu_ms(*hushden) : 0, s0 = cpu_ms(server);
  Sleep(static_cast<DWORD>(seconds) * 1000);
  if (hushden) s.hushden_ms = cpu_ms(*hushden) - h0;
  s.server_ms = cpu_ms(server) - s0;
  return s;
}

struct Run {
  double background_per_min = -1;
  Stretch tray, session;
};

double per_minute(double ms, double seconds) { return ms * 60.0 / seconds; }

void print_state(const char* what, const Stretch& s, double background_per_min) {
  if (s.hushden_ms < 0) {
    std::printf("  %-16s not measured\n", what);
    return;
  }
  const double hushden = per_minute(s.hushden_ms, s.seconds);
  const double server = std::max(0.0, per_minute(s.server_ms, s.seconds) - background_per_min);
  std::printf("  %-16s Hushden %6.0f ms/min, Wine server %6.0f ms/min (%.0f before the background), together %5.2f %% of a core\n",
              what, hushden, server, per_minute(s.server_ms, s.seconds), (hushden + server) / 600.0);
}

Run one_run(const fs::path& program, int seconds, int index, int server, bool tally) {
  Run run;
  Desk desk("hushden-idle-cost-" + std::to_string(index), FAKE_WINDOWS);
  if (!desk.ready) return run;
  const std::vector<HWND>& windows = desk.windows;
  Sleep(2000);
  const int background_seconds = std::max(10, seconds / 3);
  Stretch background = measure(std::nullopt, server, background_seconds);
  run.background_per_min = per_minute(background.server_ms, background.seconds);

  const fs::path tally_file = desk.data / "tally.txt";
  SetEnvironmentVariableW(L"HUSHDEN_TALLY", tally ? tally_file.wstring().c_str() : nullptr);
  PROCESS_INFORMATION pi{};
  if (!desk.start(program.wstring(), pi)) return run;
  HWND question = nullptr, edit = nullptr, tray = nullptr;
  wait_until([&] { return (question = FindWindowW(nullptr, L"Hushden")) && IsWindowVisible(question) &&
                          (edit = find_edit(question)) && (tray = FindWindowW(L"RoomTrayWindowClass", nullptr)); },
             60000);
  // One copy runs per prefix: the one whose environment names this prefix.
  std::optional<int> hushden = find_process("Hushden.exe", "WINEPREFIX=" + env("WINEPREFIX"));
  if (!edit || !hushden) {
    std::fprintf(stderr, edit ? "the program's process was not found\n" : "the question window did not show\n");
  } else {
    // The tray only: a left click on the door puts the question window away.
    Sleep(1500);
    PostMessageW(tray, TRAY_CALLBACK, 0, WM_LBUTTONUP);
    if (!wait_until([&] { return !IsWindowVisible(question); }, 5000))
      std::fprintf(stderr, "the question window stayed in view\n");
    Sleep(3000);
    run.tray = measure(hushden, server, seconds);

    // An idle session: back through the tray, "write for 30m".
    PostMessageW(tray, COME_FORWARD, 0, 0);
    wait_until([&] { return IsWindowVisible(question) != FALSE; }, 5000);
    Sleep(500);
    for (wchar_t c : std::wstring(L"write for 30m")) PostMessageW(edit, WM_CHAR, c, 1);
    Sleep(400);
    PostMessageW(edit, WM_KEYDOWN, VK_RETURN, 1);
    if (!wait_until([&] { return std::all_of(windows.begin(), windows.end(), [](HWND w) { return IsIconic(w) != FALSE; }); },
                    10000))
      std::fprintf(stderr, "the room did not put every window away\n");
    Sleep(SETTLE_MS);
    run.session = measure(hushden, server, seconds);
    PostMessageW(tray, WM_COMMAND, END_SESSION_ITEM, 0);
    Sleep(1500);
  }
  if (tray) PostMessageW(tray, QUIT_MESSAGE, 0, 0);
  if (WaitForSingleObject(pi.hProcess, 10000) == WAIT_TIMEOUT) TerminateProcess(pi.hProcess, 1);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  // The background again, Hushden gone: the server's own pace drifts, and the mean of
  // the stretches before and after is the fairer figure to take off.
  Stretch after = measure(std::nullopt, server, background_seconds);
  run.background_per_min = (run.background_per_min + per_minute(after.server_ms, after.seconds)) / 2;
  if (tally) std::printf("tally of run %d (the program's states apart):\n%s", index + 1, read_all(tally_file).c_str());
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_idle_cost PATH_TO_HUSHDEN_EXE [SECONDS] [RUNS] [--tally]\n");
    return 2;
  }
  const fs::path program = fs::absolute(argv[1]);
  const bool tally = std::string(argv[argc - 1]) == "--tally";
  if (tally) --argc;
  const int seconds = argc > 2 ? std::max(5, std::atoi(argv[2])) : 60;
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 2;
  std::optional<int> server = find_process("wineserver", "WINEPREFIX=" + env("WINEPREFIX"));
  if (!server) {
    std::fprintf(stderr, "the Wine server of this prefix was not found (WINEPREFIX is '%s')\n", env("WINEPREFIX").c_str());
    return 1;
  }
  std::printf("processor time of a waiting Hushden under Wine, %d s per state, %d windows of fake apps:\n", seconds,
              FAKE_WINDOWS);
  for (int i = 0; i < runs; ++i) {
    Run r = one_run(program, seconds, i, *server, tally);
    std::printf("run %d (Wine server's background without Hushden %.0f ms/min):\n", i + 1, r.background_per_min);
    print_state("tray only", r.tray, r.background_per_min);
    print_state("idle session", r.session, r.background_per_min);
    std::fflush(stdout);
  }
  return 0;
}
