// The real registry, the ANSI code page and version resources.
#include <windows.h>

#include <algorithm>
#include <vector>

#include "winlayer/win32/lazy.h"
#include "winlayer/win32/wide.h"
#include "winlayer/winlayer.h"

namespace hushden {

namespace {

// Keys travel as intptr_t handles, with 0 meaning no key.
HKEY as_hkey(intptr_t handle) { return reinterpret_cast<HKEY>(handle); }

// Opens the key read-only. Any failure gives 0, which makes an empty RegistryKey.
intptr_t open_key(HKEY parent, const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(parent, widen(path).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
  return reinterpret_cast<intptr_t>(key);
}

// The first call returns the size in characters, including the terminator. If the second call
// needs more than that, because a variable changed in between, the result is empty. For a
// 4-character result, n and got are 5, and the text is cut to 4.
std::optional<std::string> expand_variables(const std::wstring& text) {
  DWORD n = ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
  if (n == 0) return std::nullopt;
  std::wstring out(n, L'\0');
  DWORD got = ExpandEnvironmentStringsW(text.c_str(), out.data(), n);
  if (got == 0 || got > n) return std::nullopt;
  out.resize(got - 1);
  return narrow(out);
}

}  // namespace

void close_registry_handle(intptr_t handle) {
  if (handle) RegCloseKey(as_hkey(handle));
}

// Any hive other than LOCAL_MACHINE means the current user.
RegistryKey open_registry_key(RegistryHive hive, const std::string& path) {
  return RegistryKey(open_key(hive == RegistryHive::LOCAL_MACHINE ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, path));
}

RegistryKey open_registry_key(const RegistryKey& parent, const std::string& subkey) {
  // An empty parent gives an empty key without calling Windows.
  if (!parent) return RegistryKey();
  return RegistryKey(open_key(as_hkey(parent.handle()), subkey));
}

// Returns the name at `index`. It is empty past the last subkey or on any error, so a caller
// counting up from 0 stops at the first gap. On success `length` excludes the terminator.
std::optional<std::string> registry_subkey_name(const RegistryKey& key, uint32_t index) {
  if (!key) return std::nullopt;
  wchar_t name[256];  // the longest key name is 255 characters
  DWORD length = 256;
  if (RegEnumKeyExW(as_hkey(key.handle()), index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
    return std::nullopt;
  return narrow(std::wstring_view(name, length));
}

std::optional<std::string> registry_value_name(const RegistryKey& key, uint32_t index) {
  if (!key) return std::nullopt;
  // 16384 characters is 32 KB, held on the heap rather than the stack.
  std::vector<wchar_t> name(16384);  // the longest value name is 16,383 characters
  DWORD length = static_cast<DWORD>(name.size());
  if (RegEnumValueW(as_hkey(key.handle()), index, name.data(), &length, nullptr, nullptr, nullptr, nullptr) !=
      ERROR_SUCCESS)
    return std::nullopt;
  return narrow(std::wstring_view(name.data(), length));
}

std::optional<std::string> registry_text(const RegistryKey& key, const std::string& value_name) {
  if (!key) return std::nullopt;
  std::wstring wname = widen(value_name);
  // The value may change between asking its size and reading it: try a few times.
  for (int tries = 0; tries < 3; ++tries) {
    DWORD type = 0, bytes = 0;
    LONG status = RegQueryValueExW(as_hkey(key.handle()), wname.c_str(), nullptr, &type, nullptr, &bytes);
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return std::nullopt;
    // One character more than the stored size leaves room for a terminator when the data holds
    // none; an odd byte count rounds down.
    std::vector<wchar_t> buf(bytes / sizeof(wchar_t) + 1, L'\0');
    DWORD got = static_cast<DWORD>(buf.size() * sizeof(wchar_t));
    status = RegQueryValueExW(as_hkey(key.handle()), wname.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buf.data()),
                              &got);
    if (status == ERROR_MORE_DATA) continue;
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return std::nullopt;
    // Stored text need not end with a terminator, or may hold several.
    std::wstring text(buf.data(), std::min<size_t>(got / sizeof(wchar_t), buf.size()));
    size_t end = text.find(L'\0');
    if (end != std::wstring::npos) text.resize(end);
    // A failed expansion makes the whole read empty.
    if (type == REG_EXPAND_SZ) return expand_variables(text);
    return narrow(text);
  }
  return std::nullopt;
}

namespace {

HKEY hive_key(RegistryHive hive) { return hive == RegistryHive::LOCAL_MACHINE ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }

bool registry_failed(LONG status, std::string* error) {
  if (error) *error = system_error_text(static_cast<DWORD>(status));
  return false;
}

}  // namespace

// Creates the key if it is missing and writes the values in order. The first failure stops the
// loop, and values already written stay.
bool write_registry_values(RegistryHive hive, const std::string& path, const std::vector<RegistryWrite>& values,
                           std::string* error) {
  HKEY key = nullptr;
  LONG status = RegCreateKeyExW(hive_key(hive), widen(path).c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                                nullptr);
  if (status != ERROR_SUCCESS) return registry_failed(status, error);
  for (const RegistryWrite& v : values) {
    std::wstring name = widen(v.name);
    if (v.text) {
      std::wstring text = widen(*v.text);
      // The size counts the terminator, as REG_SZ data is expected to carry one.
      status = RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                              static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    } else {
      // A write with no text is stored as a DWORD number.
      DWORD number = v.number;
      status = RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
    }
    if (status != ERROR_SUCCESS) break;
  }
  RegCloseKey(key);
  return status == ERROR_SUCCESS || registry_failed(status, error);
}

bool delete_registry_tree(RegistryHive hive, const std::string& path, std::string* error) {
  // Named from its parent, the key goes with everything in it.
  LONG status = RegDeleteTreeW(hive_key(hive), widen(path).c_str());
  return status == ERROR_SUCCESS || registry_failed(status, error);
}

std::optional<std::string> ansi_to_utf8(std::string_view bytes) {
  // MultiByteToWideChar returns 0 for empty input, which would read as failure here, hence the
  // early return.
  if (bytes.empty()) return std::string();
  // With MB_ERR_INVALID_CHARS, one invalid byte makes the whole conversion empty rather than
  // substituted.
  int n = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  if (n <= 0) return std::nullopt;
  std::wstring w(static_cast<size_t>(n), L'\0');
  if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()), w.data(), n) != n)
    return std::nullopt;
  return narrow(w);
}

