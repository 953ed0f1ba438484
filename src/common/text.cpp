/*
 * Quotes text for log lines, and builds and splits Windows command lines under the C runtime's
 * quoting rules; command_line_argument writes what command_line_arguments reads back. ellipsize
 * shortens text by code points.
 */
#include "common/text.h"

#include "common/utf8.h"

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

std::vector<std::string> command_line_arguments(const std::string& line) {
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  size_t at = 0;
  // The program's name: quoted as a whole, or up to the first blank; never escaped.
  if (at < line.size() && line[at] == '"') {
    // An unclosed quote makes the whole rest of the line the program's name, leaving no arguments.
    size_t end = line.find('"', at + 1);
    at = end == std::string::npos ? line.size() : end + 1;
  }
  while (at < line.size() && !blank(line[at])) ++at;

  std::vector<std::string> args;
  for (;;) {
    while (at < line.size() && blank(line[at])) ++at;
    if (at >= line.size()) return args;
    std::string arg;
    bool quoted_part = false;
    while (at < line.size() && (quoted_part || !blank(line[at]))) {
      // Example: a\\\"b holds three backslashes before the quote, which give one backslash and a
      // literal quote: a\"b.
      size_t slashes = 0;
      while (at < line.size() && line[at] == '\\') ++slashes, ++at;
      // An even count before a quote gives half of them and a quote that opens or closes grouping,
      // except that inside quotes a doubled quote gives one literal quote.
      if (at < line.size() && line[at] == '"') {
        arg.append(slashes / 2, '\\');
        if (slashes % 2) {
          arg += '"';
        } else if (quoted_part && at + 1 < line.size() && line[at + 1] == '"') {
          arg += '"';
          ++at;
        } else {
          quoted_part = !quoted_part;
        }
        ++at;
      } else {
        arg.append(slashes, '\\');
        // Backslashes not followed by a quote stay as they are, and the character after them is
        // taken on the next pass.
        if (slashes == 0) arg += line[at++];
      }
    }
    args.push_back(std::move(arg));
  }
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

std::string ellipsize(const std::string& text, int limit) {
  std::u32string points = utf8::decode(text);
  // Counts code points, not bytes or display width.
  if (static_cast<long long>(points.size()) <= limit) return text;
  // Keeps limit − 1 code points and trims trailing white space before the ellipsis: "hi there"
  // with limit 4 keeps "hi " and gives "hi…".
  const size_t keep = limit > 1 ? static_cast<size_t>(limit - 1) : 0;
  std::string out = utf8::encode(utf8::trim_right(std::u32string_view(points).substr(0, keep)));
  return out + "\u2026";
}

}  // namespace hushden
