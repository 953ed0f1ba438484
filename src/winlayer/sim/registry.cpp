// The simulated registry, the ANSI code page (Western, 1252) and version resources.
// The catalogue's background scan reads these from its own thread, so the key
// handles are guarded by a lock.
#include <mutex>
#include <vector>

#include "common/files.h"
#include "winlayer/sim/sim.h"
#include "winlayer/winlayer.h"

namespace hushden::sim {

namespace {

std::mutex& registry_lock() {
  // Allocated and never freed, so the lock stays usable even while statics are being destroyed.
  static std::mutex* m = new std::mutex;
  return *m;
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string trim_backslashes(std::string_view path) {
  size_t a = path.find_first_not_of('\\');
  // All backslashes, or nothing, gives an empty string; otherwise the leading and trailing ones
  // are dropped.
  if (a == std::string_view::npos) return {};
  size_t b = path.find_last_not_of('\\');
  return std::string(path.substr(a, b - a + 1));
}

// "HKEY_LOCAL_MACHINE\Software\X" -> "hklm\software\x".
std::string key_id(const std::string& key) {
  std::string id = ascii_lower(trim_backslashes(key));
  for (auto [long_name, short_name] : {std::pair{"hkey_local_machine", "hklm"}, {"hkey_current_user", "hkcu"}}) {
    std::string prefix = long_name;
    // The root is replaced only as a whole component: "HKEY_CURRENT_USER\Software\" becomes
    // "hkcu\software", while "hkey_local_machinex" stays unchanged.
    if (id == prefix || id.rfind(prefix + "\\", 0) == 0) id = short_name + id.substr(prefix.size());
  }
  return id;
}

std::vector<std::string> split_key(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  // Double backslashes give empty parts, and an empty path gives one empty part.
  for (size_t cut; (cut = path.find('\\', start)) != std::string::npos; start = cut + 1)
    parts.push_back(path.substr(start, cut - start));
  parts.push_back(path.substr(start));
  return parts;
}

// Makes the key and its parents, each named as the text wrote it.
RegistryKeyData& make_key(const std::string& key) {
  // Both splits have the same number of parts, since key_id only lowercases and shortens the root,
  // so names[i] spells ids[i].
  std::vector<std::string> names = split_key(trim_backslashes(key));
  std::vector<std::string> ids = split_key(key_id(key));
  std::string id;
  for (size_t i = 0; i < ids.size(); ++i) {
    id += (i ? "\\" : "") + ids[i];
    // operator[] creates any missing parent; the name is set only once, so the first spelling is
    // kept and later spellings never rename a key.
    auto& data = world().registry[id];
    if (data.name.empty()) data.name = names[i];
  }
  return world().registry[id];
}

const RegistryKeyData* key_of_handle(intptr_t handle, std::string* id = nullptr) {
  auto h = world().registry_handles.find(handle);
  if (h == world().registry_handles.end()) return nullptr;
  auto k = world().registry.find(h->second);
  if (k == world().registry.end()) return nullptr;
  if (id) *id = h->second;
  return &k->second;
}

// Opens the key by id: a handle, or 0 when it is missing or refuses.
intptr_t open_id(const std::string& id) {
  // A denied key still exists and still shows up when subkeys are listed; it just cannot be
  // opened.
  auto k = world().registry.find(id);
  if (k == world().registry.end() || k->second.denied) return 0;
  // Handles come from a counter and are not reused; a handle to a key deleted later finds no data
  // in key_of_handle.
  intptr_t handle = world().next_handle++;
  world().registry_handles[handle] = id;
  return handle;
}

// Windows-1252, where the five unassigned bytes map to the C1 controls of the same
// value, as MultiByteToWideChar answers for them.
constexpr char16_t CP1252_HIGH[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Three bytes at most, enough here because every CP1252 value lies below 0x10000.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// %NAME% replaced by the variable's value; unknown names stay as written.
std::string expand_variables(const std::string& text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    // With HOME set to /h, "%HOME%\x" becomes "/h\x"; a single unpaired % and the text after it
    // are copied as they are.
    size_t open = text.find('%', i);
    size_t close = open == std::string::npos ? std::string::npos : text.find('%', open + 1);
    if (close == std::string::npos) {
      out += text.substr(i);
      break;
    }
    out += text.substr(i, open - i);
    auto value = env_var(text.substr(open + 1, close - open - 1));
    // An unknown name is kept with both percent signs around it.
    out += value ? *value : text.substr(open, close - open + 1);
    i = close + 1;
  }
  return out;
}

}  // namespace

void add_registry_key(const std::string& key) {
  // Tests add keys while the catalogue scan may be reading, so every change takes the same lock as
  // the readers.
  std::lock_guard<std::mutex> g(registry_lock());
  make_key(key);
}

void set_registry_value(const std::string& key, const std::string& name, RegistryValue value) {
  std::lock_guard<std::mutex> g(registry_lock());
  // Value names are stored lowercased, so listing values yields lowercased names.
  make_key(key).values[ascii_lower(name)] = std::move(value);
}

void set_registry_text(const std::string& key, const std::string& name, const std::string& text) {
  set_registry_value(key, name, {REG_SZ, text});
}

void deny_registry_key(const std::string& key) {
  std::lock_guard<std::mutex> g(registry_lock());
  make_key(key).denied = true;
}

void set_version_text(const std::string& path, const std::string& name, const std::string& text) {
  world().version_texts[ascii_lower(path)][name] = text;
}

}  // namespace hushden::sim

namespace hushden {

using sim::world;

void close_registry_handle(intptr_t handle) {
  // A zero handle is ignored without taking the lock.
  if (!handle) return;
  std::lock_guard<std::mutex> g(sim::registry_lock());
  world().registry_handles.erase(handle);
}

RegistryKey open_registry_key(RegistryHive hive, const std::string& path) {
  std::lock_guard<std::mutex> g(sim::registry_lock());
  std::string id = std::string(hive == RegistryHive::LOCAL_MACHINE ? "hklm" : "hkcu");
  std::string rest = sim::key_id(path);
  // An empty path opens the hive root itself ("hklm" or "hkcu").
  if (!rest.empty()) id += "\\" + rest;
  return RegistryKey(sim::open_id(id));
}

RegistryKey open_registry_key(const RegistryKey& parent, const std::string& subkey) {
  std::lock_guard<std::mutex> g(sim::registry_lock());
  std::string id;
  if (!sim::key_of_handle(parent.handle(), &id)) return RegistryKey();
  std::string rest = sim::key_id(subkey);
  // An empty subkey opens the parent again under a new handle.
  return RegistryKey(sim::open_id(rest.empty() ? id : id + "\\" + rest));
}

std::optional<std::string> registry_subkey_name(const RegistryKey& key, uint32_t index) {
  std::lock_guard<std::mutex> g(sim::registry_lock());
  std::string id;
  if (!sim::key_of_handle(key.handle(), &id)) return std::nullopt;
  std::string prefix = id + "\\";
  uint32_t seen = 0;
  // The map is sorted, so direct children follow the "id\" prefix in a contiguous run. index
  // counts only children, in lowercased id order, and the name comes back as first written.
  for (auto it = world().registry.lower_bound(prefix); it != world().registry.end(); ++it) {
    if (it->first.compare(0, prefix.size(), prefix) != 0) break;
    if (it->first.find('\\', prefix.size()) != std::string::npos) continue;  // a grandchild
    if (seen++ == index) return it->second.name;
  }
  return std::nullopt;
}

std::optional<std::string> registry_value_name(const RegistryKey& key, uint32_t index) {
  std::lock_guard<std::mutex> g(sim::registry_lock());
  const sim::RegistryKeyData* data = sim::key_of_handle(key.handle());
  if (!data || index >= data->values.size()) return std::nullopt;
  // Values are ordered by lowercased name, so index walks that order.
  return std::next(data->values.begin(), index)->first;
}

std::optional<std::string> registry_text(const RegistryKey& key, const std::string& value_name) {
  std::lock_guard<std::mutex> g(sim::registry_lock());
  const sim::RegistryKeyData* data = sim::key_of_handle(key.handle());
  if (!data) return std::nullopt;
  auto it = data->values.find(sim::ascii_lower(value_name));
  if (it == data->values.end()) return std::nullopt;
  // REG_SZ text comes back as stored and REG_EXPAND_SZ with variables expanded; any other type,
  // such as REG_DWORD, gives nothing.
  if (it->second.type == sim::REG_SZ) return it->second.data;
  if (it->second.type == sim::REG_EXPAND_SZ) return sim::expand_variables(it->second.data);
  return std::nullopt;
}

bool write_registry_values(RegistryHive hive, const std::string& path, const std::vector<RegistryWrite>& values,
                           std::string* error) {
  std::lock_guard<std::mutex> g(sim::registry_lock());
  std::string root = hive == RegistryHive::LOCAL_MACHINE ? "HKLM\\" : "HKCU\\";
  auto existing = world().registry.find(sim::key_id(root + path));
  // Denial applies only to a key that already exists; a refusal leaves the registry unchanged.
  if (world().registry_writes_fail || (existing != world().registry.end() && existing->second.denied)) {
    if (error) *error = "[WinError 5] Access is denied";
    return false;
  }
  sim::RegistryKeyData& key = sim::make_key(root + path);
  for (const RegistryWrite& v : values) {
    sim::RegistryValue value;
    if (v.text) {
      value = {sim::REG_SZ, *v.text};
    } else {
      value.type = sim::REG_DWORD;
      // A DWORD is stored as 4 little-endian bytes: 0x01020304 becomes 04 03 02 01.
      for (int i = 0; i < 4; ++i) value.data += static_cast<char>((v.number >> (8 * i)) & 0xFF);
    }
    key.values[sim::ascii_lower(v.name)] = std::move(value);
  }
  return true;
}

bool delete_registry_tree(RegistryHive hive, const std::string& path, std::string* error) {
  std::lock_guard<std::mutex> g(sim::registry_lock());
  std::string root = hive == RegistryHive::LOCAL_MACHINE ? "HKLM\\" : "HKCU\\";
  std::string id = sim::key_id(root + path);
  auto key = world().registry.find(id);
  if (key == world().registry.end()) {
    if (error) *error = "[WinError 2] The system cannot find the file specified";
    return false;
  }
  if (key->second.denied || world().registry_writes_fail) {
    if (error) *error = "[WinError 5] Access is denied";
    return false;
  }
  // Subkeys sort among keys that only begin like this one ("x2" before "x\\y").
  for (auto it = world().registry.lower_bound(id); it != world().registry.end() && it->first.starts_with(id);) {
    if (it->first == id || it->first.compare(0, id.size() + 1, id + "\\") == 0)
      it = world().registry.erase(it);
    else
      ++it;
  }
  return true;
}

std::optional<std::string> ansi_to_utf8(std::string_view bytes) {
  std::string out;
  // Bytes below 0x80 and from 0xA0 up map to the same code point; 0x80–0x9F go through the table,
  // so 0x80 becomes U+20AC, written as E2 82 AC. No input ever gives nullopt.
  for (unsigned char b : bytes) sim::append_utf8(out, b < 0x80 || b >= 0xA0 ? b : sim::CP1252_HIGH[b - 0x80]);
  return out;
}

std::optional<std::string> version_resource_text(const std::string& path, const std::string& name) {
  // Text is given only while the file exists on disk and a non-empty text is stored; names match
  // exactly, and only the path is lowercased.
  if (!file_exists(path)) return std::nullopt;
  auto file = world().version_texts.find(sim::ascii_lower(path));
  if (file == world().version_texts.end()) return std::nullopt;
  auto text = file->second.find(name);
  if (text == file->second.end() || text->second.empty()) return std::nullopt;
  return text->second;
}

}  // namespace hushden
