// Hand-made shell-link bytes: a 76-byte header, an optional item-ID list and a
// link-info block holding the target in the ANSI code page and/or in UTF-16.
#pragma once

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>

#include "common/files.h"

namespace hushden::testing {

struct LnkFixture {
  uint32_t header_size = 76;
  bool link_info = true;
  std::optional<uint16_t> id_list_bytes{};       // set: the ID-list flag and a list this long
  uint32_t info_flags = 1;                       // 1: a local base path
  uint32_t info_header_size = 28;                // 36 or more: the Unicode offset is there
  std::string ansi_path{};                       // written with its zero byte
  std::optional<std::u16string> unicode_path{};  // written with its zero unit
  bool terminate = true;                         // false: the last path runs to the end of the file
};

inline void put_u16(std::string& s, size_t at, uint32_t v) {
  if (s.size() < at + 2) s.resize(at + 2, '\0');
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

inline void put_u32(std::string& s, size_t at, uint32_t v) {
  put_u16(s, at, v & 0xFFFF);
  put_u16(s, at + 2, v >> 16);
}

inline std::string lnk_bytes(const LnkFixture& f) {
  std::string s(76, '\0');
  put_u32(s, 0, f.header_size);
  put_u32(s, 20, (f.id_list_bytes ? 1u : 0u) | (f.link_info ? 2u : 0u));
  if (f.id_list_bytes) {
    put_u16(s, 76, *f.id_list_bytes);
    s.append(*f.id_list_bytes, '\x11');
  }
  if (!f.link_info) return s;
  size_t info = s.size();
  size_t ansi_at = f.info_header_size;
  size_t unicode_at = ansi_at + f.ansi_path.size() + 1;
  s.resize(info + f.info_header_size, '\0');
  put_u32(s, info + 4, f.info_header_size);
  put_u32(s, info + 8, f.info_flags);
  put_u32(s, info + 16, static_cast<uint32_t>(ansi_at));
  if (f.info_header_size >= 36) put_u32(s, info + 28, f.unicode_path ? static_cast<uint32_t>(unicode_at) : 0);
  s += f.ansi_path;
  if (f.terminate || f.unicode_path) s += '\0';
  if (f.unicode_path) {
    for (char16_t c : *f.unicode_path) put_u16(s, s.size(), c);
    if (f.terminate) put_u16(s, s.size(), 0);
  }
  put_u32(s, info, static_cast<uint32_t>(s.size() - info));
  return s;
}

inline void write_lnk(const std::string& path, const LnkFixture& f) {
  std::ofstream out(to_path(path), std::ios::binary);
  out << lnk_bytes(f);
}

}  // namespace hushden::testing
