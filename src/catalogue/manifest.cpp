/*
 * Matches what the regular expressions named in manifest.h match, by hand, and returns the first
 * match's captured value or nothing. Every matcher scans from left to right with
 * find_ignoring_case and at_ignoring_case. These fold only ASCII letters, so any needle passed to
 * them must already be in lower case. closed_value reads a quoted value up to its closing quote
 * and refuses an empty one, as the patterns' "+" does. No state is kept between calls.
 */
#include "catalogue/manifest.h"

namespace hushden::manifest {

namespace {

// Only A to Z are folded; other bytes, including those of UTF-8 sequences, pass through unchanged.
char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_word(char c) { return is_letter(c) || is_digit(c) || c == '_'; }
// '\t' to '\r' covers tab, line feed, vertical tab, form feed and carriage return, which with the
// space is the \s of the header.
bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Whether `lower` (lower case) stands at `at`, ignoring the case of ASCII letters.
bool at_ignoring_case(std::string_view text, size_t at, std::string_view lower) {
  // The length check is a subtraction so that at + lower.size() cannot overflow; an `at` equal to
  // the text's size is allowed, and then only an empty needle matches.
  if (at > text.size() || text.size() - at < lower.size()) return false;
  for (size_t i = 0; i < lower.size(); ++i)
    if (lower_ascii(text[at + i]) != lower[i]) return false;
  return true;
}

size_t find_ignoring_case(std::string_view text, std::string_view lower, size_t from) {
  // The loop stops before a match could run past the end; a `from` beyond the text gives npos at
  // once.
  for (size_t at = from; at + lower.size() <= text.size(); ++at)
    if (at_ignoring_case(text, at, lower)) return at;
  return std::string_view::npos;
}

// `([^"]+)"` at `at`: the value, or nothing when it is empty or never closed.
std::optional<std::string> closed_value(std::string_view text, size_t at) {
  size_t close = text.find('"', at);
  // close == at means an empty value: text `a=""` read from 3 gives nothing, while `a="b"` read
  // from 3 gives "b".
  if (close == std::string_view::npos || close == at) return std::nullopt;
  return std::string(text.substr(at, close - at));
}

std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = lower_ascii(c);
  return out;
}

}  // namespace

std::optional<std::string> identity_name(std::string_view xml) {
  // Both needles are lower case, as the search requires; the space after "identity" keeps a longer
  // element name from matching.
  constexpr std::string_view opening = "<identity ", name = "name=\"";
  // Each search restarts one past the last opening, so every <Identity element is tried in turn,
  // as the regex retries at each position.
  for (size_t at = find_ignoring_case(xml, opening, 0); at != std::string_view::npos;
       at = find_ignoring_case(xml, opening, at + 1)) {
    // [^>]*? lazily: try Name="..." at each place before the element's first '>'.
    for (size_t r = at + opening.size(); r < xml.size(); ++r) {
      // A Name= whose value is empty or unclosed does not end the search: scanning goes on to the
      // '>' and then to the next <Identity. A value may itself contain '>'.
      if (at_ignoring_case(xml, r, name))
        if (auto value = closed_value(xml, r + name.size())) return value;
      if (xml[r] == '>') break;
    }
  }
  return std::nullopt;
}

std::vector<std::string_view> application_elements(std::string_view xml) {
  constexpr std::string_view opening = "<application", self_closing = "/>", closing = "</application>";
  std::vector<std::string_view> elements;
  size_t from = 0;
  while (true) {
    size_t at = find_ignoring_case(xml, opening, from);
    if (at == std::string_view::npos) break;
    size_t body = at + opening.size();
    // The \b of the pattern: a letter, digit or underscore right after the name means a longer
    // element name, so the search moves on by one character.
    if (body < xml.size() && is_word(xml[body])) {
      from = at + 1;
      continue;
    }
    size_t end = std::string_view::npos;
    // Lazy [\s\S]*?: the first "/>" or "</application>" after the name ends the element, whichever
    // comes first, and the loop stops as soon as `end` is set.
    for (size_t r = body; r < xml.size() && end == std::string_view::npos; ++r) {
      if (at_ignoring_case(xml, r, self_closing)) end = r + self_closing.size();
      else if (at_ignoring_case(xml, r, closing)) end = r + closing.size();
    }
    if (end == std::string_view::npos) break;  // no later opening can close either
    elements.push_back(xml.substr(at, end - at));
    // Searching resumes after the element's end, so no two elements overlap.
    from = end;
  }
  return elements;
}

