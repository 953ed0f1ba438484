/*
 * Puts the program's presence on Windows and takes it off again. It manages shortcut files in the
 * Start menu, Startup and desktop folders, and a logon task registered through schtasks.exe from a
 * UTF-16 XML definition written to a temporary file. It also writes a listing under the current
 * user's uninstall registry key, and starts a detached cmd.exe run that deletes the program's own
 * files after it exits. The helpers in the anonymous namespace escape and unescape XML, read the
 * task's command back out of schtasks output, and build unique temporary names. Failures are
 * logged, then answered as false, nullopt or "failed".
 */
#include "install/startup.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "base/log.h"
#include "base/paths.h"
#include "common/files.h"
#include "common/text.h"
#include "common/utf8.h"
#include "winlayer/winlayer.h"

namespace hushden {

namespace {

// An unset variable and a set but empty one both come back as "".
std::string env_or_empty(const char* name) { return env_var(name).value_or(""); }

// Escapes only &, < and >, which is enough for text inside an element; for example "a&b<c" becomes
// "a&amp;b&lt;c". Quotes pass through unchanged.
std::string xml_escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else out += c;
  }
  return out;
}

std::string xml_unescaped(const std::string& text) {
  // Each match consumes its entity, so "&amp;lt;" becomes "&lt;" and not "<": after &amp; is
  // replaced, the index has already moved past the "lt;".
  static const std::pair<const char*, char> entities[] = {
      {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}, {"&amp;", '&'}};
  std::string out;
  // An '&' that starts none of the five entities, such as one in "&#65;", is copied as a plain
  // character.
  for (size_t i = 0; i < text.size();) {
    bool replaced = false;
    if (text[i] == '&')
      for (auto [entity, c] : entities)
        if (text.compare(i, std::char_traits<char>::length(entity), entity) == 0) {
          out += c;
          i += std::char_traits<char>::length(entity);
          replaced = true;
          break;
        }
    if (!replaced) out += text[i++];
  }
  return out;
}

// The first text between <Command> and </Command>, trimmed and unescaped.
std::optional<std::string> command_in(const std::string& xml) {
  size_t open = xml.find("<Command>");
  if (open == std::string::npos) return std::nullopt;
  // 9 is the length of "<Command>", so open now points at the first character of the command text.
  open += 9;
  size_t close = xml.find("</Command>", open);
  if (close == std::string::npos) return std::nullopt;
  // Trimming happens before unescaping, and a command that is empty or only white space counts as
  // absent.
  std::string command = xml_unescaped(utf8::trim(xml.substr(open, close - open)));
  if (command.empty()) return std::nullopt;
  return command;
}

std::string the_user_id() {
  std::string domain = env_or_empty("USERDOMAIN"), user = env_or_empty("USERNAME");
  return domain.empty() ? user : domain + "\\" + user;
}

// The process id, the steady clock in milliseconds and a per-process counter keep names distinct
// across runs and across calls in one run. The TEMP variable is used when the filesystem call
// fails or answers nothing.
std::string temporary_task_file() {
  std::error_code ec;
  std::string folder = path_text(std::filesystem::temp_directory_path(ec));
  if (ec || folder.empty()) folder = env_or_empty("TEMP");
  static int counter = 0;
  return join_path(folder, "room-task-" + std::to_string(own_pid()) + "-" + std::to_string(steady_now_ms()) + "-" +
                               std::to_string(++counter) + ".xml");
}

// Text that cmd.exe would read as more than a path between double quotes.
bool unsafe_for_cmd(const std::string& path) {
  // Rejects the double quote, '%' (which cmd.exe expands) and every byte below 0x20. Every other
  // character passes.
  for (char c : path)
    if (c == '"' || c == '%' || static_cast<unsigned char>(c) < 0x20) return true;
  return false;
}

}  // namespace

bool same_path(const std::string& a, const std::string& b) {
  // White space around either path is ignored before the comparison.
  return path_identity(utf8::trim(a)) == path_identity(utf8::trim(b));
}

bool is_administrator() {
  std::string error;
  // When the answer can't be had, the account is treated as not an administrator, and the reason
  // is logged.
  if (std::optional<bool> administrator = account_is_administrator(&error)) return *administrator;
  log_warning("Could not tell whether this account is an administrator: " + error);
  return false;
}

// ---- shortcuts ---------------------------------------------------------------------------

