// The history under load, on a private PostgreSQL server (fsync off, as the tests run it):
//  - the History window's first page over a catalogue of 100,000 uploads (5,000 interlocks, each
//    with its driver, half of them visited): goal under 1 s; with the search, the last page and
//    the due list beside it;
//  - one upload recorded in catalogues of 1,000 and 100,000 uploads: goal under 20 ms, not
//    growing with the catalogue;
//  - fifty agent processes (bench_history_agent) recording uploads, each with its visit pack's
//    record, against the one server at once: every upload and pack recorded once, the rate per
//    second and the slowest recording.
// Prints each figure beside its goal, with the machine's load average.
//   bench_history_load [--runs N] [--agents N] [--uploads-per-agent N]
#include "history/catalogue/HistoryDatabase.h"
#include "history/catalogue/UploadHistory.h"
#include "history/ui/HistoryWindow.h"
#include "tests/history/HistoryFixture.h"
#include "tests/history/PgServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableWidget>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace pelmar41;

namespace {

// Sorts a copy and takes the upper middle value, so four times 1, 2, 3, 4 give index 2, that is 3.
// An empty list gives 0, which is printed as is when a section has no samples.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Converts the timer's nanoseconds to fractional milliseconds: 1,500,000 ns gives 1.5 ms.
double Ms(const QElapsedTimer& timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// Takes the first three fields of Linux's /proc/loadavg, the 1, 5 and 15 minute load averages. If
// the file cannot be read, the strings stay empty and only the two spaces come back.
std::string LoadAverage() {
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// Runs statements on the catalogue's database directly (the bench's own fixed SQL).
bool RunSql(const PostgresLocation& location, const std::vector<std::string>& statements) {
    // Stays true only if the connection opens and every statement succeeds; the caller gives up on
    // the catalogue otherwise.
    bool ok = true;
    {
        // A named connection keeps this work apart from any default connection. It lives inside
        // the inner block so that it and its query are gone before removeDatabase, which Qt warns
        // about if handles are still alive.
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("fill"));
        db.setHostName(QString::fromStdString(location.host));
        db.setPort(location.port);
        db.setUserName(QString::fromStdString(location.user));
        db.setDatabaseName(QString::fromStdString(location.database));
        ok = db.open();
        QSqlQuery query(db);
        for (const std::string& statement : statements) {
            // Once the open or a statement has failed, later statements are skipped, so only the
            // first error is printed.
            if (ok && !query.exec(QString::fromStdString(statement))) {
                std::fprintf(stderr, "%s\n", query.lastError().text().toStdString().c_str());
                ok = false;
            }
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fill"));
    return ok;
}

// A catalogue of `uploads` uploads of uploads / 20 interlocks, each with its driver, every other
// one with a visit pack.
std::optional<PostgresLocation> Catalogue(test::PgServer& server, const std::string& name,
                                          int uploads) {
    // Each catalogue gets a fresh database on the shared server; a URL that cannot be parsed ends
    // the build with nullopt.
    const auto parsed = ParsePostgresUrl(server.NewDatabase(name));
    if (!parsed.location) {
        return std::nullopt;
    }
    {
        // Opening the history once, in its own scope, creates the schema that the raw INSERTs
        // below fill; the connection is closed again before they run.
        HistoryDatabase db(*parsed.location); // the schema
        if (!db.ok()) {
            std::fprintf(stderr, "%s\n", db.error().c_str());
            return std::nullopt;
        }
    }
    // Integer division puts 20 consecutive uploads on each interlock: rows g = 40 to 59 all get
    // 'L000002'.
    const std::string serial = "'L' || lpad((g / 20)::text, 6, '0')";
    // generate_series includes both ends, so the last row number is uploads - 1.
    const std::string n = std::to_string(uploads - 1);
    // 100,000 uploads give 4,999 here, that is interlocks 0 to 4,999, five thousand in all.
    const std::string interlocks = std::to_string(uploads / 20 - 1);
    // The upload dates step 7 days with g % 20. The sha256 column gets two md5 hex digests, 64
    // characters. Packs go to every other interlock (i steps by 2), each on that interlock's first
    // upload, i * 20, which matches its archive path. ANALYZE refreshes the planner's statistics
    // so the timed queries run on planned tables.
    if (!RunSql(*parsed.location,
                {"INSERT INTO uploads (archive_path, serial_no, uploaded_utc, sha256, records,"
                 " first_record, last_record, ended, units, port, login, program_version,"
                 " compare_status, compare_summary)"
                 " SELECT " +
                     serial + " || '/' || " + serial + " || '-' || g || '.ch', " + serial +
                     ", to_char(timestamp '2025-01-01' + (g % 20) * interval '7 days',"
                     " 'YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"'), md5(g::text) || md5(g::text), 1000,"
                     " '2024-01-01 00:00:00', '2025-01-01 00:00:00', 'finished', '%, C', 'COM1',"
                     " 'agent', '1.0', 'nothing missing or changed',"
                     " '1,000 new records; nothing missing or changed.'"
                     " FROM generate_series(0, " +
                     n + ") g",
                 "INSERT INTO client_details (serial_no, field, value)"
                 " SELECT 'L' || lpad(i::text, 6, '0'), 'driver', 'Driver ' || i"
                 " FROM generate_series(0, " +
                     interlocks + ") i",
                 "INSERT INTO visit_packs (pack_path, archive_path, manifest_sha256, made_utc)"
                 " SELECT a || '-visit', a, md5(a), '2025-03-01T10:00:00Z' FROM (SELECT 'L' ||"
                 " lpad(i::text, 6, '0') || '/L' || lpad(i::text, 6, '0') || '-' || (i * 20) ||"
                 " '.ch' AS a FROM generate_series(0, " +
                     interlocks + ", 2) i) p",
                 "ANALYZE"})) {
        return std::nullopt;
    }
    return *parsed.location;
}

void WindowFigures(const PostgresLocation& location, int runs) {
    test::DataFolderFixture folder;
    std::vector<double> open, whole, page, search, last, due, catchUp;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        HistoryWindow window(HistoryLocation(location), folder.Path(), &NotCompared);
        // The first page is there when its rows are.
        double firstPage = 0;
        QObject::connect(window.Interlocks()->model(), &QAbstractItemModel::rowsInserted,
                         [&] { firstPage = firstPage > 0 ? firstPage : Ms(timer); });
        window.show();
        window.Reload();
        // Lets queued work run, so the whole figure includes everything the window does after
        // Reload.
        QApplication::processEvents();
        open.push_back(firstPage);
        whole.push_back(Ms(timer));
        // The first page is expected to hold 200 interlocks; any other count is reported together
        // with the window's status text.
        if (window.Interlocks()->rowCount() != 200) {
            std::fprintf(stderr, "the first page has %d rows: %s\n",
                         window.Interlocks()->rowCount(),
                         window.StatusText().toStdString().c_str());
        }
        // A separate history times each query on its own. The result of Open is not checked here;
        // a failure shows up in the check below.
        UploadHistory history(location, folder.Path());
        static_cast<void>(history.Open());
        timer.restart();
        const CatchUpResult caught = history.CatchUp(false);
        catchUp.push_back(Ms(timer));
        timer.restart();
        const auto first = history.FindInterlocks({});
        page.push_back(Ms(timer));
        timer.restart();
        const auto found = history.FindInterlocks({"driver 4711", SearchField::Driver});
        search.push_back(Ms(timer));
        InterlockQuery end;
        // The offset of the last page. For example, 5,000 interlocks and pages of 200 give 4,999 /
        // 200 = 24, so an offset of 4,800. If the first query failed, the offset is 0.
        end.offset = first ? (first->total - 1) / kInterlockPageSize * kInterlockPageSize : 0;
        timer.restart();
        const auto lastPage = history.FindInterlocks(end);
        last.push_back(Ms(timer));
        timer.restart();
        // The timed figure covers fetching every interlock's service facts and building the due
        // list from them.
        const auto facts = history.AllServiceFacts();
        const auto list = facts ? DueList(*facts, LocalToday(), kDefaultDueWithinDays)
                                : std::vector<ServiceDue>{};
        due.push_back(Ms(timer));
        // The search must find exactly one interlock, and every other query must succeed.
        if (!caught.ok || !first || !found || found->total != 1 || !lastPage || !facts) {
            std::fprintf(stderr, "a query failed: %s\n", history.error().c_str());
        }
    }
    std::printf("History window over 100,000 uploads / 5,000 interlocks, opened to its first page: "
                "%.0f ms (goal 1,000 ms); with the due list and the data folder's archives "
                "checked: %.0f ms\n",
                Median(open), Median(whole));
    std::printf("  its parts: the data folder's archives checked against the catalogue %.1f ms; "
                "the first page of 200 %.1f ms; a driver found %.1f ms; the last page %.1f ms; "
                "the due list of 5,000 interlocks %.1f ms\n",
                Median(catchUp), Median(page), Median(search), Median(last), Median(due));
}

// One upload recorded, again and again, for an interlock whose archives are in the data folder.
double Recording(const PostgresLocation& location, int runs) {
    test::DataFolderFixture folder;
    UploadHistory history(location, folder.Path());
    std::vector<double> times;
    // One run more than asked for: the first recording also connects, so its time is left out.
    for (int run = 0; run < runs + 1; ++run) {
        CatalogEntry upload;
        // Each run writes a new archive number for the same interlock, so every recording is a new
        // upload.
        upload.archivePath = folder.Archive(
            "REC1", run, test::LogText("REC1", {"2025-01-01 08:00:00", "2025-01-02 08:00:00"}));
        upload.ended = "finished";
        QElapsedTimer timer;
        timer.start();
        const RecordResult recorded = history.Record(upload);
        if (run > 0) { // the first one connects
            times.push_back(Ms(timer));
        }
        if (!recorded.recorded) {
            std::fprintf(stderr, "not recorded: %s\n", recorded.line.c_str());
        }
    }
    return Median(times);
}

void Agents(test::PgServer& server, int agents, int perAgent) {
    const auto parsed = ParsePostgresUrl(server.NewDatabase("agents"));
    if (!parsed.location) {
        return;
    }
    { HistoryDatabase db(*parsed.location); }
    test::DataFolderFixture folder;
    const std::filesystem::path go = folder.Path() / "go";
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int agent = 0; agent < agents; ++agent) {
        // Each agent has its own data folder and a two-digit prefix such as AG07-. The agent adds
        // i % 4 to the prefix, so each agent uses four interlocks.
        const std::filesystem::path own = folder.Path() / ("agent" + std::to_string(agent));
        std::filesystem::create_directories(own);
        auto& process = processes.emplace_back(std::make_unique<QProcess>());
        process->start(QStringLiteral(PELMAR41_AGENT),
                       {QString::fromStdString(server.Url("agents")),
                        QString::fromStdString(own.string()),
                        QStringLiteral("AG%1-").arg(agent, 2, 10, QLatin1Char('0')),
                        QString::number(perAgent), QString::fromStdString(go.string())});
    }
    // Waits until each agent has printed its first line or has exited. Agents connect and write
    // their archives before that line, so neither is in the timed part.
    for (auto& process : processes) {
        while (!process->canReadLine() && process->state() != QProcess::NotRunning) {
            process->waitForReadyRead(60000);
        }
    }
    const std::string loadBefore = LoadAverage();
    QElapsedTimer timer;
    timer.start();
    // Creating the go file releases every agent at once; the timer started just before it.
    std::ofstream(go).put('\n');
    std::vector<double> times;
    int failed = 0;
    for (auto& process : processes) {
        // Each agent gets up to ten minutes. The wall time below runs from the release to the last
        // exit.
        process->waitForFinished(600000);
    }
    const double wall = Ms(timer);
    for (auto& process : processes) {
        while (process->canReadLine()) {
            const std::string line = process->readLine().trimmed().toStdString();
            // "recorded " is 9 characters long, so substr(9) is the milliseconds the agent
            // measured.
            if (line.rfind("recorded ", 0) == 0) {
                times.push_back(std::stod(line.substr(9)));
            } else if (line.rfind("failed", 0) == 0) {
                ++failed;
                std::fprintf(stderr, "%s\n", line.c_str());
            }
        }
    }
    // Counted on the server: each upload and pack once.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("count"));
    db.setHostName(QString::fromStdString(parsed.location->host));
    db.setPort(parsed.location->port);
    db.setUserName(QString::fromStdString(parsed.location->user));
    db.setDatabaseName(QString::fromStdString(parsed.location->database));
    // The -1 values stay if the connection or the count fails, and are printed as they are.
    long long uploads = -1, distinctUploads = -1, packs = -1;
    if (db.open()) {
        QSqlQuery query(db);
        // COUNT against COUNT(DISTINCT archive_path) shows whether any upload was recorded twice.
        if (query.exec(QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT archive_path),"
                                      " (SELECT COUNT(*) FROM visit_packs) FROM uploads")) &&
            query.next()) {
            uploads = query.value(0).toLongLong();
            distinctUploads = query.value(1).toLongLong();
            packs = query.value(2).toLongLong();
        }
    }
    // Drops the last handle so removeDatabase finds the connection unused.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("count"));
    std::sort(times.begin(), times.end());
    // With the defaults, 50 agents × 20 uploads gives 1,000 expected uploads and packs.
    const long long expected = static_cast<long long>(agents) * perAgent;
    // The rate counts only successful recordings per second of wall time. The 95th percentile is
    // index size × 95 / 100, which is 950 for 1,000 times.
    std::printf("%d agent processes, %d uploads each, each with its pack's record, at once: "
                "%lld uploads and %lld packs recorded (%lld distinct; expected %lld each), %d "
                "failed; %.0f uploads/s; recording median %.1f ms, 95th percentile %.1f ms, "
                "slowest %.1f ms (load average before: %s)\n",
                agents, perAgent, uploads, packs, distinctUploads, expected, failed,
                1000.0 * static_cast<double>(times.size()) / wall, Median(times),
                times.empty() ? 0 : times[times.size() * 95 / 100],
                times.empty() ? 0 : times.back(), loadBefore.c_str());
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    int runs = 5;
    int agents = 50;
    int perAgent = 20;
    // Each flag takes the next argument. The value is at least 1, so a non-numeric 0 becomes 1,
    // and a flag given last without a value is ignored.
    for (int i = 1; i + 1 < argc; ++i) {
        const int value = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--runs") == 0) {
            runs = value;
        } else if (std::strcmp(argv[i], "--agents") == 0) {
            agents = value;
        } else if (std::strcmp(argv[i], "--uploads-per-agent") == 0) {
            perAgent = value;
        }
    }
    std::printf("load average at the start: %s (%u cores)\n", LoadAverage().c_str(),
                std::thread::hardware_concurrency());
    test::PgServer& server = test::PgServer::Shared();
    // Every figure needs the private server, so the run stops if it could not be started.
    if (!server.problem().empty()) {
        std::fprintf(stderr, "PostgreSQL: %s\n", server.problem().c_str());
        return 1;
    }
    // Both catalogues are filled before any timing starts.
    const auto small = Catalogue(server, "catalogue1k", 1'000);
    const auto large = Catalogue(server, "catalogue100k", 100'000);
    if (!small || !large) {
        return 1;
    }
    WindowFigures(*large, runs);
    std::printf("one upload recorded: %.1f ms in a catalogue of 1,000 uploads, %.1f ms in one of "
                "100,000 (goal 20 ms, not growing with the catalogue)\n",
                Recording(*small, runs * 4), Recording(*large, runs * 4));
    // The agents run last, on their own database, so their load does not touch the earlier
    // figures.
    Agents(server, agents, perAgent);
    std::printf("load average at the end: %s\n", LoadAverage().c_str());
    return 0;
}
