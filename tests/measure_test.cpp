/*
 * Tests the strip's edge finder on synthetic pictures. Canvas fills an image with one grey and
 * paints rectangles on it. find_edges looks for the measuring colour and the backdrop, and
 * edge_report turns its result and a window-state text into two lines. The cases cover strips that
 * reach or miss the edges, odd sizes, a second screen, colours that are absent and an empty image,
 * plus the strict hex parsing of colour_of.
 */
#include <gtest/gtest.h>

#include <string>

#include "strip/measure.h"

namespace hushden {
namespace {

// A picture of one colour with rectangles painted on it.
struct Canvas {
  tk::Image image;
  // Every byte, alpha included, starts at 40.
  Canvas(int w, int h) { image = tk::Image{w, h, std::vector<uint8_t>(size_t(w) * h * 4, 40)}; }
  // Writes only red, green and blue, and returns itself for chaining; the hex must be valid, since
  // the parse result is dereferenced.
  Canvas& paint(int x0, int y0, int x1, int y1, const char* hex) {  // x1, y1 exclusive
    auto c = *colour_of(hex);
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        for (int k = 0; k < 3; ++k) image.rgba[(size_t(y) * image.width + x) * 4 + k] = uint8_t(c[k]);
    return *this;
  }
};

TEST(EdgeFinder, ReportsTheStripsEdgesAndGaps) {
  struct Case {
    const char* what;
    // The right and bottom bounds are exclusive, so the report's last column is x1 − 1 (1280 gives
    // 1279), and the gap is width − x1.
    int width, height, x0, y0, x1, y1;  // the strip
    const char* expected;
  } cases[] = {
      {"reaching both edges", 1280, 800, 0, 752, 1280, 800,
       "runs x 0\u20131279 (gap at the right 0), y 752\u2013799 (gap at the bottom 0); row 799;"},
      {"one pixel short at the right", 1280, 800, 0, 752, 1279, 800,
       "runs x 0\u20131278 (gap at the right 1), y 752\u2013799 (gap at the bottom 0); row 799;"},
      {"one pixel short at the bottom", 1280, 800, 0, 751, 1280, 799,
       "runs x 0\u20131279 (gap at the right 0), y 751\u2013798 (gap at the bottom 1); row 798;"},
      {"odd sizes", 1281, 801, 3, 753, 1281, 801,
       "runs x 3\u20131280 (gap at the right 0), y 753\u2013800 (gap at the bottom 0); row 800;"},
      {"on the second of two screens", 2560, 800, 1280, 752, 2560, 800,
       "runs x 1280\u20132559 (gap at the right 0), y 752\u2013799 (gap at the bottom 0); row 799;"},
  };
  for (const Case& c : cases) {
    Canvas canvas(c.width, c.height);
    canvas.paint(c.x0, c.y0, c.x1, c.y1, MEASURE_COLOUR);
    auto lines = edge_report(find_edges(canvas.image), "visible=True");
    ASSERT_EQ(lines.size(), 2u);
    // No backdrop colour was painted, so the first line reports the room as not found.
    EXPECT_EQ(lines[0], "The room was not found in the picture at all.") << c.what;
    EXPECT_NE(lines[1].find(c.expected), std::string::npos) << c.what << ": " << lines[1];
  }
}

TEST(EdgeFinder, ReportsTheBackdropsCoverageAndTheColoursAlongTheRow) {
  Canvas canvas(1280, 800);
  canvas.paint(0, 0, 1280, 752, MEASURE_BACKDROP_COLOUR).paint(0, 752, 1280, 800, "#FE01FA");
  // A foreign colour over the top-right quarter hides part of the backdrop and lowers the reported
  // coverage.
  canvas.paint(640, 0, 1280, 376, "#123456");  // a window in front of a quarter of it
  auto lines = edge_report(find_edges(canvas.image), "visible=True minimised=False");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0],
            "The room covers x 0-1276, y 0-748 of a 1280x800 desktop (71% of it, the rest being whatever is in front)");
  EXPECT_EQ(lines[1],
            "Edges measured: the picture is 1280x800; Room's taskbar runs x 0\u20131279 (gap at the right 0), "
            "y 752\u2013799 (gap at the bottom 0); row 799; window visible=True minimised=False; colours along that "
            "row: [(254, 1, 250), (254, 1, 250), (254, 1, 250), (254, 1, 250), (254, 1, 250)]");
}

TEST(EdgeFinder, SaysSoWhenNeitherColourIsThere) {
  Canvas canvas(640, 480);
  // A colour near, but not close enough to, the measuring colour is not taken for the strip, so
  // the edges read n/a while the row stays the last one, 479.
  canvas.paint(0, 440, 640, 480, "#E000E0");  // too far from the measuring colour
  auto lines = edge_report(find_edges(canvas.image), "visible=False");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "The room was not found in the picture at all.");
  EXPECT_NE(lines[1].find("runs x \u2013 (gap at the right n/a), y \u2013 (gap at the bottom n/a); row 479;"),
            std::string::npos)
      << lines[1];
  // Nothing to look at is no failure either.
  EXPECT_EQ(edge_report(find_edges(tk::Image{}), "").size(), 2u);
}

TEST(ColourOf, ReadsOnlyHashAndSixHexDigits) {
  // Accepts exactly '#' followed by six hex digits, in either case.
  EXPECT_EQ(colour_of("#FF00fe"), (std::array<int, 3>{255, 0, 254}));
  for (const char* bad : {"", "#FF00F", "FF00FF0", "#GG0000", "#FF 0FF", "#+F00FF"})
    EXPECT_FALSE(colour_of(bad)) << bad;
}

}  // namespace
}  // namespace hushden
