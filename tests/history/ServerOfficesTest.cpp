// One provider's history on a PostgreSQL server the test starts: offices, agents and a supervisor
// made with `pelmar41 admin`, each agent on a data folder of its own (another computer), seeing
// and changing only its office's interlocks; an upload and a pack fetched by a second computer of
// the same office; the schema met older and newer; uploads and packs that wait while the server
// is stopped and arrive once, in order, when it is back.
#include "history/catalogue/ArchiveFacts.h"
#include "history/catalogue/HistoryDatabase.h"
#include "history/catalogue/ServerCopies.h"
#include "history/catalogue/ServerOutbox.h"
#include "history/catalogue/ServerSchema.h"
#include "history/catalogue/ServiceDue.h"
#include "history/catalogue/UploadHistory.h"
#include "tests/TestFiles.h"
#include "tests/history/HistoryFixture.h"
#include "tests/history/PgServer.h"
#include "tests/history/ProgramRun.h"
#include "tests/upload/SimProcess.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace pelmar41 {
namespace {

namespace fs = std::filesystem;
using test::DataFolderFixture;
using test::Has;
using test::LogText;
using test::Pelmar41;
using test::PgServer;
using test::ProgramRun;

// The North serial is only ever uploaded by a North agent and the South serial by a South agent,
// so a role's visibility is read off which serial appears in its output.
constexpr char kNorthSerial[] = "P41N00000000001";
constexpr char kSouthSerial[] = "P41S00000000002";

// The offices North (north1, north2) and South (south1) and the supervisor boss. Roles belong to
// the server, not to a database: the first test makes them, later ones use them as they are.
class Provider : public ::testing::Test {
protected:
    // Each test gets a database of its own on the shared server. The administrator's commands then
    // make the offices, agents and supervisor in it, and the server gives each role a password so
    // it can log in.
    void SetUp() override {
        ASSERT_EQ(Server().problem(), "");
        // The database name comes from the test's name. For example,
        // "EachAgentChangesOnlyItsOfficesRowsAndTheSupervisorNoneItDidNotMake" becomes
        // "p_eachagentchangesonlyitsofficesrows…" in lowercase, 68 characters cut to 60. The '_'
        // of the prefix survives because every non-alphanumeric character becomes '_'.
        m_db = "p_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name());
        for (char& c : m_db) {
            // The cast to unsigned char keeps isalnum and tolower defined for bytes above 127,
            // where a plain char may be negative.
            c = std::isalnum(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(c))
                                                            : '_';
        }
        // The cut to 60 keeps the name under PostgreSQL's 63-byte identifier limit.
        m_db.resize(std::min<std::size_t>(m_db.size(), 60));
        m_adminUrl = Server().NewDatabase(m_db);
        // Offices come before the agents that name them. North's interval of 30 is the one the
        // due-list test later replaces.
        const QStringList steps[] = {
            {"office", "add", "North", "--interval", "30"},
            {"office", "add", "South"},
            {"agent", "add", "north1", "--office", "North"},
            {"agent", "add", "north2", "--office", "North"},
            {"agent", "add", "south1", "--office", "South"},
            {"supervisor", "add", "boss"},
        };
        // An ASSERT inside SetUp ends the test before its body runs, so no test works on a
        // half-made provider.
        for (const QStringList& step : steps) {
            const ProgramRun run = Admin(step);
            ASSERT_EQ(run.exitCode, 0) << run.err;
        }
        // Every password is "<role>_pw" and is set by the server, not by `pelmar41 admin`, which
        // makes roles without one.
        for (const char* role : {"north1", "north2", "south1", "boss"}) {
            ASSERT_TRUE(Server().SetPassword(role, std::string(role) + "_pw"));
        }
    }

    // SetUp requires an empty problem() from this shared instance before anything else touches it.
    static PgServer& Server() { return PgServer::Shared(); }

