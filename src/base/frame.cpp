/*
 * Keeps one process-wide list of named exit duties behind a recursive lock and runs them
 * last-registered first, each through attempt, so a throwing duty is logged and the rest still
 * run.
 */
#include "base/frame.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "base/log.h"

namespace hushden {

namespace {
struct Duty {
  std::string name;
  std::function<void()> run;
};
struct Duties {
  std::recursive_mutex lock;
  std::vector<Duty> list;
};
Duties& duties() {
  static Duties d;
  return d;
}
}  // namespace

void log_uncaught_error(std::exception_ptr failure) {
  std::string trace = describe_failure(failure);
  log_error("Uncaught error", trace);
  std::fprintf(stderr, "Uncaught error\n%s\n", trace.c_str());
}

void register_exit_duty(const std::string& name, std::function<void()> duty) {
  std::lock_guard<std::recursive_mutex> g(duties().lock);
  duties().list.push_back({name, std::move(duty)});
}

void run_exit_duties() {
  std::vector<Duty> list;
  {
    std::lock_guard<std::recursive_mutex> g(duties().lock);
    // Swapped out under the lock and run outside it: duties registered meanwhile wait for a later
    // call, and a second call never reruns these.
    list.swap(duties().list);
  }
  for (auto it = list.rbegin(); it != list.rend(); ++it) attempt(it->name, it->run);
}

void forget_exit_duties() {
  std::lock_guard<std::recursive_mutex> g(duties().lock);
  duties().list.clear();
}

}  // namespace hushden
