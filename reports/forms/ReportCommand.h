// `pelmar41 report exceptional|compliance|monthly|cumulative --log FILE [--month YYYY-MM]
//  --out FILE.xlsx`: one report of a saved log text (or archive), written as .xlsx.
#pragma once

#include "reports/forms/ReportRegistry.h"

#include <string>

namespace pelmar41 {

// "report exceptional|compliance|monthly|cumulative --log FILE [--month YYYY-MM] --out
// FILE.xlsx", the names from the report registry.
const std::string& ReportSynopsis();

struct ReportRequest {
    ReportKind kind = ReportKind::Exceptional;
    std::string logPath;
    std::string month; // empty: the last month of the log, as the month selection preselects it
    std::string outPath;
};

// Reads the log, builds the report with the templates of programFolder and writes it to the out
// file. Messages go to standard error. Returns 0 when the file was written, 1 otherwise.
int WriteReportFromLog(const ReportRequest& request, const std::string& programFolder);

// The subcommand; argv[0] is "report". Exit 0 written, 1 failed, 2 usage error.
int RunReportSubcommand(int argc, char* argv[]);

} // namespace pelmar41