    // The administrator's commands run on a data folder of their own, so no agent's computer
    // folder holds administrator settings. The arguments are taken by value, so prepending "admin"
    // leaves the caller's list alone.
    ProgramRun Admin(QStringList args) {
        args.prepend(QStringLiteral("admin"));
        args << QStringLiteral("--database") << QString::fromStdString(m_adminUrl);
        return Pelmar41(m_adminFolder.Path(), args);
    }
    // The connection address of this test's database as the given role. Location is the parsed
    // form that UploadHistory takes.
    std::string Url(const std::string& role) const { return Server().UrlAs(role, m_db); }
    HistoryLocation Location(const std::string& role) const {
        return *ParsePostgresUrl(Url(role)).location;
    }
    // `pelmar41 ARGS --database URL` as the role, on its computer's data folder.
    ProgramRun As(const std::string& role, const DataFolderFixture& folder, QStringList args) {
        // The address goes after the command's own arguments, the same way for every command.
        args << QStringLiteral("--database") << QString::fromStdString(Url(role));
        return Pelmar41(folder.Path(), args);
    }
    // An upload recorded as the role on its data folder; the archive's path.
    std::string Upload(const std::string& role, DataFolderFixture& folder,
                       const std::string& serial, int minute, std::vector<std::string> records) {
        // The archive is written into the computer's folder and then recorded directly through
        // UploadHistory as the role. The login "computer-login" is deliberately not the role, so a
        // test can show that the recorded login is the session's role.
        const std::string archive = folder.Archive(serial, minute, LogText(serial, records));
        UploadHistory history(Location(role), folder.Path());
        CatalogEntry upload;
        upload.archivePath = archive;
        upload.ended = "finished";
        upload.login = "computer-login";
        const RecordResult recorded = history.Record(upload);
        EXPECT_TRUE(recorded.recorded) << recorded.line;
        return archive;
    }
    // A pack of the upload (two files listed in its manifest), recorded as the role.
    std::string Pack(const std::string& role, DataFolderFixture& folder,
                     const std::string& archive) {
        // The serial is the archive path's first component: "P41N00000000001/…ch" gives
        // "P41N00000000001". Every pack goes to the same visits folder under it.
        const std::string serial = archive.substr(0, archive.find('/'));
        const std::string packPath = serial + "/visits/2025-11-03-1100";
        const fs::path pack = folder.Path() / packPath;
        fs::create_directories(pack);
        const std::string visit = "visit of " + serial + "\n";
        test::WriteFile(pack / "visit.txt", visit);
        // The manifest names the upload's archive and lists visit.txt with its SHA-256. The
        // history records the manifest's own SHA-256, so `verify` can check both the listed file
        // and the manifest.
        const std::string manifest =
            "{\"serial_no\": \"" + serial + "\", \"upload_archive\": \"" + archive +
            "\", \"visit_time\": \"2025-11-03T11:00:00Z\", \"files\": [{\"name\": \"visit.txt\","
            " \"sha256\": \"" +
            Sha256Hex(visit) + "\"}]}";
        test::WriteFile(pack / "manifest.json", manifest);
        UploadHistory history(Location(role), folder.Path());
        EXPECT_TRUE(history.RecordVisitPack(
            {archive, packPath, Sha256Hex(manifest), "2025-11-03T11:00:00Z"}))
            << history.error();
        return packPath;
    }
    // One number the administrator reads from the database.
    long long Count(const std::string& statement) {
        // The result stays -1 when the connection, the statement or the first row fails, so an
        // expectation sees a mismatch instead of a plausible count.
        long long value = -1;
        {
            // The handle lives in an inner scope so that it is destroyed before removeDatabase. Qt
            // warns about, and keeps, a connection still in use.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"),
                                                        QStringLiteral("provider-count"));
            // A host name that is a folder makes libpq connect over the Unix socket there; the
            // port picks the socket file's name.
            db.setHostName(QString::fromStdString(Server().SocketFolder()));
            db.setPort(5432);
            db.setUserName(QStringLiteral("pelmar41"));
            db.setDatabaseName(QString::fromStdString(m_db));
            if (db.open()) {
                QSqlQuery query(db);
                if (query.exec(QString::fromStdString(statement)) && query.next()) {
                    value = query.value(0).toLongLong();
                }
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("provider-count"));
        return value;
    }

