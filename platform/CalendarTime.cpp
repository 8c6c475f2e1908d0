/*
 * Wraps the reentrant POSIX time calls, which fill the caller's tm instead of shared static
 * storage.
 */
#include "platform/CalendarTime.h"

namespace pelmar41 {

std::tm LocalCalendarTime(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    return local;
}

bool UtcCalendarTime(std::time_t when, std::tm& parts) {
    return gmtime_r(&when, &parts) != nullptr;
}

std::time_t TimeFromUtcParts(std::tm parts) {
    return timegm(&parts);
}

} // namespace pelmar41
