// Drawing onto pictures: one character of a TrueType font, and straight lines, each
// blended over what the picture holds (for pictures the program makes itself, such as
// the strip's network-off sign).
#pragma once

#include <string>

#include "toolkit/toolkit.h"

namespace hushden::tk {

// A copy of the picture with one character of the font (the bytes of a TrueType file)
// drawn in the colour at pixel_size pixels to the em, the font's ascent line at y and
// the pen at x. Null when the font cannot be read or has no such character.
ImageRef draw_character(const Image& on, const std::string& font_file, char32_t c, float pixel_size, float x,
                        float y, Colour colour);
// A copy of the picture with a straight line of the width from (x0, y0) to (x1, y1),
// its ends cut square at those points, smoothed at its edges.
ImageRef draw_line(const Image& on, float x0, float y0, float x1, float y1, float width, Colour colour);

}  // namespace hushden::tk