std::optional<std::string> quoted_value(std::string_view text, std::string_view opening) {
  // Callers pass openings with capitals, such as " Executable=\""; they are lowered because the
  // search compares against lower case.
  std::string lower = lowered(opening);
  for (size_t at = find_ignoring_case(text, lower, 0); at != std::string_view::npos;
       at = find_ignoring_case(text, lower, at + 1))
    if (auto value = closed_value(text, at + lower.size())) return value;
  return std::nullopt;
}

std::optional<std::string> square_logo(std::string_view xml) {
  constexpr std::string_view name = "square44x44logo";
  for (size_t at = find_ignoring_case(xml, name, 0); at != std::string_view::npos;
       at = find_ignoring_case(xml, name, at + 1)) {
    // Spaces may stand on either side of '=', but any other character after the name drops this
    // occurrence; `Square44x44Logo = "a.png"` gives "a.png".
    size_t r = at + name.size();
    while (r < xml.size() && is_space(xml[r])) ++r;
    if (r >= xml.size() || xml[r] != '=') continue;
    ++r;
    while (r < xml.size() && is_space(xml[r])) ++r;
    if (r >= xml.size() || xml[r] != '"') continue;
    if (auto value = closed_value(xml, r + 1)) return value;
  }
  return std::nullopt;
}

std::optional<std::string> fallback_logo(std::string_view xml) {
  constexpr std::string_view opening = "<logo>", closing = "</logo>";
  for (size_t at = find_ignoring_case(xml, opening, 0); at != std::string_view::npos;
       at = find_ignoring_case(xml, opening, at + 1)) {
    // The text runs to the next '<', which must begin </logo>. An empty text or a nested element
    // skips this <Logo>; `<Logo>Assets\x.png</Logo>` gives "Assets\x.png".
    size_t start = at + opening.size(), end = xml.find('<', start);
    if (end == std::string_view::npos || end == start || !at_ignoring_case(xml, end, closing)) continue;
    return std::string(xml.substr(start, end - start));
  }
  return std::nullopt;
}

std::optional<std::string> target_size(std::string_view file_name) {
  constexpr std::string_view prefix = "targetsize-";
  for (size_t at = find_ignoring_case(file_name, prefix, 0); at != std::string_view::npos;
       at = find_ignoring_case(file_name, prefix, at + 1)) {
    size_t start = at + prefix.size(), end = start;
    while (end < file_name.size() && is_digit(file_name[end])) ++end;
    // "icon.targetsize-48_altform.png" gives "48"; a prefix with no digits after it is passed over
    // for a later one.
    if (end > start) return std::string(file_name.substr(start, end - start));
  }
  return std::nullopt;
}

bool is_publisher_id(std::string_view text) {
  // The pattern is case-sensitive, so capitals are refused.
  if (text.size() != 13) return false;
  for (char c : text)
    if (!((c >= 'a' && c <= 'z') || is_digit(c))) return false;
  return true;
}

bool starts_with_scheme(std::string_view command) {
  if (command.empty() || !is_letter(command[0])) return false;
  size_t r = 1;
  while (r < command.size() && (is_letter(command[r]) || is_digit(command[r]) || command[r] == '+' ||
                                command[r] == '.' || command[r] == '-'))
    ++r;
  // r >= 2 needs two characters before the colon, so a drive path such as "C:\x" (r = 1) is no
  // scheme. The colon must be the first character outside the scheme set: "ms-settings:display"
  // stops at r = 11 on ':' and matches.
  return r >= 2 && r < command.size() && command[r] == ':';
}

}  // namespace hushden::manifest
