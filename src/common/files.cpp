#include "common/files.h"

#include <cerrno>
#include <cstring>
#include <system_error>

namespace hushden {

namespace fs = std::filesystem;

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
  std::wstring wmode(mode, mode + std::strlen(mode));
  return _wfopen(to_path(path).c_str(), wmode.c_str());
#else
  return std::fopen(path.c_str(), mode);
#endif
}

bool file_exists(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(to_path(path), ec);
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
  if (ec && !folder_exists(path)) {
    if (error) *error = ec.message();
    return false;
  }
  return true;
}

}  // namespace hushden
