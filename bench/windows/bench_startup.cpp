// Start-up benchmark under Wine: the time from starting a program to its first
// visible window, and the program's peak working set, for Hushden.exe and for a
// bare one-window program side by side; optionally also for the floor program (the
// bare window painted through GDI+, with a worker thread started a second in).
// Usage: bench_startup RUNS HUSHDEN_EXE BARE_EXE [FLOOR_EXE]
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Search {
  DWORD pid;
  HWND found = nullptr;
};

BOOL CALLBACK find_visible(HWND hwnd, LPARAM lp) {
  auto* s = reinterpret_cast<Search*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  RECT r{};
  if (pid == s->pid && IsWindowVisible(hwnd) && GetWindowRect(hwnd, &r) && r.right > r.left) {
    s->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

struct Run {
  double ms = -1;
  double peak_mb = -1;
};

Run run_once(const std::wstring& exe) {
  Run result;
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::wstring cmd = L"\"" + exe + L"\"";
  LARGE_INTEGER freq, t0, t1;
  QueryPerformanceFrequency(&freq);
  QueryPerformanceCounter(&t0);
  if (!CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return result;
  Search s{pi.dwProcessId};
  for (int i = 0; i < 6000 && !s.found; ++i) {
    EnumWindows(find_visible, reinterpret_cast<LPARAM>(&s));
    if (!s.found) Sleep(1);
  }
  QueryPerformanceCounter(&t1);
  if (s.found) result.ms = double(t1.QuadPart - t0.QuadPart) * 1000.0 / double(freq.QuadPart);
  Sleep(1500);  // let it settle, then read the peak
  PROCESS_MEMORY_COUNTERS pmc{};
  pmc.cb = sizeof pmc;
  if (GetProcessMemoryInfo(pi.hProcess, &pmc, sizeof pmc)) result.peak_mb = double(pmc.PeakWorkingSetSize) / 1048576.0;
  if (s.found) PostMessageW(s.found, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(pi.hProcess, 10000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return result;
}

double median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::wstring wide(const char* s) {
  int n = MultiByteToWideChar(CP_UTF8, 0, s, -1, nullptr, 0);
  std::wstring w(n > 0 ? n - 1 : 0, L'\0');
  if (n > 1) MultiByteToWideChar(CP_UTF8, 0, s, -1, w.data(), n);
  return w;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: bench_startup RUNS HUSHDEN_EXE BARE_EXE [FLOOR_EXE]\n");
    return 2;
  }
  int runs = std::max(1, std::atoi(argv[1]));
  std::wstring hushden = wide(argv[2]), bare = wide(argv[3]), floor = argc > 4 ? wide(argv[4]) : L"";
  run_once(bare);  // warm the server and the file cache
  if (!floor.empty()) run_once(floor);
  std::vector<double> h_ms, b_ms, h_mb, b_mb, f_mb;
  for (int i = 0; i < runs; ++i) {
    Run b = run_once(bare), h = run_once(hushden);
    if (b.ms >= 0) b_ms.push_back(b.ms), b_mb.push_back(b.peak_mb);
    if (h.ms >= 0) h_ms.push_back(h.ms), h_mb.push_back(h.peak_mb);
    if (!floor.empty())
      if (Run f = run_once(floor); f.ms >= 0) f_mb.push_back(f.peak_mb);
  }
  double hm = median(h_ms), bm = median(b_ms);
  std::printf("start to first window, median of %d runs: Hushden %.1f ms, bare window %.1f ms, ratio %.2f\n", runs,
              hm, bm, bm > 0 ? hm / bm : 0.0);
  std::printf("peak working set, median: Hushden %.1f MB, bare window %.1f MB", median(h_mb), median(b_mb));
  if (!f_mb.empty()) std::printf(", floor (bare + GDI+ + a worker thread) %.1f MB", median(f_mb));
  std::printf("\n");
  return h_ms.empty() || b_ms.empty() ? 1 : 0;
}
