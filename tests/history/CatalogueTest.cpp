// The catalogue of uploads on both databases: recording, the comparison with the previous upload
// of the same interlock, filling it from the archives, bound values, an edited archive, and the
// schema upgraded in place.
#include "history/catalogue/ArchiveFacts.h"
#include "history/catalogue/HistoryDatabase.h"
#include "history/catalogue/ProgramComparison.h"
#include "history/catalogue/ServerSchema.h"
#include "history/catalogue/UploadHistory.h"
#include "tests/TestFiles.h"
#include "tests/history/HistoryBackends.h"
#include "tests/history/HistoryFixture.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <array>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace pelmar41 {
namespace {

using test::Backend;
using test::DataFolderFixture;
using test::LogText;

// Each test gets its own data folder, and the location is made on first use and then kept. A test
// can set m_location before its first call to Location() (the older-schema test does) and still
// have every history, raw connection and database it opens point at that same place.
class Catalogue : public ::testing::TestWithParam<Backend> {
protected:
    // The first call makes a fresh location for the backend under test in this test's folder.
    // Later calls return the same value, so separately built histories in one test share one
    // catalogue.
    HistoryLocation Location() {
        if (!m_location) {
            m_location = test::FreshLocation(GetParam(), m_folder.Path());
        }
        return *m_location;
    }
    // A new UploadHistory is built on each call over the same location and folder. Tests that
    // build a second one show that what was recorded lives in the database, not in the object.
    // Without a hook, NotCompared is passed.
    UploadHistory History(CompareHook hook = &NotCompared) {
        return UploadHistory(Location(), m_folder.Path(), std::move(hook));
    }
    // Only what the uploading side would know is set here. Serial number, upload time, record
    // count, first and last record and hash are left empty. The tests expect them to be read from
    // the archive itself.
    CatalogEntry Upload(const std::string& archive, const std::string& port) {
        CatalogEntry upload;
        upload.archivePath = archive;
        upload.ended = "finished";
        upload.units = "%, C";
        upload.port = port;
        upload.login = "agent";
        upload.programVersion = "1.1.0";
        return upload;
    }
    DataFolderFixture m_folder;
    std::optional<HistoryLocation> m_location;
};

// With a RecordingHook, each comparison the history asks for is noted as a pair of counts. The
// tests expect the record counts of the previous and the new upload, e.g. {1, 3} when a one-record
// archive is followed by a three-record one.
TEST_P(Catalogue, RecordsEachUploadAndComparesItWithThePreviousOneOfTheSameInterlock) {
    test::RecordingHook hook;
    UploadHistory history = History(hook.Hook());
    // A1's first archive is made at minute offset 0 and holds one record. The tests below expect
    // offset 0 to give 2025-11-03T10:00:00Z as its upload time.
    const std::string a1 = m_folder.Archive("A1", 0, LogText("A1", {"2025-01-01 08:00:00"}));
    RecordResult first = history.Record(Upload(a1, "COM1 (/dev/ttyUSB0)"));
    ASSERT_TRUE(first.recorded) << first.line;
    EXPECT_EQ(first.line, "First upload of this interlock in the history.");

    // B1 is recorded between A1's two uploads. A1's second upload must then be compared with A1's
    // first, not with the upload just before it overall.
    const std::string b1 = m_folder.Archive("B1", 1, LogText("B1", {"2025-02-01 08:00:00"}));
    ASSERT_TRUE(history.Record(Upload(b1, "COM2")).recorded);
    const std::string a2 = m_folder.Archive(
        "A1", 60,
        LogText("A1", {"2025-01-01 08:00:00", "2025-01-02 09:00:00", "2025-01-03 10:30:00"}));
    const RecordResult second = history.Record(Upload(a2, "COM1 (/dev/ttyUSB0)"));
    ASSERT_TRUE(second.recorded) << second.line;
    // Three records against one before gives 2 new records. The time named is the first A1
    // upload's, offset 0, shown in local time.
    EXPECT_EQ(second.line, "Since the upload of " + LocalTimeText("2025-11-03T10:00:00Z", false) +
                               ": 2 new records.");
    // Only A1's second upload had one before it, and it was given both texts in order.
    EXPECT_EQ(hook.calls, (std::vector<std::pair<std::size_t, std::size_t>>{{1, 3}}));

    const auto uploads = history.Uploads("A1");
    ASSERT_TRUE(uploads) << history.error();
    ASSERT_EQ(uploads->size(), 2u);
    // Uploads come newest first, so the front is the archive made at offset 60, i.e. 11:00Z.
    const CatalogEntry& newest = uploads->front();
    EXPECT_EQ(newest.archivePath, a2);
    EXPECT_EQ(newest.uploadedUtc, "2025-11-03T11:00:00Z");
    EXPECT_EQ(newest.records, 3);
    EXPECT_EQ(newest.firstRecord, "2025-01-01 08:00:00");
    EXPECT_EQ(newest.lastRecord, "2025-01-03 10:30:00");
    EXPECT_EQ(newest.ended, "finished");
    EXPECT_EQ(newest.port, "COM1 (/dev/ttyUSB0)");
    // On a server, the session's role is who recorded it, whatever the program said.
    EXPECT_EQ(newest.login, GetParam() == Backend::Postgres ? "pelmar41" : "agent");
    EXPECT_EQ(newest.units, "%, C");
    EXPECT_EQ(newest.programVersion, "1.1.0");
    // The stored hash is of the archive's log text, the same bytes LogText gives for these three
    // records.
    EXPECT_EQ(newest.sha256, Sha256Hex(LogText("A1", {"2025-01-01 08:00:00", "2025-01-02 09:00:00",
                                                      "2025-01-03 10:30:00"})));
    EXPECT_EQ(newest.comparison.status, "findings");
    EXPECT_EQ(newest.comparison.newRecords, 2);
    EXPECT_EQ(uploads->back().comparison.status, "first upload");

    const auto interlocks = history.Interlocks();
    ASSERT_TRUE(interlocks);
    ASSERT_EQ(interlocks->size(), 2u);
    EXPECT_EQ((*interlocks)[0].serialNo, "A1");
    EXPECT_EQ((*interlocks)[0].uploads, 2);
    EXPECT_EQ((*interlocks)[0].lastUploadUtc, "2025-11-03T11:00:00Z");
    EXPECT_EQ((*interlocks)[0].lastComparison, "2 new records");
    // B1 has a single upload, so its summary carries the first-upload text.
    EXPECT_EQ((*interlocks)[1].lastComparison, "first upload");
}

// The archives are made in an order unlike their names' (and unlike its reverse), so that the
// order a file system lists them in is never the order they are recorded in by chance.
TEST_P(Catalogue, FillsItselfFromTheArchivesOldestFirstWithProgressAndOnlyOnce) {
    // Each value u is made at offset 10·u and holds u + 1 records. Recording strictly by upload
    // time therefore sees 1, 2, 3, 4, 5, 6 records, whatever order the files were written in.
    constexpr std::array kMadeInOrder = {3, 0, 5, 1, 4, 2};
    std::vector<std::string> times;
    // Days 1 to 6 give single-digit days, so "2025-01-0" plus the day stays a valid date.
    for (int day = 1; day <= static_cast<int>(kMadeInOrder.size()); ++day) {
        times.push_back("2025-01-0" + std::to_string(day) + " 08:00:00");
    }
    // Example: u = 3 is made at offset 30 with the first four times, so it is the fourth upload in
    // time.
    for (const int upload : kMadeInOrder) {
        // The upload made `upload` * 10 minutes after the first holds upload + 1 records.
        m_folder.Archive(
            "S9", upload * 10,
            LogText("S9", std::vector<std::string>(times.begin(), times.begin() + upload + 1)));
    }
    // T1's archive holds no records. It adds a seventh archive and a second interlock, so the
    // total is 6 + 1.
    m_folder.Archive("T1", 5, LogText("T1", {}));
    test::RecordingHook hook;
    UploadHistory history = History(hook.Hook());
    std::vector<std::pair<std::size_t, std::size_t>> progress;
    // The first argument is true only in the edited-archive test, the one where a changed archive
    // is reported.
    const CatchUpResult caught = history.CatchUp(
        false, [&](std::size_t done, std::size_t total) { progress.emplace_back(done, total); });
    ASSERT_TRUE(caught.ok) << caught.error;
    EXPECT_EQ(caught.added, 7u);
    ASSERT_FALSE(progress.empty());
    // However often progress is reported, the last report must say all 7 of 7 are done.
    EXPECT_EQ(progress.back(), std::make_pair(std::size_t{7}, std::size_t{7}));
    // Each of S9's uploads compared with the one before it, oldest first.
    EXPECT_EQ(hook.calls, (std::vector<std::pair<std::size_t, std::size_t>>{
                              {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}}));
    const auto uploads = history.Uploads("");
    ASSERT_TRUE(uploads) << history.error();
    ASSERT_EQ(uploads->size(), 7u);
    EXPECT_EQ(uploads->front().ended, ""); // an archive alone does not tell how it ended
    // The last listed upload has no records, and only T1's archive has none.
    EXPECT_EQ(uploads->back().records, 0);

    // A fresh history sees all seven archives already in the catalogue and adds none, so filling
    // happens only once per archive.
    const CatchUpResult again = History().CatchUp(false);
    EXPECT_TRUE(again.ok);
    EXPECT_EQ(again.added, 0u);
}

// Stopped on the way (the user cancelled the start's progress): what is recorded stays, and the
// rest is recorded the next time, each still compared with the upload before it.
TEST_P(Catalogue, ARecordingStoppedOnTheWayKeepsWhatItRecordedAndFinishesTheNextTime) {
    // Each pass adds one more day, so the archives at offsets 0, 10 and 20 hold 1, 2 and 3
    // records.
    std::vector<std::string> times;
    for (int minute = 0; minute < 3; ++minute) {
        times.push_back("2025-03-0" + std::to_string(minute + 1) + " 08:00:00");
        m_folder.Archive("P7", minute * 10, LogText("P7", times));
    }
    test::RecordingHook hook;
    UploadHistory history = History(hook.Hook());
    EXPECT_EQ(history.ArchivesToRecord(), std::optional<std::size_t>(3));
    std::size_t asked = 0;
    // The stop callback answers false on its first two calls and true on the third (asked becomes
    // 3 > 2). The test expects two archives recorded before it stops.
    const CatchUpResult stopped = history.CatchUp(false, {}, {}, [&] { return ++asked > 2; });
    EXPECT_TRUE(stopped.ok) << stopped.error;
    EXPECT_TRUE(stopped.stopped);
    EXPECT_EQ(stopped.added, 2u);
    // One of the three archives is still unrecorded after the stop.
    EXPECT_EQ(history.ArchivesToRecord(), std::optional<std::size_t>(1));

    // A new history with the same hook records the third archive. It is compared with the second
    // one, already in the catalogue, which gives {2, 3} after the earlier {1, 2}.
    const CatchUpResult rest = History(hook.Hook()).CatchUp(false, {}, {}, [] { return false; });
    EXPECT_FALSE(rest.stopped);
    EXPECT_EQ(rest.added, 1u);
    EXPECT_EQ(hook.calls, (std::vector<std::pair<std::size_t, std::size_t>>{{1, 2}, {2, 3}}));
    // Nothing is left once both runs are done.
    EXPECT_EQ(History().ArchivesToRecord(), std::optional<std::size_t>(0));
}

// Serial numbers come from the device: whatever bytes they hold are data, never SQL.
TEST_P(Catalogue, HostileSerialNumbersAreStoredAsTheyAre) {
    UploadHistory history = History();
    // The serials hold a statement terminator, both quote kinds, a backslash, LIKE wildcards and
    // three placeholder styles.
    const std::vector<std::string> serials = {"';DROP TABLE x;", "O'Brien\"\\%_", "$1 ? :name"};
    for (std::size_t i = 0; i < serials.size(); ++i) {
        // A distinct minute offset per serial gives each archive its own upload time.
        const std::string archive =
            m_folder.Archive(serials[i], static_cast<int>(i), LogText(serials[i], {}));
        // The port carries the same text, so a second text column is checked too.
        ASSERT_TRUE(history.Record(Upload(archive, serials[i])).recorded) << history.error();
    }
    for (const std::string& serial : serials) {
        const auto uploads = history.Uploads(serial);
        ASSERT_TRUE(uploads) << history.error();
        ASSERT_EQ(uploads->size(), 1u) << serial;
        EXPECT_EQ(uploads->front().serialNo, serial);
        EXPECT_EQ(uploads->front().port, serial);
    }
    EXPECT_EQ(test::Count(history.Interlocks()), static_cast<std::ptrdiff_t>(serials.size()));
}

TEST_P(Catalogue, AnArchiveChangedAfterItWasRecordedIsReported) {
    UploadHistory history = History();
    const std::string first = m_folder.Archive("E1", 0, LogText("E1", {"2025-01-01 08:00:00"}));
    ASSERT_TRUE(history.Record(Upload(first, "COM1")).recorded);
    const auto recorded = history.Uploads("E1");
    ASSERT_EQ(test::Count(recorded), 1) << history.error();
    const std::string recordedHash = recorded->front().sha256;
    const std::filesystem::path file = m_folder.Path() / first;
    ::chmod(file.c_str(), 0644);
    // A different record time changes the bytes and so the hash, while the path stays the recorded
    // one.
    test::WriteFile(file, LogText("E1", {"2025-01-01 09:00:00"}));

    // With the first argument true, catch-up reports the changed archive as a problem naming the
    // path and the hash on record, and still succeeds.
    const CatchUpResult verified = history.CatchUp(true);
    ASSERT_TRUE(verified.ok);
    ASSERT_EQ(verified.problems.size(), 1u);
    EXPECT_NE(verified.problems[0].find(first + " was changed after it was recorded"),
              std::string::npos)
        << verified.problems[0];
    EXPECT_NE(verified.problems[0].find(recordedHash), std::string::npos);
    // The catalogue keeps what was recorded: the evidence stays.
    const auto kept = history.Uploads("E1");
    ASSERT_EQ(test::Count(kept), 1) << history.error();
    EXPECT_EQ(kept->front().sha256, recordedHash);

    // The new archive holds the original record. Recording it must compare against the edited
    // previous archive, and the result line is expected to say so.
    const std::string second = m_folder.Archive("E1", 30, LogText("E1", {"2025-01-01 08:00:00"}));
    const RecordResult next = history.Record(Upload(second, "COM1"));
    ASSERT_TRUE(next.recorded) << next.line;
    EXPECT_NE(next.line.find("was changed after it was recorded"), std::string::npos) << next.line;
    const auto both = history.Uploads("E1");
    ASSERT_EQ(test::Count(both), 2) << history.error();
    EXPECT_EQ(both->front().comparison.status, "findings");

    // Comparing the two paths directly warns about the first one, the archive whose content no
    // longer matches its hash.
    const PairComparison pair = history.Compare(first, second);
    EXPECT_TRUE(pair.ok);
    ASSERT_EQ(pair.warnings.size(), 1u);
    EXPECT_NE(pair.warnings[0].find(first), std::string::npos);
}

// The catalogue as the first version of the program wrote it: no columns for the comparison.
TEST_P(Catalogue, AnOlderSchemaIsUpgradedInPlaceKeepingItsRows) {
    // Setting m_location here, before Location() is called, makes every later call in this test
    // return this location.
    m_location = test::FreshLocation(GetParam(), m_folder.Path(), false);
    const std::string old = m_folder.Archive("OLD1", 0, LogText("OLD1", {"2024-05-05 05:05:05"}));
    {
        // The tables of the first schema are written by hand over a named raw connection, with
        // schema_version 1 and no comparison columns.
        QSqlDatabase db = test::RawConnection(Location(), "v1");
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        for (const char* statement :
             {"CREATE TABLE schema_version (version INTEGER NOT NULL)",
              "INSERT INTO schema_version (version) VALUES (1)",
              "CREATE TABLE uploads (archive_path TEXT PRIMARY KEY, serial_no TEXT NOT NULL,"
              " uploaded_utc TEXT NOT NULL, sha256 TEXT NOT NULL, records INTEGER NOT NULL,"
              " first_record TEXT NOT NULL, last_record TEXT NOT NULL, ended TEXT NOT NULL,"
              " units TEXT NOT NULL, port TEXT NOT NULL, login TEXT NOT NULL,"
              " program_version TEXT NOT NULL)",
              "CREATE INDEX uploads_by_serial ON uploads (serial_no, uploaded_utc)"}) {
            ASSERT_TRUE(query.exec(QString::fromLatin1(statement))) << statement;
        }
        // Values follow the twelve columns in table order. Only the archive path and its hash are
        // bound. The other old values are literals, so the test can check they survive the
        // upgrade.
        query.prepare(
            QStringLiteral("INSERT INTO uploads VALUES (?, 'OLD1', '2025-11-03T10:00:00Z',"
                           " ?, 1, '2024-05-05 05:05:05', '2024-05-05 05:05:05',"
                           " 'stopped', 'mg/L, F', 'COM4', 'first', '1.0.0')"));
        query.addBindValue(QString::fromStdString(old));
        query.addBindValue(
            QString::fromStdString(Sha256Hex(LogText("OLD1", {"2024-05-05 05:05:05"}))));
        ASSERT_TRUE(query.exec());
        // The query is released and the connection closed before removeDatabase below. Qt expects
        // no query or handle on a connection when it is removed.
        query = QSqlQuery();
        db.close();
    }
    // The scope has ended by now, so the QSqlDatabase copy is gone too.
    QSqlDatabase::removeDatabase(QStringLiteral("v1"));

    if (GetParam() == Backend::Postgres) {
        // A server's schema is its administrator's: the program says so and changes nothing.
        const HistoryDatabase refused(Location());
        EXPECT_FALSE(refused.ok());
        EXPECT_NE(refused.error().find("has an older schema than this Pelmar41 uses (6)"),
                  std::string::npos)
            << refused.error();
        EXPECT_NE(refused.error().find("`pelmar41 admin migrate --database " +
                                       Describe(Location()) + "`"),
                  std::string::npos)
            << refused.error();
        // Opened for administration, the same server location is upgraded to the server schema
        // version.
        const HistoryDatabase upgraded(Location(), SchemaUse::Administer);
        ASSERT_TRUE(upgraded.ok()) << upgraded.error();
        EXPECT_EQ(upgraded.schemaVersion(), kServerSchemaVersion);
    } else {
        // On SQLite an ordinary open upgrades the file to the current history schema.
        HistoryDatabase upgraded(Location());
        ASSERT_TRUE(upgraded.ok()) << upgraded.error();
        EXPECT_EQ(upgraded.schemaVersion(), kHistorySchemaVersion);
    }
    UploadHistory history = History();
    const auto uploads = history.Uploads("OLD1");
    ASSERT_TRUE(uploads) << history.error();
    ASSERT_EQ(uploads->size(), 1u);
    EXPECT_EQ(uploads->front().ended, "stopped");
    EXPECT_EQ(uploads->front().login, "first");
    // Rows written before the comparison columns existed read back as not compared.
    EXPECT_EQ(uploads->front().comparison.status, "not compared");
    const std::string next = m_folder.Archive("OLD1", 9, LogText("OLD1", {"2024-05-05 05:05:05"}));
    const RecordResult recorded = history.Record(Upload(next, "COM1"));
    EXPECT_TRUE(recorded.recorded) << recorded.line;
    EXPECT_EQ(test::Count(history.Uploads("OLD1")), 2) << history.error();
    // The upgraded catalogue keeps visit packs too.
    EXPECT_TRUE(history.RecordVisitPack({next, "OLD1/visits/2025-11-03-1000", "ab", "t"}))
        << history.error();
    EXPECT_EQ(test::Count(history.VisitPacks("OLD1")), 1) << history.error();
}

// Each visit's pack is kept with the upload it was made from and listed with its interlock's,
// newest first; a pack recorded twice stays one, and odd characters are stored as they are.
TEST_P(Catalogue, VisitPacksAreKeptWithTheirUploadsNewestFirst) {
    UploadHistory history = History();
    const std::string a1 = m_folder.Archive("A1", 0, LogText("A1", {"2025-01-01 08:00:00"}));
    const std::string a2 = m_folder.Archive("A1", 5, LogText("A1", {"2025-02-01 08:00:00"}));
    const std::string b1 = m_folder.Archive("B1", 1, LogText("B1", {"2025-02-01 08:00:00"}));
    // Two uploads of A1 and one of B1, so each interlock's pack list can be told apart.
    for (const std::string& archive : {a1, a2, b1}) {
        ASSERT_TRUE(history.Record(Upload(archive, "COM1")).recorded);
    }
    const std::vector<VisitPackEntry> packs = {
        {a1, "A1/visits/2025-03-01-0900", std::string(64, 'a'), "2025-03-01T09:00:00Z"},
        {a2, "A1/visits/2025-04-01-0900'); DROP TABLE uploads; --", std::string(64, 'b'),
         "2025-04-01T09:00:00Z"},
        {b1, "B1/visits/2025-04-02-0900", std::string(64, 'c'), "2025-04-02T09:00:00Z"},
    };
    for (const VisitPackEntry& pack : packs) {
        EXPECT_TRUE(history.RecordVisitPack(pack)) << history.error();
    }
    // The first pack is recorded a second time. The call still succeeds, and A1 still lists two
    // packs, not three.
    EXPECT_TRUE(history.RecordVisitPack(packs[0])) << history.error();
    const auto listed = history.VisitPacks("A1");
    ASSERT_TRUE(listed) << history.error();
    ASSERT_EQ(listed->size(), 2u);
    // The April pack is listed before the March one, by the time each was made. It keeps its
    // SQL-like text as written.
    EXPECT_EQ((*listed)[0].packPath, packs[1].packPath);
    EXPECT_EQ((*listed)[0].archivePath, a2);
    EXPECT_EQ((*listed)[0].manifestSha256, packs[1].manifestSha256);
    EXPECT_EQ((*listed)[1].packPath, packs[0].packPath);
    EXPECT_EQ((*listed)[1].madeUtc, packs[0].madeUtc);
    EXPECT_EQ(test::Count(history.VisitPacks("B1")), 1) << history.error();
    EXPECT_EQ(test::Count(history.Uploads("A1")), 2) << history.error();
}

TEST_P(Catalogue, ACatalogueOfANewerProgramIsLeftAlone) {
    // A current catalogue is made first, so only its version number is then raised.
    ASSERT_TRUE(HistoryDatabase(Location()).ok());
    {
        QSqlDatabase db = test::RawConnection(Location(), "newer");
        ASSERT_TRUE(db.open());
        // A server's schema also says which programs can still use it: none as old as this one.
        ASSERT_TRUE(
            QSqlQuery(db).exec(GetParam() == Backend::Postgres
                                   ? QStringLiteral("UPDATE schema_version SET version = 99,"
                                                    " oldest_client = 99")
                                   : QStringLiteral("UPDATE schema_version SET version = 99")));
        db.close();
    }
    // Removed only after close, with no handle left from the inner scope.
    QSqlDatabase::removeDatabase(QStringLiteral("newer"));
    const HistoryDatabase newer(Location());
    EXPECT_FALSE(newer.ok());
    // Opening fails with an error that names schema 99.
    EXPECT_NE(newer.error().find("newer Pelmar41 (schema 99"), std::string::npos) << newer.error();
}

// Recording an upload catches up the archives of its own interlock that were missed (so that it is
// compared with the right one) and leaves those of other interlocks to the next start's catch-up:
// its work does not grow with the rest of the data folder.
TEST_P(Catalogue, RecordingAnUploadCatchesUpItsOwnInterlockOnly) {
    test::RecordingHook hook;
    UploadHistory history = History(hook.Hook());
    // Neither missed archive is recorded yet. A1's is at offset 0 and B1's at offset 1.
    const std::string missedA = m_folder.Archive("A1", 0, LogText("A1", {"2025-01-01 08:00:00"}));
    const std::string missedB = m_folder.Archive("B1", 1, LogText("B1", {"2025-02-01 08:00:00"}));
    const std::string a2 =
        m_folder.Archive("A1", 60, LogText("A1", {"2025-01-01 08:00:00", "2025-01-02 09:00:00"}));

    // Recording A1's second archive first records A1's missed one. The comparison is then {1, 2},
    // with the previous upload as the right base.
    const RecordResult recorded = history.Record(Upload(a2, "COM1"));
    EXPECT_TRUE(recorded.recorded) << recorded.line;
    EXPECT_TRUE(recorded.line.starts_with("Since the upload of ")) << recorded.line;
    EXPECT_EQ(hook.calls, (std::vector<std::pair<std::size_t, std::size_t>>{{1, 2}}));
    const auto uploadsOfA = history.Uploads("A1");
    ASSERT_TRUE(uploadsOfA) << history.error();
    EXPECT_EQ(uploadsOfA->size(), 2u);
    const auto uploadsOfB = history.Uploads("B1");
    ASSERT_TRUE(uploadsOfB) << history.error();
    EXPECT_TRUE(uploadsOfB->empty());
    // Only B1's archive is still waiting for the next catch-up.
    EXPECT_EQ(history.ArchivesToRecord(), 1u);

    const CatchUpResult atStart = history.CatchUp(false);
    ASSERT_TRUE(atStart.ok) << atStart.error;
    EXPECT_EQ(atStart.added, 1u);
    const auto laterOfB = history.Uploads("B1");
    ASSERT_TRUE(laterOfB) << history.error();
    ASSERT_EQ(laterOfB->size(), 1u);
    EXPECT_EQ(laterOfB->front().archivePath, missedB);
    // missedA is only checked to be a made path. Its recording shows in A1's two uploads above.
    EXPECT_FALSE(missedA.empty());
}

TEST_P(Catalogue, TheProgramsComparisonTellsARecordMissingFromTheLastUpload) {
    // The program's own comparison is used here, not a recording hook, so the result lines carry
    // its wording.
    UploadHistory history = History(ProgramCompareHook());
    const std::vector<std::string> first = {"2025-01-01 08:00:00", "2025-01-02 09:00:00",
                                            "2025-01-03 10:30:00"};
    ASSERT_TRUE(
        history.Record(Upload(m_folder.Archive("M1", 0, LogText("M1", first)), "COM1")).recorded);

    // The same records and two new ones: nothing missing or changed.
    std::vector<std::string> grown = first;
    // Five records, the first three unchanged, against the three of the first upload.
    grown.insert(grown.end(), {"2025-01-04 11:00:00", "2025-01-05 12:00:00"});
    const RecordResult clean =
        history.Record(Upload(m_folder.Archive("M1", 60, LogText("M1", grown)), "COM1"));
    ASSERT_TRUE(clean.recorded) << clean.line;
    EXPECT_TRUE(clean.line.ends_with(": 2 new records; nothing missing or changed.")) << clean.line;

    // The second record of the last upload is gone: a finding.
    std::vector<std::string> edited = grown;
    // Removing index 1 and adding one leaves five records. Against the previous five, one is
    // missing and one is new.
    edited.erase(edited.begin() + 1);
    edited.push_back("2025-01-06 13:00:00");
    const RecordResult missing =
        history.Record(Upload(m_folder.Archive("M1", 120, LogText("M1", edited)), "COM1"));
    ASSERT_TRUE(missing.recorded) << missing.line;
    EXPECT_TRUE(missing.line.ends_with(": 1 new record; 1 record of that upload is missing."))
        << missing.line;

    const auto uploads = history.Uploads("M1");
    ASSERT_TRUE(uploads) << history.error();
    ASSERT_EQ(uploads->size(), 3u);
    // Index 0 is the newest upload, the edited one.
    EXPECT_EQ(uploads->at(0).comparison.status, "findings");
    EXPECT_EQ(uploads->at(0).comparison.missing, 1);
    EXPECT_EQ(uploads->at(0).comparison.newRecords, 1);
    EXPECT_EQ(uploads->at(1).comparison.status, "nothing missing or changed");
    EXPECT_EQ(uploads->at(1).comparison.newRecords, 2);
}

// Each test runs once on SQLite and once on PostgreSQL, and BackendName names each run.
INSTANTIATE_TEST_SUITE_P(History, Catalogue, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         test::BackendName);

} // namespace
} // namespace pelmar41
