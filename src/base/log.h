// The program's one log: room.log in the data folder, rotating by size.
#pragma once

#include <exception>
#include <string>

namespace hushden {

constexpr long long LOG_MAX_BYTES = 5242880;
constexpr int LOG_BACKUP_COUNT = 2;

// Opens (appends to) the log file; false when it cannot be opened, in which case
// records go to the standard error stream only.
bool setup_log(const std::string& path);
// Closes the log file (tests and the very end of the process).
void close_log();

void log_info(const std::string& message);
void log_warning(const std::string& message);
// An error record: the message, then the trace lines.
void log_error(const std::string& message, const std::string& trace = {});

// The trace of a failure: its kind and description.
std::string describe_failure(std::exception_ptr failure);

// Empties room.log in place and deletes its older generations.
void empty_the_logs();

}  // namespace hushden
