// Showing a finished report: exported to a new .xlsx in the work folder and opened in the
// desktop's spreadsheet application as a new, untitled document.
#pragma once

#include "reports/engine/WorkbookModel.h"

#include <string>
#include <string_view>

namespace pelmar41 {

struct ShowResult {
    std::string path;   // the exported file, when the export succeeded
    bool shown = false; // a spreadsheet application was started on it
    std::string error;  // why the export failed or nothing could show it
};

// Exports to "<workFolder>/<baseName>-XXXXXX.xlsx" and starts LibreOffice ("soffice -n FILE",
// detached), else the desktop's default application for the file ("xdg-open FILE"). When nothing
// can show it, shown is false and path names the exported file (the caller may offer to save it).
ShowResult ShowWorkbookOnDesktop(const WorkbookModel& workbook, const std::string& workFolder,
                                 std::string_view baseName);

} // namespace pelmar41
