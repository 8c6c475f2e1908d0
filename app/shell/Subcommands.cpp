// The table of headless subcommands of `pelmar41`.
#include "app/shell/AppIdentity.h"
#include "app/shell/CommandLine.h"
#include "history/catalogue/AdminCommand.h"
#include "history/catalogue/ClientCommand.h"
#include "history/catalogue/ClientDetailsStore.h"
#include "history/catalogue/HistoryCommand.h"
#include "history/catalogue/HistoryLocation.h"
#include "history/catalogue/UploadRecording.h"
#include "reports/forms/ReportCommand.h"
#include "review/ui/ReviewCommand.h"
#include "upload/link/LogFiles.h"
#include "upload/link/UploadCommand.h"
#include "visit/pack/PackVerification.h"
#include "visit/pack/VisitCommand.h"

#include <QApplication>
#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace pelmar41 {

namespace {

// Takes `--database URL` (or --database=URL) out of the arguments of a command whose own options
// do not know it, and makes it the history of this run. The exit code when it is refused.
std::optional<int> TakeDatabaseOption(int& argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool joined = arg.rfind("--database=", 0) == 0;
        if (arg != "--database" && !joined) {
            continue;
        }
        const int taken = joined ? 1 : 2;
        if (!joined && i + 1 >= argc) {
            std::fprintf(stderr, "pelmar41: --database needs a value\n");
            return 2;
        }
        const std::string url = joined ? std::string(arg.substr(11)) : std::string(argv[i + 1]);
        ParsedLocation parsed = ParsePostgresUrl(url);
        if (!parsed.location) {
            std::fprintf(stderr, "pelmar41: --database: %s\n", parsed.error.c_str());
            return 2;
        }
        UseHistoryDatabaseForThisRun(url);
        std::copy(argv + i + taken, argv + argc + 1, argv + i); // argv[argc] is null
        argc -= taken;
        --i;
    }
    return std::nullopt;
}

int RunUploadSubcommand(int argc, char* argv[]) {
    if (const auto refused = TakeDatabaseOption(argc, argv)) {
        return *refused;
    }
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

int RunAdmin(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    SetApplicationIdentity(); // the settings may name the history database
    return RunAdminCommand(argc, argv);
}

int RunClient(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    SetApplicationIdentity(); // the settings may name the history database
    return RunClientCommand(argc, argv);
}

int RunReport(int argc, char* argv[]) {
    if (const auto refused = TakeDatabaseOption(argc, argv)) {
        return *refused;
    }
    SetApplicationIdentity(); // the settings may name the history database
    // The forms are filled with the client's details the history keeps for the log's interlock.
    return RunReportSubcommand(argc, argv, [](const std::string& serialNo) {
        const ClientDetailsRead read = ClientDetailsFromHistory(DataFolder(), serialNo);
        if (!read.details) {
            std::fprintf(stderr,
                         "pelmar41: the client's details were not read, the forms "
                         "leave them blank: %s\n",
                         read.error.c_str());
        }
        return read.details.value_or(ClientDetails{});
    });
}

int RunVisit(int argc, char* argv[]) {
    // The month chart is drawn by widgets' graphics classes: an application on the offscreen
    // platform, which needs no display.
    if (const auto refused = TakeDatabaseOption(argc, argv)) {
        return *refused;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    SetApplicationIdentity(); // the settings may name the serial ports and the history
    return RunVisitCommand(argc, argv, QCoreApplication::applicationVersion().toStdString());
}

// A command of the pack's evidence: the settings name the data folder and the history.
template <int (*Command)(int, char**)> int RunEvidence(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    SetApplicationIdentity();
    return Command(argc, argv);
}

} // namespace

// The commands whose history this run's --database names (TakeDatabaseOption).
static std::string_view WithDatabase(const std::string& synopsis, std::string& kept) {
    kept = synopsis + " [--database URL]";
    return kept;
}

std::span<const Subcommand> Subcommands() {
    static std::string report;
    static std::string upload;
    static std::string visit;
    // Each subcommand adds one line here: {"name", "synopsis", &RunFunction}.
    static const std::vector<Subcommand> table = {
        {"admin", kAdminSynopsis, &RunAdmin},
        {"client", ClientSynopsis(), &RunClient},
        {"history", kHistorySynopsis, &RunHistory},
        {"key", kKeySynopsis, &RunEvidence<&RunKeyCommand>},
        {"report", WithDatabase(ReportSynopsis(), report), &RunReport},
        {"review", kReviewSynopsis, &RunReview},
        {"upload", WithDatabase(UploadSynopsis(), upload), &RunUploadSubcommand},
        {"verify", kVerifySynopsis, &RunEvidence<&RunVerifyCommand>},
        {"visit", WithDatabase(VisitSynopsis(), visit), &RunVisit},
    };
    return table;
}

} // namespace pelmar41
