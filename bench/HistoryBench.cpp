// The history of uploads: the History window opened on 200 interlocks with 2,000 uploads,
// `history rebuild` of 1,000 archives, recording one upload in PostgreSQL over a local socket, and
// recording one upload in catalogues of 2,000 and 20,000 uploads (SQLite and PostgreSQL), and
// a visit's database round trips (connections and statements) with a connection per operation
// and with the one connection a thread keeps.
// Prints each figure (median of several runs) beside its goal.
//   bench_history [--runs N] [--visit]   (--visit: only the visit's round trips)
#include "history/catalogue/HistoryDatabase.h"
#include "history/catalogue/HistoryStore.h"
#include "history/catalogue/UploadHistory.h"
#include "history/ui/HistoryWindow.h"
#include "tests/history/HistoryFixture.h"
#include "tests/history/PgServer.h"
#include "tests/history/VisitRoundTrips.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTableWidget>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <sqlite3.h>
#include <string>
#include <thread>
#include <vector>

using namespace pelmar41;

namespace {

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

std::vector<std::string> RecordTimes(int count, int day) {
    std::vector<std::string> times;
    for (int i = 0; i < count; ++i) {
        char text[32];
        std::snprintf(text, sizeof text, "2025-%02d-%02d %02d:%02d:00", 1 + (day / 28) % 12,
                      1 + day % 28, (i / 60) % 24, i % 60);
        times.push_back(text);
    }
    return times;
}

// 200 interlocks with 10 uploads each, in the catalogue only (the window reads the catalogue).
double WindowOpen(int runs) {
    test::DataFolderFixture folder;
    {
        HistoryDatabase db(SqliteLocation{folder.Path() / "history.sqlite"});
        for (int serial = 0; serial < 200; ++serial) {
            for (int upload = 0; upload < 10; ++upload) {
                CatalogEntry e;
                e.serialNo = "P41B" + std::to_string(100000 + serial);
                e.archivePath = e.serialNo + "/" + e.serialNo + "-2025010" +
                                std::to_string(upload) + "-100000.ch";
                e.uploadedUtc = "2025-01-0" + std::to_string(upload) + "T10:00:00Z";
                e.records = 1000 * upload;
                e.firstRecord = "2024-01-01 00:00:00";
                e.lastRecord = "2025-01-01 00:00:00";
                e.ended = "finished";
                e.comparison.status = "nothing missing or changed";
                e.comparison.summary = "1,000 new records; nothing missing or changed.";
                db.Insert(e, false);
            }
        }
    }
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        HistoryWindow window(HistoryLocation(SqliteLocation{folder.Path() / "history.sqlite"}),
                             folder.Path(), &NotCompared);
        window.show();
        window.Reload();
        window.Interlocks()->selectRow(0);
        QApplication::processEvents();
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        if (window.Interlocks()->rowCount() != 200 || window.Uploads()->rowCount() != 10) {
            std::fprintf(stderr, "the window did not list them all\n");
        }
    }
    return Median(times);
}

// 1,000 archives of 100 interlocks (500 records each) catalogued from nothing.
double Rebuild(int runs, std::size_t& progressCalls) {
    test::DataFolderFixture folder;
    for (int serial = 0; serial < 100; ++serial) {
        const std::string name = "R" + std::to_string(1000 + serial);
        for (int upload = 0; upload < 10; ++upload) {
            folder.Archive(name, serial * 10 + upload,
                           test::LogText(name, RecordTimes(500, upload)));
        }
    }
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        std::filesystem::remove(folder.Path() / "history.sqlite");
        QElapsedTimer timer;
        timer.start();
        UploadHistory history(SqliteLocation{folder.Path() / "history.sqlite"}, folder.Path());
        progressCalls = 0;
        const CatchUpResult caught =
            history.CatchUp(true, [&](std::size_t, std::size_t) { ++progressCalls; });
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        if (caught.added != 1000) {
            std::fprintf(stderr, "rebuild recorded %zu archives\n", caught.added);
        }
    }
    return Median(times);
}

