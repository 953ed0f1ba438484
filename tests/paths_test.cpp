/*
 * Checks how resolve_paths picks the data folder and the build mode, and how version_line words
 * the build. Each case builds a program folder under the temporary directory. A case is packaged
 * when that folder has an _internal subfolder and a development build when it does not. The case
 * then sets the simulated environment and reads the Paths that resolve_paths returns. The folder
 * and the environment must be in place before resolve_paths is called, because it reads both.
 */
#include <gtest/gtest.h>

#include "base/paths.h"
#include "base/version.h"
#include "common/files.h"
#include "support/fixture.h"
#include "winlayer/sim/sim.h"

namespace hushden {
namespace {

class DataFolder : public testing::ProgramTest {
 protected:
  std::string program_dir() const { return join_path(temp_dir(), "program"); }
  // The presence of _internal under the program folder is what makes FROZEN true and BUNDLE_DIR
  // point inside it.
  void make_packaged() const { make_folders(join_path(program_dir(), "_internal")); }
};

TEST_F(DataFolder, FollowsTheRulesInOrder) {
  const std::string local = join_path(temp_dir(), "local"), home = join_path(temp_dir(), "home"),
                    room = join_path(temp_dir(), "room");
  struct Case {
    const char* name;
    bool packaged;
    std::map<std::string, std::string> env;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"ROOM_HOME wins in the packaged build", true, {{"ROOM_HOME", room}, {"LOCALAPPDATA", local}}, room},
      {"ROOM_HOME wins in a development build", false, {{"ROOM_HOME", room}}, room},
      {"packaged: LOCALAPPDATA", true, {{"LOCALAPPDATA", local}, {"USERPROFILE", home}}, join_path(local, "Calmvault")},
      {"packaged: an empty ROOM_HOME is unset", true, {{"ROOM_HOME", ""}, {"LOCALAPPDATA", local}},
       join_path(local, "Calmvault")},
      {"packaged: no LOCALAPPDATA means the home folder", true, {{"USERPROFILE", home}}, join_path(home, "Calmvault")},
      {"packaged: an empty LOCALAPPDATA too", true, {{"LOCALAPPDATA", ""}, {"USERPROFILE", home}},
       join_path(home, "Calmvault")},
      {"development: the program's own folder", false, {{"LOCALAPPDATA", local}}, program_dir()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Removed before every case, so a packaged case does not leave the next case packaged.
    std::filesystem::remove_all(to_path(join_path(program_dir(), "_internal")));
    if (c.packaged) make_packaged();
    sim::world().environment = c.env;
    const Paths& p = resolve_paths();
    EXPECT_EQ(p.FROZEN, c.packaged);
    EXPECT_EQ(p.SCRIPT_DIR, c.expected);
    EXPECT_EQ(p.CONFIG_PATH, join_path(c.expected, "config.json"));
    EXPECT_EQ(p.LOG_PATH, join_path(c.expected, "room.log"));
    EXPECT_EQ(p.BUNDLE_DIR, c.packaged ? join_path(program_dir(), "_internal") : program_dir());
    // Only packaged cases check that resolving creates the chosen data folder; a development build
    // uses the program's own folder.
    if (c.packaged) { EXPECT_TRUE(folder_exists(c.expected)); }
  }
}

TEST_F(DataFolder, VersionLineNamesTheBuildAndItsStamp) {
  sim::world().environment = {{"ROOM_HOME", temp_dir()}};
  resolve_paths();
  EXPECT_EQ(version_line(), "1.1");  // the program file does not exist: no stamp
  // Once the simulated executable exists, version_line adds a stamp; the size check below fixes
  // the stamp's length without depending on its value.
  write_text(sim::world().executable_path, "MZ");
  std::string dev = version_line();
  EXPECT_EQ(dev.rfind("1.1 (from source, ", 0), 0u) << dev;
  EXPECT_EQ(dev.size(), std::string("1.1 (from source, 2026-03-02 17:40)").size());
  make_packaged();
  resolve_paths();
  std::string packaged = version_line();
  EXPECT_EQ(packaged.rfind("1.1 (built ", 0), 0u) << packaged;
  // substr(11) skips "1.1 (built " and substr(18) skips "1.1 (from source, ", so both wordings
  // must end in the same stamp and closing bracket.
  EXPECT_EQ(packaged.substr(11), dev.substr(18));
}

}  // namespace
}  // namespace hushden
