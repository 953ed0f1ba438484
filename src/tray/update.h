// Once a day, outside sessions, the program asks its website which version is current
// and says once, in a balloon from the tray icon, when a newer one is out. It never
// downloads or installs anything.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace hushden {

inline constexpr const char* UPDATE_PATH = "/latest.txt";
// The whole request, redirects and reading included, gives up after this.
inline constexpr int UPDATE_TIMEOUT_SECONDS = 10;
inline constexpr const char* UPDATE_TITLE = "A newer Hushden is out";
// Only the start of the version file is read: a version line needs no more.
inline constexpr size_t UPDATE_READ_BYTES = 200;
// The product's website, unless the update_host setting names another.
inline constexpr const char* DEFAULT_UPDATE_HOST = "hushden.app";

// The website's host (with a port when the setting gives one): the update_host
// setting when it is a plain host name, else the default.
std::string update_host();
// https://{host}/latest.txt
std::string UPDATE_URL();

// The offered version at url: the version on the first non-blank line of the version
// file; nothing when the request fails (logged as "Update check: {reason}") or the
// file holds no such line. Runs on a worker.
std::optional<std::string> fetch_latest_version(const std::string& url);
// The version a line offers, in its own characters only: the first run of ASCII
// letters, digits and ".-+_" that holds a digit ("Hushden 1.2 (stable)" offers "1.2");
// nothing when no run does. Controls, direction marks and markup never get through.
std::optional<std::string> offered_version(const std::string& line);
// Whether offered names a later version than running: their version numbers (at most
// four, from the first digit on, joined by dots) compared from the left, missing ones
// counting as 0, numbers of any length compared exactly; a text without a number is
// never newer.
bool newer_version(const std::string& offered, const std::string& running);

// The tick's "The update check": once a calendar day, outside sessions, when the
// setting allows, asks in the background.
void maybe_check_for_update(int64_t now_us);
// The tick's "Mentioning a newer Hushden": announces a newer version found by the
// check, once per version.
void mention_a_newer_hushden();

// Forgets a version found and not yet mentioned (tests).
void reset_update_check();

}  // namespace hushden