bool create_shortcut(const std::string& path, const std::string& target, const std::string& arguments,
                     const std::string& description) {
  std::string error;
  // Windows would cut a property short at a NUL.
  for (const std::string* part : {&path, &target, &arguments, &description})
    if (part->find('\0') != std::string::npos) {
      log_warning("Could not create the shortcut " + hushden::quoted(path) + ": a NUL character in its properties");
      return false;
    }
  // The parent folder is made first, so that a shortcut can go into a Start menu folder that
  // doesn't exist yet.
  if (!make_folders(parent_folder(path), &error)) {
    log_warning("Could not create the shortcut " + path + ": " + error);
    return false;
  }
  // The working folder is the target's folder, and the icon is taken from the target at index 0.
  ShellLink link{path, target, arguments, parent_folder(target), target, 0, description};
  if (!write_shell_link(link, &error)) {
    // The error text is cut to 300 characters before it is logged.
    log_warning("Could not create the shortcut " + path + ": " + error.substr(0, 300));
    return false;
  }
  // A successful write is confirmed by the file's presence on disk.
  if (!file_exists(path)) {
    log_warning("Could not create the shortcut " + path + ": the file is not there afterwards");
    return false;
  }
  return true;
}

// Answers false both when there is no file and when deletion fails; nothing is logged here.
bool remove_shortcut(const std::string& path) { return file_exists(path) && remove_file(path); }

std::string programs_folder() {
  std::string roaming = env_or_empty("APPDATA");
  // Without APPDATA, falls back to home\AppData\Roaming.
  if (roaming.empty()) roaming = join_path(join_path(home_folder(), "AppData"), "Roaming");
  std::string folder = roaming;
  for (const char* part : {"Microsoft", "Windows", "Start Menu", "Programs"}) folder = join_path(folder, part);
  return folder;
}

std::string start_menu_shortcut_path() { return join_path(programs_folder(), std::string(APP_NAME) + ".lnk"); }
std::string startup_shortcut_path() {
  return join_path(join_path(programs_folder(), "Startup"), std::string(APP_NAME) + ".lnk");
}
bool startup_shortcut_exists() { return file_exists(startup_shortcut_path()); }
bool remove_startup_shortcut() { return remove_shortcut(startup_shortcut_path()); }

bool add_startup_shortcut(const std::string& executable) {
  // The Startup shortcut runs the executable with LOGIN_ARGUMENT, the same argument the logon task
  // passes.
  return create_shortcut(startup_shortcut_path(), executable, LOGIN_ARGUMENT, STARTUP_SHORTCUT_DESCRIPTION);
}

std::string desktop_folder() {
  std::string error;
  if (auto folder = desktop_folder_path(&error)) return *folder;
  log_warning("Could not ask Windows where the desktop is: " + error);
  // Falls back to home\Desktop when Windows can't be asked.
  return join_path(home_folder(), "Desktop");
}

std::string desktop_shortcut_path() { return join_path(desktop_folder(), std::string(APP_NAME) + ".lnk"); }

// ---- the logon task ------------------------------------------------------------------------

std::string login_task_definition(const std::string& executable) {
  // Escaped once and used both in the trigger and in the principal.
  const std::string user = xml_escaped(the_user_id());
  // The declared UTF-16 encoding matches the bytes create_login_task writes, and lines end in
  // CRLF. IgnoreNew stops a second instance from starting while one is running. PT0S removes the
  // time limit, and LeastPrivilege runs the program without elevation.
  return "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n"
         "<Task version=\"1.2\" xmlns=\"http://schemas.microsoft.com/windows/2004/02/mit/task\">\r\n"
         "  <RegistrationInfo>\r\n"
         "    <Description>" + xml_escaped(TASK_DESCRIPTION) + "</Description>\r\n"
         "  </RegistrationInfo>\r\n"
         "  <Triggers>\r\n"
         "    <LogonTrigger>\r\n"
         "      <Enabled>true</Enabled>\r\n"
         "      <UserId>" + user + "</UserId>\r\n"
         "    </LogonTrigger>\r\n"
         "  </Triggers>\r\n"
         "  <Principals>\r\n"
         "    <Principal id=\"Author\">\r\n"
         "      <UserId>" + user + "</UserId>\r\n"
         "      <LogonType>InteractiveToken</LogonType>\r\n"
         "      <RunLevel>LeastPrivilege</RunLevel>\r\n"
         "    </Principal>\r\n"
         "  </Principals>\r\n"
         "  <Settings>\r\n"
         "    <MultipleInstancesPolicy>IgnoreNew</MultipleInstancesPolicy>\r\n"
         "    <DisallowStartIfOnBatteries>false</DisallowStartIfOnBatteries>\r\n"
         "    <StopIfGoingOnBatteries>false</StopIfGoingOnBatteries>\r\n"
         "    <ExecutionTimeLimit>PT0S</ExecutionTimeLimit>\r\n"
         "    <Priority>4</Priority>\r\n"
         "    <Enabled>true</Enabled>\r\n"
         "  </Settings>\r\n"
         "  <Actions Context=\"Author\">\r\n"
         "    <Exec>\r\n"
         "      <Command>" + xml_escaped(executable) + "</Command>\r\n"
         "      <Arguments>" + xml_escaped(LOGIN_ARGUMENT) + "</Arguments>\r\n"
         "    </Exec>\r\n"
         "  </Actions>\r\n"
         "</Task>\r\n";
}

