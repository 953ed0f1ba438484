/*
 * Starts apps from a command, a Store package identity or an executable path. launch_app refuses
 * commands with a NUL, runs .cmd and .bat hits through the command interpreter with no console,
 * and otherwise opens the command through the shell, trying again with its PATH hit. start_app
 * tries the Store identity first, else the given command, and finally the installed executable or
 * its launcher stub. Identities read from package manifests are remembered in a static map until
 * reset_launching clears it.
 */
#include "catalogue/launch.h"

#include <map>

#include "base/log.h"
#include "catalogue/apps.h"
#include "catalogue/manifest.h"
#include "common/files.h"
#include "common/text.h"
#include "common/utf8.h"
#include "icons/icons.h"
#include "winlayer/winlayer.h"

namespace hushden {

namespace {

// Only successful lookups are stored, so a process with no Store identity reads its manifest again
// on every call.
std::map<std::string, std::string>& identities() {
  static std::map<std::string, std::string> ids;
  return ids;
}

std::string last_part(const std::string& path) {
  size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string folder_part(const std::string& path) {
  size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

// The PATH hit for a command, never for a protocol ("msteams:", "shell:AppsFolder\...").
std::optional<std::string> path_hit(const std::string& command) {
  if (is_protocol_command(command)) return std::nullopt;
  return find_on_path(command);
}

// cmd.exe reads its own command line: after /s /c it drops the outer pair of quotes
// and runs the rest, where the quoted path stays one word and &, |, ( and ) in it
// stay text. Only % would still be expanded, so such a path is refused (as is a NUL,
// where Windows would end the line). cmd.exe itself is named by its full path.
std::optional<std::string> batch_command_line(const std::string& path) {
  // The string_view is given length 5 so that the embedded NUL is among the refused characters; a
  // plain literal would end at the \0.
  if (path.find_first_of(std::string_view("%\"\r\n\0", 5)) != std::string::npos) return std::nullopt;
  // Builds "<full cmd path>" /d /s /c ""<path>"", where /d skips the interpreter's AutoRun
  // commands.
  return "\"" + system_program(COMMAND_INTERPRETER) + "\" /d /s /c \"\"" + path + "\"\"";
}

}  // namespace

bool is_protocol_command(const std::string& command) {
  return manifest::starts_with_scheme(command);
}

bool launch_without_a_console(const std::string& path) {
  std::optional<std::string> line = batch_command_line(path);
  // This preset message is what gets logged when batch_command_line refuses the path.
  std::string error = "the path holds a character the command interpreter would act on";
  if (line && start_process_without_console(*line, &error)) {
    log_info("Launched " + quoted(path) + " without a console window");
    return true;
  }
  log_info("Could not launch " + quoted(path) + ": " + error);
  return false;
}

bool launch_app(const std::string& command) {
  // Windows would read the command only up to a NUL, and run what stands before it.
  if (holds_nul(command)) {
    log_info("Could not launch " + quoted(command) + ": " + std::string(HOLDS_A_NUL));
    return false;
  }
  std::optional<std::string> hit = path_hit(command);
  if (hit) {
    std::string low = utf8::lower(*hit);
    // The extension is checked on the resolved hit, so a bare name that PATHEXT resolves to a .cmd
    // file also starts without a console.
    if (low.ends_with(".cmd") || low.ends_with(".bat")) return launch_without_a_console(*hit);
  }
  std::string error;
  // The command is opened as given first; only if that fails is its PATH hit opened, and the
  // second error replaces the first in the log.
  if (shell_open(command, &error)) return true;
  if (auto again = path_hit(command)) {
    std::string second_error;
    if (shell_open(*again, &second_error)) {
      log_info("Launched " + quoted(command) + " via PATH (" + *again + ")");
      return true;
    }
    error = second_error;
  }
  log_info("Could not launch " + quoted(command) + ": " + error);
  return false;
}

std::optional<std::string> store_app_id(const std::string& process_name) {
  if (auto it = identities().find(process_name); it != identities().end()) return it->second;
  auto exe = app_exe_path(process_name);
  if (!exe) return std::nullopt;
  auto root = find_package_root(*exe);
  if (!root) return std::nullopt;
  // The package folder's last underscore-separated part is taken as the publisher id: a folder
  // "A_B_C" gives "C", and a folder with no underscore is used whole.
  std::string folder = last_part(*root);
  size_t underscore = folder.rfind('_');
  std::string publisher = underscore == std::string::npos ? folder : folder.substr(underscore + 1);
  if (!manifest::is_publisher_id(publisher)) return std::nullopt;
  std::string error;
  auto manifest_text = read_file(join_path(*root, "AppxManifest.xml"), &error);
  if (!manifest_text) {
    log_info("Could not read the Store package for " + process_name + ": " + error);
    return std::nullopt;
  }
  auto package = manifest::identity_name(*manifest_text);
  if (!package) return std::nullopt;
  const std::string wanted = utf8::lower(last_part(*exe));
  std::optional<std::string> hidden;
  for (std::string_view element : manifest::application_elements(*manifest_text)) {
    // When the element has no '>', find returns npos and npos + 1 wraps to 0, so the opening tag
    // is empty, no attributes are found and the element is skipped.
    const std::string_view opening = element.substr(0, element.find('>') + 1);
    auto executable = manifest::quoted_value(opening, " Executable=\"");
    auto id = manifest::quoted_value(opening, " Id=\"");
    if (!executable || !id) continue;
    // Only lower-case file names are compared, so any folder in the Executable attribute is
    // ignored.
    if (utf8::lower(last_part(*executable)) != wanted) continue;
    std::string app_id = *package + "_" + publisher + "!" + *id;
    // AppListEntry is searched over the whole element, not only its opening tag.
    auto list_entry = manifest::quoted_value(element, "AppListEntry=\"");
    if (list_entry && utf8::lower(*list_entry) == "none") {
      // The first unlisted match is kept as a fallback, and any listed match found later wins over
      // it.
      if (!hidden) hidden = app_id;
      continue;
    }
    identities()[process_name] = app_id;
    log_info(process_name + " is a Store app, launched as " + app_id);
    return app_id;
  }
  if (hidden) {
    identities()[process_name] = *hidden;
    log_info(process_name + " is a Store app with no listed entry, launched as " + *hidden);
    return hidden;
  }
  return std::nullopt;
}

std::optional<std::string> store_app_command(const std::string& process_name) {
  auto id = store_app_id(process_name);
  if (!id) return std::nullopt;
  return "shell:AppsFolder\\" + *id;
}

std::string squirrel_launcher(const std::string& exe_path) {
  std::string folder = folder_part(exe_path);
  // A Squirrel-style layout: for C:\X\app-1.2\foo.exe the stub is C:\X\foo.exe, used only when
  // that file exists.
  if (!utf8::lower(last_part(folder)).starts_with("app-")) return exe_path;
  std::string up = folder_part(folder);
  if (up.empty()) return exe_path;
  // The character at folder.size() is the separator that followed the folder, so the stub keeps
  // the path's own kind of separator.
  std::string stub = up + exe_path[folder.size()] + last_part(exe_path);
  return file_exists(stub) ? stub : exe_path;
}

void start_app(const std::string& process_name, const std::optional<std::string>& command) {
  std::optional<std::string> first = store_app_command(process_name);
  // The given command is used only when there is no Store identity; if the Store launch then
  // fails, the code goes straight to the executable.
  if (!first) first = command;
  if (first && !first->empty() && launch_app(*first)) return;
  auto exe = app_exe_path(process_name);
  if (!exe) return;
  std::string launcher = squirrel_launcher(*exe);
  // With no installed executable nothing is started, and a failure here is logged only by
  // launch_app.
  if (launch_app(launcher)) log_info("Launched " + process_name + " from its exe (" + launcher + ")");
}

void reset_launching() { identities().clear(); }

}  // namespace hushden
