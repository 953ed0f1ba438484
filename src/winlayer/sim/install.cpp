// The simulated Windows for installing: shell-link files (written for real, so that
// the link reader finds their target), the desktop's known folder, the administrator
// test, the elevation prompt and messages to another process's window.
#include <fstream>

#include "common/files.h"
#include "common/utf8.h"
#include "winlayer/sim/sim.h"
#include "winlayer/winlayer.h"

namespace hushden::sim {

namespace {

void put_u32(std::string& bytes, size_t at, uint32_t v) {
  if (bytes.size() < at + 4) bytes.resize(at + 4, '\0');
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A header, then a link-info block with the target as a local base path, in ASCII
// (other characters as '?') and in UTF-16.
std::string link_bytes(const std::string& target) {
  std::string bytes(76, '\0');
  put_u32(bytes, 0, 76);
  put_u32(bytes, 20, 0x02 | 0x80);  // HasLinkInfo | IsUnicode
  const size_t info = bytes.size(), header = 36;
  std::u32string points = utf8::decode(target);
  std::string ansi;
  for (char32_t c : points) ansi += c < 0x80 ? static_cast<char>(c) : '?';
  bytes.resize(info + header, '\0');
  put_u32(bytes, info + 4, header);
  put_u32(bytes, info + 8, 1);  // VolumeIDAndLocalBasePath
  put_u32(bytes, info + 16, header);
  put_u32(bytes, info + 28, static_cast<uint32_t>(header + ansi.size() + 1));
  bytes += ansi;
  bytes += '\0';
  bytes += utf8::to_utf16le(target);
  bytes += std::string(2, '\0');
  put_u32(bytes, info, static_cast<uint32_t>(bytes.size() - info));
  return bytes;
}

std::string lower_ascii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

}  // namespace

}  // namespace hushden::sim

namespace hushden {

using sim::world;

bool write_shell_link(const ShellLink& link, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  world().requests.push_back("IShellLinkW " + link.path);
  if (world().shell_link_fails) return fail("[WinError -2147024891] Access is denied (0x80070005)");
  if (!folder_exists(parent_folder(link.path))) return fail("[WinError 3] The system cannot find the path specified");
  std::ofstream out(to_path(link.path), std::ios::binary | std::ios::trunc);
  out << sim::link_bytes(link.target);
  out.close();
  if (!out) return fail("[WinError 5] Access is denied");
  world().shell_links[sim::lower_ascii(link.path)] = link;
  return true;
}

std::optional<std::string> desktop_folder_path(std::string* error) {
  if (!world().desktop_folder && error) *error = "[WinError -2147024894] The system cannot find the file specified";
  return world().desktop_folder;
}

std::optional<bool> account_is_administrator(std::string* error) {
  if (!world().administrator_test_fails) return world().administrator;
  if (error) *error = "the shell's administrator test is not there: [WinError 127] The specified procedure could not be found";
  return std::nullopt;
}

ElevatedRun run_elevated(const std::string& program, const std::string& parameters, int timeout_ms) {
  world().requests.push_back("ShellExecuteExW runas " + program + " " + parameters);
  return world().elevated_answer ? world().elevated_answer(program, parameters) : ElevatedRun::Failed;
}

}  // namespace hushden
