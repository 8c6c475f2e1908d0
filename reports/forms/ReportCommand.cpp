#include "reports/forms/ReportCommand.h"

#include "reports/engine/XlsxExport.h"
#include "upload/protocol/LogTextReader.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>

namespace pelmar41 {
namespace {

void Say(std::string_view message) {
    std::cerr << "pelmar41: " << message << '\n';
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
// the preselected last one), the workbook to the --out file.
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
            result = ExportWorkbookToXlsx(workbook, m_outPath);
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
    Say(problem);
    std::cerr << "pelmar41: usage: pelmar41 " << ReportSynopsis() << '\n';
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

} // namespace

const std::string& ReportSynopsis() {
    static const std::string synopsis =
        "report " + ReportNames("|") + " --log FILE [--month YYYY-MM] --out FILE.xlsx";
    return synopsis;
}

int WriteReportFromLog(const ReportRequest& request, const std::string& programFolder) {
    QFile log(QString::fromStdString(request.logPath));
    if (!log.open(QIODevice::ReadOnly)) {
        Say("cannot read the log \"" + request.logPath + "\": " + log.errorString().toStdString());
        return 1;
    }
    const QByteArray bytes = log.readAll();
    const std::string_view text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    const LogTextContents contents = ReadLogText(text);
    if (!HoldsInterlockLog(text, contents)) {
        Say("\"" + request.logPath + "\" holds no interlock log (no banner, header or event line)");
        return 1;
    }
    const MonthlyCounts& months = contents.tables.monthlyCounts;
    if (!request.month.empty() && !months.empty() && !months.contains(request.month)) {
        Say("the log holds no data for " + request.month + "; it holds " + MonthSpan(months));
        return 1;
    }

    ReportAutomationSet set;
    std::vector<std::string> monthList;
    FileReportUi ui(request.month, request.outPath);
    const ReportData data{&contents.tables.monthlyCounts, &contents.tables.exceptionalEvents,
                          &contents.tables.monthDetail};
    const ReportEntry& report = ReportFor(request.kind);
    const std::unique_ptr<ReportForm> form = report.makeForm();
    const ReportOutcome outcome =
        RunReport(report.frame, *form, ReportRun{set, data, monthList, programFolder, ui});
    return outcome == ReportOutcome::Shown && ui.Written() ? 0 : 1;
}

int RunReportSubcommand(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    if (argc < 2) {
        return Usage("which report?");
    }
    const ReportEntry* report = ReportNamed(argv[1]);
    if (report == nullptr) {
        return Usage("unknown report \"" + std::string(argv[1]) + "\"");
    }
    ReportRequest request;
    request.kind = report->kind;
    for (int i = 2; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (i + 1 >= argc) {
            return Usage("\"" + std::string(option) + "\" wants a value");
        }
        const std::string value = argv[++i];
        if (option == "--log") {
            request.logPath = value;
        } else if (option == "--month") {
            if (!IsMonthLabel(value)) {
                return Usage("--month must be YYYY-MM");
            }
            request.month = value;
        } else if (option == "--out") {
            request.outPath = value;
        } else {
            return Usage("unknown option \"" + std::string(option) + "\"");
        }
    }
    if (request.logPath.empty() || request.outPath.empty()) {
        return Usage("--log and --out are needed");
    }
    if (!request.month.empty() && !ReportFor(request.kind).frame.asksForMonth) {
        return Usage("--month is for the " + MonthReportNames() + " reports only; the " +
                     std::string(argv[1]) + " report covers the whole log");
    }
    const int result =
        WriteReportFromLog(request, QCoreApplication::applicationDirPath().toStdString());
    if (result == 0) {
        std::cout
            << QFileInfo(QString::fromStdString(request.outPath)).absoluteFilePath().toStdString()
            << '\n';
    }
    return result;
}

} // namespace pelmar41
