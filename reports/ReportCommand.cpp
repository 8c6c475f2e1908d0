/*
 * Runs the report subcommand. It parses the report name and the --log, --month and --out value
 * pairs, then reads and parses the log file. It runs the chosen report form through RunReport with
 * a FileReportUi in place of dialogs, so the workbook goes through ExportWorkbookToXlsx to the
 * --out path and messages go to standard error. The exit status is 0 when the workbook was
 * written, 1 when reading, reporting or export failed, and 2 for usage errors. On success the
 * output file's absolute path is printed to standard output.
 */
#include "ReportCommand.h"

#include "ReportForms.h"
#include "XlsxExport.h"
#include "upload/LogTextReader.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <array>
#include <iostream>

namespace pelmar41 {
namespace {

struct NamedReport {
    std::string_view name;
    ReportKind kind;
};
// Names the command line accepts for each ReportKind; ReportKindByName compares them exactly, case
// included.
constexpr std::array kReportNames = {
    NamedReport{"exceptional", ReportKind::Exceptional},
    NamedReport{"compliance", ReportKind::Compliance},
    NamedReport{"monthly", ReportKind::Monthly},
    NamedReport{"cumulative", ReportKind::Cumulative},
};

// The command line's side of a report: messages to standard error, the month from --month (or
// the preselected last one), the workbook to the --out file.
class FileReportUi final : public ReportUi {
public:
    FileReportUi(std::string month, std::string outPath)
        : m_month(std::move(month)), m_outPath(std::move(outPath)) {}

    void ShowMessage(const std::string& text) override { std::cerr << text << '\n'; }

    // A given --month wins. Without it the last listed month is taken, so for months {A, B, C} it
    // returns C. An empty list yields nothing.
    std::optional<std::string> ChooseMonth(const std::vector<std::string>& months) override {
        if (!m_month.empty()) {
            return m_month;
        }
        return months.empty() ? std::nullopt : std::optional<std::string>(months.back());
    }

    void ShowWorkbook(const WorkbookModel& workbook, const ReportInfo& /*report*/) override {
        const ExportResult result = ExportWorkbookToXlsx(workbook, m_outPath);
        if (!result.ok()) {
            ShowMessage(result.error);
            return;
        }
        // Set only after a successful export. WriteReportFromLog needs it besides a Shown outcome,
        // because a failed export only prints its error.
        m_written = true;
    }

    bool Written() const { return m_written; }

private:
    std::string m_month;
    std::string m_outPath;
    bool m_written = false;
};

// Exit status 2 separates usage errors from the 1 of a failed report.
int Usage(std::string_view problem) {
    std::cerr << "pelmar41 report: " << problem << "\nusage: pelmar41 " << kReportSynopsis << '\n';
    return 2;
}

} // namespace

std::optional<ReportKind> ReportKindByName(std::string_view name) {
    for (const NamedReport& named : kReportNames) {
        if (named.name == name) {
            return named.kind;
        }
    }
    return std::nullopt;
}

int WriteReportFromLog(const ReportRequest& request, const std::string& programFolder) {
    QFile log(QString::fromStdString(request.logPath));
    if (!log.open(QIODevice::ReadOnly)) {
        std::cerr << "cannot read the log \"" << request.logPath
                  << "\": " << log.errorString().toStdString() << '\n';
        return 1;
    }
    const QByteArray text = log.readAll();
    const LogTextContents contents =
        ReadLogText(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));

    ReportAutomationSet set;
    std::vector<std::string> monthList;
    FileReportUi ui(request.month, request.outPath);
    // ReportData points into contents, which lives until this function returns and so through the
    // whole RunReport call.
    const ReportData data{&contents.tables.monthlyCounts, &contents.tables.exceptionalEvents,
                          &contents.tables.monthDetail};
    const std::unique_ptr<ReportForm> form = MakeReportForm(request.kind);
    const ReportOutcome outcome = RunReport(ReportInfoFor(request.kind), *form,
                                            ReportRun{set, data, monthList, programFolder, ui});
    return outcome == ReportOutcome::Shown && ui.Written() ? 0 : 1;
}

int RunReportSubcommand(int argc, char* argv[]) {
    // The QCoreApplication must exist before applicationDirPath is asked, so it is built before
    // any argument check.
    QCoreApplication application(argc, argv);
    if (argc < 2) {
        return Usage("which report?");
    }
    const std::optional<ReportKind> kind = ReportKindByName(argv[1]);
    if (!kind) {
        return Usage("unknown report \"" + std::string(argv[1]) + "\"");
    }
    ReportRequest request;
    request.kind = *kind;
    for (int i = 2; i < argc; ++i) {
        const std::string_view option = argv[i];
        // Options come in pairs. A trailing option without a value is a usage error: in "monthly
        // --log a.log --out", parsing stops at --out.
        if (i + 1 >= argc) {
            return Usage("\"" + std::string(option) + "\" wants a value");
        }
        // The value is consumed by advancing i, and a repeated option keeps its last value.
        const std::string value = argv[++i];
        if (option == "--log") {
            request.logPath = value;
        } else if (option == "--month") {
            request.month = value;
        } else if (option == "--out") {
            request.outPath = value;
        } else {
            return Usage("unknown option \"" + std::string(option) + "\"");
        }
    }
    // --month is optional; without it FileReportUi picks the last listed month.
    if (request.logPath.empty() || request.outPath.empty()) {
        return Usage("--log and --out are needed");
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
