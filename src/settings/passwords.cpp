/*
 * Picks which stored configuration value guards a job and checks a typed password against it.
 * password_for reads one_password: when it is true, missing or not a boolean, every job uses
 * settings_password_hash. Otherwise quick_check and unlock have keys of their own, and any other
 * job falls back to the settings hash. check_password treats a stored value of 64 hexadecimal
 * digits as a digest of the typed text and anything else as plain text, and
 * replace_plain_passwords turns the two per-job plain values into digests.
 */
#include "settings/passwords.h"

#include "base/log.h"
#include "winlayer/winlayer.h"

namespace hushden {

namespace {

// Either case is accepted, so a digest stored in upper case still counts as one.
bool is_digest(const std::string& s) {
  if (s.size() != 64) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  return true;
}

// A missing key and a value that is not a string both give empty text, which counts as no
// password.
std::string stored(const Json& cfg, const char* key) {
  if (!cfg.contains(key) || !cfg[key].is_string()) return {};
  return cfg[key].get<std::string>();
}

// Compares without stopping at the first difference.
bool same_text(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

std::string lower_hex(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

}  // namespace

std::string hash_password(const std::string& text) { return sha256_hex(text); }

std::string password_for(const std::string& job) { return password_for(job, config()); }

std::string password_for(const std::string& job, const Json& cfg) {
  bool one = !cfg.contains("one_password") || !cfg["one_password"].is_boolean() || cfg["one_password"].get<bool>();
  if (one) return stored(cfg, "settings_password_hash");
  if (job == "quick_check") return stored(cfg, "quick_check_password");
  if (job == "unlock") return stored(cfg, "unlock_password");
  return stored(cfg, "settings_password_hash");
}

bool password_is_set(const std::string& job) { return !password_for(job).empty(); }

bool check_password(const std::string& job, const std::string& typed) {
  std::string value = password_for(job);
  // With no password set, every check fails, as does empty typed text.
  if (value.empty() || typed.empty()) return false;
  // Lower-cased because hash_password gives lower-case digits.
  if (is_digest(value)) return same_text(hash_password(typed), lower_hex(value));
  return same_text(typed, value);
}

void replace_plain_passwords(Json& cfg) {
  for (const char* key : {"quick_check_password", "unlock_password"}) {
    std::string value = stored(cfg, key);
    if (value.empty() || is_digest(value)) continue;
    // Without a digest the plain value must stay: anything else would lift the guard.
    std::string digest = hash_password(value);
    // Checked because hash_password returns empty text when no digest can be made.
    if (is_digest(digest))
      cfg[key] = digest;
    else
      log_info(std::string("Could not make a digest of ") + key + ", so it is kept as it is until one can be made.");
  }
}

}  // namespace hushden
