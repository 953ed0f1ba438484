// Matching an intention against a copy of the rooms, for work away from the UI thread
// (a worker gets the copy taken on the UI thread).
#pragma once

#include <string>
#include <vector>

#include "settings/appconfig.h"

namespace hushden {

// The ids of the rooms whose trigger words occur in the intention, in the rooms' order.
std::vector<std::string> matching_rooms_in(const Json& rooms, const std::string& intention);

}  // namespace hushden
