// A strict reader of JSON text into the ordered map the configuration is kept in,
// made for large files: strings are copied a run of plain bytes at a time, and an
// object's keys are looked up by hash only to find a repeated key.
#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

namespace hushden {

using Json = nlohmann::ordered_json;

// The value of a JSON text: a byte-order mark may come first and white space may
// surround it; nothing else may follow. Strings must be well-formed UTF-8 and
// escapes whole (surrogates in pairs). A whole number is a signed or unsigned
// 64-bit integer while it fits and a double beyond; a number too large for a
// double is refused. A key repeated in an object keeps its first place and takes
// the last value. Arrays and objects nested more than `max_depth` levels deep are
// refused before they are read. Throws std::runtime_error naming `what` (the
// file's name) and, for a fault in the text, where it is.
Json read_json_text(std::string_view text, int max_depth, std::string_view what);

}  // namespace hushden
