// What became of showing a finished report, for those who ask for it to be shown without
// knowing how it is shown.
#pragma once

#include <functional>
#include <string>

namespace pelmar41 {

struct ShowResult {
    std::string path;   // the exported file, when the export succeeded
    bool shown = false; // a spreadsheet application was started on it and has not failed so far
    std::string error;  // why the export failed or nothing could show it
};

// Whether the viewers started on a report showed it, once that is known.
struct ViewerOutcome {
    std::string path; // the file shown
    bool shown = false;
    std::string problem; // when not shown: what became of each viewer tried
};
using ViewerEnded = std::function<void(const ViewerOutcome& outcome)>;

} // namespace pelmar41
