// A moment as the parts of a calendar date and time, in local time or UTC, from any thread.
#pragma once

#include <ctime>

namespace pelmar41 {

// The parts of `when` in the local time zone.
[[nodiscard]] std::tm LocalCalendarTime(std::time_t when);
// The parts of `when` in UTC; false when it has none (out of range).
[[nodiscard]] bool UtcCalendarTime(std::time_t when, std::tm& parts);
// The moment of parts read as UTC (tm_isdst ignored).
[[nodiscard]] std::time_t TimeFromUtcParts(std::tm parts);

} // namespace pelmar41
