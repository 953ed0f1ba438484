// The enforcement pass written step by step as a walk over every process (the
// file-browser windows, then each process: frames through the frame host, the map
// of windows by process taken at the first blocked one), without its log lines.
// The benchmarks set the window-first pass of enforce_blocking beside it.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/utf8.h"
#include "catalogue/appsets.h"
#include "session/enforcement.h"
#include "winlayer/winlayer.h"

namespace hushden::bench {

// Answers how many processes, frames and file-browser windows were asked to minimise.
inline int process_walk_pass() {
  int asked = 0;
  if (app_blocked(std::string(FILE_BROWSER_PROCESS)))
    for (WindowHandle w : file_browser_windows()) asked += minimise_window(w);
  std::optional<std::unordered_map<ProcessId, std::vector<WindowHandle>>> by_pid;
  for (const ProcessEntry& p : list_processes()) {
    std::string name = utf8::lower(p.name);
    if (name.empty()) continue;
    if (name == FRAME_HOST_PROCESS) {
      for (const FrameEntry& f : frame_windows()) {
        if (!f.hosted_pid) continue;
        auto hosted = process_name(*f.hosted_pid);
        if (hosted && app_blocked(*hosted)) asked += minimise_window(f.frame);
      }
      continue;
    }
    if (WINDOW_IDENTIFIED_APPS().count(name) || !app_blocked(name, p.pid)) continue;
    if (!by_pid) by_pid = windows_by_pid();
    auto it = by_pid->find(p.pid);
    if (it != by_pid->end() && !it->second.empty()) asked += minimise_process_windows(p.pid, it->second);
  }
  return asked;
}

}  // namespace hushden::bench
