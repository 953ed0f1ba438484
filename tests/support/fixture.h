// A clean program for every test: a fresh simulated Windows, a headless toolkit
// with no windows or timers, an empty temporary data folder and default settings.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hushden::testing {

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A fresh folder for this test (removed afterwards).
  std::string temp_dir() const { return dir_; }
  std::string file(const std::string& name) const;
  // Points ROOM_HOME at the test's folder and resolves the paths.
  void use_data_folder(const std::string& folder);
  // The log's lines so far.
  std::vector<std::string> log_lines() const;
  // The log's messages (the time stamp cut off).
  std::vector<std::string> log_messages() const;
  void write_text(const std::string& path, const std::string& text) const;
  std::string read_text(const std::string& path) const;

 private:
  std::string dir_;
};

// A clean program with its windows built (withdrawn but for the question window), an
// empty history and no session.
class RoomTest : public ProgramTest {
 protected:
  void SetUp() override;
  void TearDown() override;
};

}  // namespace hushden::testing
