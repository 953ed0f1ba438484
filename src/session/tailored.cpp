#include "session/tailored.h"

#include <vector>

#include "app/log.h"
#include "common/text.h"
#include "session/lifecycle.h"
#include "session/rooms.h"
#include "session/screen.h"
#include "session/state.h"
#include "settings/appconfig.h"

namespace hushden {

std::set<std::string>& tailored_picks() {
  static std::set<std::string> picks;
  return picks;
}

void hide_tailored_panel() {}

void prompt_tailored_room(const std::string& intention, long long minutes, std::optional<int64_t> continued_from) {
  DialogueState& d = dialogue();
  d.pending_intention = intention;
  d.pending_minutes = minutes;
  d.pending_continued_from = continued_from;
  d.entry_stage = "tailored";
  set_question("It seems you'd like a tailored room.\nWhat apps would you like with that?");
  show_choice_mode("Start session", "Just the essentials");
  tailored_picks().clear();
}

void handle_tailored_choice(bool use_picks) {
  DialogueState d = dialogue();
  std::set<std::string> picks = use_picks ? tailored_picks() : std::set<std::string>{};
  tailored_picks().clear();
  std::string intention = d.pending_intention.value_or("");
  if (!picks.empty()) {
    std::vector<std::string> sorted(picks.begin(), picks.end());
    Json& cfg = config();
    if (!cfg.contains("suite_allowlists") || !cfg["suite_allowlists"].is_object())
      cfg["suite_allowlists"] = Json::object();
    cfg["suite_allowlists"][suite_key(intention)] = sorted;
    save_config(cfg);
    log_info("Tailored room created from the prompt: " + quoted_list(sorted));
  }
  begin_session(intention, d.pending_minutes.value_or(0), d.pending_continued_from);
}

}  // namespace hushden
