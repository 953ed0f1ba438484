#include "common/outside_text.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/utf8.h"

namespace hushden {
namespace {

TEST(OutsideText, BlankControlsBlanksC0DelAndC1OverTheWholeRange) {
  // Every code point between two letters: the controls become one space each, every
  // other character (direction marks, U+FFFD, the last plane) stays as it was.
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
    std::string text = "a";
    utf8::append(text, c);
    text += "b";
    const std::string out = blank_controls(text);
    if (control) {
      ASSERT_EQ(out, "a b") << std::hex << static_cast<uint32_t>(c);
    } else {
      ASSERT_EQ(out, text) << std::hex << static_cast<uint32_t>(c);
    }
    ASSERT_EQ(is_control_character(c), control) << std::hex << static_cast<uint32_t>(c);
  }
  struct Case {
    std::string text, blanked;
  };
  const std::vector<Case> cases = {
      {std::string("x\0y", 3), "x y"},
      {"\xC2\x85" "a\xC2\x9F", " a "},                    // C1 as two-byte sequences
      {"\xC2\xA0\xC2\xA9", "\xC2\xA0\xC2\xA9"},           // the no-break space and the copyright sign stay
      {"\x85\x9F", "\xEF\xBF\xBD\xEF\xBF\xBD"},            // bare bytes are not C1 characters, just invalid
      {"tab\there\r\nend", "tab here  end"},
      {"Report \u202Efdp.exe", "Report \u202Efdp.exe"},  // direction marks are not controls
  };
  for (const auto& c : cases) EXPECT_EQ(blank_controls(c.text), c.blanked) << c.text;
}

}  // namespace
}  // namespace hushden
