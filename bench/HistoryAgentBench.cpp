// One agent of the load benchmark (bench_history_load starts fifty): records uploads of its own
// interlocks in a shared PostgreSQL history, each followed by the record of its visit pack, and
// prints how long each recording took.
//   bench_history_agent URL DATA_FOLDER SERIAL_PREFIX COUNT GO_FILE
// It connects, then waits for GO_FILE to appear, so that every agent starts at once.
// Prints "recorded MS" per upload, "failed WHY" on a failure.
#include "history/catalogue/UploadHistory.h"
#include "tests/history/HistoryFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

using namespace pelmar41;

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc != 6) {
        std::fprintf(stderr,
                     "usage: bench_history_agent URL DATA_FOLDER SERIAL_PREFIX COUNT GO_FILE\n");
        return 2;
    }
    const ParsedLocation parsed = ParsePostgresUrl(argv[1]);
    if (!parsed.location) {
        std::printf("failed %s\n", parsed.error.c_str());
        return 1;
    }
    const std::filesystem::path folder = argv[2];
    const std::string prefix = argv[3];
    const int count = std::atoi(argv[4]);
    UploadHistory history(*parsed.location, folder);
    if (!history.Open()) {
        std::printf("failed %s\n", history.error().c_str());
        return 1;
    }
    // The archives are written before the start: only the recording is timed.
    std::vector<std::filesystem::path> archives;
    const auto start =
        std::chrono::sys_days(std::chrono::year(2026) / 1 / 5) + std::chrono::hours(9);
    for (int i = 0; i < count; ++i) {
        const std::string serialNo = prefix + std::to_string(i % 4);
        const FileResult written =
            WriteArchive(folder, serialNo, test::LogText(serialNo, {"2026-01-05 08:00:00"}),
                         start + std::chrono::minutes(i));
        if (!written.ok) {
            std::printf("failed %s\n", written.message.c_str());
            return 1;
        }
        archives.push_back(written.path);
    }
    std::printf("ready\n");
    std::fflush(stdout);
    std::error_code ignored;
    while (!std::filesystem::exists(argv[5], ignored)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    int failures = 0;
    for (const std::filesystem::path& archive : archives) {
        CatalogEntry upload;
        upload.archivePath = ArchivePathInFolder(folder, archive);
        upload.ended = "finished";
        upload.login = prefix;
        QElapsedTimer timer;
        timer.start();
        const RecordResult recorded = history.Record(upload);
        const bool packed =
            recorded.recorded &&
            history.RecordVisitPack({upload.archivePath, upload.archivePath + "-visit",
                                     std::string(64, 'f'), "2026-01-05T10:00:00Z"});
        const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        if (!packed) {
            std::printf("failed %s\n",
                        recorded.recorded ? history.error().c_str() : recorded.line.c_str());
            ++failures;
        } else {
            std::printf("recorded %.3f\n", ms);
        }
    }
    return failures == 0 ? 0 : 1;
}
