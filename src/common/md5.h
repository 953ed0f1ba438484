// MD5 of a byte string as 32 lower-case hex digits. Used only to turn a path into
// a short, fixed-length name (never for anything secret); computed here so that
// naming the single-copy lock loads no cryptography library at start-up.
#pragma once

#include <string>
#include <string_view>

namespace hushden {

std::string md5_hex(std::string_view bytes);

}  // namespace hushden
