// Worker threads: the job runs off the UI thread, its result reaches the UI thread
// only when the 200 ms collection finds it, and a job that throws is logged and
// leaves the program running.
#include "base/worker.h"

#include <gtest/gtest.h>

#include <thread>

#include "support/fixture.h"
#include "toolkit/headless/headless.h"

namespace hushden {
namespace {

class Worker : public testing::ProgramTest {};

TEST_F(Worker, HandsTheResultToTheUiThreadAtTheNextCollection) {
  const auto ui_thread = std::this_thread::get_id();
  std::thread::id job_thread, collect_thread;
  std::optional<int> got;
  int collections = 0;
  ASSERT_TRUE(start_worker(
      "Counting",
      [&] {
        job_thread = std::this_thread::get_id();
        return 42;
      },
      [&](std::optional<int> r) {
        collect_thread = std::this_thread::get_id();
        got = r;
        ++collections;
      }));
  ASSERT_TRUE(wait_for_workers(10000));
  EXPECT_NE(job_thread, ui_thread);
  tk::headless::advance(WORKER_COLLECT_INTERVAL_MS - 1);
  EXPECT_EQ(collections, 0);
  tk::headless::advance(1);
  EXPECT_EQ(collections, 1);
  EXPECT_EQ(got, 42);
  EXPECT_EQ(collect_thread, ui_thread);
  tk::headless::advance(10 * WORKER_COLLECT_INTERVAL_MS);
  EXPECT_EQ(collections, 1);
  EXPECT_EQ(tk::headless::pending_timers(), 0u);  // nothing left polling
}

// A thread whose job ended serves the next one; jobs that run at the same time still
// get threads of their own.
TEST_F(Worker, AThreadServesTheNextJobAndJobsAtOnceGetThreadsOfTheirOwn) {
  // Jobs one after another: a new thread for each would count one job on every
  // thread (threads left waiting by earlier tests may take some of them).
  static thread_local int jobs_here = 0;
  int most_on_one_thread = 0;
  for (int i = 0; i < 30; ++i) {
    start_worker("In turn", [&] { most_on_one_thread = std::max(most_on_one_thread, ++jobs_here); });
    ASSERT_TRUE(wait_for_workers(10000));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));  // the thread goes back to waiting
  }
  EXPECT_GE(most_on_one_thread, 2);

  // Two jobs that each wait for the other end well only when both run at once.
  std::atomic<int> arrived{0};
  auto meet = [&arrived] {
    ++arrived;
    for (int i = 0; i < 5000 && arrived < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return arrived.load() == 2;
  };
  std::vector<std::optional<bool>> met;
  for (const char* name : {"Meeting one", "Meeting two"})
    start_worker(name, meet, [&met](std::optional<bool> r) { met.push_back(r); });
  ASSERT_TRUE(wait_for_workers(10000));
  tk::headless::advance(WORKER_COLLECT_INTERVAL_MS);
  EXPECT_EQ(met, (std::vector<std::optional<bool>>{true, true}));
}

TEST_F(Worker, KeepsLookingUntilTheJobEnds) {
  std::atomic<bool> release{false};
  bool done = false;
  start_worker(
      "Waiting",
      [&] {
        while (!release) std::this_thread::yield();
      },
      [&](bool ok) { done = ok; });
  tk::headless::advance(5 * WORKER_COLLECT_INTERVAL_MS);
  EXPECT_FALSE(done);
  EXPECT_EQ(running_workers(), 1);
  release = true;
  ASSERT_TRUE(wait_for_workers(10000));
  tk::headless::advance(WORKER_COLLECT_INTERVAL_MS);
  EXPECT_TRUE(done);
}

TEST_F(Worker, AFailingJobIsLoggedAsUncaughtAndTheProgramGoesOn) {
  std::optional<std::optional<std::string>> failed_outcome;
  start_worker(
      "Breaking", []() -> std::string { throw std::runtime_error("the worker broke"); },
      [&](std::optional<std::string> r) { failed_outcome = r; });
  ASSERT_TRUE(wait_for_workers(10000));
  tk::headless::advance(WORKER_COLLECT_INTERVAL_MS);
  ASSERT_TRUE(failed_outcome.has_value());
  EXPECT_EQ(*failed_outcome, std::nullopt);
  auto msgs = log_messages();
  ASSERT_GE(msgs.size(), 2u);
  EXPECT_EQ(msgs[0], "Uncaught error");
  EXPECT_NE(msgs[1].find("the worker broke"), std::string::npos);

  // A collector that throws is logged the same way; later workers still run.
  start_worker(
      "Void", [] {}, [](bool) { throw std::logic_error("collector broke"); });
  bool later = false;
  start_worker(
      "Later", [] {}, [&](bool ok) { later = ok; });
  ASSERT_TRUE(wait_for_workers(10000));
  tk::headless::advance(WORKER_COLLECT_INTERVAL_MS);
  EXPECT_TRUE(later);
  msgs = log_messages();
  EXPECT_NE(std::find_if(msgs.begin(), msgs.end(),
                         [](const std::string& m) { return m.find("collector broke") != std::string::npos; }),
            msgs.end());
}

}  // namespace
}  // namespace hushden
