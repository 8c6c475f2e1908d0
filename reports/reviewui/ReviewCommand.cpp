/*
 * Runs the review subcommand: reads an interlock log, prints the review text, and can also write
 * an events CSV and chart files. ParseRequest turns --log, --charts and --csv pairs into a
 * ReviewRequest, and reports usage errors with exit status 2. Review reads and parses the log,
 * builds the model, prints it, and then does each optional write. A failed write makes the exit
 * status 1 but does not stop the other writes. RunReviewSubcommand picks a QCoreApplication, or a
 * QApplication on the offscreen platform when charts are asked for.
 */
#include "reports/reviewui/ReviewCommand.h"

#include "reports/review/EventTable.h"
#include "reports/review/ReviewText.h"
#include "reports/reviewcharts/ChartFiles.h"
#include "reports/reviewcharts/ReviewCharts.h"
#include "reports/reviewui/ReviewSettings.h"
#include "upload/protocol/LogTextReader.h"
#include "upload/protocol/ShownText.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <iostream>
#include <optional>

namespace pelmar41 {
namespace {

struct ReviewRequest {
    std::string logPath;
    std::optional<std::string> chartsDir;
    std::optional<std::string> csvPath;
};

// Every line of a message starts with "pelmar41:".
void Say(std::string_view message) {
    std::cerr << MessageLines(message);
}

// Prints the problem followed by the synopsis, and returns 2 as the usage exit status.
int Usage(std::string_view problem) {
    Say(std::string(problem) + "\nusage: pelmar41 " + std::string(kReviewSynopsis));
    return 2;
}

std::optional<ReviewRequest> ParseRequest(int argc, char* argv[], int& usageExit) {
    ReviewRequest request;
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        // Every accepted option takes the next argument as its value, so a lone word is reported
        // as unexpected.
        if (option != "--log" && option != "--charts" && option != "--csv") {
            usageExit =
                Usage((option.starts_with("-") ? "unknown option \"" : "unexpected argument \"") +
                      std::string(option) + "\"");
            return std::nullopt;
        }
        if (i + 1 >= argc) {
            usageExit = Usage("\"" + std::string(option) + "\" wants a value");
            return std::nullopt;
        }
        // The pre-increment consumes the value, so the loop continues at the next option. If an
        // option is repeated, the last value wins.
        const std::string value = argv[++i];
        if (option == "--log") {
            request.logPath = value;
        } else if (option == "--charts") {
            request.chartsDir = value;
        } else {
            request.csvPath = value;
        }
    }
    // An empty --log value is refused here, the same as a missing one.
    if (request.logPath.empty()) {
        usageExit = Usage("--log is needed");
        return std::nullopt;
    }
    return request;
}

// Returns whether error was empty, after saying either the error or which file was written.
bool Report(const QString& error, const QString& written) {
    if (!error.isEmpty()) {
        Say(error.toStdString());
        return false;
    }
    Say("wrote " + written.toStdString());
    return true;
}

bool WriteCharts(const review::ReviewModel& model, const QString& folder) {
    // mkpath succeeds when the folder already exists, and it creates any missing parents.
    if (!QDir().mkpath(folder)) {
        Say("cannot make the folder \"" + folder.toStdString() + "\"");
        return false;
    }
    bool ok = true;
    for (const review::ChartKind kind : review::kChartKinds) {
        const std::unique_ptr<QChart> chart = review::MakeChart(model, kind);
        const QString stem = QDir(folder).filePath(review::ChartFileStem(kind));
        // Report is written before && ok so that it runs, and prints, even after an earlier
        // failure. The PNG and the PDF are tried for every kind.
        ok = Report(review::WriteChartPng(*chart, stem + ".png"), stem + ".png") && ok;
        ok = Report(review::WriteChartPdf(*chart, stem + ".pdf"), stem + ".pdf") && ok;
    }
    return ok;
}

int Review(const ReviewRequest& request) {
    QFile file(QString::fromStdString(request.logPath));
    if (!file.open(QIODevice::ReadOnly)) {
        Say("cannot read the log \"" + request.logPath + "\": " + file.errorString().toStdString());
        return 1;
    }
    const QByteArray text = file.readAll();
    LogTextContents contents =
        ReadLogText(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    // A log that yields no event record ends the run with status 1, before any output.
    if (contents.tables.recordCount == 0) {
        Say("\"" + request.logPath + "\" holds no event record of an interlock log");
        return 1;
    }
    const review::ReviewModel model =
        review::BuildReview(std::make_shared<const ReportTables>(std::move(contents.tables)),
                            review::ReviewSettingsForToday(contents.uploadFirstLine - 1));
    std::cout << review::ReviewText(model, contents.serialNo) << std::flush;

    bool ok = true;
    if (request.csvPath) {
        // Passes a default-constructed filter to FilterEvents.
        const std::string csv = review::EventsCsv(model, review::FilterEvents(model, {}));
        const QString path = QString::fromStdString(*request.csvPath);
        ok = Report(review::WriteTextFile(path, QByteArray::fromStdString(csv)), path) && ok;
    }
    if (request.chartsDir) {
        ok = WriteCharts(model, QString::fromStdString(*request.chartsDir)) && ok;
    }
    return ok ? 0 : 1;
}

} // namespace

int RunReviewSubcommand(int argc, char* argv[]) {
    int usageExit = 0;
    const std::optional<ReviewRequest> request = ParseRequest(argc, argv, usageExit);
    if (!request) {
        return usageExit;
    }
    // Without charts, a console application is enough, and no platform plugin is loaded.
    if (!request->chartsDir) {
        QCoreApplication application(argc, argv);
        return Review(*request);
    }
    // Charts are drawn by widgets' graphics classes: an application on the offscreen platform,
    // whatever display the environment names (or lacks).
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    return Review(*request);
}

} // namespace pelmar41
