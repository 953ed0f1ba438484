// The settings window's Rooms and Itinerary pages, each full-screen in a real window,
// to look at under Wine:
//   pages_show.exe rooms       the Rooms page with the room "email" open, its words showing
//   pages_show.exe itinerary   the planner with blocks on Monday, Wednesday and Friday
// It stays for 8 seconds (or the milliseconds given second), then exits.
#include <string>

#include "app/startup.h"
#include "base/paths.h"
#include "history/history.h"
#include "settings/appconfig.h"
#include "settings/working.h"
#include "settingswindow/pages.h"
#include "settingswindow/planner_page.h"
#include "settingswindow/rooms_page.h"
#include "toolkit/toolkit.h"
#include "winlayer/winlayer.h"

using namespace hushden;

int main(int argc, char** argv) {
  auto args = program_arguments(argc, argv);
  const std::string which = args.empty() ? "rooms" : args[0];
  const int ms = args.size() > 1 ? std::stoi(args[1]) : 8000;
  resolve_paths();
  init_db();
  config() = DEFAULT_CONFIG();
  config()["itinerary_hint_seen"] = false;
  config()["suite_allowlists"] = {{"polish the grant proposal", {"winword.exe", "acrord32.exe"}},
                                  {"plan the trip", {"msedge.exe"}}};
  Plan plan = empty_plan();
  plan.days[0] = {make_block("write", 540, 90), make_block("email", 600, 60), make_block("code", 780, 120)};
  plan.days[2] = {make_block("present", 600, 30)};
  plan.days[4] = {make_block("write", 570, 60, true, false, true)};
  config()["itinerary"] = plan_json(plan);
  take_working_values(config());
  set_app_grid_sources(computer_app_grid_sources(true));

  tk::WindowOptions o;
  o.title = "Hushden pages";
  o.fullscreen = true;
  o.background = "#000000";
  tk::WindowId w = tk::create_window(o);
  tk::show(w);
  if (which == "itinerary") {
    build_itinerary_page(tk::root(w));
    tk::after(200, [] {
      tk::invoke(planner_page().chips[0]);
    });
  } else {
    build_rooms_page(tk::root(w));
    tk::after(200, [] {
      select_in_rooms_page("room", "email");
      tk::invoke(rooms_page().synonyms_toggle);
    });
  }
  tk::after(ms, [w] { tk::destroy(w); });
  tk::run_loop(w);
  return 0;
}
