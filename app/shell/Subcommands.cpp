// The table of headless subcommands of `pelmar41`.
#include "app/shell/AppIdentity.h"
#include "app/shell/CommandLine.h"
#include "reports/forms/ReportCommand.h"
#include "reports/reviewui/ReviewCommand.h"
#include "reports/visit/VisitCommand.h"
#include "upload/history/HistoryCommand.h"
#include "upload/history/UploadRecording.h"
#include "upload/link/UploadCommand.h"

#include <QApplication>
#include <QCoreApplication>
#include <vector>

namespace pelmar41 {

namespace {

int RunUploadSubcommand(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    SetApplicationIdentity(); // the settings may name the serial ports
    return RunUploadCommand(
        argc, argv, [](const UploadOutcome& outcome, const UploadOptions& options) {
            return RecordFinishedUpload(outcome, options,
                                        QCoreApplication::applicationVersion().toStdString());
        });
}

int RunReview(int argc, char* argv[]) {
    SetApplicationIdentity(); // the settings hold the gap length
    return RunReviewSubcommand(argc, argv);
}

int RunHistory(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    SetApplicationIdentity(); // the settings may name the history database
    return RunHistoryCommand(argc, argv);
}

int RunVisit(int argc, char* argv[]) {
    // The month chart is drawn by widgets' graphics classes: an application on the offscreen
    // platform, which needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    SetApplicationIdentity(); // the settings may name the serial ports and the history
    return RunVisitCommand(argc, argv, QCoreApplication::applicationVersion().toStdString());
}

} // namespace

std::span<const Subcommand> Subcommands() {
    // Each subcommand adds one line here: {"name", "synopsis", &RunFunction}.
    static const std::vector<Subcommand> table = {
        {"history", kHistorySynopsis, &RunHistory},
        {"report", ReportSynopsis(), &RunReportSubcommand},
        {"review", kReviewSynopsis, &RunReview},
        {"upload", UploadSynopsis(), &RunUploadSubcommand},
        {"visit", VisitSynopsis(), &RunVisit},
    };
    return table;
}

} // namespace pelmar41
