// The gallery: every control of the toolkit in one window, to look at under Wine.
//   gallery.exe                       shows it until Escape
//   gallery.exe --shot FILE.png       also saves the painted window after a moment
//                                     (and FILE.png.screen.png, what the screen shows) and exits
//   gallery.exe --typed FILE          writes the two entries' texts to FILE on every change,
//                                     and where the entries are on the screen to FILE.where
#include <cstdio>
#include <string>

#include "gallery_scene.h"
#include "toolkit/toolkit.h"
#include "toolkit/win32/render.h"
#include "winlayer/winlayer.h"

using namespace hushden;

int main(int argc, char** argv) {
  std::string shot, typed;
  auto args = program_arguments(argc, argv);
  for (size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == "--shot") shot = args[i + 1];
    if (args[i] == "--typed") typed = args[i + 1];
  }
  GalleryScene g = build_gallery();
  if (!typed.empty()) {
    auto write = [typed, g](const std::string&) {
      std::string text = tk::text(g.entry) + "\n" + tk::text(g.masked_entry) + "\n";
      std::string error;
      write_file_durably(typed, text, &error);
    };
    tk::on_change(g.entry, write);
    tk::on_change(g.masked_entry, write);
    std::string where;
    for (tk::ElementId e : {g.entry, g.masked_entry}) {
      auto [x, y] = tk::screen_position(e);
      tk::Rect r = tk::element_rect(e);
      where += std::to_string(x + r.width / 2) + " " + std::to_string(y + r.height / 2) + "\n";
    }
    std::string error;
    write_file_durably(typed + ".where", where, &error);
  }
  if (!shot.empty())
    tk::after(1500, [shot, g] {
      bool ok = false;
      if (auto img = tk::win32::render_window(g.window)) ok = tk::save_png(*img, shot);
      if (auto screen = tk::win32::capture_window(g.window)) tk::save_png(*screen, shot + ".screen.png");
      std::printf("%s %s\n", ok ? "saved" : "could not save", shot.c_str());
      tk::destroy(g.window);
    });
  tk::run_loop(g.window);
  return 0;
}
