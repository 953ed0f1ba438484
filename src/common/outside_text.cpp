#include "common/outside_text.h"

#include <algorithm>

#include "common/utf8.h"

namespace hushden {

bool is_control_character(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

bool has_control_character(std::string_view text) {
  for (char32_t c : utf8::decode(text))
    if (is_control_character(c)) return true;
  return false;
}

std::string blank_controls(std::string_view text) {
  // Most text holds none: ASCII controls are single bytes, and U+0080-U+009F are
  // written as 0xC2 followed by the byte.
  const bool may_hold_one = std::any_of(text.begin(), text.end(), [](char b) {
    const auto u = static_cast<unsigned char>(b);
    return u < 0x20 || u == 0x7F || u == 0xC2;
  });
  if (!may_hold_one && utf8::is_valid(text)) return std::string(text);
  std::u32string points = utf8::decode(text);
  for (char32_t& c : points)
    if (is_control_character(c)) c = U' ';
  return utf8::encode(points);
}

}  // namespace hushden
