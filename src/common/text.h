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

}  // namespace hushden
