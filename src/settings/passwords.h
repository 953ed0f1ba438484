// The passwords that guard the settings, extra quick checks and the door: which
// stored value guards which job, and how a typed password is checked.
#pragma once

#include <string>

#include "settings/appconfig.h"

namespace hushden {

// SHA-256 of the text's UTF-8 bytes as 64 lower-case hexadecimal digits; empty
// when the digest service cannot be used.
std::string hash_password(const std::string& text);
// The stored value that guards a job ("options", "settings", "quick_check", "unlock").
std::string password_for(const std::string& job);
// The same, in the settings given (what a save is about to write, say).
std::string password_for(const std::string& job, const Json& settings);
bool password_is_set(const std::string& job);
bool check_password(const std::string& job, const std::string& typed);
// Before every write: plain passwords of earlier versions become digests (a value
// whose digest cannot be made stays as it is, and that is logged).
void replace_plain_passwords(Json& cfg);

}  // namespace hushden