// One upload recorded in PostgreSQL: on an open connection, and with the connection made first
// (as `pelmar41 upload` does).
void PostgresRecord(int runs, double& open, double& connecting) {
    test::PgServer& server = test::PgServer::Shared();
    if (!server.problem().empty()) {
        std::fprintf(stderr, "PostgreSQL: %s\n", server.problem().c_str());
        return;
    }
    const PostgresLocation location = *ParsePostgresUrl(server.NewDatabase("bench")).location;
    test::DataFolderFixture folder;
    UploadHistory history(location, folder.Path());
    if (!history.CatchUp(false).ok) {
        std::fprintf(stderr, "PostgreSQL: %s\n", history.error().c_str());
        return;
    }
    std::vector<double> onOpen, withConnect;
    for (int run = 0; run < 2 * runs; ++run) {
        CatalogEntry upload;
        upload.archivePath =
            folder.Archive("PG1", run, test::LogText("PG1", RecordTimes(1000, run)));
        upload.ended = "finished";
        QElapsedTimer timer;
        timer.start();
        if (run % 2 == 0) {
            [[maybe_unused]] const RecordResult recorded = history.Record(upload);
            onOpen.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        } else {
            CloseHistoryConnection(); // a new program: no connection kept from before
            UploadHistory fresh(location, folder.Path());
            [[maybe_unused]] const RecordResult recorded = fresh.Record(upload);
            withConnect.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        }
    }
    open = Median(onOpen);
    connecting = Median(withConnect);
}

// A catalogue of `size` uploads of size / 20 interlocks, each with its archive in the data folder
// (written as a visit leaves them), then one new upload of one of them recorded `runs` times:
// the median time of a recording, which must not grow with the catalogue.
double RecordInCatalogueOf(const HistoryLocation& location, int size, int runs) {
    test::DataFolderFixture folder;
    {
        HistoryDatabase db(location);
        const std::string small = test::LogText("C0", RecordTimes(10, 0));
        for (int i = 0; i < size; ++i) {
            CatalogEntry e;
            e.serialNo = "C" + std::to_string(100000 + i / 20);
            e.archivePath = folder.Archive(e.serialNo, i % 20, small);
            e.uploadedUtc = "2025-11-03T10:" + std::to_string(10 + i % 20) + ":00Z";
            e.sha256 = "0";
            e.records = 10;
            e.firstRecord = "2025-01-01 00:00:00";
            e.lastRecord = "2025-01-01 00:09:00";
            e.ended = "finished";
            if (!db.Insert(e, true)) {
                std::fprintf(stderr, "catalogue of %d: %s\n", size, db.error().c_str());
                return 0;
            }
        }
    }
    UploadHistory history(location, folder.Path());
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        CatalogEntry upload;
        upload.archivePath =
            folder.Archive("C100000", 30 + run, test::LogText("C100000", RecordTimes(500, run)));
        upload.ended = "finished";
        QElapsedTimer timer;
        timer.start();
        const RecordResult recorded = history.Record(upload);
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        if (!recorded.recorded) {
            std::fprintf(stderr, "not recorded: %s\n", recorded.line.c_str());
        }
    }
    return Median(times);
}

void RecordingAgainstCatalogueSize(int runs) {
    for (const int size : {2'000, 20'000}) {
        test::DataFolderFixture sqliteFolder;
        const double sqlite = RecordInCatalogueOf(
            HistoryLocation(SqliteLocation{sqliteFolder.Path() / "history.sqlite"}), size, runs);
        double postgres = 0;
        test::PgServer& server = test::PgServer::Shared();
        if (server.problem().empty()) {
            postgres = RecordInCatalogueOf(
                *ParsePostgresUrl(server.NewDatabase("catalogue" + std::to_string(size))).location,
                size, runs);
        }
        std::printf("one upload recorded in a catalogue of %d uploads: SQLite %.1f ms, "
                    "PostgreSQL %.1f ms (goal 20 ms, not growing with the catalogue)\n",
                    size, sqlite, postgres);
    }
}

// SQLite's own count of the connections opened and the statements run in this process: every new
// SQLite connection gets a hook that counts it and each statement it runs.
std::atomic<int> g_sqliteConnections{0};
std::atomic<long> g_sqliteStatements{0};

int CountStatement(unsigned, void*, void*, void*) {
    ++g_sqliteStatements;
    return 0;
}

int CountConnection(sqlite3* db, char**, const sqlite3_api_routines*) {
    ++g_sqliteConnections;
    sqlite3_trace_v2(db, SQLITE_TRACE_PROFILE, &CountStatement, nullptr);
    return SQLITE_OK;
}

