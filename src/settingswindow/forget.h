// Forgetting everything recorded about the person, at their request.
#pragma once

namespace hushden {

// Deletes all recorded history, the collection's remembered items and the logs;
// answers the number of history rows removed. The log then holds one line.
long long forget_everything();

}  // namespace hushden
