#include "base/worker.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "base/frame.h"
#include "base/log.h"
#include "base/ui_loop.h"

namespace hushden {

namespace {

// What a worker hands over, guarded by its own lock: done once the job ended,
// collected once its outcome went to the UI thread.
struct Record {
  std::mutex lock;
  bool done = false;
  bool failed = false;
  bool collected = false;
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

// A thread whose job ended waits this long for the next one before it ends: jobs
// often come one after another (start-up's chores, one icon after another), and
// every new thread costs its stacks and the system's bookkeeping for it.
constexpr auto IDLE_THREAD_WAIT = std::chrono::seconds(30);

// Jobs waiting for a thread that has none, and the threads waiting for a job. Never
// destroyed: a waiting thread may outlive everything else while the process exits.
struct Threads {
  std::mutex lock;
  std::condition_variable job_waiting;
  std::deque<std::function<void()>> queue;
  int waiting = 0;
};
Threads& threads() {
  static Threads* t = new Threads;
  return *t;
}

void serve(std::function<void()> job) {
  Threads& t = threads();
  for (;;) {
    job();
    job = nullptr;
    std::unique_lock<std::mutex> g(t.lock);
    ++t.waiting;
    const bool more = t.job_waiting.wait_for(g, IDLE_THREAD_WAIT, [&t] { return !t.queue.empty(); });
    --t.waiting;
    if (!more) return;
    job = std::move(t.queue.front());
    t.queue.pop_front();
  }
}

// Runs the job on a waiting thread, or on a new one when none waits; throws when no
// thread could be started.
void run_on_a_thread(std::function<void()> job) {
  Threads& t = threads();
  {
    std::lock_guard<std::mutex> g(t.lock);
    if (t.waiting > int(t.queue.size())) {
      t.queue.push_back(std::move(job));
      t.job_waiting.notify_one();
      return;
    }
  }
  std::thread(serve, std::move(job)).detach();
}

void run_on_ui_thread(const std::function<void()>& fn) {
  if (!fn) return;
  try {
    fn();
  } catch (...) {
    log_uncaught_error(std::current_exception());
  }
}

// On the UI thread: the outcome of an ended job handed over, once. False while the job
// still runs.
bool collect(const std::shared_ptr<Record>& record) {
  std::function<void()> outcome;
  {
    std::lock_guard<std::mutex> g(record->lock);
    if (!record->done) return false;
    if (record->collected) return true;
    record->collected = true;
    outcome = record->failed ? std::move(record->on_failure) : std::move(record->delivery);
    record->delivery = nullptr;
    record->on_failure = nullptr;
  }
  run_on_ui_thread(outcome);
  return true;
}

// The UI loop is asked to collect as the job ends, where it can be woken from the
// worker's thread; and looks every WORKER_COLLECT_INTERVAL_MS in any case.
void collect_when_done(std::shared_ptr<Record> record) {
  ui_loop_after(WORKER_COLLECT_INTERVAL_MS, [record] {
    if (!collect(record)) collect_when_done(record);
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
    run_on_a_thread([record, work = std::move(work)]() mutable {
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
      ui_loop_post([record] { collect(record); });
      std::lock_guard<std::mutex> g(running().lock);
      --running().count;
      running().ended.notify_all();
    });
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
