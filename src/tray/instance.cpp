/*
 * Keeps one copy of the program per data folder with two guards: a named lock built from the data
 * folder's path, and room.pid naming the running process. check_single_instance reads room.pid and
 * claims the lock; failing either guard, it logs, maybe asks the running copy forward, and returns
 * false, while the winner writes its own pid. recorded_instance_pid ignores its own pid, dead
 * processes and pids now held by a differently named program, and forget_pid_file deletes the file
 * only after that same check.
 */
#include "tray/instance.h"

#include <cstdint>
#include <cstdio>

#include "base/log.h"
#include "base/paths.h"
#include "common/files.h"
#include "common/md5.h"
#include "common/utf8.h"

namespace hushden {

namespace {

// room.pid's number: decimal digits only (after trimming), of a possible process id.
std::optional<ProcessId> pid_in(const std::string& text) {
  std::string digits = utf8::trim(text);
  // Ten digits bound the loop so the sum cannot overflow uint64_t; "4294967296" passes here but is
  // refused below as above UINT32_MAX.
  if (digits.empty() || digits.size() > 10) return std::nullopt;
  uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  if (value == 0 || value > UINT32_MAX) return std::nullopt;
  return static_cast<ProcessId>(value);
}

std::string own_program_name() { return utf8::lower(file_name_of(own_executable_path())); }

}  // namespace

std::optional<ProcessId> recorded_instance_pid() {
  std::optional<std::string> text = read_file(paths().PID_PATH);
  if (!text) return std::nullopt;
  std::optional<ProcessId> pid = pid_in(*text);
  if (!pid || *pid == own_pid() || !process_alive(*pid)) return std::nullopt;
  // A number that now belongs to another program is a stale file.
  std::optional<std::string> name = process_name(*pid);
  if (!name || utf8::lower(*name) != own_program_name()) return std::nullopt;
  return pid;
}

std::string instance_lock_name(const std::string& data_folder) {
  return INSTANCE_LOCK_PREFIX + md5_hex(path_identity(data_folder));
}

bool check_single_instance(bool launched_at_login) {
  std::optional<ProcessId> running = recorded_instance_pid();
  // The lock is claimed even when room.pid already names a live copy, so both guards are always
  // consulted.
  bool claimed = claim_single_instance(instance_lock_name(paths().SCRIPT_DIR));
  // A true claim with a recorded live copy still refuses, since claim_single_instance also answers
  // true when the lock cannot be created.
  if (!claimed || running) {
    log_info("Another copy of Room is already running (PID " + (running ? std::to_string(*running) : "None") +
             ") — exiting.");
    if (!launched_at_login) bring_running_instance_forward(running);
    return false;
  }
  std::FILE* f = open_file(paths().PID_PATH, "wb");
  std::string digits = std::to_string(own_pid());
  bool written = f && std::fwrite(digits.data(), 1, digits.size(), f) == digits.size();
  // A failed close counts as an unwritten file, yet the copy still runs: only the log notes it.
  if (f && std::fclose(f) != 0) written = false;
  if (!written) log_info("Could not write room.pid.");
  return true;
}

void bring_running_instance_forward(std::optional<ProcessId> running) {
  if (running) allow_set_foreground(*running);
  std::string error;
  // An empty error after a failed post means no tray window was found, which is logged as no
  // answer rather than as a warning.
  if (post_to_window_of_class(TRAY_WINDOW_CLASS, BRING_FORWARD_MSG, &error))
    log_info("Asked the running copy (PID " + (running ? std::to_string(*running) : "None") + ") to come forward.");
  else if (!error.empty())
    log_warning("Could not ask the running copy to come forward: " + error);
  else
    log_info("No running copy answered; nothing was brought forward.");
}

void forget_pid_file() {
  // Another live copy's file stays: a copy that lost the race never deletes it.
  if (recorded_instance_pid()) return;
  if (file_exists(paths().PID_PATH)) remove_file(paths().PID_PATH);
}

}  // namespace hushden
