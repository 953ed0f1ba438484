// The benchmark scene: a full-screen window holding 60 rounded buttons, each with a
// label under it, in the program's look.
#pragma once

#include <string>
#include <vector>

#include "toolkit/toolkit.h"

namespace hushden::bench {

// Holds the window and, in creation order, each button and its label, so buttons[k] and labels[k]
// share one cell.
struct ToolkitScene {
  tk::WindowId window = 0;
  std::vector<tk::ElementId> buttons, labels;
};

// Builds the window's element tree without showing it; callers show it or lay it out themselves.
inline ToolkitScene build_toolkit_scene() {
  ToolkitScene s;
  tk::WindowOptions o;
  o.title = "Hushden benchmark";
  o.background = "#000000";
  o.fullscreen = true;
  s.window = tk::create_window(o);
  tk::ElementId grid = tk::add_frame(tk::root(s.window));
  tk::pack(grid, {.expand = true});
  for (int i = 0; i < 60; ++i) {
    tk::ElementId cell = tk::add_frame(grid);
    // Cell i sits at row i / 10, column i % 10, so the 60 cells fill 6 rows of 10; cell 23 goes to
    // row 2, column 3.
    tk::grid(cell, {.row = i / 10, .column = i % 10, .padx = {6, 6}, .pady = {10, 10}});
    tk::ElementId b = tk::add_button(cell, "Room " + std::to_string(i + 1));
    tk::set_size(b, 108, 40);
    tk::set_radius(b, 12);
    tk::set_font(b, tk::Font{"Segoe UI", 12});
    // Every third button (i = 0, 3, 6, ...) gets the blue fill and hover fill, the rest the dark
    // grey ones.
    tk::set_fill(b, i % 3 ? "#1A1A1A" : "#3282F6");
    tk::set_hover_fill(b, i % 3 ? "#262626" : "#2B6FD1");
    tk::set_text_colour(b, "#F2EDE4");
    tk::pack(b);
    tk::ElementId l = tk::add_label(cell, "used " + std::to_string(i * 7 % 60) + " min");
    tk::set_font(l, tk::Font{"Segoe UI", 11});
    tk::set_text_colour(l, "#8A8A8A");
    tk::pack(l, {.pady = {4, 0}});
    s.buttons.push_back(b);
    s.labels.push_back(l);
  }
  return s;
}

}  // namespace hushden::bench
