// A person's data kept whole and private in the history's database: a save that would overwrite
// another program's change is refused, values never reach the PostgreSQL server's log, deleted
// details leave nothing readable in the SQLite files, a value that is not UTF-8 is refused, a
// damaged file gives back what can still be read, and a data folder whose path is not UTF-8 works.
#include "history/catalogue/ArchiveFacts.h"
#include "history/catalogue/ClientDetailsStore.h"
#include "history/catalogue/HistoryDatabase.h"
#include "history/catalogue/UploadHistory.h"
#include "tests/TestFiles.h"
#include "tests/history/ClientStoreFixture.h"
#include "tests/history/HistoryBackends.h"
#include "tests/history/HistoryFixture.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <fstream>
#include <gtest/gtest.h>
#include <ostream>

namespace pelmar41 {
namespace {

namespace fs = std::filesystem;
using test::Backend;
using test::DataFolderFixture;
using test::Details;
using test::LogText;

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

using ClientPrivacy = test::ClientStoreFixture;
INSTANTIATE_TEST_SUITE_P(History, ClientPrivacy,
                         ::testing::Values(Backend::Sqlite, Backend::Postgres), test::BackendName);

// Two people edit one interlock's details from what each of them read: the change of the one who
// saves first stays; the other's save of the same field is refused and says so, while a save of
// another field from the same old reading goes through and keeps the first change.
TEST_P(ClientPrivacy, ASaveThatWouldOverwriteAnotherProgramsChangeIsRefused) {
    ASSERT_EQ(SaveClientDetails(Location(), "R1", Details({{ClientField::Driver, "First"}})), "");
    const ClientDetails read = Load("R1");

    ClientDetails first = read;
    first[ClientField::Driver] = "Second";
    ASSERT_EQ(SaveClientDetails(Location(), "R1", read, first), "");

    ClientDetails late = read;
    late[ClientField::Driver] = "ThirdXyz";
    const std::string refused = SaveClientDetails(Location(), "R1", read, late);
    EXPECT_TRUE(Has(refused, "another program changed the driver")) << refused;
    EXPECT_FALSE(Has(refused, "ThirdXyz")) << refused;
    EXPECT_EQ(Load("R1"), first);
    // The same change made twice is no conflict.
    ASSERT_EQ(SaveClientDetails(Location(), "R1", read, first), "");

    ClientDetails other = read;
    other[ClientField::Licence] = "L-77";
    ASSERT_EQ(SaveClientDetails(Location(), "R1", read, other), "");
    EXPECT_EQ(Load("R1"),
              Details({{ClientField::Driver, "Second"}, {ClientField::Licence, "L-77"}}));
}

// Kept as given or not at all: a value that is not UTF-8 would be changed on its way into the
// database, so it is refused, without being repeated, and nothing is changed.
TEST_P(ClientPrivacy, AValueThatIsNotUtf8IsRefusedWithoutRepeatingIt) {
    const ClientDetails kept = Details({{ClientField::Driver, "Kept"}});
    ASSERT_EQ(SaveClientDetails(Location(), "U1", kept), "");
    const struct {
        const char* name;
        std::string value;
    } cases[] = {
        {"stray byte", std::string("Qwzk\xFF")},
        {"overlong slash", std::string("Qwzk\xC0\xAF")},
        {"surrogate", std::string("Qwzk\xED\xA0\x80")},
        {"cut short", std::string("Qwzk\xE2\x82")},
        {"NUL byte", std::string("Qwzk\0x", 6)},
    };
    for (const auto& c : cases) {
        ClientDetails given = kept;
        given[ClientField::Address] = c.value;
        const std::string error = SaveClientDetails(Location(), "U1", given);
        EXPECT_FALSE(error.empty()) << c.name;
        EXPECT_TRUE(Has(error, "address")) << c.name << ": " << error;
        EXPECT_FALSE(Has(error, "Qwzk")) << c.name << ": " << error;
        EXPECT_EQ(Load("U1"), kept) << c.name;
    }
    // Any valid text is kept exactly.
    ClientDetails valid = kept;
    valid[ClientField::Address] = "\xF0\x9F\x9A\x97 Stra\xC3\x9F"
                                  "e 1";
    ASSERT_EQ(SaveClientDetails(Location(), "U1", valid), "");
    EXPECT_EQ(Load("U1"), valid);
}

// The server writes a failing statement into its log (log_min_error_statement=error, its
// default). The statement it logs holds $1, $2, ...: the details travel apart from it.
TEST(PostgresClientStore, TheServerLogNeverHoldsADetail) {
    DataFolderFixture folder;
    const HistoryLocation location = test::FreshLocation(Backend::Postgres, folder.Path());
    ASSERT_EQ(SaveClientDetails(location, "G1SECRETSERIAL", Details({{ClientField::Agent, "a"}})),
              "");
    {
        QSqlDatabase db = test::RawConnection(location, "log-trap");
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(QStringLiteral(
            "CREATE FUNCTION refuse_details() RETURNS trigger AS"
            " $$ BEGIN RAISE EXCEPTION 'details refused by the test'; END $$ LANGUAGE plpgsql")));
        ASSERT_TRUE(query.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT OR UPDATE OR"
                                              " DELETE ON client_details FOR EACH ROW EXECUTE"
                                              " FUNCTION refuse_details()")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("log-trap"));

