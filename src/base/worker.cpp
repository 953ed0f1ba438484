#include "base/worker.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "base/frame.h"
#include "base/log.h"
#include "base/ui_loop.h"

namespace hushden {

namespace {

// What a worker hands over, guarded by its own lock: done once the job ended.
struct Record {
  std::mutex lock;
  bool done = false;
  bool failed = false;
  std::function<void()> delivery;
  std::function<void()> on_failure;
};

// The count of running workers. Never destroyed: a worker may still end while the
// process exits.
struct Running {
  std::mutex lock;
  std::condition_variable ended;
  int count = 0;
};
Running& running() {
  static Running* r = new Running;
  return *r;
}

void run_on_ui_thread(const std::function<void()>& fn) {
  if (!fn) return;
  try {
    fn();
  } catch (...) {
    log_uncaught_error(std::current_exception());
  }
}

// Looks at the record every WORKER_COLLECT_INTERVAL_MS until the job ended, then
// hands its outcome to the UI thread.
void collect_when_done(std::shared_ptr<Record> record) {
  ui_loop_after(WORKER_COLLECT_INTERVAL_MS, [record] {
    std::function<void()> outcome;
    {
      std::lock_guard<std::mutex> g(record->lock);
      if (!record->done) {
        collect_when_done(record);
        return;
      }
      outcome = record->failed ? std::move(record->on_failure) : std::move(record->delivery);
      record->delivery = nullptr;
      record->on_failure = nullptr;
    }
    run_on_ui_thread(outcome);
  });
}

}  // namespace

namespace detail {

bool start_background_job(const std::string& what, std::function<std::function<void()>()> work,
                          std::function<void()> failed) {
  auto record = std::make_shared<Record>();
  record->on_failure = std::move(failed);
  {
    std::lock_guard<std::mutex> g(running().lock);
    ++running().count;
  }
  try {
    std::thread([record, work = std::move(work)]() mutable {
      std::function<void()> delivery;
      bool failed = false;
      try {
        delivery = work();
      } catch (...) {
        failed = true;
        log_uncaught_error(std::current_exception());
      }
      work = nullptr;  // the job's captures go with the thread, not with the UI loop
      {
        std::lock_guard<std::mutex> g(record->lock);
        record->delivery = std::move(delivery);
        record->failed = failed;
        record->done = true;
      }
      std::lock_guard<std::mutex> g(running().lock);
      --running().count;
      running().ended.notify_all();
    }).detach();
  } catch (...) {
    {
      std::lock_guard<std::mutex> g(running().lock);
      --running().count;
    }
    log_error("Could not start a worker for " + what);
    log_uncaught_error(std::current_exception());
    return false;
  }
  collect_when_done(record);
  return true;
}

}  // namespace detail

bool wait_for_workers(int timeout_ms) {
  std::unique_lock<std::mutex> g(running().lock);
  return running().ended.wait_for(g, std::chrono::milliseconds(timeout_ms), [] { return running().count == 0; });
}

int running_workers() {
  std::lock_guard<std::mutex> g(running().lock);
  return running().count;
}

}  // namespace hushden
