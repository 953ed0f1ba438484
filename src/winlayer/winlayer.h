// The program's own thin layer over Windows. One header of plain functions; the
// backend (win32 or sim) is chosen at link time. Nothing here throws or logs: a call
// that Windows refuses answers empty, absent, false or 0 and the caller decides.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hushden {

// ---- clock: every reading of "now" in the program goes through these ----------
// Local wall-clock time as microseconds since 1970-01-01 00:00 *local* (no zone).
int64_t local_now_us();
// A monotonic millisecond count for timers and durations.
int64_t steady_now_ms();

// ---- the process itself ----------------------------------------------------------
// Value of an environment variable; absent when unset.
std::optional<std::string> env_var(const std::string& name);
// Full path of the running program's executable (UTF-8).
std::string own_executable_path();
uint32_t own_pid();
// The command-line arguments after the program's name, in UTF-8.
std::vector<std::string> program_arguments(int argc, char** argv);
// A crash nobody caught (an access violation, say) calls handler with a
// description before the process ends.
void set_crash_handler(void (*handler)(const std::string& description));

// ---- the Windows taskbar ----------------------------------------------------------
void set_windows_taskbar_visible(bool visible);
bool windows_taskbar_visible();
int get_windows_taskbar_height(int default_height = 56);

// ---- screens ------------------------------------------------------------------------
std::pair<int, int> screen_size();
bool is_remote_session();

// ---- host services: real files and digests on both backends ---------------------
// Writes bytes to path, flushes and forces them to disk before closing.
bool write_file_durably(const std::string& path, std::string_view bytes, std::string* error);
// Replaces target by source in one atomic rename (write-through on Windows).
bool replace_file_atomically(const std::string& source, const std::string& target, std::string* error);
// Copies a file keeping its timestamps.
bool copy_file_with_times(const std::string& source, const std::string& target, std::string* error);
// Last-modified time of a file in local microseconds (same scale as local_now_us).
std::optional<int64_t> file_modified_local_us(const std::string& path);
// Lower-case hexadecimal digests of bytes.
std::string sha256_hex(std::string_view bytes);
std::string md5_hex(std::string_view bytes);

}  // namespace hushden
