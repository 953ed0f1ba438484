// Time as the person reads it: the strip's countdown, the remaining time in words,
// hours as a short number and the clock's date.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace hushden {

// Durations are in seconds; fractions are cut off and a negative duration counts as 0.
// "1:05" (hours and minutes) from an hour on, else "25:00" / "0:09" (minutes and seconds).
std::string format_remaining(double seconds);
// "1h and 5m", "1h", "4m and 7s", "4m", "9s".
std::string format_remaining_words(double seconds);
// minutes / 60: "6" when whole, else one decimal rounded as C's formatted output
// rounds ("5.5", "6.7", "5.2", "0.8").
std::string format_hours(long long minutes);
// "Monday 14 December 2026", of the given local moment or of now.
std::string clock_date_text(std::optional<int64_t> local_us = std::nullopt);

}  // namespace hushden
