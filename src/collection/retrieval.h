// Finding the material of earlier sessions again: the pages, e-mails and documents
// their windows showed (read from the history database), and where each can be
// reopened now (the browsers' history files, the document folders, Office's recent
// files and document cache, Outlook through PowerShell). Nothing here but the
// title readers and opening_address may run on the UI thread.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace hushden {

inline constexpr double SUBSTANTIAL_SECONDS = 300;
inline constexpr double EMAIL_SECONDS = 30;
inline constexpr int OUTLOOK_PROBE_SECONDS = 3;
// The run's first probe starts PowerShell cold.
inline constexpr int OUTLOOK_PROBE_COLD_SECONDS = 12;
inline constexpr int EMAIL_FIND_SECONDS = 15;
inline constexpr int OUTLOOK_OPEN_SECONDS = 20;
inline constexpr const char* EMAIL_ADDRESS_PREFIX = "outlook-message:";
// Longest address the collection hands to the shell.
inline constexpr size_t LONGEST_ADDRESS = 8192;

bool is_browser(const std::string& process_name);

// A page, document or e-mail as the history saw it: the name in the spelling first
// met, the process it was seen in, and the seconds spent on it over the sessions.
struct FoundItem {
  std::string name;
  std::string process;
  double seconds = 0;
  bool operator==(const FoundItem&) const = default;
};

// Over the history database at database_path, read through a connection of their
// own; no ids give nothing without opening it. A database that cannot be read is
// raised to the caller.
std::vector<FoundItem> recorded_pages(const std::string& database_path, const std::vector<int64_t>& session_ids);
std::vector<FoundItem> recorded_documents(const std::string& database_path, const std::vector<int64_t>& session_ids);
// E-mails only count when they were still open at the end of the latest of the
// sessions that showed them.
std::vector<FoundItem> recorded_emails(const std::string& database_path, const std::vector<int64_t>& session_ids);

// Each located name (as given) with its address; names not found are left out.
using Locations = std::map<std::string, std::string>;
// Web addresses of page titles, from the browsers' history files.
Locations locate_pages(const std::vector<std::string>& titles);
// Paths or cloud addresses of document names.
Locations locate(const std::vector<std::string>& names);
// "outlook-message:{EntryID}|{StoreID}" of e-mail subjects, when Outlook answers.
Locations locate_emails(const std::vector<std::string>& subjects);

// Whether Outlook answers at all: asked once, a yes kept for the run and a no until
// ask_outlook_again_if_it_was_away.
bool outlook_reachable();
// A session begins: Outlook that did not answer before is asked again when needed.
void ask_outlook_again_if_it_was_away();
// Asks Outlook to show the message at that address; true when it did.
bool show_message(const std::string& address);

// What to hand the shell to open an address: web addresses (cloud documents
// through Office's own schemes) and local document files; absent for anything else.
std::optional<std::string> opening_address(const std::string& address);
// Whether an address may be offered at all: what opening_address opens, and
// well-formed e-mail addresses. why says what is wrong otherwise.
bool offerable_address(const std::string& address, std::string* why = nullptr);
// The entry id and store id of an e-mail address; absent when it is not one.
std::optional<std::pair<std::string, std::string>> email_ids(const std::string& address);

// The Outlook probe's answer forgotten (tests).
void reset_retrieval_state();

}  // namespace hushden