struct RoundTrips {
    int connections = 0; // opened by the history (each checks the schema)
    int sqliteConnections = 0;
    long statements = 0; // SQLite's statements; PostgreSQL's are not counted here
    double ms = 0;
    std::string failed;
};

// One visit's history steps: on a thread that keeps no connection, each operation opens its own
// (as every operation did before the history kept one per thread); on the application's thread,
// the visit opens one.
RoundTrips OneVisit(const HistoryLocation& location, test::DataFolderFixture& folder, int minute,
                    bool connectionPerOperation) {
    CloseHistoryConnection();
    RoundTrips trips;
    const int connections = HistoryDatabase::ConnectionsOpened();
    const int sqliteConnections = g_sqliteConnections.load();
    const long statements = g_sqliteStatements.load();
    QElapsedTimer timer;
    timer.start();
    if (connectionPerOperation) {
        std::thread([&] {
            trips.failed = test::RunVisitHistorySteps(location, folder, "P41V00000000001", minute);
        }).join();
    } else {
        trips.failed = test::RunVisitHistorySteps(location, folder, "P41V00000000001", minute);
    }
    trips.ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    trips.connections = HistoryDatabase::ConnectionsOpened() - connections;
    trips.sqliteConnections = g_sqliteConnections.load() - sqliteConnections;
    trips.statements = g_sqliteStatements.load() - statements;
    return trips;
}

void VisitRoundTrips(const char* name, const HistoryLocation& location) {
    test::DataFolderFixture folder;
    if (const RoundTrips first = OneVisit(location, folder, 0, false); !first.failed.empty()) {
        std::fprintf(stderr, "%s visit: %s\n", name, first.failed.c_str());
        return;
    }
    const RoundTrips before = OneVisit(location, folder, 60, true);
    const RoundTrips now = OneVisit(location, folder, 120, false);
    for (const RoundTrips* trips : {&before, &now}) {
        if (!trips->failed.empty()) {
            std::fprintf(stderr, "%s visit: %s\n", name, trips->failed.c_str());
        }
    }
    const bool sqlite = std::holds_alternative<SqliteLocation>(location);
    std::printf("a visit's database round trips, %s: a connection per operation %d connections%s "
                "(%.1f ms); one per thread %d connection%s (%.1f ms)\n",
                name, before.connections,
                sqlite ? (", " + std::to_string(before.statements) + " statements").c_str() : "",
                before.ms, now.connections,
                sqlite ? (", " + std::to_string(now.statements) + " statements").c_str() : "",
                now.ms);
    if (sqlite && (before.sqliteConnections != before.connections ||
                   now.sqliteConnections != now.connections)) {
        std::fprintf(stderr, "SQLite counted %d and %d connections\n", before.sqliteConnections,
                     now.sqliteConnections);
    }
}

void VisitRoundTripsOnBoth() {
    {
        test::DataFolderFixture folder;
        VisitRoundTrips("SQLite", SqliteLocation{folder.Path() / "history.sqlite"});
    }
    if (test::PgServer& server = test::PgServer::Shared(); server.problem().empty()) {
        VisitRoundTrips("PostgreSQL",
                        *ParsePostgresUrl(server.NewDatabase("bench_visit")).location);
    }
}

} // namespace

int main(int argc, char** argv) {
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(&CountConnection));
    QApplication application(argc, argv);
    int runs = 5;
    bool visitOnly = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[i + 1]));
        }
        visitOnly = visitOnly || std::strcmp(argv[i], "--visit") == 0;
    }
    if (visitOnly) {
        VisitRoundTripsOnBoth();
        return 0;
    }
    std::printf(
        "History window, 200 interlocks / 2,000 uploads, open and list: %.1f ms (goal 300 ms)\n",
        WindowOpen(runs));
    std::size_t progressCalls = 0;
    const double rebuild = Rebuild(std::max(1, runs / 2), progressCalls);
    std::printf("history rebuild of 1,000 archives (500 records each): %.0f ms, %zu progress "
                "reports (goal 10 s)\n",
                rebuild, progressCalls);
    double open = 0, connecting = 0;
    PostgresRecord(runs * 4, open, connecting);
    std::printf("one upload recorded in PostgreSQL over a local socket: %.1f ms on an open "
                "connection, %.1f ms connecting first (goal 50 ms)\n",
                open, connecting);
    RecordingAgainstCatalogueSize(runs);
    VisitRoundTripsOnBoth();
    return 0;
}
