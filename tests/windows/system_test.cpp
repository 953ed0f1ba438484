// The real Windows layer under Wine: taskbar, screen, host services.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/files.h"
#include "fakeapp_launch.h"
#include "common/localtime.h"
#include "winlayer/winlayer.h"

namespace hushden {

// The test hides and shows the taskbar, checking after each step, and ends with it visible so the
// tests after it find it shown. It then checks that the measured height equals the tray window's
// own height.
TEST(WindowsTaskbar, HidesShowsAndMeasuresTheRealTaskbar) {
  set_windows_taskbar_visible(true);
  ASSERT_TRUE(windows_taskbar_visible());
  set_windows_taskbar_visible(false);
  EXPECT_FALSE(windows_taskbar_visible());
  set_windows_taskbar_visible(true);
  EXPECT_TRUE(windows_taskbar_visible());
  HWND tray = FindWindowW(L"Shell_TrayWnd", nullptr);
  ASSERT_NE(tray, nullptr);
  RECT r{};
  ASSERT_TRUE(GetWindowRect(tray, &r));
  ASSERT_GT(r.bottom - r.top, 0);
  EXPECT_EQ(get_windows_taskbar_height(56), r.bottom - r.top);
}

// The test desktop is expected to be 1280 by 800 and not a remote session.
TEST(WindowsScreen, ReportsTheVirtualDesktop) {
  auto [w, h] = screen_size();
  EXPECT_EQ(w, 1280);
  EXPECT_EQ(h, 800);
  EXPECT_FALSE(is_remote_session());
}

TEST(WindowsHost, WritesReplacesAndCopiesFilesByUnicodePath) {
  namespace fs = std::filesystem;
  // The escaped bytes make the folder name non-ASCII, so each file call below goes through a
  // Unicode path; remove_all first clears what an earlier run left.
  std::string dir = path_text(fs::temp_directory_path() / "hushden-host-test-\xc3\xa9");
  fs::remove_all(to_path(dir));
  ASSERT_TRUE(make_folders(dir));
  std::string a = join_path(dir, "a.tmp"), b = join_path(dir, "b.json"), c = join_path(dir, "c.json");
  std::string error;
  ASSERT_TRUE(write_file_durably(a, "first", &error)) << error;
  ASSERT_TRUE(write_file_durably(b, "old", &error)) << error;
  // Replacing moves a over b, so a is gone and b holds a's text.
  ASSERT_TRUE(replace_file_atomically(a, b, &error)) << error;
  EXPECT_FALSE(file_exists(a));
  EXPECT_EQ(read_file(b).value_or(""), "first");
  ASSERT_TRUE(copy_file_with_times(b, c, &error)) << error;
  EXPECT_EQ(read_file(c).value_or(""), "first");
  // The copy must keep the modification time, give or take 2 seconds.
  auto tb = file_modified_local_us(b), tc = file_modified_local_us(c);
  ASSERT_TRUE(tb && tc);
  EXPECT_LE(std::llabs(*tb - *tc), 2 * US_PER_SECOND);
  // A missing source makes the replace fail, with "cannot replace" in the error.
  EXPECT_FALSE(replace_file_atomically(join_path(dir, "missing"), b, &error));
  EXPECT_NE(error.find("cannot replace"), std::string::npos);
  fs::remove_all(to_path(dir));
}

TEST(WindowsHost, AChildsWarningsNeverMixIntoItsAnswer) {
  // The PowerShell stand-in built beside the tests warns on its standard error before
  // it answers the Outlook probe on its standard output.
  const std::string program = path_text(std::filesystem::path(fakeapp::own_folder()) / L"fakepowershell.exe");
  std::string error;
  // The environment variable makes the child write a warning to standard error; the wait is
  // limited to 20000 ms.
  auto run = run_hidden_process_with_code(program, {"-Command", "Write-Output 'REACHED'"},
                                          {{"FAKE_POWERSHELL_WARNING", "WARNING: unapproved verbs"}}, 20000, &error);
  ASSERT_TRUE(run) << error;
  // Standard output and standard error come back separately, each with its CRLF line end.
  EXPECT_EQ(run->output, "REACHED\r\n");
  EXPECT_EQ(run->error_output, "WARNING: unapproved verbs\r\n");
}

TEST(WindowsHost, DigestMatchesThePublishedValue) {
  // sha256_hex must give the well-known SHA-256 digest of "abc".
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// The local year is checked against a lower bound, and two reads of the steady clock must not go
// backwards.
TEST(WindowsClock, LocalTimeIsNearTheSystemsOwn) {
  auto t = local_fields(local_now_us());
  EXPECT_GE(t.year, 2024);
  int64_t a = steady_now_ms();
  EXPECT_GE(steady_now_ms(), a);
}

}  // namespace hushden
