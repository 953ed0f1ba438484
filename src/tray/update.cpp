#include "tray/update.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "base/frame.h"
#include "base/log.h"
#include "base/version.h"
#include "base/worker.h"
#include "common/localtime.h"
#include "common/outside_text.h"
#include "common/utf8.h"
#include "session/state.h"
#include "settings/appconfig.h"
#include "tray/door.h"
#include "winlayer/winlayer.h"

namespace hushden {

namespace {

struct UpdateState {
  // A newer version found by the check and not yet mentioned. Written and taken on
  // the UI thread only: the worker's result is handed over by its collector.
  std::optional<std::string> found;
  bool asking = false;
};
UpdateState& state() {
  static UpdateState s;
  return s;
}

bool plain_host(const std::string& host) {
  if (host.empty() || host.size() > 253) return false;
  size_t colon = host.find(':');
  std::string name = host.substr(0, colon);
  if (name.empty() || name.front() == '.' || name.front() == '-') return false;
  for (unsigned char c : name)
    if (!std::isalnum(c) && c != '.' && c != '-') return false;
  if (colon == std::string::npos) return true;
  std::string port = host.substr(colon + 1);
  if (port.empty() || port.size() > 5) return false;
  for (unsigned char c : port)
    if (!std::isdigit(c)) return false;
  long n = std::stol(port);
  return n > 0 && n < 65536;
}

// Up to four version numbers: from the first digit, runs of digits joined by single
// dots; whatever follows ("-beta", " (stable)") ends the version. Each number is kept
// as its digits without leading zeros (zero itself as no digits), so that numbers of
// any length compare exactly.
std::vector<std::string> version_numbers(const std::string& text) {
  std::vector<std::string> numbers;
  size_t i = 0;
  while (i < text.size() && !std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
  while (i < text.size() && numbers.size() < 4) {
    size_t start = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    if (i == start) break;
    while (start < i && text[start] == '0') ++start;
    numbers.push_back(text.substr(start, i - start));
    if (i + 1 < text.size() && text[i] == '.' && std::isdigit(static_cast<unsigned char>(text[i + 1])))
      ++i;
    else
      break;
  }
  return numbers;
}

// Numbers written without leading zeros: the longer is the larger, then digit by digit.
bool number_less(const std::string& a, const std::string& b) {
  return a.size() != b.size() ? a.size() < b.size() : a < b;
}

bool blank(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

// The first line holding more than blanks and control characters, trimmed; a
// byte-order mark is a blank too.
std::optional<std::string> first_non_blank_line(const std::string& body) {
  std::string text = utf8::valid(body);
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = blank_controls(std::string_view(text).substr(start, end - start));
    size_t a = 0, b = line.size();
    while (a < b && blank(static_cast<unsigned char>(line[a]))) ++a;
    while (b > a && blank(static_cast<unsigned char>(line[b - 1]))) --b;
    if (a < b) return line.substr(a, b - a);
    start = end + 1;
  }
  return std::nullopt;
}

bool version_character(unsigned char c) { return std::isalnum(c) || c == '.' || c == '-' || c == '+' || c == '_'; }

std::string text_setting(const char* key) {
  const Json& cfg = config();
  auto it = cfg.find(key);
  return it != cfg.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

std::string update_host() {
  std::string host = text_setting("update_host");
  return plain_host(host) ? host : DEFAULT_UPDATE_HOST;
}

std::string UPDATE_URL() { return "https://" + update_host() + UPDATE_PATH; }

std::optional<std::string> fetch_latest_version(const std::string& url) {
  std::string error;
  auto answer = https_get(url, UPDATE_TIMEOUT_SECONDS * 1000, UPDATE_READ_BYTES, &error);
  if (!answer) {
    log_info("Update check: " + error);
    return std::nullopt;
  }
  if (answer->status != 200) {
    log_info("Update check: the server answered " + std::to_string(answer->status));
    return std::nullopt;
  }
  auto line = first_non_blank_line(answer->body.substr(0, UPDATE_READ_BYTES));
  return line ? offered_version(*line) : std::nullopt;
}

std::optional<std::string> offered_version(const std::string& line) {
  for (size_t i = 0; i < line.size();) {
    size_t end = i;
    while (end < line.size() && version_character(static_cast<unsigned char>(line[end]))) ++end;
    const std::string run = line.substr(i, end - i);
    if (std::any_of(run.begin(), run.end(), [](unsigned char c) { return std::isdigit(c); })) return run;
    i = std::max(end, i + 1);
  }
  return std::nullopt;
}

bool newer_version(const std::string& offered, const std::string& running) {
  std::vector<std::string> a = version_numbers(offered), b = version_numbers(running);
  if (a.empty()) return false;
  size_t n = std::max(a.size(), b.size());
  a.resize(n);
  b.resize(n);
  return std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), number_less);
}

void maybe_check_for_update(int64_t now_us) {
  Json& cfg = config();
  auto on = cfg.find("check_for_updates");
  if (on == cfg.end() || !on->is_boolean() || !on->get<bool>()) return;
  if (session().active() || state().asking) return;
  const std::string today = iso_date(now_us);
  if (text_setting("update_checked_on") == today) return;
  // Noted before asking, so that a request that fails is not repeated that day.
  cfg["update_checked_on"] = today;
  save_config(cfg);
  const std::string url = UPDATE_URL();
  state().asking = true;
  bool started = start_worker(
      "the update check",
      [url]() -> std::optional<std::string> {
        auto offered = fetch_latest_version(url);
        if (offered && newer_version(*offered, APP_VERSION)) return offered;
        return std::nullopt;
      },
      [](std::optional<std::optional<std::string>> result) {
        state().asking = false;
        if (result && *result) state().found = **result;
      });
  if (!started) state().asking = false;
}

void mention_a_newer_hushden() {
  // A session is not interrupted: the news waits for its end.
  if (session().active()) return;
  std::optional<std::string> offered;
  offered.swap(state().found);
  if (!offered || text_setting("update_told_about") == *offered) return;
  Json& cfg = config();
  cfg["update_told_about"] = *offered;
  save_config(cfg);
  log_info("A newer Hushden is out: " + *offered);
  std::string website = update_host().substr(0, update_host().find(':'));
  show_tray_notification(UPDATE_TITLE, "Hushden " + *offered + " is available at " + website + ". You have " +
                                           std::string(APP_VERSION) + ".");
}

void reset_update_check() { state() = UpdateState{}; }

}  // namespace hushden
