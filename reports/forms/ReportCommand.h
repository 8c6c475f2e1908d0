// `pelmar41 report exceptional|compliance|monthly|cumulative --log FILE [--month YYYY-MM]
//  --out FILE.xlsx`: one report of a saved log text (or archive), written as .xlsx.
#pragma once

#include "reports/engine/ReportFrame.h"

#include <optional>
#include <string>
#include <string_view>

namespace pelmar41 {

inline constexpr std::string_view kReportSynopsis =
    "report exceptional|compliance|monthly|cumulative --log FILE [--month YYYY-MM] --out FILE.xlsx";

// "exceptional" -> ReportKind::Exceptional ...; nothing for another word.
std::optional<ReportKind> ReportKindByName(std::string_view name);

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
