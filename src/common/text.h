// Small text helpers shared by the units.
#pragma once

#include <string>
#include <vector>

namespace hushden {

// A text as a log line quotes it: always in single quotes ('I'm going to write'),
// with backslashes and line ends escaped so that a record stays one line.
std::string quoted(const std::string& s);
// A bracketed list of quoted texts separated by ", ": ['a', 'b'].
std::string quoted_list(const std::vector<std::string>& items);
// At most limit characters, ending in "…" when shortened.
std::string ellipsize(const std::string& text, int limit);

// The arguments of a Windows command line after the program's name, split as the C
// runtime splits them: blanks separate, double quotes group, 2n backslashes before a
// quote are n backslashes (the quote groups), 2n+1 are n and a literal quote, and a
// doubled quote inside quotes is a literal quote.
std::vector<std::string> command_line_arguments(const std::string& line);

// One argument written so that a program's command-line parser (the C runtime's
// rules) reads it back as exactly this one argument: quoted when it is empty or holds
// spaces, tabs or quotes, with quotes and the backslashes before them escaped.
std::string command_line_argument(const std::string& argument);
// A program and its arguments as one command line, each part quoted as above.
std::string command_line(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace hushden
