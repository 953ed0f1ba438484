// What a window's title says it shows.
#pragma once

#include <optional>
#include <string>

namespace hushden {

// The subject of an e-mail window's title; absent for other windows and for
// messages without a subject.
std::optional<std::string> subject_from_title(const std::string& title);

}  // namespace hushden