    std::string m_db;
    std::string m_adminUrl;
    DataFolderFixture m_adminFolder;
};

TEST_F(Provider, EachAgentSeesOnlyItsOfficesUploadsAndTheSupervisorSeesBoth) {
    DataFolderFixture northComputer;
    DataFolderFixture southComputer;
    // Each office's interlock is uploaded from that office's own computer folder.
    const std::string north =
        Upload("north1", northComputer, kNorthSerial, 0, {"2025-01-01 08:00:00"});
    const std::string south =
        Upload("south1", southComputer, kSouthSerial, 0, {"2025-01-01 08:00:00"});
    DataFolderFixture north2Computer;
    DataFolderFixture bossComputer;
    // north2 and boss use folders that hold no upload. What they list can therefore only come from
    // the server.
    const struct {
        const char* role;
        const DataFolderFixture* computer;
        bool seesNorth;
        bool seesSouth;
    } cases[] = {
        {"north1", &northComputer, true, false},
        {"north2", &north2Computer, true, false},
        {"south1", &southComputer, false, true},
        {"boss", &bossComputer, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.role);
        // Both the plain listing and the CSV on standard output must apply the same office rule.
        for (const QStringList& args :
             {QStringList{"history"}, QStringList{"history", "--csv", "-"}}) {
            const ProgramRun run = As(c.role, *c.computer, args);
            ASSERT_EQ(run.exitCode, 0) << run.err;
            EXPECT_EQ(Has(run.out, north), c.seesNorth) << run.out;
            EXPECT_EQ(Has(run.out, south), c.seesSouth) << run.out;
        }
    }
    // What is recorded names the session's role, not the computer's login.
    UploadHistory history(Location("boss"), bossComputer.Path());
    const auto uploads = history.Uploads(kNorthSerial);
    ASSERT_TRUE(uploads) << history.error();
    ASSERT_EQ(uploads->size(), 1u);
    EXPECT_EQ(uploads->front().login, "north1");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM interlocks WHERE office = 'North'"), 1);
}

TEST_F(Provider, EachAgentChangesOnlyItsOfficesRowsAndTheSupervisorNoneItDidNotMake) {
    DataFolderFixture northComputer;
    DataFolderFixture southComputer;
    Upload("north1", northComputer, kNorthSerial, 0, {"2025-01-01 08:00:00"});
    Upload("south1", southComputer, kSouthSerial, 0, {"2025-01-01 08:00:00"});
    // Each office's agent first sets a driver for its own interlock, so both interlocks have
    // details and client_details holds two rows.
    for (const auto& [role, computer, serial] :
         {std::tuple{"north1", &northComputer, kNorthSerial},
          std::tuple{"south1", &southComputer, kSouthSerial}}) {
        const ProgramRun set =
            As(role, *computer,
               {"client", "--serial", serial, "--set", "driver=Driver " + QString(serial)});
        ASSERT_EQ(set.exitCode, 0) << set.err;
    }
    // The client's details through `pelmar41 client`: read and changed by the office only.
    const struct {
        const char* role;
        const char* serial;
        bool reads;
        bool changes;
    } details[] = {
        {"north2", kNorthSerial, true, true},   {"south1", kNorthSerial, false, false},
        {"north1", kSouthSerial, false, false}, {"boss", kNorthSerial, true, false},
        {"boss", kSouthSerial, true, false},
    };
    // One empty folder for every case, so what a role may do depends only on its role.
    DataFolderFixture elsewhere;
    for (const auto& c : details) {
        SCOPED_TRACE(std::string(c.role) + " on " + c.serial);
        const ProgramRun show = As(c.role, elsewhere, {"client", "--serial", c.serial, "--show"});
        EXPECT_EQ(show.exitCode, c.reads ? 0 : 1) << show.err;
        EXPECT_EQ(Has(show.out, "driver=Driver " + std::string(c.serial)), c.reads) << show.out;
        const ProgramRun change =
            As(c.role, elsewhere, {"client", "--serial", c.serial, "--set", "driver=Changed"});
        EXPECT_EQ(change.exitCode, c.changes ? 0 : 1) << change.err;
        // Read back as boss, who can read both interlocks, so a refused change is confirmed by
        // what is stored and not only by the exit code.
        const ProgramRun again = As("boss", elsewhere, {"client", "--serial", c.serial, "--show"});
        EXPECT_EQ(Has(again.out, "driver=Changed"), c.changes) << again.out;
        // A change that was allowed is undone, so the later cases that read this serial still find
        // "Driver <serial>".
        if (c.changes) {
            ASSERT_EQ(
                As(c.role, elsewhere,
                   {"client", "--serial", c.serial, "--set", "driver=Driver " + QString(c.serial)})
                    .exitCode,
                0);
        }
    }
    // A supervisor sees the details but may not delete them, and is told so.
    const ProgramRun deleted =
        As("boss", elsewhere, {"client", "--serial", kNorthSerial, "--delete"});
    EXPECT_EQ(deleted.exitCode, 1) << deleted.err;
    EXPECT_TRUE(Has(deleted.err, "may read them but not delete them")) << deleted.err;
    // The refused delete left both rows.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM client_details"), 2);
    // The uploads themselves, as any program could try with the role's own connection.
    const struct {
        const char* role;
        const char* statement;
        int rows;
    } changes[] = {
        {"south1", "UPDATE uploads SET ended = 'changed'", 1},
        {"north1", "UPDATE uploads SET ended = 'changed'", 1},
        {"boss", "UPDATE uploads SET ended = 'changed by boss'", 0},
        {"boss", "DELETE FROM uploads", 0},
        {"boss", "DELETE FROM client_details", 0},
        {"south1", "UPDATE interlocks SET office = 'South' WHERE office = 'North'", 0},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(std::string(c.role) + ": " + c.statement);
        // A fresh connection as the role over the server's socket, with the same name "as" each
        // round. The name can be reused only because the connection is removed at the end of the
        // round.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("as"));
        db.setHostName(QString::fromStdString(Server().SocketFolder()));
        db.setPort(5432);
        db.setUserName(QString::fromLatin1(c.role));
        db.setDatabaseName(QString::fromStdString(m_db));
        ASSERT_TRUE(db.open());
        {
            QSqlQuery query(db);
            ASSERT_TRUE(query.exec(QString::fromLatin1(c.statement)));
            EXPECT_EQ(query.numRowsAffected(), c.rows);
        }
        db.close();
        // The handle is dropped before removeDatabase for the same reason as in Count.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("as"));
    }
    // Two rows reads "changed": the one each agent changed, its own office's upload. boss's update
    // touched none.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM uploads WHERE ended = 'changed'"), 2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM uploads"), 2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM client_details"), 2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM interlocks WHERE office = 'North'"), 1);
}

// `upload` and `visit` take the history's address as the other commands do, before the setting.
TEST_F(Provider, AnUploadFromTheCommandLineIsRecordedOnTheDatabaseItIsGiven) {
    DataFolderFixture computer;
    const fs::path out = computer.Path() / "out";
    // A simulated interlock gives twelve records for the upload to read.
    test::SimProcess sim({"--count", "12", "--fast", "--serial", kNorthSerial});
    const ProgramRun run =
        As("north1", computer,
           {"upload", "--silence", "1", "--port", QString::fromStdString(sim.Port()), "--out",
            QString::fromStdString(out.string())});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The upload was recorded on the database it was given. No local catalogue appears in the
    // output folder.
    EXPECT_FALSE(fs::exists(out / "history.sqlite"));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM uploads WHERE login = 'north1' AND records = 12"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM archives"), 1);

    // An address that carries a password is refused as a usage error, and the password is not
    // echoed back.
    const ProgramRun refused =
        Pelmar41(computer.Path(), {"upload", "--database", "postgresql://north1:secret@/x"});
    EXPECT_EQ(refused.exitCode, 2) << refused.err;
    EXPECT_FALSE(Has(refused.err, "secret")) << refused.err;
}

