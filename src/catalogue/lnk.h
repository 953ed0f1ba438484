// Reading where a shell-link (.lnk) file points, without the shell: only the path of
// a local target is wanted and every other part of the format is skipped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace hushden {

inline constexpr size_t LNK_HEADER_SIZE = 76;
inline constexpr uint32_t LNK_HAS_LINK_TARGET_ID_LIST = 1;
inline constexpr uint32_t LNK_HAS_LINK_INFO = 2;
inline constexpr uint32_t LNK_VOLUME_ID_AND_LOCAL_BASE_PATH = 1;
// Shortcuts are a few kilobytes; reading stops here.
inline constexpr size_t LNK_MAX_BYTES = 1 << 20;

// The local target path held in a shortcut's bytes; absent when they hold none, are
// too short for a field they need, lack a terminator or do not decode.
std::optional<std::string> lnk_target(std::string_view bytes);
// The same for a shortcut file; absent also when the file cannot be read.
std::optional<std::string> parse_lnk_target(const std::string& lnk_path);

}  // namespace hushden
