// The strip's app buttons on the real Windows layer under Wine: the fake app's own
// icon taken out of its executable, cached and drawn on its button; a click starting
// it through App Paths, putting it away while in front and raising it again; the
// window list of an app with three windows.
#include <windows.h>

#include <gtest/gtest.h>

#include "base/worker.h"
#include "catalogue/apps.h"
#include "catalogue/launch.h"
#include "common/files.h"
#include "fakeapp_launch.h"
#include "icons/icons.h"
#include "pixels.h"
#include "session/focus.h"
#include "strip/appbuttons.h"
#include "strip_scene.h"
#include "toolkit/native.h"
#include "toolkit/win32/render.h"
#include "winlayer/win32/wide.h"

namespace hushden {
namespace {

const wchar_t* const APP_PATHS_WINWORD = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\winword.exe";

std::string screenshots() {
  std::string folder = narrow(fakeapp::own_folder()) + "\\..\\..\\screenshots";
  make_folders(folder);
  return folder;
}

void end_processes_named(const std::string& name) {
  for (ProcessId pid : pids_for_process(name))
    if (HANDLE h = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid)) {
      TerminateProcess(h, 1);
      WaitForSingleObject(h, 5000);
      CloseHandle(h);
    }
}

template <class F>
bool pump_until(F condition, int wait_ms = 15000) {
  for (int waited = 0; waited < wait_ms; waited += 50) {
    if (condition()) return true;
    tk::win32::pump_messages(50);
  }
  return condition();
}

class RealAppButtons : public ::testing::Test {
 protected:
  void SetUp() override {
    end_processes_named("winword.exe");
    tk::reset();
    reset_session_state();
    reset_strip();
    reset_placement();
    reset_icon_cache();
    reset_launching();
    reset_focus_state();
    exe = narrow(fakeapp::own_folder()) + "\\winword.exe";
    RegSetKeyValueW(HKEY_LOCAL_MACHINE, APP_PATHS_WINWORD, nullptr, REG_SZ, widen(exe).c_str(),
                    DWORD((exe.size() + 1) * sizeof(wchar_t)));
    show_strip_scene();
    for (const char* suffix : {"colour", "grey", "large", "large.grey"}) remove_file(icon_cache_file("winword.exe", suffix));
    reset_catalogue();
    session().current_session_featured_apps = {"winword.exe"};
    app().LAUNCH_COMMANDS = {{"winword.exe", "winword"}};
    build_strip();
    ASSERT_TRUE(pump_until([] {
      auto it = app_buttons().buttons.find("winword.exe");
      return it != app_buttons().buttons.end() && it->second.grey && it->second.colour;
    })) << "the fake app's icon never came";
    tk::win32::pump_messages(100);
  }
  void TearDown() override {
    hide_window_list();
    hide_strip();
    reset_session_state();
    wait_for_workers(10000);
    // The scan made here, and the settings taken for the scene, are not the next tests'.
    reset_catalogue();
    reset_icon_cache();
    reset_app_state();
    tk::reset();
    set_windows_taskbar_visible(true);
    end_processes_named("winword.exe");
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, APP_PATHS_WINWORD);
    tk::win32::pump_messages(50);
  }
  tk::ElementId button() { return app_buttons().buttons.at("winword.exe").button; }
  WindowHandle strip_handle() { return window_handle(app().strip_window); }

  std::string exe;
};

TEST_F(RealAppButtons, TheFakeAppsIconIsExtractedCachedAndDrawnOnItsButton) {
  for (auto [suffix, size] : {std::pair{"colour", 24}, {"grey", 24}, {"large", 32}, {"large.grey", 32}}) {
    tk::ImageRef file = tk::load_png(icon_cache_file("winword.exe", suffix));
    ASSERT_TRUE(file) << suffix;
    EXPECT_EQ(file->width, size) << suffix;
  }
  // The button at rest shows the grey icon, centred: every opaque pixel of it is drawn.
  tk::ImageRef grey = app_buttons().buttons.at("winword.exe").grey;
  tk::ImageRef shown = tk::win32::render_window(app().strip_window);
  ASSERT_TRUE(shown);
  tk::save_png(*shown, screenshots() + "\\apps-strip.png");
  tk::Rect r = tk::element_rect(button());
  const int ox = r.x + (r.width - grey->width) / 2, oy = r.y + (r.height - grey->height) / 2;
  int opaque = 0, same = 0;
  for (int y = 0; y < grey->height; ++y)
    for (int x = 0; x < grey->width; ++x) {
      const uint8_t* want = &grey->rgba[(size_t(y) * grey->width + x) * 4];
      if (want[3] != 255) continue;
      ++opaque;
      const uint8_t* got = &shown->rgba[(size_t(oy + y) * shown->width + ox + x) * 4];
      if (std::abs(got[0] - want[0]) <= 6 && std::abs(got[1] - want[1]) <= 6 && std::abs(got[2] - want[2]) <= 6) ++same;
    }
  EXPECT_GT(opaque, 20);
  EXPECT_GE(same * 10, opaque * 9) << same << " of " << opaque << " opaque icon pixels drawn";
}

TEST_F(RealAppButtons, ClickStartsTheAppThenPutsItAwayAndRaisesIt) {
  tk::invoke(button());
  std::vector<WindowEntry> windows;
  ASSERT_TRUE(pump_until([&] {
    windows = windows_for_process("winword.exe");
    return !windows.empty();
  })) << "winword.exe did not start";
  WindowHandle doc = windows.front().window;
  EXPECT_EQ(windows.front().title, "Document");

  // The app was in front, then the strip was clicked: put away.
  focus_window(doc);
  focus_state().last_real_foreground = "winword.exe";
  focus_window(strip_handle());
  tk::invoke(button());
  EXPECT_TRUE(pump_until([&] { return is_minimised(doc); }, 3000));
  // Again: raised and in front.
  tk::invoke(button());
  EXPECT_TRUE(pump_until([&] { return !is_minimised(doc) && foreground_window() == doc; }, 3000));
}

TEST_F(RealAppButtons, TheWindowListOfThreeWindowsRaisesTheOneChosen) {
  fakeapp::App word(L"winword.exe", {L"captioned=First", L"captioned=Second", L"captioned=Third"});
  ASSERT_TRUE(word.started());
  HWND first = word.window(L"First");
  ASSERT_TRUE(first && word.window(L"Third"));
  show_window_list(button(), "winword.exe");
  tk::win32::pump_messages(300);
  ASSERT_TRUE(tk::window_exists(app_buttons().window_list));
  ASSERT_EQ(app_buttons().rows.size(), 3u);
  // Wine has no thumbnails: the boxes stay empty and nothing fails.
  EXPECT_TRUE(app_buttons().thumbnails.empty());
  if (tk::ImageRef list = tk::win32::render_window(app_buttons().window_list))
    tk::save_png(*list, screenshots() + "\\apps-window-list.png");

  WindowHandle chosen = 0;
  tk::ElementId tile = 0;
  for (auto [window, t] : app_buttons().rows)
    if (window_title(window) == "First") chosen = window, tile = t;
  ASSERT_EQ(chosen, WindowHandle(first));
  focus_window(strip_handle());
  tk::invoke(tile);
  EXPECT_TRUE(pump_until([&] { return foreground_window() == chosen; }, 3000));
  EXPECT_FALSE(tk::window_exists(app_buttons().window_list));
}

}  // namespace
}  // namespace hushden