// The due list of an agent: its office's interlocks only, each with the interval that applies
// (its own, else its office's, else the default).
TEST_F(Provider, TheDueListTakesTheOfficesIntervalAndShowsOnlyTheOfficesInterlocks) {
    DataFolderFixture northComputer;
    DataFolderFixture southComputer;
    Upload("north1", northComputer, kNorthSerial, 0, {"2025-01-01 08:00:00"});
    Upload("south1", southComputer, kSouthSerial, 0, {"2025-01-01 08:00:00"});
    // With RETURNING, Count reads back the new value. 14 confirms that North's row was changed
    // from SetUp's 30.
    ASSERT_EQ(Count("UPDATE offices SET service_interval_days = 14 WHERE name = 'North'"
                    " RETURNING service_interval_days"),
              14);
    // The as-of date and the wide window are meant to let the office decide what is listed, not
    // how soon a service falls due.
    const QStringList due = {"history",  "--due", "--as-of", "2026-06-01",
                             "--within", "3650",  "--csv",   "-"};
    // Returns the fourth comma-separated cell of the serial's line. Only cells followed by a comma
    // are collected, so the line's last cell never counts. For example, "S,a,b,14,x" gives "14",
    // while "S,a,b,14" gives "no interval".
    const auto intervalOf = [](const std::string& csv, const std::string& serial) {
        const std::size_t at = csv.find(serial);
        if (at == std::string::npos) {
            return std::string("not listed");
        }
        // When the serial's line is the last one and has no newline, find gives npos and substr
        // runs to the end of the text.
        const std::string line = csv.substr(at, csv.find('\n', at) - at);
        std::vector<std::string> cells;
        std::size_t from = 0;
        for (std::size_t comma = line.find(','); comma != std::string::npos;
             comma = line.find(',', from)) {
            cells.push_back(line.substr(from, comma - from));
            from = comma + 1;
        }
        return cells.size() > 3 ? cells[3] : std::string("no interval");
    };
    // North's interlock has no interval of its own yet, so its office's 14 applies. South's
    // interlock is not listed for north1 at all.
    ProgramRun run = As("north1", northComputer, due);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(intervalOf(run.out, kNorthSerial), "14") << run.out;
    EXPECT_EQ(intervalOf(run.out, kSouthSerial), "not listed") << run.out;

    // The interlock's own interval comes before its office's; another office cannot set it.
    run = As("north1", northComputer, {"history", "--set-interval", kNorthSerial, "45"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // South's agent may not set the interval of North's interlock, and the command exits 1.
    run = As("south1", southComputer, {"history", "--set-interval", kNorthSerial, "5"});
    EXPECT_EQ(run.exitCode, 1) << run.out;
    // boss, who sees both offices, lists the due list from the administrator's folder. North's own
    // 45 wins over its office's 14. South has no interval of its own or of its office, so the
    // default applies.
    run = As("boss", m_adminFolder, due);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(intervalOf(run.out, kNorthSerial), "45") << run.out;
    EXPECT_EQ(intervalOf(run.out, kSouthSerial), std::to_string(kDefaultServiceDays)) << run.out;
}

TEST_F(Provider, ASecondComputerOfTheOfficeComparesOpensAndVerifiesWhatTheFirstMade) {
    DataFolderFixture first;
    const std::string older = Upload("north1", first, kNorthSerial, 0, {"2025-01-01 08:00:00"});
    const std::string newer =
        Upload("north1", first, kNorthSerial, 10, {"2025-01-01 08:00:00", "2025-01-02 08:00:00"});
    const std::string pack = Pack("north1", first, newer);
    // Both uploads' archives and the pack's files are now on the server.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM archives"), 2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM pack_files"), 2);

    DataFolderFixture second;
    // north2's folder is empty, so the comparison can only work by fetching the archives. The
    // fetched copy must equal the first computer's bytes.
    const ProgramRun compared =
        As("north2", second,
           {"history", "compare", QString::fromStdString(older), QString::fromStdString(newer)});
    EXPECT_EQ(compared.exitCode, 0) << compared.err;
    EXPECT_TRUE(Has(compared.out, "1 new record")) << compared.out;
    EXPECT_EQ(test::ReadFile(second.Path() / newer), test::ReadFile(first.Path() / newer));

    // The pack folder does not exist on the second computer; `verify` gets it from the server and
    // checks it.
    const QString packFolder = QString::fromStdString((second.Path() / pack).string());
    const ProgramRun verified = As("north2", second, {"verify", packFolder});
    EXPECT_TRUE(Has(verified.out, "ok      visit.txt")) << verified.out << verified.err;
    EXPECT_TRUE(Has(verified.out, "ok      manifest.json: is the manifest the history recorded"))
        << verified.out;
    EXPECT_EQ(test::ReadFile(second.Path() / pack / "manifest.json"),
              test::ReadFile(first.Path() / pack / "manifest.json"));

    // Another office has none of it: nothing compared, nothing fetched.
    DataFolderFixture south;
    // South's agent gets neither the comparison nor the pack, and nothing is written into its
    // folder.
    const ProgramRun refused =
        As("south1", south,
           {"history", "compare", QString::fromStdString(older), QString::fromStdString(newer)});
    EXPECT_EQ(refused.exitCode, 1) << refused.out;
    const ProgramRun notFetched =
        As("south1", south, {"verify", QString::fromStdString((south.Path() / pack).string())});
    EXPECT_EQ(notFetched.exitCode, 1);
    EXPECT_TRUE(Has(notFetched.err, "the history server holds no pack")) << notFetched.err;
    EXPECT_FALSE(fs::exists(south.Path() / pack));
    EXPECT_FALSE(fs::exists(south.Path() / newer));

    // `history fetch` brings the office's archives and packs into a data folder.
    DataFolderFixture third;
    // The 3 counted are the two archives and the one pack.
    const ProgramRun fetched = As("north2", third, {"history", "fetch"});
    EXPECT_EQ(fetched.exitCode, 0) << fetched.err;
    EXPECT_TRUE(Has(fetched.err, "3 archives or packs fetched")) << fetched.err;
    EXPECT_TRUE(fs::exists(third.Path() / older));
    EXPECT_TRUE(fs::exists(third.Path() / pack / "visit.txt"));
}

// A server's copy whose bytes are not those recorded is refused, and the data folder keeps none.
TEST_F(Provider, AServersCopyThatIsNotWhatWasRecordedIsNotUsed) {
    DataFolderFixture first;
    const std::string archive = Upload("north1", first, kNorthSerial, 0, {"2025-01-01 08:00:00"});
    // The stored bytes are replaced as administrator, so they no longer match the SHA-256 recorded
    // at upload.
    ASSERT_EQ(Server().Administer(m_db, {"UPDATE archives SET bytes = 'other bytes'"}), "");
    DataFolderFixture second;
    // FetchArchiveCopy reports its problem as a string; an empty string would mean the copy was
    // accepted.
    UploadHistory history(Location("north2"), second.Path());
    const std::string problem = history.FetchArchiveCopy(archive);
    EXPECT_TRUE(Has(problem, "is not the archive recorded (SHA-256)")) << problem;
    EXPECT_FALSE(fs::exists(second.Path() / archive));
}

TEST_F(Provider, TheSchemaIsTheAdministratorsAndAClientSaysWhatToDo) {
    // Each case changes schema_version as administrator and runs `history` as north1. A schema
    // older than 6 is refused, and so is one that needs programs newer than 6. Version 7 that
    // still accepts programs of schema 6 works.
    const struct {
        const char* name;
        std::vector<std::string> statements;
        bool works;
        std::string says;
    } cases[] = {
        {"made by the programs themselves",
         {"ALTER TABLE schema_version DROP COLUMN oldest_client",
          "UPDATE schema_version SET version = 5"},
         false,
         "has an older schema than this Pelmar41 uses (6); the administrator upgrades it with "
         "`pelmar41 admin migrate --database " +
             Url("north1") + "`"},
        {"older", {"UPDATE schema_version SET version = 5"}, false, "has an older schema (5)"},
        {"newer, for this program too",
         {"UPDATE schema_version SET version = 7, oldest_client = 6"},
         true,
         ""},
        {"newer, for newer programs only",
         {"UPDATE schema_version SET version = 8, oldest_client = 7"},
         false,
         "was made by a newer Pelmar41 (schema 8, for programs of schema 7 and later; this one "
         "knows schema 6): update Pelmar41 on this computer"},
    };
    DataFolderFixture computer;
    Upload("north1", computer, kNorthSerial, 0, {"2025-01-01 08:00:00"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Administer returns an empty string on success.
        ASSERT_EQ(Server().Administer(m_db, c.statements), "");
        const ProgramRun run = As("north1", computer, {"history"});
        EXPECT_EQ(run.exitCode, c.works ? 0 : 1) << run.err;
        EXPECT_TRUE(Has(run.err, c.says)) << run.err;
        EXPECT_EQ(Has(run.out, kNorthSerial), c.works) << run.out;
        // Nothing a client does changes it.
        EXPECT_EQ(Count("SELECT COUNT(*) FROM schema_version"), 1);
        // The schema is restored to 6 after every case. The column is added only if missing,
        // because only the first case drops it, and DEFAULT 6 fills the one existing row.
        ASSERT_EQ(Server().Administer(
                      m_db, {"ALTER TABLE schema_version ADD COLUMN IF NOT EXISTS oldest_client"
                             " INTEGER NOT NULL DEFAULT 6",
                             "UPDATE schema_version SET version = 6, oldest_client = 6"}),
                  "");
    }
    // An agent who is neither agent nor supervisor of this history is told who adds it.
    ASSERT_EQ(Server().Administer("postgres",
                                  {"DROP ROLE IF EXISTS stranger", "CREATE ROLE stranger LOGIN"}),
              "");
    ASSERT_TRUE(Server().SetPassword("stranger", "stranger_pw"));
    const ProgramRun stranger = As("stranger", computer, {"history"});
    EXPECT_EQ(stranger.exitCode, 1);
    EXPECT_TRUE(Has(stranger.err, "the role stranger is neither an agent nor a supervisor"))
        << stranger.err;
}

// Names with quotes and statement text go through `pelmar41 admin`. Exit 0 means they were made as
// given, 1 that the named office is not there, and 2 a usage error for a control character or an
// interval that is not a number.
TEST_F(Provider, NamesAreQuotedNeverWrittenIntoStatements) {
    const struct {
        const char* name;
        QStringList args;
        int exitCode;
    } cases[] = {
        {"an office with quotes", {"office", "add", "O'Brien\"; DROP TABLE uploads; --"}, 0},
        {"an agent with quotes",
         {"agent", "add", "x\"; DROP TABLE uploads; --", "--office",
          "O'Brien\"; DROP TABLE uploads; --"},
         0},
        {"an office that is not there", {"agent", "add", "nobody1", "--office", "Nowhere"}, 1},
        {"a control character", {"office", "add", "bad\nname"}, 2},
        {"an interval that is no number", {"office", "add", "East", "--interval", "soon"}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun run = Admin(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    }
    // -1 here would mean the query failed, as it would with the table gone.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM uploads"), 0); // the table is still there
    // The role exists under exactly the given name, quotes and all.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM pg_roles WHERE rolname = 'x\"; DROP TABLE uploads; --'"),
              1);
    // The stored office name is the given one. In the SQL literal its single quote is written
    // twice.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM agents WHERE office = 'O''Brien\"; DROP TABLE uploads; "
                    "--'"),
              1);
    // The password is never the program's: the role is made without one.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM pg_authid WHERE rolname = 'x\"; DROP TABLE uploads; --'"
                    " AND rolpassword IS NULL AND rolcanlogin"),
              1);
}

