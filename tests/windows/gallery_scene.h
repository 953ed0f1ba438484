// A window holding every control of the toolkit in the program's look; shown by the
// gallery program and checked pixel by pixel by the Windows tests.
#pragma once

#include "toolkit/toolkit.h"

namespace hushden {

struct GalleryScene {
  tk::WindowId window = 0;
  tk::ElementId title = 0, wrapped = 0;
  tk::ElementId accent_button = 0, secondary_button = 0, pill_button = 0;
  tk::ElementId entry = 0, masked_entry = 0, show_toggle = 0;
  tk::ElementId ticked = 0, unticked = 0;
  tk::ElementId chip = 0;
  tk::ElementId canvas = 0;
  tk::ElementId picture = 0, grey_picture = 0;
  tk::ElementId scroll = 0;
  tk::ElementId ask_yes_no = 0, ask_password = 0;
  // Canvas points (canvas coordinates) inside drawn shapes.
  struct Point {
    int x, y;
  };
  Point block_inside{30, 30}, pie_inside{215, 35}, balloon_inside{300, 60};
};

// Builds and shows the gallery window at (x, y).
GalleryScene build_gallery(int x = 40, int y = 40);

}  // namespace hushden
