/*
 * Accumulates, per section-prefixed name, a run count and the total and longest milliseconds in
 * one mutex-guarded map; tally_kept decides once from HUSHDEN_TALLY and, when it is set, registers
 * the exit duty that writes tally_text to that file.
 */
#include "base/tally.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <vector>

#include "base/frame.h"

namespace hushden {

namespace {
struct Piece {
  long long runs = 0;
  double total_ms = 0, longest_ms = 0;
};
struct Tally {
  std::mutex lock;
  std::map<std::string, Piece, std::less<>> pieces;
  std::string section = "start";
};
Tally& the_tally() {
  static Tally t;
  return t;
}

std::string tally_file() {
  const char* f = std::getenv("HUSHDEN_TALLY");
  return f ? f : "";
}
}  // namespace

bool tally_kept() {
  // Initialised once, so the exit duty is registered at most once; the file name is read again
  // from the environment when the duty runs.
  static const bool kept = [] {
    if (tally_file().empty()) return false;
    register_exit_duty("Writing the tally", [] { std::ofstream(tally_file(), std::ios::binary) << tally_text(); });
    return true;
  }();
  return kept;
}

void tally(std::string_view what, double ms) {
  std::lock_guard<std::mutex> g(the_tally().lock);
  // The current section prefixes the key: section "session" and "draw" make "session: draw";
  // before any tally_section call the prefix is "start".
  std::string key = the_tally().section + ": ";
  key += what;
  auto it = the_tally().pieces.find(key);
  if (it == the_tally().pieces.end()) it = the_tally().pieces.emplace(std::move(key), Piece{}).first;
  it->second.runs++;
  it->second.total_ms += ms;
  it->second.longest_ms = std::max(it->second.longest_ms, ms);
}

void tally_section(std::string_view name) {
  if (!tally_kept()) return;
  std::lock_guard<std::mutex> g(the_tally().lock);
  the_tally().section = name;
}

std::string tally_text() {
  std::vector<std::pair<std::string, Piece>> rows;
  {
    std::lock_guard<std::mutex> g(the_tally().lock);
    rows.assign(the_tally().pieces.begin(), the_tally().pieces.end());
  }
  // Costliest total first; equal totals keep the map's alphabetical key order.
  std::stable_sort(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.second.total_ms > b.second.total_ms; });
  std::string out;
  char line[400];
  for (auto& [what, p] : rows) {
    std::snprintf(line, sizeof line, "%8lld runs %10.1f ms total %8.3f ms each %8.2f ms longest  %s\n", p.runs,
                  p.total_ms, p.runs ? p.total_ms / double(p.runs) : 0.0, p.longest_ms, what.c_str());
    out += line;
  }
  return out;
}

}  // namespace hushden
