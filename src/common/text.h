// Small text helpers shared by the units.
#pragma once

#include <string>
#include <vector>

namespace hushden {

// A text as a log line quotes it: 'text' (or "text" when it holds a single quote).
std::string quoted(const std::string& s);
// A bracketed list of quoted texts separated by ", ": ['a', 'b'].
std::string quoted_list(const std::vector<std::string>& items);

}  // namespace hushden