// The server stopped during an upload and a visit: both wait in the data folder, are said to
// wait, and arrive once, in order, at the next start.
TEST_F(Provider, WhatWaitsWhileTheServerIsStoppedArrivesOnceInOrder) {
    // The first upload is recorded while the server runs, so the later ones have an earlier upload
    // to be compared with.
    DataFolderFixture computer;
    Upload("north1", computer, kNorthSerial, 0, {"2025-01-01 08:00:00"});
    ASSERT_TRUE(Server().Stop());
    const std::string second = computer.Archive(
        kNorthSerial, 10, LogText(kNorthSerial, {"2025-01-01 08:00:00", "2025-01-02 08:00:00"}));
    const std::string third =
        computer.Archive(kNorthSerial, 20,
                         LogText(kNorthSerial, {"2025-01-01 08:00:00", "2025-01-02 08:00:00",
                                                "2025-01-03 08:00:00", "2025-01-04 08:00:00"}));
    std::string lines[2];
    for (int i = 0; i < 2; ++i) {
        // A new UploadHistory for each upload, yet the count of waiting uploads grows from 1 to 2.
        // The waiting list is therefore kept outside the object, in the data folder.
        UploadHistory history(Location("north1"), computer.Path());
        CatalogEntry upload;
        upload.archivePath = i == 0 ? second : third;
        upload.ended = "finished";
        upload.port = "COM3";
        lines[i] = history.Record(upload).line;
    }
    UploadHistory offline(Location("north1"), computer.Path());
    const std::string packPath = kNorthSerial + std::string("/visits/2025-11-03-1100");
    fs::create_directories(computer.Path() / packPath);
    test::WriteFile(computer.Path() / packPath / "manifest.json", "{\"files\": []}");
    // The manifest hash "ab" is never checked against the server, because the pack cannot be sent
    // at all.
    EXPECT_FALSE(offline.RecordVisitPack({third, packPath, "ab", "2025-11-03T11:00:00Z"}));
    const ProgramRun waiting = As("north1", computer, {"history"});
    // The server is started again before anything is checked, so the shared server is back up
    // whatever those checks find.
    const bool restarted = Server().Start();
    EXPECT_TRUE(Has(lines[0], "1 upload waits to be sent")) << lines[0];
    EXPECT_TRUE(Has(lines[1], "2 uploads wait to be sent")) << lines[1];
    EXPECT_TRUE(Has(offline.error(), "2 uploads and 1 pack wait to be sent")) << offline.error();
    EXPECT_EQ(waiting.exitCode, 1);
    EXPECT_TRUE(
        Has(waiting.err, "2 uploads and 1 pack wait to be sent to the history " + Url("north1")))
        << waiting.err;
    ASSERT_TRUE(restarted);

    // The next run sends everything that waits. The waiting file disappears once all of it has
    // arrived.
    const ProgramRun nextStart = As("north1", computer, {"history"});
    EXPECT_EQ(nextStart.exitCode, 0) << nextStart.err;
    EXPECT_FALSE(Has(nextStart.err, "wait")) << nextStart.err;
    EXPECT_FALSE(fs::exists(computer.Path() / kOutboxFile));
    // 3 uploads: the one made before the stop and the two that waited. There is one pack.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM uploads"), 3);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM archives"), 3);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM visit_packs"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM pack_files"), 1);
    // In order: each compared with the one made just before it; with what only the upload knew.
    UploadHistory history(Location("north1"), computer.Path());
    // uploads[0] is the third upload (4 records against the second's 2, so 2 new), and uploads[1]
    // the second (2 against 1, so 1 new). The port set only on the waiting entries reached the
    // server.
    const auto uploads = history.Uploads(kNorthSerial);
    ASSERT_TRUE(uploads) << history.error();
    ASSERT_EQ(uploads->size(), 3u);
    EXPECT_EQ((*uploads)[0].comparison.newRecords, 2);
    EXPECT_EQ((*uploads)[1].comparison.newRecords, 1);
    EXPECT_EQ((*uploads)[0].port, "COM3");
}

