// Showing a finished report: exported to a new .xlsx in the work folder and opened in the
// desktop's spreadsheet application as a new, untitled document.
#pragma once

#include "reports/engine/WorkbookModel.h"

#include <chrono>
#include <span>
#include <string>
#include <string_view>

namespace pelmar41 {

struct ShowResult {
    std::string path;   // the exported file, when the export succeeded
    bool shown = false; // a spreadsheet application was started on it
    std::string error;  // why the export failed or nothing could show it
};

// Exports to "<workFolder>/<baseName>-XXXXXX.xlsx" (readable by the owner only: it holds a
// client's data; removed by RemoveShownWorkbooks) and starts LibreOffice ("soffice -n FILE",
// detached), else the desktop's default application for the file ("xdg-open FILE"). When nothing
// can show it, shown is false and path names the exported file (the caller may offer to save it).
ShowResult ShowWorkbookOnDesktop(const WorkbookModel& workbook, const std::string& workFolder,
                                 std::string_view baseName);

// Removes the files of the workbooks shown since the program started (by then the spreadsheet
// application has read them).
void RemoveShownWorkbooks();

// Removes the files a run of the program left in workFolder when it could not remove them itself:
// "<baseName>-XXXXXX.xlsx" of one of the base names, a regular file of this user, last changed
// before `before`. Returns how many were removed.
int RemoveStaleWorkbooks(const std::string& workFolder, std::span<const std::string_view> baseNames,
                         std::chrono::system_clock::time_point before);

} // namespace pelmar41
