/*
 * Tests the single-copy guard against a simulated Windows layer: the named lock keyed on the data
 * folder, the recorded process id file, and asking an already running copy to come forward. The
 * fixture seeds two simulated processes: one under the program's own image name with id 3000, and
 * one other program with id 3004. A recorded id can therefore be judged live, foreign or gone.
 * Each test writes or removes the pid file and may plant a held lock or a hidden tray window. It
 * then checks the guard's return value, the file afterwards, the log lines and the requests
 * counted by the simulated system.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/startup.h"
#include "base/paths.h"
#include "common/files.h"
#include "support/fixture.h"
#include "tray/instance.h"
#include "winlayer/sim/sim.h"

namespace hushden {
namespace {

class SingleCopy : public testing::ProgramTest {
 protected:
  // The base setup must run first so the simulated world exists before processes are added to it;
  // ids 3000 and 3004 are the numbers the cases below write into the pid file.
  void SetUp() override {
    ProgramTest::SetUp();
    // Another copy of this program, and some other program.
    running = sim::add_process("Hushden.exe", {.pid = 3000});
    other = sim::add_process("notepad.exe", {.pid = 3004});
  }
  // Records a mutex handle that already bears this data folder's lock name, so the guard finds the
  // lock held even though no window or pid file points at its holder.
  void hold_the_lock_elsewhere() {
    sim::world().mutex_handles[0x9990] = instance_lock_name(paths().SCRIPT_DIR);
  }
  // Registers a hidden window of the tray class owned by the running copy (id 3000); this is the
  // window the guard looks up and posts to.
  WindowHandle tray_window_of_running_copy() {
    sim::Window w;
    w.class_name = TRAY_WINDOW_CLASS;
    w.style = 0;
    w.visible = false;
    return sim::add_window(running, "Room tray window", w);
  }
  // Matches a whole log line exactly, so any change of wording fails the tests that use it.
  bool logged(const std::string& line) const {
    auto msgs = log_messages();
    return std::find(msgs.begin(), msgs.end(), line) != msgs.end();
  }
  std::string pid_path() const { return paths().PID_PATH; }

  ProcessId running = 0, other = 0;
};

// Only a decimal id, surrounding white space allowed, that names a live process of this program's
// image other than the current one counts. Zero, signs, trailing text, NULs, values past 32 bits
// and an id no simulated process has (3008) all give no id.
TEST_F(SingleCopy, RecordedCopyCountsOnlyAsALiveCopyOfThisProgram) {
  struct Case {
    const char* what;
    std::optional<std::string> content;  // absent: no room.pid
    std::optional<ProcessId> recorded;
  } cases[] = {
      {"no file", std::nullopt, std::nullopt},
      {"empty", "", std::nullopt},
      {"the running copy", "3000", 3000u},
      {"with white space and a line end", " 3000\r\n", 3000u},
      {"leading zeros", "0003000", 3000u},
      {"text", "hushden", std::nullopt},
      {"digits then text", "3000abc", std::nullopt},
      {"a sign", "-3000", std::nullopt},
      {"zero", "0", std::nullopt},
      {"past 32 bits", "4294970296", std::nullopt},
      {"huge", std::string(400, '9'), std::nullopt},
      {"a NUL inside", std::string("30\0" "00", 5), std::nullopt},
      {"a process that ended", "3008", std::nullopt},
      {"another program's id", "3004", std::nullopt},
      {"this very process", std::to_string(sim::world().pid), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removing the file first keeps a previous case's content from leaking into this one.
    remove_file(pid_path());
    if (c.content) write_text(pid_path(), *c.content);
    EXPECT_EQ(recorded_instance_pid(), c.recorded);
  }
}

// A recorded id that now belongs to another program does not stop the first copy. It creates the
// lock once, overwrites the file with its own id, and never looks for a window to bring forward.
TEST_F(SingleCopy, FirstCopyTakesTheLockAndWritesItsId) {
  write_text(pid_path(), "3004");  // stale: the number belongs to another program now
  EXPECT_TRUE(check_single_instance(false));
  EXPECT_EQ(read_text(pid_path()), std::to_string(sim::world().pid));
  EXPECT_EQ(sim::count_requests("CreateMutexW " + instance_lock_name(paths().SCRIPT_DIR)), 1u);
  EXPECT_EQ(sim::count_requests("FindWindowW"), 0u);
}

// Requests are cleared on each pass so the counts cover one call only. Both passes refuse to start
// and leave the file untouched. Only a start by the user posts to the tray window and grants id
// 3000 the right to take the foreground.
TEST_F(SingleCopy, SecondCopyAsksTheRunningOneForwardUnlessStartedAtLogin) {
  WindowHandle window = tray_window_of_running_copy();
  write_text(pid_path(), "3000");
  for (bool at_login : {false, true}) {
    SCOPED_TRACE(at_login ? "at login" : "by the user");
    sim::world().requests.clear();
    EXPECT_FALSE(check_single_instance(at_login));
    EXPECT_EQ(read_text(pid_path()), "3000");  // left alone
    size_t posts = sim::count_requests("PostMessageW " + std::to_string(window) + " 32770");
    EXPECT_EQ(posts, at_login ? 0u : 1u);
    EXPECT_EQ(sim::count_requests("AllowSetForegroundWindow 3000"), at_login ? 0u : 1u);
  }
  // The log is not cleared between passes, so these lines may come from either of them.
  EXPECT_TRUE(logged("Another copy of Room is already running (PID 3000) — exiting."));
  EXPECT_TRUE(logged("Asked the running copy (PID 3000) to come forward."));
}

TEST_F(SingleCopy, ARefusedRequestIsLoggedWithItsReason) {
  tray_window_of_running_copy();
  // With posting made to fail, the simulated system's error number and text end up in the log
  // line.
  sim::world().posting_fails = true;
  bring_running_instance_forward(running);
  EXPECT_TRUE(logged("Could not ask the running copy to come forward: [WinError 5] Access is denied"));
}

// Held lock, no pid file, no window: the guard still refuses, writes no file, and logs the id as
// None.
TEST_F(SingleCopy, LockAloneStopsASecondCopyEvenWithoutAnAnsweringWindow) {
  hold_the_lock_elsewhere();
  EXPECT_FALSE(check_single_instance(false));
  EXPECT_FALSE(file_exists(pid_path()));
  EXPECT_TRUE(logged("Another copy of Room is already running (PID None) — exiting."));
  EXPECT_TRUE(logged("No running copy answered; nothing was brought forward."));
}

// Two spellings get the same lock name when they resolve to the same folder, whatever their case,
// separators, trailing slash, dot segments or relativity to the working directory. A parent
// segment stops at the drive root or UNC share, so the last case names a different folder.
TEST_F(SingleCopy, EachDataFolderHasItsOwnLockHoweverItIsWritten) {
  struct Case {
    std::string a, b;
    bool same;
  };
  const std::string here = std::filesystem::current_path().string();
  const Case cases[] = {
      {"C:\\Data", "C:\\Data\\", true},
      {"C:\\Data", "c:\\data", true},
      {"C:\\Data", "C:/Data/", true},
      {"C:\\Data", "C:\\\\Data\\.\\", true},
      {"C:\\Data", "C:\\Other\\..\\Data", true},
      {"C:\\Users\\Zoë\\Calmvault", "c:\\users\\ZOË\\calmvault", true},
      {"\\\\Server\\Share\\Data\\", "\\\\server\\share\\data", true},
      {"C:\\..\\Data", "C:\\Data", true},
      {"data", join_path(here, "data"), true},
      {"C:\\Data", "C:\\Data2", false},
      {"C:\\Data", "D:\\Data", false},
      {"\\\\server\\share\\..\\data", "\\\\server\\data", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(instance_lock_name(c.a) == instance_lock_name(c.b), c.same) << c.a << " and " << c.b;
  // With this folder's lock held, moving to another data folder still lets the guard pass, because
  // that folder's lock name differs.
  hold_the_lock_elsewhere();
  EXPECT_EQ(instance_lock_name("C:\\x").rfind("Local\\Calmvault.SingleInstance.", 0), 0u);
  // The name is the fixed prefix followed by exactly 32 characters, whatever the folder's length.
  EXPECT_EQ(instance_lock_name("C:\\x").size(), std::string("Local\\Calmvault.SingleInstance.").size() + 32);
  use_data_folder(join_path(temp_dir(), "elsewhere"));
  EXPECT_TRUE(check_single_instance(false));
}

// At exit the file is removed unless it names a live copy of this program other than the current
// process. The last call, made with no file present, must not fail.
TEST_F(SingleCopy, PidFileGoesAtExitUnlessAnotherLiveCopyOwnsIt) {
  struct Case {
    std::string content;
    bool kept;
  } cases[] = {
      {std::to_string(sim::world().pid), false},
      {"3000", true},   // the copy that won the race
      {"3008", false},  // nobody
      {"3004", false},  // another program
      {"garbage", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    write_text(pid_path(), c.content);
    forget_pid_file();
    EXPECT_EQ(file_exists(pid_path()), c.kept);
  }
  forget_pid_file();  // no file: nothing to do
}

// A second copy returns exit code 0 before a configuration file is written or the question window
// is built. It leaves the running copy's pid file as it was and never logs the start line.
TEST_F(SingleCopy, SecondCopyExitsBeforeReadingTheConfiguration) {
  tray_window_of_running_copy();
  write_text(pid_path(), "3000");
  EXPECT_EQ(run_hushden({}), 0);
  EXPECT_FALSE(file_exists(paths().CONFIG_PATH));
  EXPECT_FALSE(tk::window_exists(app().question_window));
  EXPECT_EQ(read_text(pid_path()), "3000");
  EXPECT_FALSE(logged("Past the single-copy check; starting."));
}

}  // namespace
}  // namespace hushden
