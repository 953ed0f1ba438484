// Reading packaged apps' manifests and file names: small matchers, each finding
// exactly what the pattern named beside it finds (leftmost match first, ASCII letters
// compared without case where the pattern ignores case, \s as space, tab, line feed,
// vertical tab, form feed and carriage return, \d as 0-9, \b against letters, digits
// and underscore). The patterns themselves live in launch.h and icons.h.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hushden::manifest {

// MANIFEST_IDENTITY_RE: the Name of the package's <Identity ...> element.
std::optional<std::string> identity_name(std::string_view xml);
// MANIFEST_APPLICATION_RE: every <Application ...> element, from its opening to its
// "/>" or "</Application>", one after another without overlap.
std::vector<std::string_view> application_elements(std::string_view xml);
// The quoted value after the first `opening` (which ends in `="`) whose value is not
// empty: MANIFEST_EXECUTABLE_RE with " Executable=\"", MANIFEST_APPLICATION_ID_RE with
// " Id=\"" and MANIFEST_APP_LIST_ENTRY_RE with "AppListEntry=\"", all without case.
std::optional<std::string> quoted_value(std::string_view text, std::string_view opening);
// MANIFEST_LOGO_RE: the Square44x44Logo attribute's value.
std::optional<std::string> square_logo(std::string_view xml);
// MANIFEST_FALLBACK_LOGO_RE: the text of the first <Logo>...</Logo>.
std::optional<std::string> fallback_logo(std::string_view xml);
// TARGETSIZE_RE: the digits after the first "targetsize-" that has any.
std::optional<std::string> target_size(std::string_view file_name);
// PUBLISHER_ID_RE: thirteen lower-case letters or digits.
bool is_publisher_id(std::string_view text);
// The pattern of is_protocol_command: a letter, then one or more letters, digits,
// "+", "." or "-", then ":".
bool starts_with_scheme(std::string_view command);

}  // namespace hushden::manifest
