// A diagnostic run, asked for with "--measure": the strip painted magenta and the
// backdrop green, the screens photographed, both colours found in the picture and
// what was found written to the log; then the program quits.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/toolkit.h"

namespace hushden {

inline constexpr const char* MEASURE_ARGUMENT = "--measure";
inline constexpr const char* MEASURE_COLOUR = "#FF00FF";
inline constexpr const char* MEASURE_BACKDROP_COLOUR = "#00FF00";
inline constexpr int EDGE_SAMPLE_TOLERANCE = 12;
inline constexpr int MEASURE_SETTLE_MS = 800;

// The three channels of "#RRGGBB"; nothing for anything else.
std::optional<std::array<int, 3>> colour_of(const std::string& hex);

struct PixelSpan {
  int first = -1, last = -1;  // -1: nothing found
  bool found() const { return first >= 0; }
};

// What the picture shows of the two colours.
struct EdgeFindings {
  int width = 0, height = 0;
  PixelSpan strip_x, strip_y;         // where the strip's pixels lie (every second pixel looked at)
  int row = 0;                 // the lowest row with a strip pixel, else the last row
  PixelSpan backdrop_x, backdrop_y;  // where the backdrop's pixels lie (every fourth pixel)
  long long backdrop_samples = 0;
  std::vector<std::array<int, 3>> row_colours;  // at x = 4, w/4, w/2, w-60, w-4
};
EdgeFindings find_edges(const tk::Image& picture);

// The log's lines for the findings: the backdrop's coverage, then the strip's edges
// ("window_state" is how Windows describes the strip's window).
std::vector<std::string> edge_report(const EdgeFindings& found, const std::string& window_state);

// Started with "--measure" (app().MEASURING), starts the run on the UI loop: the
// opening screen photographed, the measuring colours shown, and the report and the
// quitting MEASURE_SETTLE_MS later. Otherwise nothing.
void measure_edges_if_asked();

}  // namespace hushden