    const std::string error = SaveClientDetails(location, "G1SECRETSERIAL",
                                                Details({{ClientField::Driver, "LOGGEDDRIVERNAME"},
                                                         {ClientField::Address, "LOGGEDADDRESS"}}));
    EXPECT_TRUE(Has(error, "details refused by the test")) << error;
    EXPECT_FALSE(Has(error, "LOGGED")) << error;
    EXPECT_FALSE(DeleteClientDetails(location, "G1SECRETSERIAL").empty());

    const std::string log = test::ReadFile(test::PgServer::Shared().LogFile());
    ASSERT_TRUE(Has(log, "details refused by the test")) << "the failure was not logged";
    ASSERT_TRUE(Has(log, "STATEMENT:")) << "the failing statement was not logged";
    EXPECT_FALSE(Has(log, "LOGGEDDRIVERNAME"));
    EXPECT_FALSE(Has(log, "LOGGEDADDRESS"));
    EXPECT_FALSE(Has(log, "G1SECRETSERIAL"));
}

// Every byte of the SQLite files, the journal's too.
std::string AllFileBytes(const fs::path& file) {
    std::string bytes;
    for (const char* suffix : {"", "-wal", "-journal"}) {
        const fs::path part = file.string() + suffix;
        if (fs::exists(part)) {
            bytes += test::ReadFile(part);
        }
    }
    return bytes;
}

// A value deleted or replaced is overwritten in the file, and the journal that still held it is
// emptied, while another connection (the window's) keeps the database open.
TEST(SqliteClientStore, DeletedDetailsLeaveNothingReadableInTheFiles) {
    DataFolderFixture folder;
    const SqliteLocation location{folder.Path() / "history.sqlite"};
    ASSERT_EQ(SaveClientDetails(location, "W1",
                                Details({{ClientField::Driver, "ForgottenDriverName"},
                                         {ClientField::Vehicle, "ReplacedVehicleNo"}})),
              "");
    {
        QSqlDatabase held = test::RawConnection(location, "window");
        ASSERT_TRUE(held.open());
        QSqlQuery reading(held);
        ASSERT_TRUE(reading.exec(QStringLiteral("SELECT COUNT(*) FROM client_details")));
        ASSERT_TRUE(reading.next());
        reading.finish();
        ASSERT_TRUE(Has(AllFileBytes(location.file), "ForgottenDriverName"));

        const ClientDetails read = LoadClientDetails(location, "W1").details.value();
        ClientDetails changed = read;
        changed[ClientField::Vehicle] = "NEW-1";
        ASSERT_EQ(SaveClientDetails(location, "W1", read, changed), "");
        EXPECT_FALSE(Has(AllFileBytes(location.file), "ReplacedVehicleNo"));
        ASSERT_EQ(DeleteClientDetails(location, "W1"), "");
        EXPECT_FALSE(Has(AllFileBytes(location.file), "ForgottenDriverName"));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("window"));
}

// A SQLite file whose folder's path is not UTF-8 (a name in another encoding): the history is
// made, written and read there, at the path's own bytes.
TEST(SqliteClientStore, AFolderWhosePathIsNotUtf8HoldsTheHistory) {
    DataFolderFixture parent;
    const fs::path folder = parent.Path() / "Daten-M\xFC"
                                            "ller";
    fs::create_directory(folder);
    const SqliteLocation location{folder / "history.sqlite"};
    const ClientDetails details = Details({{ClientField::Driver, "Ann"}});
    ASSERT_EQ(SaveClientDetails(location, "B1", details), "");
    EXPECT_TRUE(fs::exists(location.file));
    const ClientDetailsRead read = LoadClientDetails(location, "B1");
    ASSERT_TRUE(read.details) << read.error;
    EXPECT_EQ(*read.details, details);

    const FileResult archive = WriteArchive(folder, "B1", LogText("B1", {"2025-01-01 08:00:00"}),
                                            std::chrono::system_clock::now());
    ASSERT_TRUE(archive.ok) << archive.message;
    UploadHistory history(location, folder);
    const CatchUpResult caught = history.CatchUp(false);
    ASSERT_TRUE(caught.ok) << caught.error;
    const auto uploads = history.Uploads("B1");
    ASSERT_TRUE(uploads) << history.error();
    EXPECT_EQ(uploads->size(), 1u);
}

// What a damaged file still holds is carried into the new one, and the notice says what was and
// what could not be read. The damage is a page of garbage where one table or index begins.
struct DamageCase {
    const char* name;
    const char* damagedObject; // whose first page is overwritten
    bool detailsBack;
    const char* noticeSays;
};

// A case by its name, in a failure and in the list of tests.
void PrintTo(const DamageCase& c, std::ostream* out) {
    *out << c.name;
}

class DamagedHistory : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedHistory, WhatCanBeReadIsCarriedOverAndTheNoticeSaysWhatWasLost) {
    DataFolderFixture folder;
    const SqliteLocation location{folder.Path() / "history.sqlite"};
    const std::string archive = folder.Archive("D1", 0, LogText("D1", {"2025-01-01 08:00:00"}));
    const ClientDetails details =
        Details({{ClientField::Driver, "Dana"}, {ClientField::Born, "1970"}});
    int pageSize = 0;
    int rootPage = 0;
    {
        UploadHistory history(location, folder.Path());
        ASSERT_TRUE(history.CatchUp(false).ok) << history.error();
        ASSERT_TRUE(history.RecordVisitPack(
            {archive, "D1/visits/2025-01", std::string(64, 'a'), "2025-02-01T10:00:00Z"}))
            << history.error();
    }
    // The pack's folder, its manifest naming the log it holds (the archive's text) by SHA-256; and
    // a pack whose log is no archive's.
    for (const auto& [pack, log] :
         {std::pair<std::string, std::string>{"2025-01", archive}, {"2024-12", ""}}) {
        const fs::path folderOfPack = folder.Path() / "D1" / "visits" / pack;
        fs::create_directories(folderOfPack);
        const std::string sha =
            log.empty() ? std::string(64, '0') : Sha256Hex(test::ReadFile(folder.Path() / log));
        test::WriteFile(
            folderOfPack / "manifest.json",
            "{\"serial_no\": \"D1\", \"files\": [{\"name\": \"D1.txt\", \"sha256\": \"" + sha +
                "\"}]}");
    }
    ASSERT_EQ(SaveClientDetails(location, "D1", details), "");
    {
        QSqlDatabase db = test::RawConnection(location, "pages");
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(QStringLiteral("PRAGMA page_size")) && query.next());
        pageSize = query.value(0).toInt();
        query.prepare(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = ?"));
        query.addBindValue(QString::fromLatin1(GetParam().damagedObject));
        ASSERT_TRUE(query.exec() && query.next());
        rootPage = query.value(0).toInt();
        query.finish();
        ASSERT_TRUE(query.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("pages"));
    {
        std::fstream file(location.file, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(static_cast<std::streamoff>(rootPage - 1) * pageSize);
        const std::string garbage(static_cast<std::size_t>(pageSize), '\x5A');
        file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    }

    UploadHistory history(location, folder.Path());
    ASSERT_TRUE(history.Open()) << history.error();
    const std::string notice = history.notice();
    EXPECT_TRUE(Has(notice, "was damaged")) << notice;
    EXPECT_TRUE(Has(notice, GetParam().noticeSays)) << notice;
    ASSERT_TRUE(history.CatchUp(false).ok) << history.error();
    const ClientDetailsRead read = LoadClientDetails(location, "D1");
    ASSERT_TRUE(read.details) << read.error;
    EXPECT_EQ(*read.details == details, GetParam().detailsBack) << notice;
    const auto uploads = history.Uploads("D1");
    ASSERT_TRUE(uploads);
    EXPECT_EQ(uploads->size(), 1u);
    // The pack is back, carried over or found again in its folder; the other is said.
    const auto packs = history.VisitPacks("D1");
    ASSERT_TRUE(packs) << history.error();
    ASSERT_EQ(packs->size(), 1u) << notice;
    EXPECT_EQ(packs->front().packPath, "D1/visits/2025-01");
    EXPECT_EQ(packs->front().archivePath, archive);
    EXPECT_TRUE(Has(notice, "1 more match no archive")) << notice;
}

const DamageCase kDamageCases[] = {
    {"AnIndex", "uploads_by_serial", true,
     "Carried over from the damaged file: 2 fields of clients' details, 1 visit packs"},
    {"TheDetails", "client_details", false,
     "Could not be read there: the fields of clients' details"},
    {"ThePacks", "visit_packs", true,
     "Could not be read there: the visit packs. Visit packs found again in the data folder's"
     " visits folders: 1"},
};

INSTANTIATE_TEST_SUITE_P(History, DamagedHistory, ::testing::ValuesIn(kDamageCases),
                         [](const ::testing::TestParamInfo<DamageCase>& param) {
                             return std::string(param.param.name);
                         });

} // namespace
} // namespace pelmar41
