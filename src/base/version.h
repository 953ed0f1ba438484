#pragma once

#include <string>

namespace hushden {

constexpr const char* APP_VERSION = "1.1";

// "1.1", "1.1 (built 2026-03-02 17:40)" or "1.1 (from source, 2026-03-02 17:40)".
std::string version_line();

}  // namespace hushden
