// The history's one connection per thread: a visit's steps open it once, a catalogue that is
// gone, replaced or no longer answering is opened anew, and the history's thread hands its results
// back to the application's thread.
#include "history/catalogue/HistoryStore.h"

#include "history/catalogue/HistoryThread.h"
#include "history/catalogue/UploadHistory.h"
#include "tests/history/HistoryBackends.h"
#include "tests/history/HistoryFixture.h"
#include "tests/history/VisitRoundTrips.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>

namespace pelmar41 {
namespace {

using test::Backend;
using test::DataFolderFixture;

constexpr char kSerialNo[] = "P41S00000000027";

// Takes the application thread's events until `done` holds (false when it never did: the test
// fails on the state, not on a time).
bool ProcessEventsUntil(const std::function<bool()>& done) {
    const QDeadlineTimer giveUp(60'000);
    while (!done() && !giveUp.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return done();
}

class HistoryStoreVisit : public testing::TestWithParam<Backend> {};

TEST_P(HistoryStoreVisit, AVisitsHistoryStepsOpenOneConnection) {
    DataFolderFixture folder;
    const HistoryLocation location = test::FreshLocation(GetParam(), folder.Path());
    ASSERT_EQ(test::RunVisitHistorySteps(location, folder, kSerialNo, 0), ""); // the first visit
    CloseHistoryConnection(); // as a program that starts for the next visit

    const int before = HistoryDatabase::ConnectionsOpened();
    ASSERT_EQ(test::RunVisitHistorySteps(location, folder, kSerialNo, 60), "");
    EXPECT_EQ(HistoryDatabase::ConnectionsOpened() - before, 1);

    // Every step landed in the catalogue through that one connection.
    UploadHistory history(location, folder.Path());
    EXPECT_EQ(test::Count(history.Uploads(kSerialNo)), 2);
    EXPECT_EQ(test::Count(history.VisitPacks(kSerialNo)), 2);
    EXPECT_EQ(HistoryDatabase::ConnectionsOpened() - before, 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, HistoryStoreVisit,
                         testing::Values(Backend::Sqlite, Backend::Postgres), test::BackendName);

// What happens to a SQLite catalogue between two operations, and whether the second one must open
// a connection of its own to find the catalogue as it now is.
struct Change {
    const char* name;
    std::function<HistoryLocation(const std::filesystem::path& data,
                                  const std::filesystem::path& other)>
        apply;
    int opened; // connections the second operation opens
    int added;  // archives it records (a catalogue made anew lacks the one recorded before)
};

// A case by its name in a failure.
void PrintTo(const Change& change, std::ostream* out) {
    *out << change.name;
}

void RemoveCatalogue(const std::filesystem::path& data) {
    for (const char* name : {"history.sqlite", "history.sqlite-wal", "history.sqlite-shm"}) {
        std::filesystem::remove(data / name);
    }
}

const Change kChanges[] = {
    {"Nothing",
     [](const std::filesystem::path& data, const std::filesystem::path&) -> HistoryLocation {
         return SqliteLocation{data / "history.sqlite"};
     },
     0, 0},
    {"TheFileDeleted",
     [](const std::filesystem::path& data, const std::filesystem::path&) -> HistoryLocation {
         RemoveCatalogue(data);
         return SqliteLocation{data / "history.sqlite"};
     },
     1, 1},
    {"TheFileSetAside",
     [](const std::filesystem::path& data, const std::filesystem::path&) -> HistoryLocation {
         std::filesystem::rename(data / "history.sqlite", data / "history.sqlite.old");
         return SqliteLocation{data / "history.sqlite"};
     },
     1, 1},
    {"AnotherDataFolder",
     [](const std::filesystem::path&, const std::filesystem::path& other) -> HistoryLocation {
         return SqliteLocation{other / "history.sqlite"};
     },
     1, 1},
    {"AnotherBusyTimeout",
     [](const std::filesystem::path& data, const std::filesystem::path&) -> HistoryLocation {
         return SqliteLocation{data / "history.sqlite", std::chrono::milliseconds(1234)};
     },
     1, 0},
};

class HistoryStoreReopen : public testing::TestWithParam<Change> {};

TEST_P(HistoryStoreReopen, TheCatalogueAsItIsNowIsWhatTheNextOperationSees) {
    DataFolderFixture folder;
    DataFolderFixture other;
    const std::string archive = folder.Archive(kSerialNo, 0, test::LogText(kSerialNo, {}));
    other.Archive(kSerialNo, 0, test::LogText(kSerialNo, {}));
    {
        UploadHistory first(SqliteLocation{folder.Path() / "history.sqlite"}, folder.Path());
        ASSERT_TRUE(first.CatchUp(false).ok) << first.error();
        ASSERT_EQ(test::Count(first.Uploads(kSerialNo)), 1);
    }
    const HistoryLocation now = GetParam().apply(folder.Path(), other.Path());
    const int before = HistoryDatabase::ConnectionsOpened();
    const std::filesystem::path data =
        std::get<SqliteLocation>(now).file.parent_path(); // the data folder it belongs to
    UploadHistory second(now, data);
    const CatchUpResult caught = second.CatchUp(false);
    ASSERT_TRUE(caught.ok) << caught.error;
    EXPECT_EQ(HistoryDatabase::ConnectionsOpened() - before, GetParam().opened);
    EXPECT_EQ(caught.added, static_cast<std::size_t>(GetParam().added));
    EXPECT_EQ(test::Count(second.Uploads(kSerialNo)), 1);
    EXPECT_TRUE(std::filesystem::exists(std::get<SqliteLocation>(now).file));
    static_cast<void>(archive);
}

INSTANTIATE_TEST_SUITE_P(Changes, HistoryStoreReopen, testing::ValuesIn(kChanges),
                         [](const testing::TestParamInfo<Change>& param) {
                             return std::string(param.param.name);
                         });

TEST(HistoryStorePostgres, AServerRestartedBetweenTwoOperationsIsConnectedToAgain) {
    test::PgServer& server = test::PgServer::Shared();
    ASSERT_EQ(server.problem(), "");
    DataFolderFixture folder;
    const HistoryLocation location = test::FreshLocation(Backend::Postgres, folder.Path());
    folder.Archive(kSerialNo, 0, test::LogText(kSerialNo, {"2025-01-01 08:00:00"}));
    {
        UploadHistory history(location, folder.Path());
        ASSERT_TRUE(history.CatchUp(false).ok) << history.error();
    }
    ASSERT_TRUE(server.Stop());
    ASSERT_TRUE(server.Start());
    const int before = HistoryDatabase::ConnectionsOpened();
    UploadHistory afterRestart(location, folder.Path());
    EXPECT_EQ(test::Count(afterRestart.Uploads(kSerialNo)), 1) << afterRestart.error();
    EXPECT_EQ(HistoryDatabase::ConnectionsOpened() - before, 1);
}

TEST(HistoryThread, WorkRunsOnTheHistorysThreadOnItsOwnConnectionAndComesBackToTheApplication) {
    DataFolderFixture folder;
    const SqliteLocation location{folder.Path() / "history.sqlite"};
    struct Where {
        QThread* thread = nullptr;
        HistoryDatabase* db = nullptr;
        bool again = false; // the second operation there had the same connection
    };
    QObject receiver;
    std::optional<Where> there;
    QThread* deliveredOn = nullptr;
    HistoryThread::Post(
        &receiver,
        [location] {
            const HistoryConnection first = ConnectToHistory(location);
            const HistoryConnection second = ConnectToHistory(location);
            return Where{QThread::currentThread(), first.db.get(),
                         first.db == second.db && !second.opened};
        },
        [&](Where where) {
            deliveredOn = QThread::currentThread();
            there = where;
        });
    ASSERT_TRUE(ProcessEventsUntil([&] { return there.has_value(); }));
    EXPECT_NE(there->thread, QCoreApplication::instance()->thread());
    EXPECT_EQ(deliveredOn, QCoreApplication::instance()->thread());
    EXPECT_TRUE(there->again);
    EXPECT_TRUE(HistoryThread::Run([] { return HistoryThread::IsCurrent(); }));
    EXPECT_FALSE(HistoryThread::IsCurrent());
    // The application's thread has a connection of its own (Qt SQL's belong to their thread).
    EXPECT_NE(ConnectToHistory(location).db.get(), there->db);
}

TEST(HistoryThread, AResultForAReceiverThatIsGoneIsDropped) {
    auto gone = std::make_unique<QObject>();
    bool droppedOneCalled = false;
    bool laterOneCalled = false;
    HistoryThread::Post(
        gone.get(), [] { return 1; }, [&](int) { droppedOneCalled = true; });
    gone.reset();
    QObject receiver;
    HistoryThread::Post(
        &receiver, [] { return 2; }, [&](int) { laterOneCalled = true; });
    // Results come back in the order the work was given.
    ASSERT_TRUE(ProcessEventsUntil([&] { return laterOneCalled; }));
    EXPECT_FALSE(droppedOneCalled);
}

} // namespace
} // namespace pelmar41
