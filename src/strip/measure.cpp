/*
 * Runs the "--measure" diagnostic on the toolkit's timer loop. measure_edges_if_asked schedules
 * show_the_measuring_colours, which photographs the opening screen, paints the strip and the
 * backdrop in their measuring colours and shows both topmost. It then schedules
 * report_edges_and_quit for MEASURE_SETTLE_MS later; that step photographs the screens again,
 * keeps the picture as edges.png, logs find_edges' results through edge_report, and withdraws or
 * destroys the windows. find_edges samples each colour on a coarse grid and then walks the strip's
 * four edges outward one pixel at a time.
 */
#include "strip/measure.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/frame.h"
#include "base/log.h"
#include "base/paths.h"
#include "common/files.h"
#include "settings/working.h"
#include "strip/placement.h"
#include "strip/room.h"
#include "winlayer/winlayer.h"

namespace hushden {

namespace {

// True only when each of red, green and blue is within EDGE_SAMPLE_TOLERANCE (12) of the colour;
// the fourth byte is not looked at. For example, (250, 8, 255) is near (255, 0, 255), with
// differences of 5, 8 and 0.
bool near(const uint8_t* pixel, const std::array<int, 3>& colour) {
  for (int c = 0; c < 3; ++c)
    if (std::abs(int(pixel[c]) - colour[c]) > EDGE_SAMPLE_TOLERANCE) return false;
  return true;
}

// An unfound span has both ends at -1, so the first position added becomes both its first and its
// last.
void widen(PixelSpan& span, int at) {
  if (!span.found() || at < span.first) span.first = at;
  if (at > span.last) span.last = at;
}

// Gives "first–last" with an en dash, or a lone en dash when nothing was found.
std::string range(const PixelSpan& s) {
  return s.found() ? std::to_string(s.first) + "\u2013" + std::to_string(s.last) : "\u2013";
}

// Counts the pixels left between the span and the far edge. A span ending at 1915 in a picture
// 1920 wide gives 4.
std::string gap(const PixelSpan& s, int size) { return s.found() ? std::to_string(size - 1 - s.last) : "n/a"; }

// Builds a toolkit image from the photograph's size and RGBA bytes; nothing when the photograph
// failed.
std::optional<tk::Image> picture_of(const std::optional<ScreenPicture>& shot) {
  if (!shot) return std::nullopt;
  return tk::Image{shot->width, shot->height, shot->rgba};
}

// Saves the picture in the data folder; a failure is logged and the run goes on.
void keep(const tk::Image& picture, const std::string& name) {
  std::string path = join_path(paths().SCRIPT_DIR, name);
  if (!tk::save_png(picture, path)) log_error("Could not keep the picture: could not write " + path);
}

// Runs after the settle delay. The windows are withdrawn, and the question window destroyed,
// whether or not the photograph succeeded.
void report_edges_and_quit() {
  const AppState& a = app();
  std::string error;
  std::optional<tk::Image> picture = picture_of(photograph_screens(true, &error));
  if (!picture) {
    log_error("Could not photograph the screens: " + error);
  } else {
    keep(*picture, "edges.png");
    tk::Rect r = tk::geometry(a.strip_window);
    bool shown = tk::is_shown(a.strip_window);
    // Only is_shown is asked, so one value is logged both as "mapped" and as "viewable".
    std::string truth = shown ? "True" : "False";
    log_info("Room's taskbar, as the toolkit sees it: mapped " + truth + ", viewable " + truth + ", " +
             std::to_string(r.width) + "x" + std::to_string(r.height) + "+" + std::to_string(r.x) + "+" +
             std::to_string(r.y));
    // Windows' own view of the strip comes from the top-level window that holds the toolkit's
    // native window, and it goes into the report beside the picture's findings.
    WindowHandle strip = top_level_window(tk::native_id(a.strip_window));
    for (const std::string& line : edge_report(find_edges(*picture), window_state(strip))) log_info(line);
  }
  tk::withdraw(a.strip_window);
  tk::withdraw(a.backdrop_window);
  tk::destroy(a.question_window);
}

void show_the_measuring_colours() {
  const AppState& a = app();
  std::string error;
  if (auto opening = picture_of(photograph_screens(false, &error)))
    keep(*opening, "opening.png");
  else
    log_error("Could not photograph the opening screen: " + error);
  // The opening picture is taken before the question window is withdrawn, so it shows the screen
  // as the program first drew it.
  tk::withdraw(a.question_window);
  // Creates and places the windows the way a session does, so the measured edges match a real
  // session's placement.
  ensure_session_windows();
  place_session_windows();
  tk::set_background(a.strip_window, MEASURE_COLOUR);
  tk::set_background(a.backdrop_window, MEASURE_BACKDROP_COLOUR);
  tk::set_topmost(a.backdrop_window, true);
  tk::set_topmost(a.strip_window, true);
  // The backdrop is shown first and the strip is raised last, so the magenta strip lies over the
  // green backdrop.
  tk::show(a.backdrop_window);
  tk::show(a.strip_window);
  tk::raise(a.strip_window);
  tk::after(MEASURE_SETTLE_MS, [] { attempt("Measuring the edges", report_edges_and_quit); });
}

}  // namespace

// Accepts only "#" followed by six hex digits, in either case. Each pair is read as high*16+low,
// so "#FF00FF" gives {255, 0, 255}; "#FF00F" and "#GG0000" give nothing.
std::optional<std::array<int, 3>> colour_of(const std::string& hex) {
  if (hex.size() != 7 || hex[0] != '#') return std::nullopt;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::array<int, 3> out{};
  for (int c = 0; c < 3; ++c) {
    int high = digit(hex[1 + 2 * c]), low = digit(hex[2 + 2 * c]);
    if (high < 0 || low < 0) return std::nullopt;
    out[c] = high * 16 + low;
  }
  return out;
}

EdgeFindings find_edges(const tk::Image& picture) {
  EdgeFindings f;
  f.width = picture.width;
  f.height = picture.height;
  // A picture with no area, or with fewer than width*height*4 bytes, returns findings that hold
  // only its size: no spans and no row colours.
  if (picture.width <= 0 || picture.height <= 0 ||
      picture.rgba.size() < size_t(picture.width) * size_t(picture.height) * 4)
    return f;
  // Dereferencing is sound because both constants are well-formed "#RRGGBB" strings.
  const auto strip = *colour_of(MEASURE_COLOUR), backdrop = *colour_of(MEASURE_BACKDROP_COLOUR);
  // Pixel (x, y) starts at byte (y*width + x)*4; the size_t arithmetic keeps large pictures from
  // overflowing int.
  auto at = [&](int x, int y) { return &picture.rgba[(size_t(y) * picture.width + x) * 4]; };
  // Every second pixel finds the strip; its edges are then followed pixel by pixel, so
  // that a strip reaching the last column or row shows no gap there.
  int row_of_left = 0, row_of_right = 0, column_of_top = 0, column_of_bottom = 0;
  for (int y = 0; y < picture.height; y += 2)
    for (int x = 0; x < picture.width; x += 2)
      if (near(at(x, y), strip)) {
        // These tests run before widen, so each records the row or column where a new extreme was
        // first reached. The walks below test along that same line.
        if (!f.strip_x.found() || x < f.strip_x.first) row_of_left = y;
        if (x > f.strip_x.last) row_of_right = y;
        if (!f.strip_y.found() || y < f.strip_y.first) column_of_top = x;
        if (y > f.strip_y.last) column_of_bottom = x;
        widen(f.strip_x, x);
        widen(f.strip_y, y);
      }
  // The grid only sees even columns and rows, so a true edge can lie one pixel further out. A
  // strip whose right edge is column 1919 of a 1920-wide picture is sampled to 1918; the walk then
  // adds 1919 and stops at the width.
  if (f.strip_x.found()) {
    while (f.strip_x.first > 0 && near(at(f.strip_x.first - 1, row_of_left), strip)) --f.strip_x.first;
    while (f.strip_x.last + 1 < picture.width && near(at(f.strip_x.last + 1, row_of_right), strip)) ++f.strip_x.last;
    while (f.strip_y.first > 0 && near(at(column_of_top, f.strip_y.first - 1), strip)) --f.strip_y.first;
    while (f.strip_y.last + 1 < picture.height && near(at(column_of_bottom, f.strip_y.last + 1), strip))
      ++f.strip_y.last;
  }
  // The backdrop grid steps by 4, so each sample stands for a 4x4 block of 16 pixels in the
  // coverage figure.
  for (int y = 0; y < picture.height; y += 4)
    for (int x = 0; x < picture.width; x += 4)
      if (near(at(x, y), backdrop)) {
        widen(f.backdrop_x, x);
        widen(f.backdrop_y, y);
        ++f.backdrop_samples;
      }
  f.row = f.strip_y.found() ? f.strip_y.last : picture.height - 1;
  // On narrow pictures some columns fall outside and are clamped. A width of 50 samples 4, 12, 25,
  // 0 (from -10) and 46.
  for (int x : {4, picture.width / 4, picture.width / 2, picture.width - 60, picture.width - 4}) {
    x = std::clamp(x, 0, picture.width - 1);
    const uint8_t* p = at(x, f.row);
    f.row_colours.push_back({p[0], p[1], p[2]});
  }
  return f;
}

std::vector<std::string> edge_report(const EdgeFindings& f, const std::string& window_state) {
  std::vector<std::string> lines;
  if (f.backdrop_samples > 0) {
    double area = double(f.width) * double(f.height);
    // Coverage is samples × 16 × 100 / area, rounded. For example, 100000 samples on 1920x1080
    // gives 160000000 / 2073600 ≈ 77%.
    long covered = area > 0 ? std::lround(double(f.backdrop_samples) * 16 * 100 / area) : 0;
    lines.push_back("The room covers x " + std::to_string(f.backdrop_x.first) + "-" +
                    std::to_string(f.backdrop_x.last) + ", y " + std::to_string(f.backdrop_y.first) + "-" +
                    std::to_string(f.backdrop_y.last) + " of a " + std::to_string(f.width) + "x" +
                    std::to_string(f.height) + " desktop (" + std::to_string(covered) +
                    "% of it, the rest being whatever is in front)");
  } else {
    lines.push_back("The room was not found in the picture at all.");
  }
  // The colours are written as a bracketed list of tuples, for example "[(255, 0, 255), (0, 255,
  // 0)]".
  std::string colours = "[";
  for (size_t i = 0; i < f.row_colours.size(); ++i) {
    const auto& c = f.row_colours[i];
    colours += (i ? ", (" : "(") + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " +
               std::to_string(c[2]) + ")";
  }
  colours += "]";
  lines.push_back("Edges measured: the picture is " + std::to_string(f.width) + "x" + std::to_string(f.height) +
                  "; Room's taskbar runs x " + range(f.strip_x) + " (gap at the right " + gap(f.strip_x, f.width) +
                  "), y " + range(f.strip_y) + " (gap at the bottom " + gap(f.strip_y, f.height) + "); row " +
                  std::to_string(f.row) + "; window " + window_state + "; colours along that row: " + colours);
  return lines;
}

void measure_edges_if_asked() {
  // Without the flag, nothing is scheduled and the normal start goes on.
  if (!app().MEASURING) return;
  log_info("Asked to measure the edges.");
  // The opening screen is photographed once the loop has drawn it.
  tk::after(300, [] { attempt("Measuring the edges", show_the_measuring_colours); });
}

}  // namespace hushden