std::string create_login_task(const std::string& executable) {
  // Starts as "failed", so that a failed write of the definition reports "failed".
  std::string outcome = "failed";
  const std::string file = temporary_task_file();
  std::string error;
  // FF FE is the UTF-16 little-endian byte order mark that goes in front of the definition.
  if (!write_file_durably(file, "\xFF\xFE" + utf8::to_utf16le(login_task_definition(executable)), &error)) {
    log_warning("Could not write the login task's definition: " + error);
  } else {
    // The parameters are ours alone: the task's name and a path Windows chose.
    const std::string parameters = "/Create /TN \"" + std::string(TASK_NAME) + "\" /XML \"" + file + "\" /F";
    // Each of the three ElevatedRun outcomes maps to its own answer; "declined" means the
    // elevation prompt was refused.
    switch (run_elevated(system_program("schtasks.exe"), parameters, TASK_TIMEOUT_MS)) {
      case ElevatedRun::Done: outcome = "created"; break;
      case ElevatedRun::Declined: outcome = "declined"; break;
      case ElevatedRun::Failed: outcome = "failed"; break;
    }
  }
  // The temporary file is deleted whatever the outcome, including when writing it failed.
  remove_file(file);
  log_info("Creating the login task: " + std::string(outcome == "created" ? "done" : outcome));
  return outcome;
}

std::optional<bool> login_task_exists() {
  std::string error;
  // The timeout is given in seconds and converted to milliseconds here. An exit code of 0 means
  // the task exists; failing to run schtasks gives nullopt rather than false.
  auto run = run_hidden_process_with_code(system_program("schtasks.exe"), {"/Query", "/TN", TASK_NAME}, {},
                                          SHORTCUT_TIMEOUT_S * 1000, &error);
  if (!run) {
    log_warning("Could not ask Windows about the login task: " + error);
    return std::nullopt;
  }
  return run->exit_code == 0;
}

std::optional<std::string> login_task_command() {
  std::string error;
  // "/XML ONE" asks schtasks for the task's XML definition.
  auto run = run_hidden_process_with_code(system_program("schtasks.exe"), {"/Query", "/TN", TASK_NAME, "/XML", "ONE"},
                                          {}, SHORTCUT_TIMEOUT_S * 1000, &error);
  if (!run) {
    log_warning("Could not read the login task: " + error);
    return std::nullopt;
  }
  if (run->exit_code != 0) return std::nullopt;
  std::string bytes = run->output;
  // The output is decoded as UTF-16LE after its byte order mark is stripped. When decoding fails
  // or finds no Command element, the raw bytes are searched as they are.
  if (bytes.starts_with("\xFF\xFE")) bytes = bytes.substr(2);
  if (auto text = utf8::from_utf16le(bytes))
    if (auto command = command_in(*text)) return command;
  return command_in(run->output);
}

bool remove_login_task() {
  std::string error;
  // "/F" deletes without asking for confirmation. A task that is already gone makes schtasks exit
  // with a nonzero code, so the answer is false.
  auto run = run_hidden_process_with_code(system_program("schtasks.exe"), {"/Delete", "/TN", TASK_NAME, "/F"}, {},
                                          SHORTCUT_TIMEOUT_S * 1000, &error);
  if (!run) {
    log_warning("Could not remove the login task: " + error);
    return false;
  }
  return run->exit_code == 0;
}

// ---- the listing and the program's own files ------------------------------------------------

long long folder_size_kb(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  unsigned long long bytes = 0;
  // Folders the account can't read are skipped. With these options, folder links are not followed,
  // and the walk stops at the first increment error.
  fs::recursive_directory_iterator it(to_path(folder), fs::directory_options::skip_permission_denied, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code size_error;
    // Entries that aren't regular files, or whose size can't be read, add nothing.
    if (!it->is_regular_file(size_error) || size_error) continue;
    uintmax_t size = it->file_size(size_error);
    if (!size_error) bytes += size;
  }
  // Whole KiB rounded down: 1536 bytes give 1, and 1023 give 0.
  return static_cast<long long>(bytes / 1024);
}

