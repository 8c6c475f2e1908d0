// The client's details kept per interlock in the history's database, on both databases: saved and
// loaded by serial number with bound values, a field forgotten, deleted without touching the
// uploads, a value too long refused; on SQLite, reading makes no file and the files are
// owner-only whatever the umask.
#include "history/catalogue/ClientDetailsStore.h"

#include "history/catalogue/HistoryDatabase.h"
#include "history/catalogue/UploadHistory.h"
#include "tests/TestFiles.h"
#include "tests/history/ClientStoreFixture.h"
#include "tests/history/HistoryBackends.h"
#include "tests/history/HistoryFixture.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <ostream>
#include <sys/stat.h>

namespace pelmar41 {
namespace {

namespace fs = std::filesystem;
using test::Backend;
using test::DataFolderFixture;
using test::LogText;

using test::Details;

class ClientStore : public test::ClientStoreFixture {
protected:
    // The rows the table keeps for an interlock, read as another program would.
    int Rows(const std::string& serialNo) {
        int rows = -1;
        {
            QSqlDatabase db = test::RawConnection(Location(), "rows");
            EXPECT_TRUE(db.open());
            QSqlQuery query(db);
            query.prepare(
                QStringLiteral("SELECT COUNT(*) FROM client_details WHERE serial_no = ?"));
            query.addBindValue(QString::fromStdString(serialNo));
            if (query.exec() && query.next()) {
                rows = query.value(0).toInt();
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("rows"));
        return rows;
    }
};

TEST_P(ClientStore, DetailsAreKeptPerInterlockAndDeletingThemLeavesTheUploads) {
    m_folder.Archive("C1", 0, LogText("C1", {"2025-01-01 08:00:00"}));
    {
        UploadHistory history(Location(), m_folder.Path());
        ASSERT_TRUE(history.CatchUp(false).ok) << history.error();
    }
    const ClientDetails first = Details({
        {ClientField::Driver, "Robert'); DROP TABLE uploads;--"},
        {ClientField::Licence, "?"},
        {ClientField::Vehicle, "ABC-123 \u00C6\u00F8\u00E5"},
        {ClientField::Born, "1970-01-02"},
        {ClientField::Fitted, "2025-01-01"},
        {ClientField::Address, "1 First St\r\nTown\t3000"},
        {ClientField::Agent, "=cmd|' /C calc'!A0"},
    });
    const ClientDetails second = Details({{ClientField::Driver, "Ann Other"}});
    ASSERT_EQ(SaveClientDetails(Location(), "C1", first), "");
    ASSERT_EQ(SaveClientDetails(Location(), "C2", second), "");
    EXPECT_EQ(Load("C1"), first);
    EXPECT_EQ(Load("C2"), second);
    EXPECT_TRUE(Load("C3").Empty());
    EXPECT_EQ(Rows("C1"), 7);
    // A log's serial number field keeps the spaces that fill it up; the interlock is the same.
    EXPECT_EQ(Load("C1             "), first);

    // Saving keeps exactly the known fields: a field made empty is forgotten.
    ClientDetails fewer = first;
    fewer[ClientField::Licence].clear();
    fewer[ClientField::Agent].clear();
    ASSERT_EQ(SaveClientDetails(Location(), "C1", fewer), "");
    EXPECT_EQ(Load("C1"), fewer);
    EXPECT_EQ(Rows("C1"), 5);

    ASSERT_EQ(DeleteClientDetails(Location(), "C1"), "");
    EXPECT_TRUE(Load("C1").Empty());
    EXPECT_EQ(Rows("C1"), 0);
    EXPECT_EQ(Load("C2"), second);
    UploadHistory history(Location(), m_folder.Path());
    ASSERT_TRUE(history.Open()) << history.error();
    const auto uploads = history.Uploads("C1");
    ASSERT_TRUE(uploads) << history.error();
    EXPECT_EQ(uploads->size(), 1u);
}

TEST_P(ClientStore, AValueTooLongIsRefusedWithoutRepeatingItAndChangesNothing) {
    const ClientDetails kept = Details({{ClientField::Driver, "Kept Name"}});
    ASSERT_EQ(SaveClientDetails(Location(), "L1", kept), "");
    ClientDetails tooLong = kept;
    tooLong[ClientField::Address] = "Secret Street " + std::string(kClientValueMaxBytes, 'y');
    const std::string error = SaveClientDetails(Location(), "L1", tooLong);
    EXPECT_NE(error.find("at most 500"), std::string::npos) << error;
    EXPECT_EQ(error.find("Secret"), std::string::npos) << error;
    EXPECT_EQ(Load("L1"), kept);
    // Exactly the longest value is kept.
    tooLong[ClientField::Address].resize(kClientValueMaxBytes);
    EXPECT_EQ(SaveClientDetails(Location(), "L1", tooLong), "");
    EXPECT_EQ(Load("L1"), tooLong);
}

// A save is one transaction: when the database refuses one field's write (here a trigger another
// program made), the details kept before stay whole, on either database.
TEST_P(ClientStore, ASaveRefusedForOneFieldLeavesTheOldDetailsWhole) {
    const ClientDetails kept = Details({{ClientField::Driver, "Kept Name"},
                                        {ClientField::Address, "1 Kept Street"},
                                        {ClientField::Agent, "Kept Agent"}});
    ASSERT_EQ(SaveClientDetails(Location(), "T1", kept), "");
    const bool sqlite = GetParam() == Backend::Sqlite;
    const std::vector<const char*> refusal =
        sqlite ? std::vector<
                     const char*>{"CREATE TRIGGER refuse_insert BEFORE INSERT ON client_details"
                                  " WHEN NEW.value = 'Refused Agent'"
                                  " BEGIN SELECT RAISE(ABORT, 'refused by a trigger'); END",
                                  "CREATE TRIGGER refuse_update BEFORE UPDATE ON client_details"
                                  " WHEN NEW.value = 'Refused Agent'"
                                  " BEGIN SELECT RAISE(ABORT, 'refused by a trigger'); END"}
               : std::vector<const char*>{
                     "CREATE FUNCTION refuse_value() RETURNS trigger LANGUAGE plpgsql AS $$"
                     " BEGIN IF NEW.value = 'Refused Agent' THEN"
                     " RAISE EXCEPTION 'refused by a trigger'; END IF; RETURN NEW; END $$",
                     "CREATE TRIGGER refuse BEFORE INSERT OR UPDATE ON client_details"
                     " FOR EACH ROW EXECUTE FUNCTION refuse_value()"};
    {
        QSqlDatabase db = test::RawConnection(Location(), "trigger");
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        for (const char* statement : refusal) {
            ASSERT_TRUE(query.exec(QString::fromLatin1(statement)))
                << statement << ": " << query.lastError().text().toStdString();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("trigger"));

    // Every field changes; the last one written is refused.
    const ClientDetails refused = Details({{ClientField::Driver, "New Name"},
                                           {ClientField::Vehicle, "NEW-1"},
                                           {ClientField::Address, "2 New Street"},
                                           {ClientField::Agent, "Refused Agent"}});
    const std::string error = SaveClientDetails(Location(), "T1", refused);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(Load("T1"), kept);
    EXPECT_EQ(Rows("T1"), 3);
}

INSTANTIATE_TEST_SUITE_P(History, ClientStore,
                         ::testing::Values(Backend::Sqlite, Backend::Postgres), test::BackendName);

TEST(SqliteClientStore, ReadingOrDeletingMakesNoDatabase) {
    DataFolderFixture folder;
    const SqliteLocation location{folder.Path() / "history.sqlite"};
    const ClientDetailsRead read = LoadClientDetails(location, "N1");
    ASSERT_TRUE(read.details) << read.error;
    EXPECT_TRUE(read.details->Empty());
    EXPECT_EQ(DeleteClientDetails(location, "N1"), "");
    EXPECT_FALSE(fs::exists(location.file));
}

// The database and its journal files hold a person's data: owner-only even under a umask that
// lets everyone read.
TEST(SqliteClientStore, TheDatabaseAndItsJournalFilesAreOwnerOnly) {
    DataFolderFixture folder;
    const SqliteLocation location{folder.Path() / "history.sqlite"};
    const mode_t before = ::umask(0);
    {
        HistoryDatabase db(location);
        ASSERT_TRUE(db.ok()) << db.error();
        ASSERT_TRUE(db.SaveClientDetails("M1", Details({{ClientField::Driver, "Private"}})))
            << db.error();
        for (const char* suffix : {"", "-wal", "-shm"}) {
            struct stat status {};
            ASSERT_EQ(::stat((location.file.string() + suffix).c_str(), &status), 0) << suffix;
            EXPECT_EQ(status.st_mode & 0777, 0600u) << suffix;
        }
    }
    ::umask(before);
}

} // namespace
} // namespace pelmar41
