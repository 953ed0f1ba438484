/*
 * Tests the program's log file through its public calls. Records carry a local timestamp, and the
 * file rotates into numbered generations before it reaches LOG_MAX_BYTES. A refused rename leaves
 * the generations alone and is tried again on the next record. Records from several threads stay
 * whole, emptying drops the old generations, and logging into a missing folder stays silent. The
 * Log fixture reads files back, so each test compares the bytes on disk with what it logged, and
 * winlayer host refusals let a test hold a file open.
 */
#include <gtest/gtest.h>

#include <thread>

#include "base/log.h"
#include "base/paths.h"
#include "common/files.h"
#include "support/fixture.h"
#include "winlayer/host_refusals.h"
#include "winlayer/sim/sim.h"

namespace hushden {
namespace {

class Log : public testing::ProgramTest {
 protected:
  // Generation 0 is the live file; generation 2 is LOG_PATH + ".2".
  std::string log_path(int generation = 0) const {
    return generation ? paths().LOG_PATH + "." + std::to_string(generation) : paths().LOG_PATH;
  }
  // Counted from the text actually read, so the tests count whole records instead of assuming a
  // line-end length.
  long long size_of(const std::string& p) const { return static_cast<long long>(read_text(p).size()); }
};

TEST_F(Log, RecordsAreTimeStampedUtf8LinesWithTraces) {
  // The clock's 123999 microseconds appear as ",123", so milliseconds are cut off, not rounded up
  // to 124.
  sim::set_local_time(2026, 3, 2, 17, 40, 5, 123999);
  log_info("Écrire — 日本語");
  // The trace lines follow the stamped message as bare lines without a timestamp of their own.
  log_error("Uncaught error", "Traceback: line one\nline two");
  EXPECT_EQ(log_lines(), (std::vector<std::string>{"2026-03-02 17:40:05,123 Écrire — 日本語",
                                                   "2026-03-02 17:40:05,123 Uncaught error", "Traceback: line one",
                                                   "line two"}));
}

TEST_F(Log, RotatesBeforeReachingTheLimitAndKeepsTwoGenerations) {
  const std::string line(1000, 'x');
  // Fill room.log up to just under the limit, with whole records (a record's size
  // depends on the platform's line end).
  log_info(line);
  const long long record = size_of(log_path());
  // The most whole records that keep the file strictly under the limit; were the limit 10000 and a
  // record 1002 bytes, fit would be 9999 / 1002 = 9.
  const long long fit = (LOG_MAX_BYTES - 1) / record;
  for (long long i = 1; i < fit; ++i) log_info(line);
  EXPECT_EQ(size_of(log_path()), fit * record);
  EXPECT_FALSE(file_exists(log_path(1)));
  // This record would reach the limit, so the file rotates first: the full file becomes generation
  // 1 and the record starts a new live file.
  log_info("first of the new file");
  EXPECT_TRUE(file_exists(log_path(1)));
  EXPECT_EQ(size_of(log_path(1)), fit * record);
  EXPECT_EQ(log_messages(), std::vector<std::string>{"first of the new file"});

  // Two more rotations: the oldest generation goes, no fourth file appears.
  for (int round = 0; round < 2; ++round)
    for (long long i = 0; i <= fit; ++i) log_info(round == 0 ? std::string(1000, 'y') : std::string(1000, 'z'));
  // After two more rotations the x records have been pushed past generation 2 and dropped, which
  // the search at the end confirms.
  EXPECT_TRUE(file_exists(log_path(2)));
  EXPECT_FALSE(file_exists(log_path(3)));
  for (int g = 0; g <= 2; ++g) {
    EXPECT_LT(size_of(log_path(g)), LOG_MAX_BYTES);
    EXPECT_EQ(read_text(log_path(g)).find("xxxxxxxxxx"), std::string::npos) << "generation " << g;
  }
}

TEST_F(Log, ARotationWindowsRefusesKeepsTheGenerationsAndIsTriedAgain) {
  write_text(log_path(1), "older\n");
  write_text(log_path(2), "oldest\n");
  const std::string line(1000, 'x');
  log_info(line);
  const long long record = size_of(log_path());
  const long long fit = (LOG_MAX_BYTES - 1) / record;
  for (long long i = 1; i < fit; ++i) log_info(line);

  // Another program holds room.log open: every record that would rotate finds the
  // rename refused, keeps both generations and goes on the end of room.log.
  host_refusals().files_held_open.insert(log_path());
  // Each of these three records would rotate, but the rename is refused, so each is appended and
  // the file grows past the limit.
  for (int i = 0; i < 3; ++i) log_info(line);
  EXPECT_EQ(read_text(log_path(1)), "older\n");
  EXPECT_EQ(read_text(log_path(2)), "oldest\n");
  // The size is exactly fit + 3 records, so no error text was written into the log.
  EXPECT_EQ(size_of(log_path()), (fit + 3) * record) << "nothing but the records themselves was written";
  EXPECT_EQ(log_messages().size(), static_cast<size_t>(fit + 3));

  // Released: the very next record rotates, and the file is back under the limit.
  host_refusals().files_held_open.clear();
  log_info("first of the new file");
  EXPECT_EQ(log_messages(), std::vector<std::string>{"first of the new file"});
  EXPECT_EQ(size_of(log_path(1)), (fit + 3) * record);
  EXPECT_EQ(read_text(log_path(2)), "older\n");
  // The temporary ".rotating" name used while shifting generations must not be left behind.
  EXPECT_FALSE(file_exists(log_path() + ".rotating"));

  // room.log.1 held open instead: what moved goes back, the full file stays room.log
  // and waits its turn.
  for (long long size = size_of(log_path()); size + record < LOG_MAX_BYTES; size += record) log_info(line);
  const std::string gen1 = read_text(log_path(1)), gen2 = read_text(log_path(2));
  // With generation 1 held, the shift fails partway, and whatever had already moved is put back.
  host_refusals().files_held_open.insert(log_path(1));
  log_info(line);
  EXPECT_EQ(read_text(log_path(1)), gen1);
  EXPECT_EQ(read_text(log_path(2)), gen2);
  EXPECT_GE(size_of(log_path()), LOG_MAX_BYTES);
  EXPECT_FALSE(file_exists(log_path() + ".rotating"));
  host_refusals().files_held_open.clear();
  log_info("rotated");
  EXPECT_EQ(log_messages(), std::vector<std::string>{"rotated"});
  // Once released, the delayed rotation runs and the former generation 1 becomes generation 2.
  EXPECT_EQ(read_text(log_path(2)), gen1);
}

// 4 threads × 200 records = 800 messages; each must start with "thread ", so no record was split
// or mixed with another.
TEST_F(Log, WholeRecordsFromManyThreads) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < 200; ++i) log_info("thread " + std::to_string(t) + " record " + std::to_string(i));
    });
  for (auto& th : threads) th.join();
  auto msgs = log_messages();
  ASSERT_EQ(msgs.size(), 800u);
  for (auto& m : msgs) EXPECT_EQ(m.rfind("thread ", 0), 0u) << m;
}

TEST_F(Log, EmptyingKeepsTheFileOpenAndDeletesOldGenerations) {
  log_info("old");
  write_text(log_path(1), "older");
  write_text(log_path(2), "oldest");
  // The next record lands in the same live file as its only message, and both generations are
  // gone.
  empty_the_logs();
  log_info("History deleted at the person's request: 0 rows.");
  EXPECT_EQ(log_messages(), std::vector<std::string>{"History deleted at the person's request: 0 rows."});
  EXPECT_FALSE(file_exists(log_path(1)));
  EXPECT_FALSE(file_exists(log_path(2)));
  // Missing generations are skipped silently.
  empty_the_logs();
  // A second emptying with nothing to delete is no error and leaves the live file empty.
  EXPECT_TRUE(log_lines().empty());
}

TEST_F(Log, WithoutAFileRecordsGoNowhereButTheProgramRuns) {
  close_log();
  // setup_log reports false for a folder that does not exist; logging and emptying afterwards must
  // still return normally.
  EXPECT_FALSE(setup_log(join_path(join_path(temp_dir(), "no such folder"), "room.log")));
  log_info("still running");
  empty_the_logs();
  SUCCEED();
}

}  // namespace
}  // namespace hushden
