// Where the GUI's report commands hand a finished workbook instead of the desktop's spreadsheet
// application, while a hook is set (the tests compare what the commands build).
#pragma once

#include "reports/engine/ReportFrame.h"

#include <functional>

namespace pelmar41 {

using ReportShowHook = std::function<void(const WorkbookModel&, const ReportInfo&)>;

// The hook set now; empty when the workbook goes to the desktop.
const ReportShowHook& CurrentReportShowHook();

// Sets a hook for its own lifetime and puts the previous one back afterwards.
class ScopedReportShowHook {
public:
    explicit ScopedReportShowHook(ReportShowHook hook);
    ~ScopedReportShowHook();
    ScopedReportShowHook(const ScopedReportShowHook&) = delete;
    ScopedReportShowHook& operator=(const ScopedReportShowHook&) = delete;

private:
    ReportShowHook m_previous;
};

} // namespace pelmar41
