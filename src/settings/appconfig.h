// config.json: built-in defaults, merging, migrations, clean-up and atomic saving.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hushden {

using Json = nlohmann::ordered_json;

// The built-in tables (never changed at run time).
const Json& DEFAULT_ROOMS();
const Json& DEFAULT_BASE_ALLOWLIST();
const Json& DEFAULT_FRIENDLY_APP_NAMES();
const Json& DEFAULT_LAUNCH_COMMANDS();
const Json& DEFAULT_APP_DISPLAY_NAMES();
const Json& DEFAULT_CONFIG();

// The process-wide configuration map, owned by the UI thread.
Json& config();

// config.json in the data folder.
std::string CONFIG_PATH();

// Reads config.json merged over the defaults (defaults alone when it is missing or
// unreadable; an unreadable file is kept aside under a dated name).
Json load_config();
// The clean-up after loading: the steps other units place here, then dropping app
// names from hidden_suite_files, then removing deleted rooms.
void clean_up_config(Json& cfg);
// Writes the whole map atomically; a failure is logged, never raised.
void save_config(Json& cfg);

Json migrate_room(const std::string& room_id, const Json& value);
Json drop_process_names(const Json& hidden);
void keep_unreadable_config();

// Steps other units place after loading and before every write, run in the order added.
void add_config_load_step(const std::string& name, std::function<void(Json&)> step);
void add_config_write_step(const std::string& name, std::function<void(Json&)> step);
void clear_config_steps();

// The bytes save_config writes for a map: indent 2, non-ASCII escaped.
std::string config_text(const Json& cfg);

// Deepest nesting of arrays and objects a config.json may have; a deeper file is
// unreadable (it would only exhaust the stack of everything that walks it).
constexpr int CONFIG_MAX_DEPTH = 64;

// Whether a value counts as set: null, false, 0, "" and empty containers do not.
bool is_set(const Json& value);
// A whole-number setting: absent for any other kind of value and for a number
// outside the range of int (a fraction is cut toward zero).
std::optional<int> whole_number(const Json& value);

// An object built key by key in insertion order, with look-ups by hash once it has
// more than a few entries (the ordered map alone finds a key by walking every entry).
class ObjectBuilder {
 public:
  ObjectBuilder() = default;
  // Starts from an object's entries (anything else starts empty).
  explicit ObjectBuilder(Json start);
  Json* find(std::string_view key);
  // Replaces the value of a key in place, or appends the key.
  void set(std::string key, Json value);
  void reserve(size_t entries);
  // The object, entries in the order they were first set; the builder is left empty.
  Json take();

 private:
  void place(size_t entry);
  void rebuild_index();

  // Kept with keys that can move: the ordered map's own entries hold their keys
  // const, so each time its storage grew every entry would be copied whole.
  std::vector<std::pair<std::string, Json>> entries_;
  // Open addressing over the entries: entry index + 1, 0 for a free slot. Empty
  // while the object is small enough to walk.
  std::vector<uint32_t> slots_;
};

}  // namespace hushden
