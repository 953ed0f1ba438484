// The shell-link layout, as far as the local target goes. All integers are
// little-endian. The 76-byte header holds the link flags at offset 20; when the
// ID-list flag is set, a 16-bit size S and S bytes of item IDs follow it. Then, when
// the link-info flag is set, the link-info block at L:
//   L+4 header size H, L+8 flags (bit 1: a local base path exists),
//   L+16 offset of the path in the ANSI code page,
//   L+28 offset of the path in UTF-16 (present when H >= 36; 0 means none).
// Offsets inside the block count from L.
#include "catalogue/lnk.h"

#include <algorithm>
#include <cstdio>

#include "common/files.h"
#include "common/utf8.h"
#include "winlayer/winlayer.h"

namespace hushden {

namespace {

class Bytes {
 public:
  explicit Bytes(std::string_view data) : data_(data) {}

  std::optional<uint32_t> u16(uint64_t at) const { return number(at, 2); }
  std::optional<uint32_t> u32(uint64_t at) const { return number(at, 4); }

  // Bytes from `at` up to the first zero byte; absent without one.
  std::optional<std::string_view> ansi_text(uint64_t at) const {
    if (at >= data_.size()) return std::nullopt;
    size_t end = data_.find('\0', static_cast<size_t>(at));
    if (end == std::string_view::npos) return std::nullopt;
    return data_.substr(static_cast<size_t>(at), end - static_cast<size_t>(at));
  }

  // UTF-16LE units from `at` up to the first zero unit, as UTF-8; absent without a
  // terminator or with a broken surrogate pair.
  std::optional<std::string> utf16_text(uint64_t at) const {
    std::string out;
    char32_t high = 0;
    for (uint64_t i = at;; i += 2) {
      auto unit = u16(i);
      if (!unit) return std::nullopt;
      if (*unit == 0) return high ? std::nullopt : std::optional<std::string>(out);
      if (*unit >= 0xD800 && *unit < 0xDC00) {
        if (high) return std::nullopt;
        high = *unit;
      } else if (*unit >= 0xDC00 && *unit < 0xE000) {
        if (!high) return std::nullopt;
        utf8::append(out, 0x10000 + ((high - 0xD800) << 10) + (*unit - 0xDC00));
        high = 0;
      } else {
        if (high) return std::nullopt;
        utf8::append(out, *unit);
      }
    }
  }

 private:
  std::optional<uint32_t> number(uint64_t at, int width) const {
    if (at > data_.size() || data_.size() - at < static_cast<uint64_t>(width)) return std::nullopt;
    uint32_t v = 0;
    for (int i = width - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(data_[static_cast<size_t>(at) + i]);
    return v;
  }

  std::string_view data_;
};

}  // namespace

std::optional<std::string> lnk_target(std::string_view data) {
  Bytes bytes(data);
  if (bytes.u32(0) != LNK_HEADER_SIZE) return std::nullopt;
  auto flags = bytes.u32(20);
  if (!flags) return std::nullopt;
  uint64_t info = LNK_HEADER_SIZE;
  if (*flags & LNK_HAS_LINK_TARGET_ID_LIST) {
    auto id_list_size = bytes.u16(LNK_HEADER_SIZE);
    if (!id_list_size) return std::nullopt;
    info = LNK_HEADER_SIZE + 2 + *id_list_size;
  }
  if (!(*flags & LNK_HAS_LINK_INFO)) return std::nullopt;
  auto header_size = bytes.u32(info + 4);
  auto info_flags = bytes.u32(info + 8);
  if (!header_size || !info_flags || !(*info_flags & LNK_VOLUME_ID_AND_LOCAL_BASE_PATH)) return std::nullopt;
  std::optional<std::string> path;
  std::optional<uint32_t> unicode_offset = *header_size >= 36 ? bytes.u32(info + 28) : std::optional<uint32_t>(0);
  if (!unicode_offset) return std::nullopt;
  if (*unicode_offset != 0) {
    path = bytes.utf16_text(info + *unicode_offset);
  } else {
    auto ansi_offset = bytes.u32(info + 16);
    if (!ansi_offset) return std::nullopt;
    auto raw = bytes.ansi_text(info + *ansi_offset);
    if (raw) path = ansi_to_utf8(*raw);
  }
  if (!path || path->empty()) return std::nullopt;
  return path;
}

std::optional<std::string> parse_lnk_target(const std::string& lnk_path) {
  std::FILE* f = open_file(lnk_path, "rb");
  if (!f) return std::nullopt;
  std::string data;
  char chunk[8192];
  size_t n = 0;
  while (data.size() < LNK_MAX_BYTES &&
         (n = std::fread(chunk, 1, std::min(sizeof chunk, LNK_MAX_BYTES - data.size()), f)) > 0)
    data.append(chunk, n);
  bool failed = std::ferror(f);
  std::fclose(f);
  if (failed) return std::nullopt;
  return lnk_target(data);
}

}  // namespace hushden
