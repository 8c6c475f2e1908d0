#include "reports/forms/ReportCommand.h"

#include "reports/engine/PdfConversion.h"
#include "reports/engine/ReplaceFile.h"
#include "reports/engine/XlsxExport.h"
#include "upload/link/LogFiles.h"
#include "upload/protocol/LogFileBytes.h"
#include "upload/protocol/LogTextReader.h"
#include "upload/protocol/ShownText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>

namespace pelmar41 {
namespace {

// Every line of a message starts with "pelmar41:".
void Say(std::string_view message) {
    std::cerr << MessageLines(message);
}

// While it lives, what the spreadsheet writer prints itself ("[ERROR] workbook_close(): ...")
// goes nowhere: its failures reach the user as our own message, in plain words.
class QuietLibraryOutput {
public:
    QuietLibraryOutput() {
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null >= 0) {
            ::dup2(null, STDERR_FILENO);
            ::close(null);
        }
    }
    ~QuietLibraryOutput() {
        std::fflush(stderr);
        if (m_saved >= 0) {
            ::dup2(m_saved, STDERR_FILENO);
            ::close(m_saved);
        }
    }
    QuietLibraryOutput(const QuietLibraryOutput&) = delete;
    QuietLibraryOutput& operator=(const QuietLibraryOutput&) = delete;

private:
    int m_saved = -1;
};

// Why the workbook cannot be written to `path`, in plain words; nothing when it may be.
std::optional<std::string> OutFileProblem(const std::string& path) {
    const QFileInfo file(QString::fromStdString(path));
    if (file.isDir()) {
        return "cannot write \"" + path + "\": it is a folder";
    }
    const QFileInfo folder(file.absolutePath());
    if (!folder.exists()) {
        return "cannot write \"" + path + "\": the folder \"" + folder.filePath().toStdString() +
               "\" does not exist";
    }
    if (!folder.isDir()) {
        return "cannot write \"" + path + "\": \"" + folder.filePath().toStdString() +
               "\" is not a folder";
    }
    return std::nullopt;
}

// "2025-01", "2025-01 and 2025-02" or "2025-01 to 2025-12": the months a log holds (every month
// from its first to its last).
std::string MonthSpan(const MonthlyCounts& months) {
    const std::string& first = months.begin()->first;
    const std::string& last = months.rbegin()->first;
    if (months.size() == 1) {
        return first;
    }
    return first + (months.size() == 2 ? " and " : " to ") + last;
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
            const QuietLibraryOutput quiet;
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

// Something the program wrote: a banner, a header with a serial number or an event record.
bool HoldsInterlockLog(std::string_view text, const LogTextContents& contents) {
    return !contents.serialNo.empty() || contents.tables.recordCount > 0 || text.starts_with('A') ||
           text.find("\nA") != std::string_view::npos;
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

// Reads the log and checks that it holds an interlock log with the month asked for.
std::optional<LogTextContents> LoadLog(const std::string& path, const std::string& month) {
    const LogFileBytes log = ReadLogFileBytes(path);
    if (!log.ok()) {
        Say("cannot read the log \"" + path + "\": " + log.error);
        return std::nullopt;
    }
    const std::string_view text = log.bytes;
    LogTextContents contents = ReadLogText(text);
    if (!HoldsInterlockLog(text, contents)) {
        Say("\"" + path + "\" holds no interlock log (no banner, header or event line)");
        return std::nullopt;
    }
    if (const std::int32_t overlong = contents.overlongLineCount; overlong > 0) {
        Say(std::to_string(overlong) + (overlong == 1 ? " line" : " lines") +
            " of the log left out: longer than a spreadsheet cell holds (" +
            std::to_string(kLongestCellText) + " characters after the event type)");
    }
    const MonthlyCounts& months = contents.tables.monthlyCounts;
    if (!month.empty() && !months.empty() && !months.contains(month)) {
        Say("the log holds no data for " + month + "; it holds " + MonthSpan(months));
        return std::nullopt;
    }
    return contents;
}

// Builds one report of the log and writes its workbook to workbookPath.
bool BuildReport(ReportKind kind, const LogTextContents& contents, const std::string& month,
                 const std::string& workbookPath, const std::string& programFolder) {
    ReportAutomationSet set;
    std::vector<std::string> monthList;
    FileReportUi ui(month, workbookPath);
    const ReportData data{&contents.tables.monthlyCounts, &contents.tables.exceptionalEvents,
                          &contents.tables.monthDetail, contents.serialNo};
    const ReportEntry& report = ReportFor(kind);
    const std::unique_ptr<ReportForm> form = report.makeForm();
    const ReportOutcome outcome =
        RunReport(report.frame, *form, ReportRun{set, data, monthList, programFolder, ui});
    return outcome == ReportOutcome::Shown && ui.Written();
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

// A folder for the workbooks that are converted to PDF, removed afterwards.
std::optional<QTemporaryDir> MakeWorkFolder() {
    std::optional<QTemporaryDir> folder;
    folder.emplace(QDir(QDir::tempPath()).filePath(QStringLiteral("pelmar41-report-XXXXXX")));
    if (!folder->isValid()) {
        Say("cannot make a folder in \"" + QDir::tempPath().toStdString() +
            "\": " + folder->errorString().toStdString());
        folder.reset();
    }
    return folder;
}

std::string Absolute(const std::string& path) {
    return QFileInfo(QString::fromStdString(path)).absoluteFilePath().toStdString();
}

// Converts the workbooks in one LibreOffice run; says what went wrong.
bool ConvertToPdf(const std::vector<PdfJob>& jobs, const QTemporaryDir& work) {
    for (const PdfJob& job : jobs) {
        if (const auto problem = OutFileProblem(job.pdfPath)) {
            Say(*problem);
            return false;
        }
    }
    const PdfResult converted = ConvertWorkbooksToPdf(jobs, work.path().toStdString());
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
        "       pelmar41 report all --log FILE [--month YYYY-MM] --out DIR [--pdf]";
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
    const std::optional<LogTextContents> contents = LoadLog(request.logPath, request.month);
    if (!contents) {
        return 1;
    }
    if (!EndsWith(request.outPath, ".pdf")) {
        return BuildReport(request.kind, *contents, request.month, request.outPath, programFolder)
                   ? 0
                   : 1;
    }
    const std::optional<QTemporaryDir> work = MakeWorkFolder();
    if (!work) {
        return 1;
    }
    const std::string workbook =
        QDir(work->path()).filePath(QStringLiteral("report.xlsx")).toStdString();
    return BuildReport(request.kind, *contents, request.month, workbook, programFolder) &&
                   ConvertToPdf({{workbook, request.outPath}}, *work)
               ? 0
               : 1;
}

int WriteAllReportsFromLog(const AllReportsRequest& request, const std::string& programFolder) {
    const std::optional<LogTextContents> contents = LoadLog(request.logPath, request.month);
    if (!contents) {
        return 1;
    }
    const QString outFolder = QString::fromStdString(request.outFolder);
    if (!QDir().mkpath(outFolder) || !QFileInfo(outFolder).isDir()) {
        Say("cannot write the reports to the folder \"" + request.outFolder + "\"");
        return 1;
    }
    std::optional<QTemporaryDir> work;
    if (request.pdf) {
        work = MakeWorkFolder();
        if (!work) {
            return 1;
        }
    }
    const MonthlyCounts& months = contents->tables.monthlyCounts;
    const std::string month =
        !request.month.empty() || months.empty() ? request.month : months.rbegin()->first;
    std::vector<PdfJob> conversions;
    std::vector<std::string> written;
    for (const ReportEntry& report : Reports()) {
        const std::string period =
            ReportPeriod(report.frame, months, report.frame.asksForMonth ? month : std::string());
        const std::string target = Absolute(
            QDir(outFolder)
                .filePath(QString::fromStdString(ReportFileName(
                    contents->serialNo, report.kind, period, request.pdf ? ".pdf" : ".xlsx")))
                .toStdString());
        // The workbooks to convert are named by their report: unique in the one run.
        const std::string workbook =
            request.pdf
                ? QDir(work->path())
                      .filePath(QString::fromUtf8(report.name.data(),
                                                  static_cast<qsizetype>(report.name.size())) +
                                QStringLiteral(".xlsx"))
                      .toStdString()
                : target;
        if (!BuildReport(report.kind, *contents, month, workbook, programFolder)) {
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

int RunReportSubcommand(int argc, char* argv[]) {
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
    bool pdf = false;
    for (int i = 2; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (all && option == "--pdf") {
            pdf = true;
            continue;
        }
        if (option != "--log" && option != "--month" && option != "--out") {
            return Usage("unknown option \"" + std::string(option) + "\"");
        }
        if (i + 1 >= argc) {
            return Usage("\"" + std::string(option) + "\" wants a value");
        }
        std::string& value = option == "--log" ? logPath : option == "--month" ? month : outPath;
        value = argv[++i];
        if (option == "--month" && !IsMonthLabel(value)) {
            return Usage("--month must be YYYY-MM");
        }
    }
    if (logPath.empty() || outPath.empty()) {
        return Usage("--log and --out are needed");
    }
    const std::string programFolder = QCoreApplication::applicationDirPath().toStdString();
    if (all) {
        return WriteAllReportsFromLog({logPath, month, outPath, pdf}, programFolder);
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
    const int result = WriteReportFromLog({report->kind, logPath, month, outPath}, programFolder);
    if (result == 0) {
        std::cout << Absolute(outPath) << '\n';
    }
    return result;
}

} // namespace pelmar41
