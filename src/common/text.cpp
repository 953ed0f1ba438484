#include "common/text.h"

namespace hushden {

std::string quoted(const std::string& s) {
  std::string out(1, '\'');
  for (char c : s) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: out += c;
    }
  }
  out += '\'';
  return out;
}

std::string quoted_list(const std::vector<std::string>& items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += ", ";
    out += quoted(items[i]);
  }
  return out + "]";
}

std::string command_line_argument(const std::string& argument) {
  // Characters the command interpreter would act on are quoted too, so an argument
  // handed to cmd.exe stays text.
  if (!argument.empty() && argument.find_first_of(" \t\n\v\"&|<>^()") == std::string::npos) return argument;
  std::string out = "\"";
  size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled and the quote escaped; elsewhere they
    // stand for themselves.
    out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  // Before the closing quote every backslash is doubled.
  out.append(backslashes * 2, '\\');
  return out + "\"";
}

std::string command_line(const std::string& program, const std::vector<std::string>& arguments) {
  std::string out = command_line_argument(program);
  for (const auto& a : arguments) out += " " + command_line_argument(a);
  return out;
}

}  // namespace hushden