std::optional<std::string> version_resource_text(const std::string& path, const std::string& name) {
  // version.dll is needed only by the catalogue's scan: loaded on first use.
  const wchar_t* dll = L"version.dll";
  HUSHDEN_LAZY(dll, GetFileVersionInfoSizeW);
  HUSHDEN_LAZY(dll, GetFileVersionInfoW);
  HUSHDEN_LAZY(dll, VerQueryValueW);
  if (!GetFileVersionInfoSizeW_fn || !GetFileVersionInfoW_fn || !VerQueryValueW_fn) return std::nullopt;
  std::wstring wpath = widen(path);
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeW_fn(wpath.c_str(), &ignored);
  // A size of 0 means the file has no version resource, or it cannot be read.
  if (size == 0) return std::nullopt;
  std::vector<BYTE> data(size);
  if (!GetFileVersionInfoW_fn(wpath.c_str(), 0, size, data.data())) return std::nullopt;
  struct Translation {
    WORD language, code_page;
  };
  Translation* table = nullptr;
  UINT table_bytes = 0;
  // The table must hold at least one entry, since table[0] is read below.
  if (!VerQueryValueW_fn(data.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&table), &table_bytes) ||
      !table || table_bytes < sizeof(Translation))
    return std::nullopt;
  // The file's first translation is tried first, then two fixed pairs. %04x%04x writes language
  // 1033 with code page 1200 as "040904b0".
  const Translation tries[] = {table[0], {1033, 1200}, {1033, 1252}};
  for (const Translation& t : tries) {
    wchar_t pair[16];
    wsprintfW(pair, L"%04x%04x", t.language, t.code_page);
    std::wstring query = L"\\StringFileInfo\\" + std::wstring(pair) + L"\\" + widen(name);
    wchar_t* text = nullptr;
    UINT units = 0;
    // `units` counts characters, not bytes.
    if (VerQueryValueW_fn(data.data(), query.c_str(), reinterpret_cast<void**>(&text), &units) && text && units > 0) {
      // The length counts the terminator; a text that holds none is taken whole.
      std::wstring_view value(text, units);
      size_t end = value.find(L'\0');
      return narrow(value.substr(0, end == std::wstring_view::npos ? value.size() : end));
    }
  }
  return std::nullopt;
}

}  // namespace hushden
