// A Windows file time (UTC) as the program's local microseconds.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>

#include "common/localtime.h"

namespace hushden {

inline std::optional<int64_t> local_us_of(const FILETIME& utc_time) {
  SYSTEMTIME utc{}, local{};
  if (!FileTimeToSystemTime(&utc_time, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local))
    return std::nullopt;
  // SYSTEMTIME stops at milliseconds; keep the finer part of the file time.
  ULARGE_INTEGER ticks{};
  ticks.LowPart = utc_time.dwLowDateTime;
  ticks.HighPart = utc_time.dwHighDateTime;
  int sub_ms_us = static_cast<int>((ticks.QuadPart / 10) % 1000);
  return local_us_from(local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond,
                       local.wMilliseconds * 1000 + sub_ms_us);
}

}  // namespace hushden
