// Which apps an intention stands for: matching rooms, named apps, "only",
// "everything" and the lists remembered per intention; the rooms page's view of the
// remembered lists, and forgetting an intention.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace hushden {

// The ids of the rooms whose trigger words occur in the intention, in ROOMS order.
std::vector<std::string> matching_rooms(const std::string& intention);
// The lower-cased apps of all matching rooms; logs what matched.
std::set<std::string> get_allowed_apps(const std::string& intention);
// The intention's entry in suite_allowlists as lower-cased names; absent when there
// is none or it holds no name.
std::optional<std::set<std::string>> get_remembered_allowlist(const std::string& intention);
// A stored list of names lower-cased, without the base allowlist when it holds all of it.
std::set<std::string> featured_from_stored(const std::vector<std::string>& names);
// The featured apps of an intention, or absent when it asks for everything.
std::optional<std::set<std::string>> room_apps_for(const std::string& intention);
// The key of an intention's remembered allowlist.
std::string suite_key(const std::string& intention);

// One remembered intention as the rooms page shows it.
struct TailoredSuite {
  std::string intention;
  std::optional<int64_t> session_id;  // its latest session
  std::vector<std::string> apps;
  bool edited = false;  // the list comes from suite_allowlists, not from history
};
std::vector<TailoredSuite> get_tailored_suites();

// Forgets an intention: its sessions with all their rows, its remembered lists, and
// the e-mail addresses no remaining session records.
void delete_sessions_for_intention(const std::string& intention);

// The names of the e-mails that the given sessions recorded (the collection's
// reader). Until one is set, forgetting an intention keeps found_emails whole.
using RecordedEmailNames = std::function<std::set<std::string>(const std::vector<int64_t>& session_ids)>;
void set_recorded_email_names(RecordedEmailNames reader);
void reset_rooms_state();

}  // namespace hushden
