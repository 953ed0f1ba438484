/*
 * Routes std::terminate and crashes to the log and the exit duties; a terminate then ends the
 * process with code 1, skipping static destructors.
 */
#include "app/error_hooks.h"

#include <cstdlib>
#include <exception>

#include "base/frame.h"
#include "base/log.h"
#include "winlayer/winlayer.h"

namespace hushden {

static void on_terminate() {
  log_uncaught_error(std::current_exception());
  run_exit_duties();
  std::_Exit(1);
}

void install_error_hooks() {
  std::set_terminate(on_terminate);
  set_crash_handler([](const std::string& description) {
    log_error("Uncaught error", "Crash: " + description);
    run_exit_duties();
  });
}

}  // namespace hushden