// Two computers sending the same waiting uploads at once (a data folder copied to a second
// computer before either could reach the server): each arrives once.
TEST_F(Provider, TwoComputersSendingAtOnceDoubleNothing) {
    DataFolderFixture first;
    DataFolderFixture second;
    // With the server stopped, every one of the six uploads waits, and Record reports none as
    // recorded.
    ASSERT_TRUE(Server().Stop());
    for (int minute = 0; minute < 6; ++minute) {
        std::vector<std::string> records;
        // Upload m holds m+1 daily records, 2025-01-01 onward. The day stays one digit because m
        // is at most 5.
        for (int day = 0; day <= minute; ++day) {
            records.push_back("2025-01-0" + std::to_string(day + 1) + " 08:00:00");
        }
        const std::string archive =
            first.Archive(kNorthSerial, minute * 10, LogText(kNorthSerial, records));
        UploadHistory history(Location("north1"), first.Path());
        CatalogEntry upload;
        upload.archivePath = archive;
        upload.ended = "finished";
        EXPECT_FALSE(history.Record(upload).recorded);
    }
    // The whole folder is copied, waiting list included, so both computers hold the same six
    // waiting uploads.
    fs::copy(first.Path(), second.Path(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    ASSERT_TRUE(Server().Start());
    // Both programs start before either is waited for, as two agents of the same office, so their
    // sending overlaps.
    auto one = test::StartPelmar41(
        first.Path(), {"history", "--database", QString::fromStdString(Url("north1"))});
    auto two = test::StartPelmar41(
        second.Path(), {"history", "--database", QString::fromStdString(Url("north2"))});
    const ProgramRun runs[] = {test::Finished(*one), test::Finished(*two)};
    for (const ProgramRun& run : runs) {
        EXPECT_EQ(run.exitCode, 0) << run.err;
    }
    // Each upload and archive arrives once, however many computers sent it.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM uploads"), 6);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM archives"), 6);
    // Only one upload counts as the first. Every other one was compared with a predecessor, so the
    // order held across both senders.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM uploads WHERE compare_status = 'first upload'"), 1);
}

// What a server names is made inside the data folder only as plain names, nothing hidden, no way
// up.
TEST(ServerPaths, OnlyPlainRelativePathsAreMadeInTheDataFolder) {
    // A path is plain only when it is relative, not empty, and each component is non-empty and
    // neither ".", ".." nor hidden. An empty component, as in "//" or a trailing "/", is refused.
    const struct {
        const char* path;
        bool plain;
    } cases[] = {
        {"P41N00000000001/P41N00000000001-20251103-100000.ch", true},
        {"P41N00000000001/visits/2025-11-03-1100", true},
        {"", false},
        {"/etc/passwd", false},
        {"../outside", false},
        {"P41N/../../outside", false},
        {"P41N/./x", false},
        {".config/x", false},
        {"P41N//x", false},
        {"P41N/", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PlainRelativePath(c.path), c.plain) << c.path;
    }
    // The length 8 keeps the NUL inside the string, so the check sees a path whose C form would
    // end early, and refuses it.
    EXPECT_FALSE(PlainRelativePath(std::string("P41N/a\0b", 8)));
}

} // namespace
} // namespace pelmar41
