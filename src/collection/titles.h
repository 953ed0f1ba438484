// What a window's title says it shows.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace hushden {

// What counts as a document, compared without regard to case.
inline constexpr std::array<std::string_view, 19> DOCUMENT_EXTENSIONS = {
    "doc", "docx", "xls", "xlsx", "ppt", "pptx", "pdf", "md", "txt", "csv",
    "rtf", "odt", "ods", "odp", "ipynb", "epub", "psd", "ai", "fig"};

// The page of a browser window's title ("Budget - Google Chrome" shows "Budget");
// absent for other windows and for a title that is only the browser's name.
std::optional<std::string> page_from_title(const std::string& title);

// The subject of an e-mail window's title; absent for other windows and for
// messages without a subject.
std::optional<std::string> subject_from_title(const std::string& title);

// The document a title names: the first run of name characters (letters and
// digits of any script, "_-.,'()[]" and blanks) that ends in a document extension
// followed by white space or the end ("Report final.docx - Word" names
// "Report final.docx"); absent when it names none.
std::optional<std::string> document_from_title(const std::string& title);

// The extension after the name's last full stop, when it is a document's (in the
// spelling of the list); empty otherwise.
std::string_view document_extension(std::string_view name);

}  // namespace hushden
