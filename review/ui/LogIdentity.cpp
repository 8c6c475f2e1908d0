/*
 * Builds a log's identity from its serial number and the first and last keys of its monthly
 * counts. It formats them as display text and as file name prefixes, which use whichever part is
 * present.
 */
#include "review/ui/LogIdentity.h"

#include "upload/link/LogFiles.h"
#include "upload/protocol/DateText.h"

#include <algorithm>

namespace pelmar41 {

LogIdentity LogIdentity::Of(std::string_view serialNo, const MonthlyCounts* months) {
    LogIdentity identity;
    identity.serialNo = std::string(serialNo);
    // Null or empty counts leave both months empty, which makes the period empty.
    if (months != nullptr && !months->empty()) {
        identity.firstMonth = MonthText(months->begin()->first);
        identity.lastMonth = MonthText(months->rbegin()->first);
    }
    return identity;
}

std::string LogIdentity::Period() const {
    // One month, e.g. first and last both "2025-01", gives "2025-01" alone.
    if (firstMonth.empty() || firstMonth == lastMonth) {
        return firstMonth;
    }
    return firstMonth + " to " + lastMonth;
}

std::string LogIdentity::Text() const {
    const std::string period = Period();
    if (serialNo.empty()) {
        return period;
    }
    return period.empty() ? serialNo : serialNo + " (" + period + ")";
}

std::string LogIdentity::FileTag() const {
    std::string period = Period();
    // Spaces become dashes: "2025-01 to 2026-02" gives "2025-01-to-2026-02".
    std::replace(period.begin(), period.end(), ' ', '-');
    if (serialNo.empty()) {
        return period;
    }
    const std::string stem = SafeFileStem(serialNo);
    return period.empty() ? stem : stem + "-" + period;
}

std::string LogIdentity::FileName(std::string_view stem) const {
    const std::string tag = FileTag();
    // An empty tag gives the stem alone, with no leading dash.
    return tag.empty() ? std::string(stem) : tag + "-" + std::string(stem);
}

} // namespace pelmar41
