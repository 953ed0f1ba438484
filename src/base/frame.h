// The guarded call, the record of a failure nobody caught, and the exit duties.
#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>

#include "base/log.h"

namespace hushden {

// Logs a failure as "Uncaught error" with its trace (also to standard error).
void log_uncaught_error(std::exception_ptr failure);

// Runs job; a failure is logged as "{what} failed" plus the uncaught-error record
// and answers no result, so the caller goes on.
template <class Job>
auto attempt(const std::string& what, Job&& job) {
  using R = std::invoke_result_t<Job>;
  if constexpr (std::is_void_v<R>) {
    try {
      job();
      return true;
    } catch (...) {
      log_error(what + " failed");
      log_uncaught_error(std::current_exception());
      return false;
    }
  } else {
    try {
      return std::optional<R>(job());
    } catch (...) {
      log_error(what + " failed");
      log_uncaught_error(std::current_exception());
      return std::optional<R>();
    }
  }
}

// Exit duties run once, in reverse order of registration, when the process ends.
void register_exit_duty(const std::string& name, std::function<void()> duty);
void run_exit_duties();
// Forgets the duties without running them (tests).
void forget_exit_duties();

}  // namespace hushden
