// The simulated common dialogues (tests): what was asked and what each answers.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "winlayer/dialogs.h"

namespace hushden::sim {

struct SaveDialogs {
  std::vector<SaveFileRequest> asked;
  // The file each chooses (absent: cancelled); without one every dialogue is cancelled.
  std::function<std::optional<std::string>(const SaveFileRequest&)> answer;
};
// Emptied by sim::reset().
SaveDialogs& save_dialogs();

}  // namespace hushden::sim
