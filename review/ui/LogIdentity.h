// Whose log a window, a chart or a file shows: the interlock's serial number and the months the
// log covers, so that two clients' logs are never mixed up on screen or on disk.
#pragma once

#include "upload/protocol/ReportTables.h"

#include <string>
#include <string_view>

namespace pelmar41 {

struct LogIdentity {
    std::string serialNo;   // "" when the log names none
    std::string firstMonth; // "YYYY-MM"; "" without a counted month
    std::string lastMonth;

    static LogIdentity Of(std::string_view serialNo, const MonthlyCounts* months);

    // "2025-01 to 2026-02", "2025-01", or "".
    std::string Period() const;
    // "P41A00000012345 (2025-01 to 2026-02)"; either part alone; "" without both.
    std::string Text() const;
    // "P41A00000012345-2025-01-to-2026-02": the start of a default file name (the serial number
    // made safe for a file name, as the command line names its reports); "" without both.
    std::string FileTag() const;
    // FileTag, "-" and stem, or stem alone without a tag:
    // "P41A00000012345-2025-01-to-2026-02-months".
    std::string FileName(std::string_view stem) const;
};

} // namespace pelmar41
