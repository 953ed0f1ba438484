// The copy of this program that room.pid names.
#include "tray/instance.h"

#include <charconv>

#include "base/paths.h"
#include "common/files.h"
#include "common/utf8.h"

namespace hushden {

std::optional<ProcessId> recorded_instance_pid() {
  auto text = read_file(paths().PID_PATH);
  if (!text) return std::nullopt;
  std::string digits = utf8::trim(*text);
  ProcessId pid = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  if (pid == own_pid()) return std::nullopt;
  // A stale file whose number now belongs to some other program does not count.
  auto name = process_name(pid);
  if (!name) return std::nullopt;
  return *name == utf8::lower(file_name_of(own_executable_path())) ? std::optional<ProcessId>(pid) : std::nullopt;
}

}  // namespace hushden
