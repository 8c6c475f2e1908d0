#include "reports/forms/ReportCommand.h"

#include "platform/LogFileBytes.h"
#include "platform/OutputTarget.h"
#include "platform/PrivateTemp.h"
#include "platform/QuietStandardError.h"
#include "platform/SafeWrite.h"
#include "reports/engine/PdfConversion.h"
#include "reports/engine/XlsxExport.h"
#include "reports/forms/LogRowsReadAgain.h"
#include "reports/forms/PeriodReports.h"
#include "reports/forms/PeriodTables.h"
#include "upload/link/LogFileLines.h"
#include "upload/link/LogFiles.h"
#include "upload/protocol/DateText.h"
#include "upload/protocol/ExceptionalRowLines.h"
#include "upload/protocol/LogTextReader.h"
#include "upload/protocol/ShownText.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>

namespace pelmar41 {
namespace {

// Every line of a message starts with "pelmar41:".
void Say(std::string_view message) {
    std::cerr << MessageLines(message);
}

// Why the workbook cannot be written to `path`, in plain words; nothing when it may be. Paths are
// the bytes of the command line, as they are.
std::optional<std::string> OutFileProblem(const std::string& path) {
    if (const std::string problem = OutputTargetProblem(path); !problem.empty()) {
        return "cannot write \"" + path + "\": " + problem;
    }
    const std::filesystem::path folder = std::filesystem::absolute(path).parent_path();
    std::error_code error;
    if (!std::filesystem::exists(folder, error)) {
        return "cannot write \"" + path + "\": the folder \"" + folder.native() +
               "\" does not exist";
    }
    if (!std::filesystem::is_directory(folder, error)) {
        return "cannot write \"" + path + "\": \"" + folder.native() + "\" is not a folder";
    }
    return std::nullopt;
}

// The command line's side of a report: messages to standard error, the month from --month (or
// the preselected last one), the workbook to a file (the --out file, or one to convert to PDF).
class FileReportUi final : public ReportUi {
public:
    FileReportUi(std::string month, std::string outPath)
        : m_month(std::move(month)), m_outPath(std::move(outPath)) {}

    void ShowMessage(const std::string& text) override { Say(text); }

    std::optional<std::string> ChooseMonth(const std::vector<std::string>& months) override {
        if (!m_month.empty()) {
            return m_month;
        }
        return months.empty() ? std::nullopt : std::optional<std::string>(months.back());
    }

    void ShowWorkbook(const WorkbookModel& workbook, const ReportInfo& /*report*/) override {
        if (const auto problem = OutFileProblem(m_outPath)) {
            ShowMessage(*problem);
            return;
        }
        ExportResult result;
        {
            // What the spreadsheet writer prints itself ("[ERROR] workbook_close(): ...") goes
            // nowhere: its failures reach the user as our own message, in plain words.
            const QuietStandardError quiet;
            result = WriteWorkbookFile(workbook, m_outPath);
        }
        if (!result.ok()) {
            ShowMessage(result.error);
            return;
        }
        m_written = true;
    }

