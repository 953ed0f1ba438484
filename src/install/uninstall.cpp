#include "install/uninstall.h"

#include <filesystem>
#include <system_error>

#include "base/frame.h"
#include "base/log.h"
#include "base/paths.h"
#include "common/files.h"
#include "common/utf8.h"
#include "install/startup.h"
#include "session/screen.h"
#include "controls/look.h"
#include "tray/instance.h"
#include "winlayer/winlayer.h"

namespace hushden {

namespace {

constexpr int UNINSTALL_BUTTON_WIDTH = 420;
constexpr int UNINSTALL_BUTTON_HEIGHT = 40;
constexpr int UNINSTALL_SIDE_PAD = 40;

struct UninstallState {
  UninstallWindow elements;
  bool busy = false;  // waiting for the running copy, or removing
};

UninstallState& state() {
  static UninstallState s;
  return s;
}

std::string true_false(bool b) { return b ? "True" : "False"; }

// The program ends the way every other ending does: the question window goes.
void end_the_program() {
  if (tk::window_exists(state().elements.window)) tk::destroy(state().elements.window);
  if (tk::window_exists(question_screen().window)) tk::destroy(question_screen().window);
}

void set_note(const std::string& text) {
  if (tk::exists(state().elements.note)) tk::set_text(state().elements.note, text);
}

void remove_and_end(bool also_the_data) {
  set_note(UNINSTALL_REMOVING);
  // A turn of the loop first, so that the note is drawn before the work begins.
  tk::after(0, [also_the_data] {
    remove_everything_room_left(also_the_data);
    end_the_program();
  });
}

void wait_for_running_copy(bool also_the_data, int waits_done) {
  if (!recorded_instance_pid()) {
    remove_and_end(also_the_data);
    return;
  }
  if (waits_done >= QUIT_WAIT_TRIES) {
    log_info("The running copy did not close; nothing removed.");
    set_note(UNINSTALL_BUSY);
    state().busy = false;
    return;
  }
  tk::after(QUIT_WAIT_MS, [also_the_data, waits_done] { wait_for_running_copy(also_the_data, waits_done + 1); });
}

void choose_removal(bool also_the_data) {
  if (state().busy) return;
  state().busy = true;
  if (!ask_running_room_to_quit()) {
    remove_and_end(also_the_data);
    return;
  }
  set_note(UNINSTALL_WAITING);
  wait_for_running_copy(also_the_data, 0);
}

tk::ElementId uninstall_button(tk::ElementId parent, const std::string& text, const std::string& fill,
                               const std::string& hover, const std::string& text_colour, std::function<void()> action) {
  tk::ElementId b = tk::add_button(parent, text, std::move(action));
  tk::set_font(b, segoe(14));
  tk::set_fill(b, fill);
  tk::set_hover_fill(b, hover);
  if (fill == SECONDARY_BG) give_control_edge(b);
  tk::set_text_colour(b, text_colour);
  tk::set_radius(b, CORNER_RADIUS);
  tk::set_size(b, UNINSTALL_BUTTON_WIDTH, UNINSTALL_BUTTON_HEIGHT);
  tk::set_cursor(b, tk::Cursor::Hand);
  return b;
}

bool ends_with_text(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A file the program makes in its data folder, by its name: config.json with its
// temporary and dated copies, room.db with its journals, room.log with its older
// generations, room.pid and the measuring run's pictures.
bool made_by_the_program(const std::string& name) {
  const std::string n = utf8::lower(name);
  for (const char* own : {"config.json", "config.json.tmp", "room.db", "room.db-journal", "room.db-wal",
                          "room.db-shm", "room.log", "room.log.1", "room.log.2", "room.pid", "opening.png",
                          "edges.png"})
    if (n == own) return true;
  return n.starts_with("config.json.unreadable-");
}

// A cached icon: "{process name}.{colour|grey|large|large.grey}.png".
bool cached_icon(const std::string& name) {
  const std::string n = utf8::lower(name);
  for (const char* kind : {".colour.png", ".grey.png", ".large.png"})
    if (ends_with_text(n, kind) && n.size() > std::char_traits<char>::length(kind)) return true;
  return false;
}

// Removes a folder's entries that pass `ours`, files only: a link of any kind is
// neither followed nor removed. Whether every one of them went.
bool remove_files_by_name(const std::string& folder, bool (*ours)(const std::string&)) {
  bool all = true;
  for (const std::string& name : folder_entry_names(folder).value_or(std::vector<std::string>{})) {
    const std::string path = join_path(folder, name);
    if (!ours(name) || entry_kind(path) != EntryKind::File) continue;
    if (!remove_file(path)) all = false;
  }
  return all;
}

// A folder that is a real folder (not a link) and empty goes.
bool remove_folder_if_empty(const std::string& folder) {
  if (entry_kind(folder) != EntryKind::Folder) return false;
  auto left = folder_entry_names(folder);
  if (!left || !left->empty()) return false;
  std::error_code ec;
  std::filesystem::remove(to_path(folder), ec);
  return !ec;
}

}  // namespace

bool ask_running_room_to_quit() {
  auto pid = recorded_instance_pid();
  // Another process's tray window: this one has none of its own, and would pass over it.
  std::string error;
  bool window = post_to_window_of_class(TRAY_WINDOW_CLASS, QUIT_REQUEST_MSG, &error);
  if (!error.empty()) log_warning("Could not ask the running copy to quit: " + error);
  if (pid || window)
    log_info("Asked the running copy (PID " + (pid ? std::to_string(*pid) : std::string("None")) + ") to quit.");
  return pid || window;
}

bool remove_data_folder() {
  const std::string folder = paths().SCRIPT_DIR;
  close_log();
  // Only what the program made goes, by name: the folder may hold the person's own
  // things, or links to them. The folder itself goes only when nothing else is left
  // (and never when it is itself a link: that stays, with what it points at).
  const EntryKind kind = entry_kind(folder);
  if (folder.empty() || (kind != EntryKind::Folder && kind != EntryKind::Link)) return false;
  bool all = remove_files_by_name(folder, made_by_the_program);
  const std::string icons = paths().ICON_CACHE_DIR;
  if (entry_kind(icons) == EntryKind::Folder) {
    all = remove_files_by_name(icons, cached_icon) && all;
    remove_folder_if_empty(icons);
  }
  return remove_folder_if_empty(folder) && all;
}

void remove_everything_room_left(bool also_the_data) {
  auto step = [](const std::string& line, auto job) {
    auto done = attempt(line, job);
    log_info(line + ": " + true_false(done && *done));
  };
  step("Uninstalling. The login task", [] { return remove_login_task(); });
  step("The Startup shortcut", [] { return remove_startup_shortcut(); });
  step("The Start menu entry", [] { return remove_shortcut(start_menu_shortcut_path()); });
  step("The desktop icon", [] { return remove_shortcut(desktop_shortcut_path()); });
  step("The listing in Installed apps", [] { return remove_from_installed_apps(); });
  if (also_the_data) {
    const std::string folder = paths().SCRIPT_DIR;
    step("Rooms and history in " + folder, [] { return remove_data_folder(); });
  }
  step("Room's own folder, once Room has gone", [] { return remove_app_folder_after_exit(own_executable_path()); });
}

void begin_uninstall() {
  if (tk::window_exists(question_screen().window)) tk::withdraw(question_screen().window);
  UninstallState& s = state();
  tk::WindowOptions options;
  options.title = "Hushden";
  options.background = BG_COLOR;
  options.borderless = false;
  options.topmost = true;
  options.fit_content = true;
  s.elements.window = tk::create_window(options);
  tk::ElementId root = tk::root(s.elements.window);

  s.elements.question = tk::add_label(root, UNINSTALL_QUESTION);
  tk::set_font(s.elements.question, segoe(26));
  tk::set_text_colour(s.elements.question, TEXT_COLOR);
  tk::pack(s.elements.question,
           {.anchor = tk::Anchor::W, .padx = {UNINSTALL_SIDE_PAD, UNINSTALL_SIDE_PAD}, .pady = {32, 8}});

  s.elements.note = tk::add_label(root, "");
  tk::set_font(s.elements.note, segoe(12));
  tk::set_text_colour(s.elements.note, MUTED_TEXT_COLOR);
  tk::set_wrap_width(s.elements.note, UNINSTALL_BUTTON_WIDTH);
  tk::set_justify(s.elements.note, tk::Justify::Left);
  tk::pack(s.elements.note,
           {.anchor = tk::Anchor::W, .padx = {UNINSTALL_SIDE_PAD, UNINSTALL_SIDE_PAD}, .pady = {0, 12}});

  s.elements.keep = uninstall_button(root, UNINSTALL_KEEP, SECONDARY_BG, SECONDARY_ACTIVE, TEXT_COLOR,
                                     [] { choose_removal(false); });
  tk::pack(s.elements.keep, {.padx = {UNINSTALL_SIDE_PAD, UNINSTALL_SIDE_PAD}, .pady = {0, 4}});
  s.elements.everything = uninstall_button(root, UNINSTALL_EVERYTHING, SECONDARY_BG, SECONDARY_ACTIVE, TEXT_COLOR,
                                           [] { choose_removal(true); });
  tk::pack(s.elements.everything, {.padx = {UNINSTALL_SIDE_PAD, UNINSTALL_SIDE_PAD}});
  s.elements.cancel = uninstall_button(root, UNINSTALL_CANCEL, BG_COLOR, SECONDARY_BG, MUTED_TEXT_COLOR, [] {
    log_info("Uninstalling cancelled; nothing removed.");
    end_the_program();
  });
  tk::pack(s.elements.cancel, {.padx = {UNINSTALL_SIDE_PAD, UNINSTALL_SIDE_PAD}, .pady = {24, 32}});

  tk::on_close_request(s.elements.window, [] {
    log_info("Uninstalling closed; nothing removed.");
    end_the_program();
  });
  centre_on_screen(s.elements.window);
  tk::show(s.elements.window);
  round_prompt_corners(s.elements.window);
  give_window_the_foreground(s.elements.window);
}

const UninstallWindow& uninstall_window() { return state().elements; }

void reset_uninstall_state() { state() = UninstallState{}; }

}  // namespace hushden
