// Worker threads: a job runs on a background thread that never keeps the process
// alive and never touches a window, the configuration or the history's writes. Its
// result waits in a record of its own until a UI-loop timer, looking every 200 ms,
// collects it and hands it to the UI thread.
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

// Starts job on a worker thread. collect, when given, runs on the UI thread with the
// job's result, or with nothing when the job failed. Call on the UI thread. False
// when no thread could be started (the failure is logged; collect never runs).
template <class Job, class Result = std::invoke_result_t<Job>>
requires(!std::is_void_v<Result>) bool start_worker(const std::string& what, Job job,
                                                    std::function<void(std::optional<Result>)> collect = {}) {
  auto deliver = std::make_shared<std::function<void(std::optional<Result>)>>(std::move(collect));
  return detail::start_background_job(
      what,
      [job = std::move(job), deliver]() mutable -> std::function<void()> {
        auto result = std::make_shared<std::optional<Result>>(job());
        return [deliver, result] {
          if (*deliver) (*deliver)(std::move(*result));
        };
      },
      [deliver] {
        if (*deliver) (*deliver)(std::nullopt);
      });
}

// The same for a job without a result: collect gets true when it finished, false
// when it failed.
template <class Job>
requires std::is_void_v<std::invoke_result_t<Job>>
bool start_worker(const std::string& what, Job job, std::function<void(bool)> collect = {}) {
  auto deliver = std::make_shared<std::function<void(bool)>>(std::move(collect));
  return detail::start_background_job(
      what,
      [job = std::move(job), deliver]() mutable -> std::function<void()> {
        job();
        return [deliver] {
          if (*deliver) (*deliver)(true);
        };
      },
      [deliver] {
        if (*deliver) (*deliver)(false);
      });
}

// Waits until no worker thread runs any more, at most timeout_ms; true when none
// does (tests, and anything that must not leave a job half done).
bool wait_for_workers(int timeout_ms);
// How many worker threads run now.
int running_workers();

}  // namespace hushden
