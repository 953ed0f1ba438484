// Splitting a Windows command line into the program's arguments.
#include <gtest/gtest.h>

#include "common/text.h"

namespace hushden {
namespace {

TEST(CommandLine, SplitsAsTheCRuntimeDoes) {
  struct Case {
    const char* line;
    std::vector<std::string> args;
  } cases[] = {
      {"Hushden.exe", {}},
      {"\"C:\\Program Files\\Hushden\\Hushden.exe\" --login", {"--login"}},
      {"C:\\a\\b.exe  --login\t--measure ", {"--login", "--measure"}},
      {"x \"two words\" plain", {"two words", "plain"}},
      {"x a\"b c\"d", {"ab cd"}},
      {"x \"\"", {""}},
      {"x a\\\\b", {"a\\\\b"}},                // backslashes not before a quote stay
      {"x a\\\"b", {"a\"b"}},                  // an odd run escapes the quote
      {"x \"a\\\\\" b", {"a\\", "b"}},         // an even run halves and the quote closes
      {"x \"say \"\"hi\"\"\"", {"say \"hi\""}},  // a doubled quote inside quotes
      {"x \"open", {"open"}},
      {"x \xC3\xA9t\xC3\xA9 \"\xE6\x97\xA5 \xE6\x9C\xAC\"", {"\xC3\xA9t\xC3\xA9", "\xE6\x97\xA5 \xE6\x9C\xAC"}},
  };
  for (const auto& c : cases) EXPECT_EQ(command_line_arguments(c.line), c.args) << c.line;
}

}  // namespace
}  // namespace hushden
