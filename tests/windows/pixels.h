// Reading what the real toolkit painted: a pixel's colour, and how much light text a
// rectangle holds (Wine's GDI+ draws without anti-aliasing, so fills and colours at
// known points are checked, not soft edges).
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>

#include "toolkit/toolkit.h"

namespace hushden {

// "#RRGGBB" of the pixel, or "outside".
inline std::string pixel(const tk::Image& img, int x, int y) {
  if (x < 0 || y < 0 || x >= img.width || y >= img.height) return "outside";
  const uint8_t* p = img.rgba.data() + (size_t(y) * img.width + x) * 4;
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X", p[0], p[1], p[2]);
  return buf;
}

// Pixels whose channels are all above the threshold.
inline int light_pixels(const tk::Image& img, const tk::Rect& r, int threshold = 150) {
  int n = 0;
  for (int y = std::max(0, r.y); y < std::min(img.height, r.y + r.height); ++y)
    for (int x = std::max(0, r.x); x < std::min(img.width, r.x + r.width); ++x) {
      const uint8_t* p = img.rgba.data() + (size_t(y) * img.width + x) * 4;
      if (p[0] > threshold && p[1] > threshold && p[2] > threshold) ++n;
    }
  return n;
}

}  // namespace hushden
