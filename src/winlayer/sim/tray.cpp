// The simulated notification area and the program's message windows: icons shown by
// (window, id), balloons, named messages, popup menus and messages between processes.
#include <algorithm>

#include "common/files.h"
#include "common/utf8.h"
#include "winlayer/hot_keys.h"
#include "winlayer/sim/hot_keys.h"
#include "winlayer/sim/sim.h"
#include "winlayer/winlayer.h"

namespace hushden::sim {

namespace {

// Counts each logged request in api_calls as well as recording it.
void note(std::string line) {
  ++world().api_calls;
  world().requests.push_back(std::move(line));
}
std::string num(intptr_t v) { return std::to_string(v); }

// What a fixed wide-character field of NOTIFYICONDATAW keeps of a text: at most
// `units` UTF-16 units less the terminator, never half a surrogate pair, nothing
// from a NUL on.
std::string as_the_record_keeps(const std::string& text, size_t units) {
  std::string out;
  size_t used = 0;
  for (char32_t c : utf8::decode(text)) {
    // Stops at an embedded NUL, as a C string field would.
    if (c == 0) break;
    size_t need = c > 0xFFFF ? 2 : 1;
    // One unit is kept back for the terminator; with units 128, at most 127 units fit, and a
    // character above 0xFFFF, which takes two units, is dropped whole when only one unit is left.
    if (used + need > units - 1) break;
    used += need;
    utf8::append(out, c);
  }
  return out;
}

}  // namespace

void send_message(WindowHandle window, unsigned message, uintptr_t wparam, intptr_t lparam) {
  auto it = world().message_windows.find(window);
  // Messages to windows that are not message windows, or whose window has been destroyed, are
  // dropped.
  if (it == world().message_windows.end() || !find_window(window)) return;
  // Only the kinds named at creation are queued; any other message is ignored.
  if (!it->second.queued_kinds.count(message)) return;
  it->second.queue.push_back({message, wparam, lparam});
  if (it->second.on_queued) {
    // The callback is copied before the call so that it can replace or clear its own slot safely.
    std::function<void()> note = it->second.on_queued;
    note();
  }
}

void restart_shell() {
  // The icons are forgotten even when nobody has registered "TaskbarCreated".
  world().notify_icons.clear();
  auto named = world().registered_messages.find("TaskbarCreated");
  if (named == world().registered_messages.end()) return;
  // The message is offered to every message window; send_message queues it only for windows that
  // asked for that kind.
  for (const auto& [window, _] : world().message_windows) send_message(window, named->second);
}

const World::ShownIcon* shown_icon(WindowHandle window, unsigned id) {
  auto it = world().notify_icons.find({window, id});
  return it == world().notify_icons.end() ? nullptr : &it->second;
}

}  // namespace hushden::sim