bool register_in_installed_apps(const std::string& executable, const std::string& version) {
  const std::string folder = parent_folder(executable);
  long long kb = folder_size_kb(folder);
  // Written under the current user's hive. The three entries without text carry a number instead.
  // EstimatedSize is capped at 0xFFFFFFFF so it fits 32 bits. The uninstall string quotes the
  // executable, so a path with spaces survives.
  std::vector<RegistryWrite> values = {
      {"DisplayName", LISTED_NAME},
      {"DisplayVersion", version},
      {"DisplayIcon", executable},
      {"InstallLocation", folder},
      {"UninstallString", "\"" + executable + "\" " + UNINSTALL_ARGUMENT},
      {"NoModify", std::nullopt, 1},
      {"NoRepair", std::nullopt, 1},
      {"EstimatedSize", std::nullopt, static_cast<uint32_t>(kb > 0xFFFFFFFFLL ? 0xFFFFFFFFLL : kb)},
  };
  std::string error;
  if (!write_registry_values(RegistryHive::CURRENT_USER, UNINSTALL_KEY, values, &error)) {
    log_warning("Could not list Room in Installed apps: " + error);
    return false;
  }
  return true;
}

bool remove_from_installed_apps() {
  // The key carries our name; when someone else has taken it over (another name in
  // it), it is no longer ours to delete.
  {
    // A missing key answers false, as there is nothing to remove. The block closes the key before
    // the tree is deleted.
    RegistryKey key = open_registry_key(RegistryHive::CURRENT_USER, UNINSTALL_KEY);
    if (!key) return false;
    // A key without a DisplayName is still deleted; only a different name protects it.
    auto name = registry_text(key, "DisplayName");
    if (name && *name != LISTED_NAME) {
      log_warning("The Installed apps entry now names " + hushden::quoted(*name) + ", not Hushden; left as it is.");
      return false;
    }
  }
  std::string error;
  if (!delete_registry_tree(RegistryHive::CURRENT_USER, UNINSTALL_KEY, &error)) {
    log_warning("Could not remove Room from Installed apps: " + error);
    return false;
  }
  return true;
}

bool remove_app_folder_after_exit(const std::string& executable) {
  const std::string folder = parent_folder(executable);
  // Rejects an empty or relative path, and any path whose parent is empty or is the path itself,
  // as with a drive root.
  if (executable.empty() || !is_absolute_path(executable) || folder.empty() || folder == executable) {
    log_warning("Could not arrange for Room's own folder to go: its path " + hushden::quoted(executable) +
                " is not a whole path");
    return false;
  }
  if (unsafe_for_cmd(executable)) {
    log_warning("Could not arrange for Room's own folder to go: its path " + hushden::quoted(executable) +
                " cannot be handed to cmd.exe safely");
    return false;
  }
  // The executable and the watchdog by name; the resource folder whole only when the
  // packaging marked it as its own (and it is a folder, not a link to one elsewhere);
  // the program's folder only once it is empty.
  std::string commands = "ping -n 4 127.0.0.1 > nul & del /f /q \"" + executable + "\" & del /f /q \"" +
                         join_path(folder, WATCHDOG_PROGRAM) + "\"";
  const std::string internal = join_path(folder, PACKAGE_RESOURCE_FOLDER);
  // The resource folder is removed as a whole only when it is a real folder holding the marker
  // file.
  if (entry_kind(internal) == EntryKind::Folder && entry_kind(join_path(internal, PACKAGE_MARKER)) == EntryKind::File)
    commands += " & rmdir /s /q \"" + internal + "\"";
  else
    log_info("The folder " + hushden::quoted(internal) + " holds no mark of Hushden's package; left as it is.");
  // A plain rmdir without /s fails on a folder that isn't empty, so anything else left in it
  // stays.
  commands += " & rmdir \"" + folder + "\"";
  std::string error;
  // "ping -n 4" waits about three seconds for this process to exit. "&" runs each command whatever
  // the previous one did. "/d" skips the AutoRun commands, and "/s /c" makes cmd.exe strip only
  // the outer pair of quotes before running the rest.
  if (!start_detached_process("\"" + system_program("cmd.exe") + "\" /d /s /c \"" + commands + "\"", &error)) {
    log_warning("Could not arrange for Room's own folder to go: " + error);
    return false;
  }
  return true;
}

}  // namespace hushden
