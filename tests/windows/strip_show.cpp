// The strip of a running session on the screen, to look at under Wine:
//   strip_show.exe            the strip with the countdown, clock and both chips
//   strip_show.exe --menu     and its quick menu open
// It stays for 8 seconds, then opens the room up again and exits.
#include <string>

#include "strip/quickmenu.h"
#include "strip_scene.h"
#include "toolkit/toolkit.h"

using namespace hushden;

int main(int argc, char** argv) {
  auto args = program_arguments(argc, argv);
  bool menu = !args.empty() && args[0] == "--menu";
  show_strip_scene();
  show_both_chips();
  if (menu) tk::after(300, [] { open_quick_menu(strip_parts().menu_chip); });
  tk::after(8000, [] {
    close_quick_menu();
    hide_strip();
    tk::destroy(app().question_window);
  });
  tk::run_loop(app().question_window);
  return 0;
}
