// The simulated Windows: icons of files, the shell's open operation, and child
// processes started without a console window.
#include "common/files.h"
#include "common/text.h"
#include "winlayer/sim/sim.h"
#include "winlayer/winlayer.h"

namespace hushden::sim {

namespace {

// Only ASCII A–Z are folded; other bytes, including UTF-8 sequences, pass unchanged, so keys built
// with this match case-insensitively for ASCII only.
std::string lower_ascii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// Cuts after the last backslash or slash; with neither, the whole path comes back, and a trailing
// separator gives an empty name.
std::string last_part(const std::string& path) {
  size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// A program the shell opened starts as a process of that name (its windows are the
// test's to add: a real app shows them later, never at once).
void start_program(const std::string& path) {
  // Only paths ending in ".exe" (any ASCII case) add a process, named by the lowercased file name:
  // "C:\Apps\Word.EXE" becomes "word.exe". Documents and folders start nothing.
  if (lower_ascii(path).ends_with(".exe")) add_process(lower_ascii(last_part(path)), {.executable_path = path});
}

// The path registered under App Paths for a name ("winword" or "winword.exe"),
// current user first, as the shell looks it up.
std::optional<std::string> app_paths_entry(const std::string& name) {
  // The ".exe" test uses the lowercased name, but an appended suffix keeps the name's own case;
  // key_id lowercases the key later anyway.
  std::string file = lower_ascii(name).ends_with(".exe") ? name : name + ".exe";
  // The current user's hive wins; the machine hive is read only when that key is missing, denied
  // or has no default text.
  for (RegistryHive hive : {RegistryHive::CURRENT_USER, RegistryHive::LOCAL_MACHINE}) {
    RegistryKey key = open_registry_key(hive, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\" + file);
    if (!key) continue;
    // The empty value name reads the key's default value.
    if (auto path = registry_text(key, "")) return *path;
  }
  return std::nullopt;
}

}  // namespace

void set_file_icon(const std::string& path, Rgba colour, int size) {
  // A size×size square of one colour, 4 bytes per pixel; it replaces any earlier icon stored under
  // the same lowercased path.
  IconPixels px{size, size, std::vector<uint8_t>(size_t(size) * size * 4)};
  for (size_t i = 0; i < px.rgba.size(); i += 4) {
    px.rgba[i] = colour.r;
    px.rgba[i + 1] = colour.g;
    px.rgba[i + 2] = colour.b;
    px.rgba[i + 3] = colour.a;
  }
  world().file_icons[lower_ascii(path)] = std::move(px);
}

}  // namespace hushden::sim

namespace hushden {

using sim::world;

std::optional<IconPixels> exe_icon_pixels(const std::string& path, int size) {
  auto it = world().file_icons.find(sim::lower_ascii(path));
  // An icon is given only for a positive size, a stored icon and a file that still exists on disk.
  if (size <= 0 || it == world().file_icons.end() || !file_exists(path)) return std::nullopt;
  // Drawn stretched to the size asked for (nearest pixel: the simulated icons are
  // plain squares).
  const IconPixels& icon = it->second;
  IconPixels out{size, size, std::vector<uint8_t>(size_t(size) * size * 4)};
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // Nearest pixel: source row y*height/size and column x*width/size. Stretching a 16-pixel
      // icon to 32, x=31 reads column 31*16/32=15, which stays inside the source because x<size.
      const uint8_t* from = &icon.rgba[(size_t(y * icon.height / size) * icon.width + x * icon.width / size) * 4];
      std::copy(from, from + 4, &out.rgba[(size_t(y) * size + x) * 4]);
    }
  return out;
}

bool shell_open(const std::string& target, std::string* error) {
  auto refuse = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (holds_nul(target)) return refuse(std::string(HOLDS_A_NUL));
  // The request is recorded before any outcome is chosen, so tests see refused attempts too; only
  // strings holding a NUL go unrecorded.
  world().requests.push_back("ShellExecuteExW " + target);
  const std::string no_association =
      "[WinError 1155] No application is associated with the specified file for this operation";
  const std::string apps_folder = "shell:appsfolder\\";
  // The prefix is matched in any ASCII case, but the app id after it must match a stored id
  // exactly.
  if (sim::lower_ascii(target).starts_with(apps_folder)) {
    if (world().store_app_ids.count(target.substr(apps_folder.size()))) return true;
    return refuse(no_association);
  }
  size_t colon = target.find(':');
  // One letter before the colon is a drive, not a scheme.
  if (colon != std::string::npos && colon > 1) {
    if (world().shell_schemes.count(target.substr(0, colon))) return true;
    return refuse(no_association);
  }
  // An existing file or folder succeeds; only an .exe among them adds a process.
  if (is_absolute_path(target)) {
    if (!file_exists(target) && !folder_exists(target))
      return refuse("[WinError 2] The system cannot find the file specified");
    sim::start_program(target);
    return true;
  }
  // A bare name: the shell's App Paths registrations (not the PATH, which is the
  // caller's own search).
  if (target.find_first_of("\\/") == std::string::npos)
    if (auto path = sim::app_paths_entry(target); path && file_exists(*path)) {
      sim::start_program(*path);
      return true;
    }
  return refuse("[WinError 2] The system cannot find the file specified");
}

bool start_process_without_console(const std::string& command_line, std::string* error) {
  if (holds_nul(command_line)) {
    if (error) *error = std::string(HOLDS_A_NUL);
    return false;
  }
  // Recorded even when creation then fails, so tests can check what was attempted.
  world().requests.push_back("CreateProcessW " + command_line);
  if (world().process_creation_fails) {
    if (error) *error = "[WinError 2] The system cannot find the file specified";
    return false;
  }
  return true;
}

std::optional<ChildResult> run_hidden_process_with_code(const std::string& program,
                                                        const std::vector<std::string>& arguments,
                                                        const std::vector<std::pair<std::string, std::string>>& extra,
                                                        int timeout_ms, std::string* error) {
  if (holds_nul(program, arguments, extra)) {
    if (error) *error = std::string(HOLDS_A_NUL);
    return std::nullopt;
  }
  sim::ChildRun run{program, arguments, extra};
  // Every run that passes the NUL check is recorded before its outcome is decided.
  world().child_runs.push_back(run);
  // Without a child_answer function every run fails as if the program were missing; its output is
  // the answer text.
  std::optional<std::string> answer = world().child_answer ? world().child_answer(run) : std::nullopt;
  if (!answer) {
    if (error) *error = "[WinError 2] The system cannot find the file specified";
    return std::nullopt;
  }
  // The timeout is checked after the answer and reported in whole seconds, so 1500 ms reads "timed
  // out after 1 seconds".
  if (world().child_run_ms > timeout_ms) {
    if (error) *error = "timed out after " + std::to_string(timeout_ms / 1000) + " seconds";
    return std::nullopt;
  }
  // Without their functions the exit code is 0 and the error output empty.
  return ChildResult{world().child_exit_code ? world().child_exit_code(run) : 0, std::move(*answer),
                     world().child_error_output ? world().child_error_output(run) : std::string()};
}

bool start_detached_process(const std::string& command_line, std::string* error) {
  world().requests.push_back("CreateProcessW detached " + command_line);
  if (world().process_creation_fails) {
    if (error) *error = "[WinError 2] The system cannot find the file specified";
    return false;
  }
  return true;
}

bool start_watchdog(const std::string& program, WindowHandle strip, const std::string& log_path, std::string* error) {
  // Stopping first keeps at most one watchdog, and a stop is recorded even when the new start then
  // fails.
  stop_watchdog();
  // Recorded before the NUL check, so even refused programs appear in the requests.
  world().requests.push_back("CreateProcessW watchdog " + program);
  if (holds_nul(program) || holds_nul(log_path)) {
    if (error) *error = std::string(HOLDS_A_NUL);
    return false;
  }
  if (world().process_creation_fails) {
    if (error) *error = "[WinError 2] The system cannot find the file specified";
    return false;
  }
  // The held program, strip window and log path are what tests inspect afterwards.
  world().watchdog = sim::Watchdog{program, strip, log_path};
  return true;
}

void stop_watchdog() {
  // Without a running watchdog nothing is recorded, so no SetEvent appears.
  if (!world().watchdog) return;
  world().requests.push_back("SetEvent watchdog");
  world().watchdog.reset();
}

}  // namespace hushden
