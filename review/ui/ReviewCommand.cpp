#include "review/ui/ReviewCommand.h"

#include "history/catalogue/CatalogueComparison.h"
#include "platform/LogFileBytes.h"
#include "platform/OutputTarget.h"
#include "platform/PosixFiles.h"
#include "platform/SafeWrite.h"
#include "review/charts/ChartFiles.h"
#include "review/charts/ReviewCharts.h"
#include "review/model/EventTable.h"
#include "review/model/ReviewText.h"
#include "review/model/StreamedReview.h"
#include "review/ui/LogIdentity.h"
#include "review/ui/ReviewSettings.h"
#include "upload/link/LogFileLines.h"
#include "upload/link/LogFiles.h"
#include "upload/protocol/LogLines.h"
#include "upload/protocol/LogTextReader.h"
#include "upload/protocol/ShownText.h"
#include "upload/protocol/UploadEvents.h"

#include <QApplication>
#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <cerrno>
#include <filesystem>
#include <iostream>
#include <optional>
#include <vector>

namespace pelmar41 {
namespace {

struct ReviewRequest {
    // Paths are the bytes of the command line, as they are (a name need not be UTF-8).
    std::filesystem::path logPath;
    std::optional<std::filesystem::path> chartsDir;
    std::optional<std::filesystem::path> csvPath;
};

// Every line of a message starts with "pelmar41:".
void Say(std::string_view message) {
    std::cerr << MessageLines(message);
}

int Usage(std::string_view problem) {
    Say(std::string(problem) + "\nusage: pelmar41 " + std::string(kReviewSynopsis));
    return 2;
}

std::optional<ReviewRequest> ParseRequest(int argc, char* argv[], int& usageExit) {
    ReviewRequest request;
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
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
        const std::filesystem::path value = argv[++i];
        if (option == "--log") {
            request.logPath = value;
        } else if (option == "--charts") {
            request.chartsDir = value;
        } else {
            request.csvPath = value;
        }
    }
    if (request.logPath.empty()) {
        usageExit = Usage("--log is needed");
        return std::nullopt;
    }
    return request;
}

bool Report(const QString& error, const std::filesystem::path& written) {
    if (!error.isEmpty()) {
        Say(error.toStdString());
        return false;
    }
    Say("wrote " + written.native());
    return true;
}

bool ReportWritten(const ReplaceResult& replaced, const std::filesystem::path& written) {
    return Report(replaced.ok() ? QString()
                                : QStringLiteral("cannot write \"%1\": %2")
                                      .arg(QFile::decodeName(written.c_str()),
                                           QString::fromStdString(replaced.error)),
                  written);
}

// The chart files of a folder: each stem with ".png" and ".pdf".
std::vector<std::filesystem::path> ChartPaths(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> paths;
    for (const review::ChartKind kind : review::kChartKinds) {
        const std::filesystem::path stem =
            folder / QFile::encodeName(review::ChartFileStem(kind)).toStdString();
        paths.push_back(stem.native() + ".png");
        paths.push_back(stem.native() + ".pdf");
    }
    return paths;
}

// An output that is the log itself (through a link or another spelling too) would destroy it.
std::optional<std::string> OutputIsTheLog(const ReviewRequest& request) {
    if (request.csvPath && *request.csvPath != "-" &&
        IsSameFile(*request.csvPath, request.logPath)) {
        return "--csv names the --log file";
    }
    if (request.csvPath) {
        const std::filesystem::path inputs[] = {request.logPath};
        if (const std::string problem =
                OutputOverInputProblem(*request.csvPath, inputs, DataFolder());
            !problem.empty()) {
            return "--csv " + request.csvPath->native() + ": " + problem;
        }
    }
    if (request.chartsDir) {
        for (const std::filesystem::path& chart : ChartPaths(*request.chartsDir)) {
            if (IsSameFile(chart, request.logPath)) {
                return "--charts would write over the --log file " + chart.native();
            }
        }
    }
    return std::nullopt;
}

bool WriteCharts(const review::ReviewModel& model, const std::string& serialNo,
                 const std::filesystem::path& folder) {
    if (const OpenFolder made(folder, OpenFolder::Link::Follow); !made.ok()) {
        Say("cannot make the folder \"" + folder.native() + "\": " + SystemError(made.error()));
        return false;
    }
    bool ok = true;
    const std::vector<std::filesystem::path> paths = ChartPaths(folder);
    std::size_t next = 0;
    for (const review::ChartKind kind : review::kChartKinds) {
        const std::unique_ptr<QChart> chart = review::MakeChart(
            model, kind,
            QString::fromStdString(LogIdentity::Of(serialNo, &model.tables->monthlyCounts).Text()));
        const std::filesystem::path& png = paths[next++];
        const std::filesystem::path& pdf = paths[next++];
        ok = Report(review::WriteChartPng(*chart, png), png) && ok;
        ok = Report(review::WriteChartPdf(*chart, pdf), pdf) && ok;
    }
    return ok;
}

// The event table as CSV to its file, or to standard output ("-", /dev/stdout), written as its
// rows are made: the table is never held whole.
bool WriteCsv(const review::ReviewModel& model, const std::filesystem::path& path) {
    const std::vector<std::uint32_t> rows = review::FilterEvents(model, {});
    if (IsStandardOutput(path)) {
        const bool written = review::WriteEventsCsv(model, rows, [](std::string_view piece) {
            std::cout.write(piece.data(), static_cast<std::streamsize>(piece.size()));
            return static_cast<bool>(std::cout);
        });
        return written && static_cast<bool>(std::cout << std::flush);
    }
    const ReplaceResult replaced = ReplaceFile(path, [&](int fd) {
        int error = 0;
        review::WriteEventsCsv(model, rows, [&](std::string_view piece) {
            error = WriteAll(fd, piece);
            return error == 0;
        });
        return error;
    });
    return ReportWritten(replaced, path);
}

// One reading of the log from its file, a piece at a time, each line to `line`: the SHA-256 of
// its bytes, or nothing (with a message) when the file cannot be read.
template <typename Line>
std::optional<QByteArray> ReadLines(const std::filesystem::path& path, Line&& line) {
    const LogFileLinesRead read = ReadLogFileLines(path, line);
    if (!read.ok()) {
        Say("cannot read the log \"" + path.native() + "\": " + read.error);
        return std::nullopt;
    }
    return read.sha256;
}

// A further reading: false (with a message) when the file cannot be read or its bytes are no
// longer those whose SHA-256 is `expected` (it changed since the first reading).
template <typename Line>
bool ReadPass(const std::filesystem::path& path, const QByteArray& expected, Line&& line) {
    const std::optional<QByteArray> read = ReadLines(path, line);
    if (read && *read != expected) {
        Say("cannot read the log \"" + path.native() + "\": it changed while it was read");
    }
    return read == expected;
}

// The log's tables, read from the file a piece at a time (the log is never held whole while the
// tables grow); nothing when the file cannot be read again or is no longer the file whose SHA-256
// is `expected` (it changed since it was read for the comparison).
std::optional<LogTextContents> ReadTablesAgain(const std::filesystem::path& path,
                                               const QByteArray& expected) {
    LogTextReader reader(EventTally::Keep::Review);
    if (!ReadPass(path, expected, [&reader](std::string_view text, std::int32_t number) {
            reader.Line(text, number);
        })) {
        return std::nullopt;
    }
    return reader.Finish();
}

// The review with its charts: the charts read the event log and the readings, so the log's
// tables are held whole.
int ReviewHeld(const ReviewRequest& request) {
    // The one reader of saved logs: a FIFO, a device or a huge file is refused without waiting.
    LogFileBytes log = ReadLogFileBytes(request.logPath);
    if (!log.ok()) {
        Say("cannot read the log \"" + request.logPath.native() + "\": " + log.error);
        return 1;
    }
    // A log the history knows is compared with the interlock's previous upload, with the findings.
    const std::string comparison =
        CatalogueComparisonText(CompareWithCatalogue(DataFolder(), request.logPath, log.bytes));
    // The bytes go before the tables are made: those are read from the file again, and must be
    // of the same bytes.
    const QByteArray read = QCryptographicHash::hash(
        QByteArrayView(log.bytes.data(), static_cast<qsizetype>(log.bytes.size())),
        QCryptographicHash::Sha256);
    std::string().swap(log.bytes);
    // The review reads the event log and the counts: the reports' exceptional rows are not built.
    std::optional<LogTextContents> tables = ReadTablesAgain(request.logPath, read);
    if (!tables) {
        return 1;
    }
    LogTextContents& contents = *tables;
    if (contents.tables.recordCount == 0) {
        Say("\"" + request.logPath.native() + "\" holds no event record of an interlock log");
        return 1;
    }
    const review::ReviewModel model =
        review::BuildReview(std::make_shared<const ReportTables>(std::move(contents.tables)),
                            review::ReviewSettingsForToday(contents.uploadFirstLine - 1));
    // With the CSV on standard output, the review's text goes to standard error.
    const bool csvToOutput = request.csvPath && IsStandardOutput(*request.csvPath);
    (csvToOutput ? std::cerr : std::cout)
        << review::ReviewText(model, contents.serialNo) << TerminalText(comparison) << std::flush;

    bool ok = true;
    if (request.csvPath) {
        ok = WriteCsv(model, *request.csvPath) && ok;
    }
    if (request.chartsDir) {
        ok = WriteCharts(model, contents.serialNo, *request.chartsDir) && ok;
    }
    return ok ? 0 : 1;
}

// The CSV of the upload that begins on uploadFirstLine, written as a further reading of the log
// makes its rows; a log changed since its first reading leaves an earlier CSV as it was.
bool WriteCsvStreamed(const std::filesystem::path& logPath, const QByteArray& expected,
                      std::int32_t uploadFirstLine, const std::filesystem::path& path) {
    if (IsStandardOutput(path)) {
        review::StreamedEventsCsv csv(uploadFirstLine, [](std::string_view piece) {
            std::cout.write(piece.data(), static_cast<std::streamsize>(piece.size()));
            return static_cast<bool>(std::cout);
        });
        const bool read =
            ReadPass(logPath, expected,
                     [&csv](std::string_view line, std::int32_t n) { csv.Line(line, n); });
        return read && csv.Finish() && static_cast<bool>(std::cout << std::flush);
    }
    bool logChanged = false;
    const ReplaceResult replaced = ReplaceFile(path, [&](int fd) {
        int error = 0;
        review::StreamedEventsCsv csv(uploadFirstLine, [&](std::string_view piece) {
            error = WriteAll(fd, piece);
            return error == 0;
        });
        const bool read =
            ReadPass(logPath, expected,
                     [&csv](std::string_view line, std::int32_t n) { csv.Line(line, n); });
        if (!read) {
            logChanged = true;
            return ECANCELED; // said already; the file stays as it was
        }
        return csv.Finish() ? 0 : error;
    });
    if (logChanged) {
        return false;
    }
    return ReportWritten(replaced, path);
}

// The review without charts, holding nothing per event: a first reading finds the last upload's
// first line and the SHA-256 (for the comparison with the history); the summary and findings are
// made in a second (and a third when records may be found twice), the CSV written in the last.
// Every reading must give the same bytes, or the review stops with a message.
int ReviewStreamed(const ReviewRequest& request) {
    LogTextOutline outline;
    const std::optional<QByteArray> hashed =
        ReadLines(request.logPath, [&outline](std::string_view text, std::int32_t number) {
            outline.Line(text, number);
        });
    if (!hashed) {
        return 1;
    }
    const QByteArray& read = *hashed;
    // A log the history knows is compared with the interlock's previous upload, with the
    // findings: only then are its bytes read whole, and they go when it is done.
    const std::string comparison = [&] {
        LogFileBytes log;
        return CatalogueComparisonText(CompareWithCatalogue(
            DataFolder(), request.logPath, read.toHex().toStdString(),
            [&]() -> std::optional<std::string_view> {
                log = ReadLogFileBytes(request.logPath);
                if (!log.ok() ||
                    QCryptographicHash::hash(
                        QByteArrayView(log.bytes.data(), static_cast<qsizetype>(log.bytes.size())),
                        QCryptographicHash::Sha256) != read) {
                    return std::nullopt;
                }
                return log.bytes;
            }));
    }();
    const std::int32_t firstLine = outline.UploadFirstLine();
    review::StreamedReview streamed(review::ReviewSettingsForToday(firstLine - 1), firstLine);
    if (!ReadPass(request.logPath, read,
                  [&streamed](std::string_view line, std::int32_t n) { streamed.Line(line, n); })) {
        return 1;
    }
    streamed.EndFirstPass();
    if (streamed.RecordCount() == 0) {
        Say("\"" + request.logPath.native() + "\" holds no event record of an interlock log");
        return 1;
    }
    if (streamed.NeedsDuplicatePass() &&
        !ReadPass(request.logPath, read, [&streamed](std::string_view line, std::int32_t n) {
            streamed.DuplicateLine(line, n);
        })) {
        return 1;
    }
    const review::ReviewModel model = streamed.Finish();
    // With the CSV on standard output, the review's text goes to standard error.
    const bool csvToOutput = request.csvPath && IsStandardOutput(*request.csvPath);
    (csvToOutput ? std::cerr : std::cout)
        << review::ReviewText(model, outline.SerialNo()) << TerminalText(comparison) << std::flush;
    if (request.csvPath) {
        return WriteCsvStreamed(request.logPath, read, firstLine, *request.csvPath) ? 0 : 1;
    }
    return 0;
}

int Review(const ReviewRequest& request) {
    if (const std::optional<std::string> problem = OutputIsTheLog(request)) {
        return Usage(*problem);
    }
    return request.chartsDir ? ReviewHeld(request) : ReviewStreamed(request);
}

} // namespace

int RunReviewSubcommand(int argc, char* argv[]) {
    int usageExit = 0;
    const std::optional<ReviewRequest> request = ParseRequest(argc, argv, usageExit);
    if (!request) {
        return usageExit;
    }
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