namespace hushden {

using sim::world;

unsigned register_window_message(const std::string& name) {
  sim::note("RegisterWindowMessageW " + name);
  auto& named = world().registered_messages;
  auto it = named.find(name);
  if (it != named.end()) return it->second;
  // Numbers start at 0xC000 and grow with the count of names: the first name gets 0xC000 and the
  // second 0xC001. Asking again for a known name returns its number without adding an entry.
  unsigned number = 0xC000 + static_cast<unsigned>(named.size());
  named[name] = number;
  return number;
}

WindowHandle create_message_window(const std::string& window_class, const std::string& title,
                                   const std::vector<unsigned>& queued_messages) {
  sim::note("CreateWindowExW " + window_class + " " + title);
  sim::Window options;
  options.class_name = window_class;
  // The window has no style, is hidden and has an empty rectangle, so it is never shown; it
  // belongs to the program's own process.
  options.style = 0;
  options.visible = false;
  options.rect = {0, 0, 0, 0};
  WindowHandle window = sim::add_window(world().pid, title, options);
  world().message_windows[window].queued_kinds = {queued_messages.begin(), queued_messages.end()};
  return window;
}

void on_queued_message(WindowHandle window, std::function<void()> on_queued) {
  auto it = world().message_windows.find(window);
  // This has no effect on windows not made by create_message_window.
  if (it != world().message_windows.end()) it->second.on_queued = std::move(on_queued);
}

std::vector<WindowMessage> take_queued_messages(WindowHandle window) {
  auto it = world().message_windows.find(window);
  if (it == world().message_windows.end()) return {};
  std::vector<WindowMessage> taken;
  // Swapping leaves the queue empty and hands back the messages in the order they arrived.
  taken.swap(it->second.queue);
  return taken;
}

bool post_to_window_of_class(const std::string& window_class, unsigned message, std::string* error) {
  sim::note("FindWindowW " + window_class);
  // The windows of the class in z-order, the topmost first; our own are passed over.
  for (WindowHandle h : world().z_order) {
    const sim::Window* w = sim::find_window(h);
    // Only the first matching window in z-order from another process is posted to; when none
    // matches, false is returned and error is left alone.
    if (!w || w->class_name != window_class || w->pid == world().pid) continue;
    sim::note("PostMessageW " + sim::num(h) + " " + std::to_string(message));
    if (world().posting_fails) {
      if (error) *error = "[WinError 5] Access is denied";
      return false;
    }
    // The post is delivered only if the target is a message window that queues this kind.
    sim::send_message(h, message);
    if (world().on_posted_message) world().on_posted_message(w->pid, message);
    return true;
  }
  return false;
}

bool allow_set_foreground(ProcessId pid) {
  sim::note("AllowSetForegroundWindow " + std::to_string(pid));
  // This succeeds only while the process is alive.
  return process_alive(pid);
}

bool register_hot_key(WindowHandle window, int id, unsigned modifiers, unsigned virtual_key) {
  sim::note("RegisterHotKey " + std::to_string(id) + " " + std::to_string(modifiers) + " " +
            std::to_string(virtual_key));
  sim::HotKeys& keys = sim::hot_keys();
  const auto combination = std::pair{modifiers, virtual_key};
  // The combination is refused when it is held elsewhere or when any registration already holds
  // it, including one with the same window and id.
  if (keys.taken.count(combination)) return false;
  for (const auto& [at, held] : keys.registered)
    if (held == combination) return false;
  // Registering the same window and id with a free combination replaces the earlier one.
  keys.registered[{window, id}] = combination;
  return true;
}

void unregister_hot_key(WindowHandle window, int id) {
  sim::note("UnregisterHotKey " + std::to_string(id));
  sim::hot_keys().registered.erase({window, id});
}

IconHandle load_icon_file(const std::string& path) {
  sim::note("LoadImageW " + path);
  if (!file_exists(path)) return 0;
  // Handles step by 4 from next_handle, which is shared with the mutex handles.
  IconHandle icon = world().next_handle;
  world().next_handle += 4;
  world().loaded_icons[icon] = path;
  return icon;
}

void destroy_icon(IconHandle icon) {
  sim::note("DestroyIcon " + sim::num(icon));
  world().loaded_icons.erase(icon);
}

bool notify_icon(NotifyIconAction action, const NotifyIcon& icon) {
  static const char* const names[] = {"NIM_ADD", "NIM_MODIFY", "NIM_DELETE"};
  // The log names the action by indexing names with the action's numeric value.
  sim::note(std::string("Shell_NotifyIconW ") + names[static_cast<uint32_t>(action)] + " " + sim::num(icon.window) +
            " " + std::to_string(icon.id) + " flags " + std::to_string(icon.flags) +
            ((icon.flags & NOTIFY_ICON) ? " icon " + sim::num(icon.icon) : std::string()));
  auto key = std::pair{icon.window, icon.id};
  auto& shown = world().notify_icons;
  // Refusal is checked only after logging, so refused calls stay in the record.
  if (world().notify_icons_refused) return false;
  if (action == NotifyIconAction::Delete) return shown.erase(key) > 0;
  // Add needs a new key and an existing window; Modify needs an icon that is already shown.
  if (action == NotifyIconAction::Add && (shown.count(key) || !sim::find_window(icon.window))) return false;
  if (action == NotifyIconAction::Modify && !shown.count(key)) return false;
  // Handle 0 is accepted, but any other icon handle must still be loaded.
  if ((icon.flags & NOTIFY_ICON) && icon.icon && !world().loaded_icons.count(icon.icon)) return false;
  // Add creates the entry here; afterwards only the fields whose flags are set change, each
  // trimmed to the wide-character size of its NOTIFYICONDATAW field.
  sim::World::ShownIcon& s = shown[key];
  if (icon.flags & NOTIFY_ICON) s.icon = icon.icon;
  if (icon.flags & NOTIFY_TIP) s.tip = sim::as_the_record_keeps(icon.tip, 128);
  if (icon.flags & NOTIFY_MESSAGE) s.callback_message = icon.callback_message;
  if (icon.flags & NOTIFY_INFO) {
    s.info_title = sim::as_the_record_keeps(icon.info_title, 64);
    s.info_text = sim::as_the_record_keeps(icon.info_text, 256);
  }
  return true;
}

bool show_popup_menu(WindowHandle owner, const std::vector<MenuItem>& items) {
  if (!sim::find_window(owner)) return false;
  sim::note("SetForegroundWindow " + sim::num(owner));
  sim::note("TrackPopupMenu " + sim::num(owner));
  world().menus_shown.push_back(items);
  // The closing post to the owner is only logged; no message is queued.
  sim::note("PostMessageW " + sim::num(owner) + " 0");
  return true;
}

}  // namespace hushden