    bool Written() const { return m_written; }

private:
    std::string m_month;
    std::string m_outPath;
    bool m_written = false;
};

int Usage(std::string_view problem) {
    Say(std::string(problem) + "\nusage: pelmar41 " + ReportSynopsis());
    return 2;
}

// "YYYY-MM" with a month from 01 to 12.
bool IsMonthLabel(std::string_view text) {
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (text.size() != 7 || text[4] != '-' || !std::all_of(text.begin(), text.begin() + 4, digit) ||
        !digit(text[5]) || !digit(text[6])) {
        return false;
    }
    const int month = (text[5] - '0') * 10 + (text[6] - '0');
    return month >= 1 && month <= 12;
}

// "compliance and monthly": the reports that ask for a month.
std::string MonthReportNames() {
    std::string names;
    for (const ReportEntry& entry : Reports()) {
        if (entry.frame.asksForMonth) {
            names.append(names.empty() ? "" : " and ").append(entry.name);
        }
    }
    return names;
}

// What the first read of a log gives the reports: the tables without the exceptional rows (those
// are made again from the file as the workbook is written), the SHA-256 of the bytes read, and
// whether the last upload's exceptional rows come in time order.
struct LoadedLog {
    LogTextContents contents;
    QByteArray sha256;
    bool rowsInTimeOrder = true;
};

// Reads the log and checks that it holds an interlock log with the month asked for.
std::optional<LoadedLog> LoadLog(const std::string& path, const std::string& month) {
    // The log is read a piece at a time into the counts, never held whole; the forms read the
    // counts only: neither the review's event log nor the exceptional rows are built.
    LogTextReader reader(EventTally::Keep::ReportCounts);
    ExceptionalRowOrder order;
    const LogFileLinesRead read =
        ReadLogFileLines(path, [&reader, &order](std::string_view text, std::int32_t number) {
            reader.Line(text, number);
            order.Line(text);
        });
    if (!read.ok()) {
        Say("cannot read the log \"" + path + "\": " + read.error);
        return std::nullopt;
    }
    const bool bannerSeen = reader.BannerSeen();
    LogTextContents contents = reader.Finish();
    // Something the program wrote: a banner, a header with a serial number or an event record.
    if (contents.serialNo.empty() && contents.tables.recordCount == 0 && !bannerSeen) {
        Say("\"" + path + "\" holds no interlock log (no banner, header or event line)");
        return std::nullopt;
    }
    if (const std::int32_t overlong = contents.overlongLineCount; overlong > 0) {
        Say(std::to_string(overlong) + (overlong == 1 ? " line" : " lines") +
            " of the log left out: longer than a spreadsheet cell holds (" +
            std::to_string(kLongestCellText) + " characters after the event type)");
    }
    const MonthlyCounts& months = contents.tables.monthlyCounts;
    if (const std::optional<CalendarMonth> asked = ParseMonthText(month);
        !month.empty() && !months.empty() && !(asked && months.contains(*asked))) {
        Say("the log holds no data for " + month + "; it holds " + MonthSpan(months));
        return std::nullopt;
    }
    return LoadedLog{std::move(contents), read.sha256, order.InTimeOrder()};
}

// Gives data the exceptional rows; false (said) when they cannot be read again.
bool GiveRows(ReportRows& rows, ReportData& data) {
    if (const std::string problem = rows.Into(data); !problem.empty()) {
        Say(problem);
        return false;
    }
    return true;
}

ReportData DataOf(const LogTextContents& contents, const ClientLookup& clientDetails) {
    ReportData data{&contents.tables.monthlyCounts, nullptr, &contents.tables.monthDetail,
                    contents.serialNo};
    if (clientDetails && !contents.serialNo.empty()) {
        data.client = clientDetails(contents.serialNo);
    }
    return data;
}

// Builds one report of the tables and writes its workbook to workbookPath.
bool BuildReport(ReportKind kind, const ReportData& data, const std::string& month,
                 const std::string& workbookPath, const std::string& programFolder) {
    ReportAutomationSet set;
    std::vector<std::string> monthList;
    FileReportUi ui(month, workbookPath);
    const ReportEntry& report = ReportFor(kind);
    const std::unique_ptr<ReportForm> form = report.makeForm();
    const ReportOutcome outcome =
        RunReport(report.frame, *form, ReportRun{set, data, monthList, programFolder, ui});
    return outcome == ReportOutcome::Shown && ui.Written();
}

// One report of `report all`: the month of a one-month report (empty for the others) and the
// period its file name and footer give.
struct ReportJob {
    const ReportEntry* report;
    std::string month;
    std::string period;
};

// Without a range: every report once, the one-month reports of the month.
std::vector<ReportJob> WholeLogJobs(const MonthlyCounts& months, const std::string& month) {
    std::vector<ReportJob> jobs;
    for (const ReportEntry& report : Reports()) {
        const std::string reportMonth = report.frame.asksForMonth ? month : std::string();
        jobs.push_back({&report, reportMonth, ReportPeriod(report.frame, months, reportMonth)});
    }
    return jobs;
}

// For a range (months: the limited table): the one-month reports of each month, oldest first,
// then the reports of the whole range.
std::vector<ReportJob> RangeJobs(const MonthlyCounts& months) {
    std::vector<ReportJob> jobs;
    for (PeriodReport& report : PeriodReports(months, WholePeriodReports())) {
        jobs.push_back({report.report, std::move(report.month), std::move(report.period)});
    }
    return jobs;
}

// Whether the text ends in the extension, in any case (".pdf", ".PDF").
bool EndsWith(std::string_view text, std::string_view extension) {
    if (text.size() < extension.size()) {
        return false;
    }
    for (std::size_t i = 0; i < extension.size(); ++i) {
        const char c = text[text.size() - extension.size() + i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != extension[i]) {
            return false;
        }
    }
    return true;
}

// A private folder for the workbooks that are converted to PDF, removed afterwards (and on an
// interruption).
std::unique_ptr<PrivateFolder> MakeWorkFolder() {
    auto folder = std::make_unique<PrivateFolder>(TempUse::Report);
    if (!folder->ok()) {
        Say("cannot make a folder in \"" + TemporaryFolder().native() + "\": " + folder->error());
        folder.reset();
    }
    return folder;
}

std::string Absolute(const std::string& path) {
    return std::filesystem::absolute(path).lexically_normal().native();
}

// Converts the workbooks in one LibreOffice run; says what went wrong.
bool ConvertToPdf(const std::vector<PdfJob>& jobs, const PrivateFolder& work) {
    for (const PdfJob& job : jobs) {
        if (const auto problem = OutFileProblem(job.pdfPath)) {
            Say(*problem);
            return false;
        }
    }
    const PdfResult converted = ConvertWorkbooksToPdf(jobs, work.path().native());
    if (!converted.ok()) {
        Say(converted.error);
    }
    return converted.ok();
}

} // namespace

const std::string& ReportSynopsis() {
    static const std::string synopsis =
        "report " + ReportNames("|") +
        " --log FILE [--month YYYY-MM]\n                   --out FILE.xlsx|FILE.pdf\n"
        "       pelmar41 report all --log FILE [--month YYYY-MM | [--from YYYY-MM] [--to "
        "YYYY-MM]]\n                   --out DIR [--pdf]";
    return synopsis;
}

std::string ReportFileName(std::string_view serialNo, ReportKind kind, std::string_view period,
                           std::string_view extension) {
    std::string name = SafeFileStem(serialNo) + "-" + std::string(ReportFor(kind).name);
    if (!period.empty()) {
        name += '-';
        for (const char c : period) {
            name += c == ' ' ? '-' : c;
        }
    }
    return name + std::string(extension);
}

int WriteReportFromLog(const ReportRequest& request, const std::string& programFolder) {
    const std::optional<LoadedLog> log = LoadLog(request.logPath, request.month);
    if (!log) {
        return 1;
    }
    const LogTextContents* const contents = &log->contents;
    ReportData data = DataOf(*contents, request.clientDetails);
    ReportRows rows(RowsOfMonths(request.logPath, log->sha256, contents->uploadFirstLine,
                                 contents->tables.monthlyCounts),
                    log->rowsInTimeOrder);
    if (request.kind == ReportKind::Exceptional && !GiveRows(rows, data)) {
        return 1;
    }
    if (!EndsWith(request.outPath, ".pdf")) {
        return BuildReport(request.kind, data, request.month, request.outPath, programFolder) ? 0
                                                                                              : 1;
    }
    if (const auto problem = OutFileProblem(request.outPath)) {
        Say(*problem);
        return 1;
    }
    const std::unique_ptr<PrivateFolder> work = MakeWorkFolder();
    if (!work) {
        return 1;
    }
    const std::string workbook = (work->path() / "report.xlsx").native();
    return BuildReport(request.kind, data, request.month, workbook, programFolder) &&
                   ConvertToPdf({{workbook, request.outPath}}, *work)
               ? 0
               : 1;
}

int WriteAllReportsFromLog(const AllReportsRequest& request, const std::string& programFolder) {
    const std::optional<LoadedLog> log = LoadLog(request.logPath, request.month);
    if (!log) {
        return 1;
    }
    const LogTextContents* const contents = &log->contents;
    // A log without a counted event has no month: its reports say so as without a range.
    const bool ranged =
        (!request.from.empty() || !request.to.empty()) && !contents->tables.monthlyCounts.empty();
    PeriodTables period;
    ReportData data = DataOf(*contents, request.clientDetails);
    std::vector<ReportJob> jobs;
    if (ranged) {
        const MonthRangeChoice range =
            ChooseMonthRange(contents->tables.monthlyCounts, request.from, request.to);
        if (!range.range) {
            return Usage(range.problem);
        }
        period = LimitToMonths(contents->tables, *range.range);
        data.monthlyCounts = &period.monthlyCounts;
        data.monthDetail = &period.monthDetail;
        jobs = RangeJobs(period.monthlyCounts);
    } else {
        const MonthlyCounts& months = contents->tables.monthlyCounts;
        jobs = WholeLogJobs(months, !request.month.empty() || months.empty()
                                        ? request.month
                                        : MonthText(months.rbegin()->first));
    }
    // The rows of the months reported (the range's, or the whole log's).
    ReportRows rows(
        RowsOfMonths(request.logPath, log->sha256, contents->uploadFirstLine, *data.monthlyCounts),
        log->rowsInTimeOrder);
    if (!GiveRows(rows, data)) {
        return 1;
    }
    const std::filesystem::path outFolder = request.outFolder;
    if (const OpenFolder made(outFolder, OpenFolder::Link::Follow); !made.ok()) {
        Say("cannot write the reports to the folder \"" + request.outFolder +
            "\": " + SystemError(made.error()));
        return 1;
    }
    std::unique_ptr<PrivateFolder> work;
    if (request.pdf) {
        work = MakeWorkFolder();
        if (!work) {
            return 1;
        }
    }
    std::vector<std::string> targets;
    for (const ReportJob& job : jobs) {
        targets.push_back(
            Absolute((outFolder / ReportFileName(contents->serialNo, job.report->kind, job.period,
                                                 request.pdf ? ".pdf" : ".xlsx"))
                         .native()));
        // A log that bears a report's name is not written over.
        if (IsSameFile(targets.back(), request.logPath)) {
            return Usage("the report \"" + targets.back() + "\" would write over the --log file");
        }
    }
    std::vector<PdfJob> conversions;
    std::vector<std::string> written;
    std::size_t next = 0;
    for (const ReportJob& job : jobs) {
        const std::string& target = targets[next++];
        // The workbooks to convert are named by their report (and month): unique in the one run.
        const std::string workbook =
            request.pdf
                ? (work->path() / (std::string(job.report->name) +
                                   (ranged && !job.month.empty() ? "-" + job.month : "") + ".xlsx"))
                      .native()
                : target;
        if (!BuildReport(job.report->kind, data, job.month, workbook, programFolder)) {
            return 1; // the same log fails every report the same way: said once
        }
        if (request.pdf) {
            conversions.push_back({workbook, target});
        } else {
            written.push_back(target);
        }
    }
    if (request.pdf) {
        if (!ConvertToPdf(conversions, *work)) {
            return 1;
        }
        for (const PdfJob& job : conversions) {
            written.push_back(job.pdfPath);
        }
    }
    for (const std::string& path : written) {
        std::cout << path << '\n';
    }
    return 0;
}

int RunReportSubcommand(int argc, char* argv[], const ClientLookup& clientDetails) {
    QCoreApplication application(argc, argv);
    if (argc < 2) {
        return Usage("which report?");
    }
    const std::string_view which = argv[1];
    const bool all = which == "all";
    const ReportEntry* report = ReportNamed(which);
    if (!all && report == nullptr) {
        return Usage("unknown report \"" + std::string(which) + "\"");
    }
    std::string logPath;
    std::string month;
    std::string outPath;
    std::string from;
    std::string to;
    bool pdf = false;
    for (int i = 2; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (all && option == "--pdf") {
            pdf = true;
            continue;
        }
        const bool range = option == "--from" || option == "--to";
        if (option != "--log" && option != "--month" && option != "--out" && !(all && range)) {
            return Usage("unknown option \"" + std::string(option) +
                         (range ? "\"; --from and --to are for report all" : "\""));
        }
        if (i + 1 >= argc) {
            return Usage("\"" + std::string(option) + "\" wants a value");
        }
        std::string& value = option == "--log"     ? logPath
                             : option == "--month" ? month
                             : option == "--from"  ? from
                             : option == "--to"    ? to
                                                   : outPath;
        value = argv[++i];
        if ((option == "--month" || range) && !IsMonthLabel(value)) {
            return Usage(std::string(option) + " must be YYYY-MM");
        }
    }
    if (logPath.empty() || outPath.empty()) {
        return Usage("--log and --out are needed");
    }
    const std::string programFolder = QCoreApplication::applicationDirPath().toStdString();
    if (all) {
        if (!month.empty() && (!from.empty() || !to.empty())) {
            return Usage("--month and --from/--to do not go together: --from and --to give the "
                         "one-month reports of every month in their range");
        }
        return WriteAllReportsFromLog({logPath, month, outPath, pdf, from, to, clientDetails},
                                      programFolder);
    }
    if (!month.empty() && !report->frame.asksForMonth) {
        return Usage("--month is for the " + MonthReportNames() + " reports only; the " +
                     std::string(which) + " report covers the whole log");
    }
    if (IsSameFile(logPath, outPath)) {
        return Usage("--out names the --log file");
    }
    if (!EndsWith(outPath, ".xlsx") && !EndsWith(outPath, ".pdf")) {
        return Usage("--out must name a .xlsx or a .pdf file");
    }
    const int result =
        WriteReportFromLog({report->kind, logPath, month, outPath, clientDetails}, programFolder);
    if (result == 0) {
        std::cout << Absolute(outPath) << '\n';
    }
    return result;
}

} // namespace pelmar41
