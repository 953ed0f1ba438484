/*
 * Reads, lists and compares files by UTF-8 path text. Each path becomes a std::filesystem::path
 * through a UTF-8 string (to_path) and turns back into text (path_text), so names outside ASCII
 * survive on Windows as well as elsewhere. Operations use the error_code overloads and answer
 * false, absent or nothing instead of throwing. The recursive suffix search and the plain name
 * listing share one sorted listing helper, so both give their results in path order. path_identity
 * builds one lower-cased key from any spelling of a path, using is_absolute_path to decide whether
 * the current folder must be put in front first.
 */
#include "common/files.h"

#include "common/utf8.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace hushden {

namespace fs = std::filesystem;

// Going through char8_t makes the bytes count as UTF-8; a plain char string would be read in the
// platform's narrow encoding, which on Windows is a code page, not UTF-8.
fs::path to_path(const std::string& utf8) {
  return fs::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

std::string path_text(const fs::path& p) {
  std::u8string s = p.u8string();
  return std::string(reinterpret_cast<const char*>(s.data()), s.size());
}

std::string join_path(const std::string& folder, const std::string& name) {
  return path_text(to_path(folder) / to_path(name));
}

std::string parent_folder(const std::string& path) { return path_text(to_path(path).parent_path()); }

std::string file_name_of(const std::string& path) { return path_text(to_path(path).filename()); }

std::FILE* open_file(const std::string& path, const char* mode) {
#ifdef _WIN32
  // Mode letters are ASCII, so widening them byte by byte gives the same mode for _wfopen.
  std::wstring wmode(mode, mode + std::strlen(mode));
  return _wfopen(to_path(path).c_str(), wmode.c_str());
#else
  // Elsewhere the UTF-8 bytes are already the native path as they stand.
  return std::fopen(path.c_str(), mode);
#endif
}

bool file_exists(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(to_path(path), ec);
}

bool host_absolute_path(const std::string& path) {
#ifdef _WIN32
  (void)path;
  return false;
#else
  // "/tmp/x" gives true; "/" (too short), "//srv/x" and any path holding a backslash give false.
  return path.size() > 1 && path[0] == '/' && path[1] != '/' && path.find('\\') == std::string::npos;
#endif
}

bool folder_exists(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(to_path(path), ec);
}

std::optional<std::string> read_file(const std::string& path, std::string* error) {
  std::FILE* f = open_file(path, "rb");
  if (!f) {
    if (error) *error = std::strerror(errno);
    return std::nullopt;
  }
  std::string data;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
  // ferror after the loop tells a failed read from an ordinary end of file; on failure the bytes
  // read so far are dropped.
  bool failed = std::ferror(f);
  std::fclose(f);
  if (failed) {
    if (error) *error = "read error";
    return std::nullopt;
  }
  return data;
}

bool remove_file(const std::string& path, std::string* error) {
  std::error_code ec;
  // fs::remove gives no error for a missing file, only a false result, which is ignored here.
  fs::remove(to_path(path), ec);
  if (ec) {
    if (error) *error = ec.message();
    return false;
  }
  return true;
}

bool make_folders(const std::string& path, std::string* error) {
  std::error_code ec;
  fs::create_directories(to_path(path), ec);
  // An error with the folder nonetheless present, for instance made meanwhile by someone else,
  // still counts as success.
  if (ec && !folder_exists(path)) {
    if (error) *error = ec.message();
    return false;
  }
  return true;
}

namespace {

// Lowers only A to Z, so letters outside ASCII must match byte for byte.
bool ends_with_ignoring_case(const std::string& name, std::string_view suffix) {
  if (name.size() < suffix.size()) return false;
  return std::equal(suffix.begin(), suffix.end(), name.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                    [](char a, char b) {
                      auto low = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
                      return low(a) == low(b);
                    });
}

// The folder's entries by name; false when the folder cannot be listed.
bool list_entries(const fs::path& folder, std::vector<fs::directory_entry>& out) {
  std::error_code ec;
  // Folders the process may not open give no entries rather than an error.
  fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  if (ec) return false;
  for (fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return false;
    out.push_back(*it);
  }
  // Sorting by path makes the order independent of the file system's own, so repeated runs list
  // entries the same way.
  std::sort(out.begin(), out.end(),
            [](const fs::directory_entry& a, const fs::directory_entry& b) { return a.path() < b.path(); });
  return true;
}

void walk(const fs::path& folder, std::string_view suffix, std::vector<std::string>& found) {
  std::vector<fs::directory_entry> entries;
  if (!list_entries(folder, entries)) return;
  std::vector<fs::path> subfolders;
  for (const auto& e : entries) {
    std::error_code ec;
    // is_directory follows links, so is_symlink is checked as well to keep linked folders out of
    // the recursion.
    if (e.is_directory(ec) && !e.is_symlink(ec)) {
      subfolders.push_back(e.path());
    } else if (e.is_regular_file(ec)) {
      std::string path = path_text(e.path());
      if (ends_with_ignoring_case(path, suffix)) found.push_back(std::move(path));
    }
  }
  // Subfolders are searched only after every file of this folder has been tested, depth first in
  // path order.
  for (const auto& sub : subfolders) walk(sub, suffix, found);
}

}  // namespace

std::vector<std::string> files_under(const std::string& folder, std::string_view suffix) {
  std::vector<std::string> found;
  walk(to_path(folder), suffix, found);
  return found;
}

std::optional<std::vector<std::string>> folder_entry_names(const std::string& folder) {
  std::vector<fs::directory_entry> entries;
  if (!list_entries(to_path(folder), entries)) return std::nullopt;
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(path_text(e.path().filename()));
  return names;
}

bool is_absolute_path(const std::string& path) {
  auto slash = [](char c) { return c == '\\' || c == '/'; };
  bool letter = path.size() >= 3 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  // "C:\x" and "C:/x" count on any host; "C:x" falls through to the host's own test.
  if (letter && path[1] == ':' && slash(path[2])) return true;
  // "\\server\x" or "//server/x"; a third separator in a row does not count.
  if (path.size() >= 3 && slash(path[0]) && slash(path[1]) && !slash(path[2])) return true;
  return to_path(path).is_absolute();
}

std::string path_identity(const std::string& path) {
  std::string text = path;
  // A relative path is resolved against the current folder; when that fails it stays relative.
  if (!is_absolute_path(text)) {
    std::error_code ec;
    fs::path full = fs::absolute(to_path(text), ec);
    if (!ec) text = path_text(full);
  }
  std::replace(text.begin(), text.end(), '/', '\\');
  const bool share = text.starts_with("\\\\");
  std::string lead = share ? "\\\\" : text.starts_with("\\") ? "\\" : "";
  std::vector<std::string> parts;
  size_t root = 0;  // the parts ".." cannot climb above: a drive, or a share's server and name
  for (size_t at = 0; at <= text.size();) {
    size_t end = text.find('\\', at);
    if (end == std::string::npos) end = text.size();
    std::string part = text.substr(at, end - at);
    at = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (parts.size() > root) parts.pop_back();
      continue;
    }
    parts.push_back(part);
    // A first part such as "C:" becomes the root, so a ".." directly under the drive is dropped.
    if (parts.size() == 1 && !share && part.size() == 2 && part[1] == ':') root = 1;
    // For a share the server and share name become the root: "\\srv\share\..\x" gives
    // "\\srv\share\x".
    if (share && parts.size() <= 2) root = parts.size();
  }
  std::string out = lead;
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? "\\" : "") + parts[i];
  // The lowering is Unicode-aware, not limited to ASCII.
  return utf8::lower(out);
}

}  // namespace hushden
