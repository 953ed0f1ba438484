// Under Wine: one repaint of the strip holding twelve app buttons whose icons come
// from the icon cache (through WM_PAINT), one build of that strip, and the first icon
// load of one executable (drawn out of it, scaled, written in colour and grey).
#include <windows.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "common/files.h"
#include "fakeapp_launch.h"
#include "icons/icons.h"
#include "strip/appbuttons.h"
#include "strip_scene.h"
#include "timing.h"
#include "toolkit/win32/render.h"
#include "winlayer/win32/wide.h"

using namespace hushden;

using bench::now_ms;
using bench::report;

namespace {

// Cache files of a made-up app: a coloured disc on transparency, in both sizes.
void cache_icon(const std::string& name, uint8_t hue) {
  for (int size : {ICON_SIZE, GRID_ICON_SIZE}) {
    tk::Image img{size, size, std::vector<uint8_t>(size_t(size) * size * 4)};
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        double dx = x + 0.5 - size / 2.0, dy = y + 0.5 - size / 2.0;
        uint8_t* p = &img.rgba[(size_t(y) * size + x) * 4];
        p[0] = hue, p[1] = uint8_t(255 - hue), p[2] = 160;
        p[3] = dx * dx + dy * dy <= size * size / 4.0 ? 255 : 0;
      }
    std::string base = size == ICON_SIZE ? "" : "large";
    tk::save_png(img, icon_cache_file(name, base.empty() ? "colour" : "large"));
    save_grey_copy(img, icon_cache_file(name, base.empty() ? "grey" : "large.grey"));
  }
}

}  // namespace

int main() {
  show_strip_scene();
  make_folders(paths().ICON_CACHE_DIR);
  Json commands = Json::object();
  std::set<std::string> apps;
  for (int i = 1; i <= 12; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "benchapp%02d.exe", i);
    cache_icon(name, uint8_t(i * 20));
    commands[name] = std::string(name);
    apps.insert(name);
  }
  app().LAUNCH_COMMANDS = commands;
  session().current_session_featured_apps = apps;

  std::vector<double> build;
  for (int i = 0; i < 10; ++i) {
    reset_icon_cache();
    double t0 = now_ms();
    build_strip();
    UpdateWindow(reinterpret_cast<HWND>(tk::native_id(app().strip_window)));
    GdiFlush();
    build.push_back(now_ms() - t0);
    tk::win32::pump_messages(20);
  }
  int with_icons = 0;
  for (const auto& [name, b] : app_buttons().buttons) with_icons += b.grey && b.colour;
  std::printf("strip with %zu app buttons, %d with icons\n", app_buttons().buttons.size(), with_icons);
  auto hwnd = reinterpret_cast<HWND>(tk::native_id(app().strip_window));
  std::vector<double> repaint = bench::time_repaints(hwnd, 60);

  // The first load of one executable's icon: the cache files removed before each run.
  std::string exe = narrow(fakeapp::own_folder()) + "\\winword.exe";
  std::vector<double> first;
  for (int i = 0; i < 20; ++i) {
    for (const char* s : {"colour", "grey", "large", "large.grey"}) remove_file(icon_cache_file("winword.exe", s));
    reset_icon_cache();
    double t0 = now_ms();
    bool saved = save_icon_from_exe("winword.exe", exe);
    tk::ImageRef icon = process_icon("winword.exe", ICON_SIZE, false);  // from the files just saved
    first.push_back(now_ms() - t0);
    if (!saved || !icon) {
      std::printf("no icon from %s\n", exe.c_str());
      break;
    }
  }
  // The two resampling filters side by side (Lanczos left, the toolkit's Catmull-Rom
  // right), each 24-pixel result shown eight times as large, on the strip's colour.
  if (auto big = icon_image_from_exe(exe, 32)) {
    tk::ImageRef lanczos = tk::resized_lanczos(*big, 24, 24), catmull = tk::resized(*big, 24, 24);
    const int z = 8, w = 24 * z;
    tk::Image side{2 * w + z, w, std::vector<uint8_t>(size_t(2 * w + z) * w * 4, 255)};
    for (int k = 0; k < 2 && lanczos && catmull; ++k) {
      const tk::Image& src = k == 0 ? *lanczos : *catmull;
      for (int y = 0; y < w; ++y)
        for (int x = 0; x < w; ++x) {
          const uint8_t* p = &src.rgba[(size_t(y / z) * 24 + x / z) * 4];
          uint8_t* o = &side.rgba[(size_t(y) * side.width + k * (w + z) + x) * 4];
          for (int c = 0; c < 3; ++c) o[c] = uint8_t((p[c] * p[3] + 0x1A * (255 - p[3])) / 255);
          o[3] = 255;
        }
    }
    std::string folder = narrow(fakeapp::own_folder()) + "\\..\\..\\screenshots";
    make_folders(folder);
    tk::save_png(side, folder + "\\icon-lanczos-vs-catmullrom.png");
  }
  report("strip repaint with 12 app buttons and their cached icons (WM_PAINT)", repaint);
  report("strip build with 12 app buttons, icons loaded from the cache", build);
  report("first icon load of one executable (extract, scale, write 4 files, load)", first);
  hide_strip();
  return 0;
}
