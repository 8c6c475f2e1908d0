// Showing a finished report: exported to a new .xlsx in the work folder and opened in the
// desktop's spreadsheet application as a new, untitled document.
#pragma once

#include "reports/engine/ViewerResult.h"
#include "reports/engine/WorkbookModel.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pelmar41 {

class SessionProcess;

// The viewers tried in turn on one file: LibreOffice ("soffice -n FILE", then "libreoffice -n
// FILE": the file opens as a new, untitled document), then the desktop's opener ("xdg-open
// FILE"). Each runs in a session of its own and outlives the program. A viewer that exits with
// status 0 showed the file (it handed it to a running LibreOffice, or the opener to its
// application); one that cannot start, exits with an error or is killed did not, and the next is
// tried. One that keeps running shows the file in its own window: nothing is settled until it
// ends.
class ViewerLaunch {
public:
    explicit ViewerLaunch(std::string path); // starts the first viewer installed
    ~ViewerLaunch();
    ViewerLaunch(const ViewerLaunch&) = delete;
    ViewerLaunch& operator=(const ViewerLaunch&) = delete;

    // Becomes readable when the viewer running now ends; -1 once settled.
    int EndDescriptor() const;
    // Called when EndDescriptor is readable: takes the viewer's end and, when it failed, starts
    // the next one.
    void ViewerEnded();

    bool Settled() const { return m_settled; }
    const ViewerOutcome& Outcome() const { return m_outcome; }

private:
    void StartNext();
    bool Start(const std::string& program, const std::string& executable);
    std::string ErrorTail() const;

    std::string m_path;
    std::size_t m_next = 0;                    // the next viewer to try
    std::string m_running;                     // the name of the viewer running now
    std::unique_ptr<SessionProcess> m_process; // its process
    std::vector<std::string> m_problems;
    bool m_anyInstalled = false;
    bool m_settled = false;
    ViewerOutcome m_outcome;
};

// Watches the launch from the event loop of the running QCoreApplication and calls whenEnded once
// it settles without showing the file. Without an application the launch is left to itself.
void WatchViewerLaunch(std::unique_ptr<ViewerLaunch> launch, ViewerEnded whenEnded);

// How many viewer launches are still watched (their viewer runs, or its end is not yet taken).
std::size_t WatchedViewerLaunches();

// Exports to "<workFolder>/<baseName>-XXXXXX.xlsx" (readable by the owner only: it holds a
// client's data; removed by RemoveShownWorkbooks) and starts the viewers on it (ViewerLaunch).
// When none can be started, shown is false and path names the exported file (the caller may
// offer to save it); when the viewer started fails later, whenNotShown is called from the event
// loop with what happened.
ShowResult ShowWorkbookOnDesktop(const WorkbookModel& workbook, const std::string& workFolder,
                                 std::string_view baseName, ViewerEnded whenNotShown = {});

// Removes the files of the workbooks shown since the program started (by then the spreadsheet
// application has read them).
void RemoveShownWorkbooks();

// Removes the files a run of the program left in workFolder when it could not remove them itself:
// "<baseName>-XXXXXX.xlsx" of one of the base names, a regular file of this user, last changed
// before `before`. Returns how many were removed.
int RemoveStaleWorkbooks(const std::string& workFolder, std::span<const std::string_view> baseNames,
                         std::chrono::system_clock::time_point before);

} // namespace pelmar41
