// A tally of where a running program's time goes, for the benchmarks: how often each
// named piece of work ran and how long it took, wall time on a steady clock. It is
// kept only when the environment's HUSHDEN_TALLY names a file, and written there
// (one line a piece, the costliest first) as the program ends; otherwise a piece
// costs one look at a flag.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace hushden {

bool tally_kept();
// One more run of the piece, of the given milliseconds.
void tally(std::string_view what, double ms);
// Pieces from now on are kept apart under this name (the program's states: a
// session, the tray only).
void tally_section(std::string_view name);
// The tally's lines as they stand.
std::string tally_text();

// Tallies the time from its making to its end under the name given.
class TallyTimer {
 public:
  explicit TallyTimer(std::string_view what) : kept_(tally_kept()) {
    if (kept_) {
      what_ = what;
      start_ = std::chrono::steady_clock::now();
    }
  }
  ~TallyTimer() {
    if (kept_) tally(what_, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_).count());
  }
  TallyTimer(const TallyTimer&) = delete;
  TallyTimer& operator=(const TallyTimer&) = delete;

 private:
  bool kept_;
  std::string what_;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace hushden
