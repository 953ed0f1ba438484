// Worker threads: a job runs on a background thread that never keeps the process
// alive and never touches a window, the configuration or the history's writes (a
// thread whose job ended waits a while to serve the next job rather than ending). Its
// result waits in a record of its own until the UI loop collects it and hands it to
// the UI thread: at once where the loop can be woken from another thread (the native
// loop), else at a UI-loop timer's look, every 200 ms.
//
// A job that fails is logged as "Uncaught error" with its trace, like a failing UI
// callback, and the program goes on; its collector then gets no result.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace hushden {

constexpr int WORKER_COLLECT_INTERVAL_MS = 200;

namespace detail {
// Runs work on a new background thread. work answers what the UI thread is to run
// at collection; when work fails, failed runs there instead. False (logged) when no
// thread could be started.
bool start_background_job(const std::string& what, std::function<std::function<void()>()> work,
                          std::function<void()> failed);
}  // namespace detail

// What receives a job's outcome on the UI thread: the result, or nothing when the job
// failed; for a job without a result, true when it finished and false when it failed.
template <class Result>
struct WorkerCollector {
  using type = std::function<void(std::optional<Result>)>;
};
template <>
struct WorkerCollector<void> {
  using type = std::function<void(bool)>;
};

// Starts job on a worker thread; collect, when given, runs on the UI thread with its
// outcome. Call on the UI thread. False when no thread could be started (the failure
// is logged; collect never runs).
template <class Job, class Result = std::invoke_result_t<Job>>
bool start_worker(const std::string& what, Job job, typename WorkerCollector<Result>::type collect = {}) {
  auto deliver = std::make_shared<typename WorkerCollector<Result>::type>(std::move(collect));
  return detail::start_background_job(
      what,
      [job = std::move(job), deliver]() mutable -> std::function<void()> {
        if constexpr (std::is_void_v<Result>) {
          job();
          return [deliver] {
            if (*deliver) (*deliver)(true);
          };
        } else {
          auto result = std::make_shared<std::optional<Result>>(job());
          return [deliver, result] {
            if (*deliver) (*deliver)(std::move(*result));
          };
        }
      },
      [deliver] {
        if (!*deliver) return;
        if constexpr (std::is_void_v<Result>)
          (*deliver)(false);
        else
          (*deliver)(std::nullopt);
      });
}

// Waits until no worker thread runs any more, at most timeout_ms; true when none
// does (tests, and anything that must not leave a job half done).
bool wait_for_workers(int timeout_ms);
// How many worker threads run now.
int running_workers();

}  // namespace hushden
