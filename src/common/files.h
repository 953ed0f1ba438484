// Files by UTF-8 path on every platform (wide paths on Windows).
#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hushden {

std::filesystem::path to_path(const std::string& utf8);
std::string path_text(const std::filesystem::path& p);
// Joins a folder and a name with the platform's separator.
std::string join_path(const std::string& folder, const std::string& name);
std::string parent_folder(const std::string& path);
std::string file_name_of(const std::string& path);

std::FILE* open_file(const std::string& path, const char* mode);
bool file_exists(const std::string& path);
// Whether the path is absolute in this host's own form other than a drive's
// ("X:" and a backslash): never on Windows; elsewhere "/..." (not "//"), where the
// native build keeps its files.
bool host_absolute_path(const std::string& path);
bool folder_exists(const std::string& path);
// The whole file, or absent when it cannot be read.
std::optional<std::string> read_file(const std::string& path, std::string* error = nullptr);
// Deletes a file; a missing file counts as done. False with a description otherwise.
bool remove_file(const std::string& path, std::string* error = nullptr);
bool make_folders(const std::string& path, std::string* error = nullptr);

// Every file at any depth under folder whose name ends, ignoring ASCII case, in
// suffix: a folder's files (by name) before its subfolders; links to folders are not
// followed. A folder that cannot be read is skipped; a missing folder gives nothing.
std::vector<std::string> files_under(const std::string& folder, std::string_view suffix);
// The names of the entries directly in a folder, by name; absent when it cannot be
// listed.
std::optional<std::vector<std::string>> folder_entry_names(const std::string& folder);
// True for a Windows absolute path (C:\x, \\server\share\x) and for one the host
// system calls absolute ("/tmp/x" on Linux).
bool is_absolute_path(const std::string& path);
// One text for every way of writing a place: made absolute (against the current
// folder), separators as backslashes with none doubled or trailing, "." and ".."
// resolved (never above the drive or share), lower-cased. For comparing and keying
// paths, not for opening them.
std::string path_identity(const std::string& path);

}  // namespace hushden
