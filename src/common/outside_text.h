// Text that comes from outside the program (a window's title, a stored intention, a
// version file) made safe to show and store.
#pragma once

#include <string>
#include <string_view>

namespace hushden {

// A control character: below U+0020, DEL, and the C1 controls U+0080-U+009F.
bool is_control_character(char32_t c);
// The text with every control character made a space and every invalid byte U+FFFD.
// Tabs and line ends are controls too, so the result is one line.
std::string blank_controls(std::string_view text);
// Whether the text holds a control character (as above).
bool has_control_character(std::string_view text);

}  // namespace hushden
