// `pelmar41 report exceptional|compliance|monthly|cumulative --log FILE [--month YYYY-MM]
//  --out FILE.xlsx|FILE.pdf`: one report of a saved log text (or archive), as a workbook or a PDF;
// `pelmar41 report all --log FILE [--month YYYY-MM | [--from YYYY-MM] [--to YYYY-MM]] --out DIR
// [--pdf]`: the four of them, or those of a range of months.
#pragma once

#include "reports/forms/ReportRegistry.h"
#include "reports/engine/ClientDetails.h"

#include <string>
#include <string_view>

namespace pelmar41 {

// "report exceptional|compliance|monthly|cumulative --log FILE [--month YYYY-MM] --out
// FILE.xlsx|FILE.pdf" and the line of `report all`, the names from the report registry.
const std::string& ReportSynopsis();

// The file name of a report (without folder): the serial number (as a file name allows it), the
// report's command-line name and the months it covers, e.g.
// "P41A00000012345-monthly-2025-12.pdf", "P41A00000012345-cumulative-2025-01-to-2025-12.xlsx".
// extension: ".xlsx" or ".pdf".
std::string ReportFileName(std::string_view serialNo, ReportKind kind, std::string_view period,
                           std::string_view extension);

struct ReportRequest {
    ReportKind kind = ReportKind::Exceptional;
    std::string logPath;
    std::string month;   // empty: the last month of the log, as the month selection preselects it
    std::string outPath; // ends in .xlsx (a workbook) or .pdf (converted by LibreOffice)
    ClientLookup clientDetails = {}; // fills the forms' fields of the log's interlock; none: blank
};

// Reads the log, builds the report with the templates of programFolder and writes it to the out
// file. Messages go to standard error. Returns 0 when the file was written, 1 otherwise.
int WriteReportFromLog(const ReportRequest& request, const std::string& programFolder);

struct AllReportsRequest {
    std::string logPath;
    std::string month;     // of the one-month reports; empty: the last month of the log
    std::string outFolder; // made when missing
    bool pdf = false;      // PDFs (all converted in one LibreOffice run) instead of workbooks
    // A range of months (either may be empty: the log's first or last month; both empty: none):
    // the one-month reports of each month in it, and the other reports limited to it.
    std::string from;
    std::string to;
    ClientLookup clientDetails = {}; // fills the forms' fields of the log's interlock; none: blank
};

// Writes every report into the out folder, named by ReportFileName, and prints their paths.
// Returns 0 when all were written, 1 otherwise, 2 for a range the log does not hold.
int WriteAllReportsFromLog(const AllReportsRequest& request, const std::string& programFolder);

// The subcommand; argv[0] is "report". Exit 0 written, 1 failed, 2 usage error. clientDetails
// gives what is known of the log's interlock's client (nothing: the fields stay blank).
int RunReportSubcommand(int argc, char* argv[], const ClientLookup& clientDetails = {});

} // namespace pelmar41
