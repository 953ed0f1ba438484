// The system's common dialogues.
#pragma once

#include <optional>
#include <string>

#include "winlayer/winlayer.h"

namespace hushden {

// The system's "Save As" dialogue, owned by a window: the file chosen (the extension
// added when the name has none), or absent when the person cancelled or it could not
// be shown. It waits for the answer (the dialogue keeps the program's windows painted).
struct SaveFileRequest {
  WindowHandle owner = 0;
  std::string title, suggested_name;
  std::string kind_name, extension;  // "CSV (comma-separated values)", "csv"
  bool operator==(const SaveFileRequest&) const = default;
};
std::optional<std::string> ask_save_path(const SaveFileRequest& request);

}  // namespace hushden
