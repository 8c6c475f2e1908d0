// `pelmar41 client` as a program, on SQLite and PostgreSQL: details set field by field, shown,
// forgotten, deleted while the uploads stay; usage errors that repeat no detail; and the reports
// filled from the history while the upload and report commands never say a detail or put one in
// a file name.
#include "tests/TestFiles.h"
#include "tests/engine/XlsxDump.h"
#include "tests/history/HistoryBackends.h"
#include "tests/history/HistoryFixture.h"
#include "tests/history/ProgramRun.h"
#include "tests/upload/SimProcess.h"

#include <QDate>
#include <gtest/gtest.h>

namespace pelmar41 {
namespace {

namespace fs = std::filesystem;
using test::Backend;
using test::DataFolderFixture;
using test::Has;
using test::LogText;
using test::Pelmar41;
using test::ProgramRun;

// Marks every detail, to find one wherever it should not be.
constexpr char kMark[] = "Zyxwv";

// Builds the QString arguments from std::string, so details made from kMark can also be searched
// for in the program's output, which comes back as std::string.
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// Runs once for each Backend. Each test gets a data folder that holds one archive of S1, so S1 is
// an interlock the history can know, while S2 and the typo serial are not.
class ClientCommand : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        // The archive of S1 lets --show, --set and --delete act on S1; a serial with no upload is
        // refused, as AnInterlockTheHistoryDoesNotKnowIsRefusedUnlessNew shows.
        m_folder.Archive("S1", 0, LogText("S1", {"2025-01-01 08:00:00"}));
        // On SQLite m_database stays empty and the program gets no --database. On PostgreSQL every
        // run is pointed at a fresh database.
        if (GetParam() == Backend::Postgres) {
            const HistoryLocation location = test::FreshLocation(GetParam(), m_folder.Path());
            m_database = {QStringLiteral("--database"), Q(Describe(location))};
        }
    }
    // Puts the command word first and the database arguments last. For example,
    // Run({"--serial","S1"}, "history") runs: history --serial S1, followed by --database
    // <location> on PostgreSQL.
    ProgramRun Run(QStringList args, const QString& command = QStringLiteral("client")) {
        args.prepend(command);
        return Pelmar41(m_folder.Path(), args + m_database);
    }
    ProgramRun Client(const QStringList& args) { return Run(args); }
    DataFolderFixture m_folder;
    QStringList m_database;
};

TEST_P(ClientCommand, SetShowForgetAndDeleteWhileTheUploadsStay) {
    // The history command must succeed before any client command. Later, its listing for S1 shows
    // that deleting the details left the upload in place.
    ASSERT_EQ(Run({}, QStringLiteral("history")).exitCode, 0);
    // The quote, the semicolon and the SQL text must come back byte for byte from --show. The mark
    // lets the test check that --set echoes none of it.
    const std::string driver = std::string(kMark) + " O'Brien; DROP TABLE uploads";
    // Both spellings are used: --set followed by a separate argument, and --set=field=value in a
    // single argument.
    const ProgramRun set = Client({QStringLiteral("--serial"), QStringLiteral("S1"),
                                   QStringLiteral("--set"), Q("driver=" + driver),
                                   QStringLiteral("--set=agent=") + Q(std::string(kMark) + " A")});
    ASSERT_EQ(set.exitCode, 0) << set.err;
    EXPECT_FALSE(Has(set.out + set.err, kMark)) << set.err;
    // A later --set changes its field and keeps the others.
    ASSERT_EQ(Client({QStringLiteral("--serial"), QStringLiteral("S1"), QStringLiteral("--set"),
                      QStringLiteral("born=1970-01-02"), QStringLiteral("--set"),
                      QStringLiteral("agent=Pat Agent")})
                  .exitCode,
              0);
    const ProgramRun shown =
        Client({QStringLiteral("--serial"), QStringLiteral("S1"), QStringLiteral("--show")});
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    // --show prints all seven fields in a fixed order, one field=value per line, with nothing
    // after = when a field is unset. Driver survived the second --set, which touched only born and
    // agent, and agent holds the later value.
    EXPECT_EQ(shown.out, "driver=" + driver +
                             "\nlicence=\nvehicle=\nborn=1970-01-02\nfitted=\naddress=\n"
                             "agent=Pat Agent\n");
    // Another interlock's details are its own.
    ASSERT_EQ(Client({QStringLiteral("--serial"), QStringLiteral("S2"), QStringLiteral("--new"),
                      QStringLiteral("--set"), QStringLiteral("licence=L2")})
                  .exitCode,
              0);
    const ProgramRun other =
        Client({QStringLiteral("--serial"), QStringLiteral("S2"), QStringLiteral("--show")});
    // S2 shows only its own licence and none of S1's values.
    EXPECT_EQ(other.out, "driver=\nlicence=L2\nvehicle=\nborn=\nfitted=\naddress=\nagent=\n");
    // An empty value forgets the field.
    ASSERT_EQ(Client({QStringLiteral("--serial"), QStringLiteral("S1"), QStringLiteral("--set"),
                      QStringLiteral("born=")})
                  .exitCode,
              0);
    // The newlines on both sides make this match only an empty born line, not a longer line that
    // starts with born=.
    EXPECT_TRUE(Has(
        Client({QStringLiteral("--serial"), QStringLiteral("S1"), QStringLiteral("--show")}).out,
        "\nborn=\n"));

    const ProgramRun deleted =
        Client({QStringLiteral("--serial"), QStringLiteral("S1"), QStringLiteral("--delete")});
    ASSERT_EQ(deleted.exitCode, 0) << deleted.err;
    EXPECT_TRUE(Has(deleted.err, "its uploads stay")) << deleted.err;
    // S1 still has its upload, so --show still succeeds after the delete, but every field is
    // empty.
    EXPECT_EQ(
        Client({QStringLiteral("--serial"), QStringLiteral("S1"), QStringLiteral("--show")}).out,
        "driver=\nlicence=\nvehicle=\nborn=\nfitted=\naddress=\nagent=\n");
    const ProgramRun listed =
        Run({QStringLiteral("--serial"), QStringLiteral("S1")}, QStringLiteral("history"));
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    // The history listing for S1 still names a path under S1/, which is the archive written in
    // SetUp.
    EXPECT_TRUE(Has(listed.out, "S1/")) << listed.out;
}

TEST_P(ClientCommand, UsageErrorsExitTwoAndRepeatNoDetail) {
    // The secret goes into a field name, a value and a bare argument, so any error message that
    // quoted its argument would carry kMark.
    const std::string secret = std::string(kMark) + " Secret";
    const QString serial = QStringLiteral("--serial");
    // Each case is a client argument list and a fragment that its stderr must hold. The serial
    // P41A000000123456 has 16 characters, one over the limit, and the address has 12 + 500 = 512
    // characters, which is over 500.
    const struct {
        QStringList args;
        const char* says;
    } cases[] = {
        {{serial, QStringLiteral("S1"), QStringLiteral("--set"), Q("name=" + secret)},
         "unknown field in --set; the fields are driver, licence, vehicle, born, fitted, "
         "address, agent"},
        {{serial, QStringLiteral("S1"), QStringLiteral("--set"), Q(secret)}, "--set wants"},
        {{serial, QStringLiteral("S1"), Q(secret)}, "unexpected argument"},
        {{serial, QStringLiteral(""), QStringLiteral("--show")}, "1 to 15 characters"},
        {{serial, QStringLiteral("P41A000000123456"), QStringLiteral("--show")},
         "1 to 15 characters"},
        {{serial, QStringLiteral("S\x01"), QStringLiteral("--show")}, "control character"},
        {{QStringLiteral("--set"), Q("driver=" + secret)}, "--serial is needed"},
        {{serial, QStringLiteral("S1")}, "say what to do"},
        {{serial, QStringLiteral("S1"), QStringLiteral("--show"), QStringLiteral("--delete")},
         "do not go together"},
        {{serial, QStringLiteral("S1"), QStringLiteral("--set"),
          Q("address=" + secret + std::string(500, 'x'))},
         "at most 500"},
    };
    for (const auto& c : cases) {
        const ProgramRun run = Client(c.args);
        // The expected text is printed when the exit code is wrong, to tell which case failed.
        EXPECT_EQ(run.exitCode, 2) << c.says;
        EXPECT_TRUE(Has(run.err, c.says)) << run.err;
        EXPECT_FALSE(Has(run.out + run.err, kMark)) << run.err;
    }
    // None of the refused commands may leave a history.sqlite file in the data folder.
    EXPECT_FALSE(fs::exists(m_folder.Path() / "history.sqlite"));
}

// A serial number the history has no upload of (a typo) names no interlock: its details are not
// shown, forgotten or kept, unless --set is told with --new that the interlock is a new one.
// An archive in the data folder counts before the catalogue has recorded it.
TEST_P(ClientCommand, AnInterlockTheHistoryDoesNotKnowIsRefusedUnlessNew) {
    const QString serial = QStringLiteral("--serial");
    // The typo has 14 characters, a length the usage checks accept. It is refused only because the
    // history has no upload of it, so it exits with 1 rather than 2.
    const QString typo = QStringLiteral("P41A0000001234");
    // Each case gives the arguments, the expected exit code and the stderr fragment. The --new
    // case is a usage error and exits with 2.
    const struct {
        QStringList args;
        int exitCode;
        const char* says;
    } cases[] = {
        {{serial, typo, QStringLiteral("--show")}, 1, "has no upload of P41A0000001234"},
        {{serial, typo, QStringLiteral("--delete")}, 1, "has no upload of P41A0000001234"},
        {{serial, typo, QStringLiteral("--set"), QStringLiteral("driver=Jo")},
         1,
         "check the serial number, or give --new"},
        {{serial, typo, QStringLiteral("--new"), QStringLiteral("--show")},
         2,
         "--new goes with --set"},
        {{serial, QStringLiteral("S1"), QStringLiteral("--show")}, 0, ""},
    };
    for (const auto& c : cases) {
        const ProgramRun run = Client(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args.join(' ').toStdString() << "\n" << run.err;
        EXPECT_TRUE(Has(run.err, c.says)) << run.err;
        // A refused command prints nothing on stdout.
        if (c.exitCode != 0) {
            EXPECT_EQ(run.out, "") << c.says;
        }
    }
    // --new comes after --set here, so the order of these options does not matter; with --new, the
    // unknown serial's details are kept.
    const ProgramRun added = Client({serial, typo, QStringLiteral("--set"),
                                     QStringLiteral("driver=Jo"), QStringLiteral("--new")});
    ASSERT_EQ(added.exitCode, 0) << added.err;
    const ProgramRun shown = Client({serial, typo, QStringLiteral("--show")});
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_TRUE(Has(shown.out, "driver=Jo\n")) << shown.out;
    ASSERT_EQ(Client({serial, typo, QStringLiteral("--delete")}).exitCode, 0);
    // Once its details are deleted, the typo serial still has no upload, so --show is refused
    // again with exit code 1.
    EXPECT_EQ(Client({serial, typo, QStringLiteral("--show")}).exitCode, 1);
}

// The dates are dates: YYYY-MM-DD of a calendar day, fitted no later than today, born between 120
// and 14 years ago. A refused date is not repeated, and nothing is kept.
TEST_P(ClientCommand, DatesMustBePlausibleDays) {
    // The dates are built from today, so the age and future limits hold on whatever day the test
    // runs. For example, today minus 10 years is younger than 14, and today minus 121 years is
    // older than 120.
    const QDate today = QDate::currentDate();
    const struct {
        std::string value;
        int exitCode;
        const char* says;
    } cases[] = {
        {"born=32/13/1984", 2, "the born date must be a day of the calendar, YYYY-MM-DD"},
        {"born=1984-02-30", 2, "the born date must be a day of the calendar"},
        {"born=1984-2-3", 2, "the born date must be a day of the calendar"},
        {"born=" + today.addYears(-10).toString(Qt::ISODate).toStdString(), 2,
         "younger than 14 or older than 120"},
        {"born=" + today.addYears(-121).toString(Qt::ISODate).toStdString(), 2,
         "younger than 14 or older than 120"},
        {"fitted=" + today.addDays(1).toString(Qt::ISODate).toStdString(), 2,
         "the fitted date is in the future"},
        {"fitted=1975-06-01", 2, "the fitted date is before 1980-01-01"},
        {"born=1984-02-29", 0, ""},
        {"fitted=" + today.toString(Qt::ISODate).toStdString(), 0, ""},
        {"born=", 0, ""},
    };
    // Each case is a separate run against S1. The accepted ones are kept, so the leap day
    // 1984-02-29 is stored first and then forgotten by born=.
    for (const auto& c : cases) {
        const ProgramRun run = Client({QStringLiteral("--serial"), QStringLiteral("S1"),
                                       QStringLiteral("--set"), Q(c.value)});
        EXPECT_EQ(run.exitCode, c.exitCode) << c.value << "\n" << run.err;
        EXPECT_TRUE(Has(run.err, c.says)) << run.err;
        // The refused value is the text after the first '='. For born=32/13/1984 it is 32/13/1984,
        // and stderr must not contain it.
        const std::string given = c.value.substr(c.value.find('=') + 1);
        if (c.exitCode != 0) {
            EXPECT_FALSE(Has(run.err, given)) << run.err;
        }
    }
    const ProgramRun shown =
        Client({QStringLiteral("--serial"), QStringLiteral("S1"), QStringLiteral("--show")});
    // Only fitted=today remains: born was last set to empty, and every refusal left the stored
    // fields unchanged.
    EXPECT_EQ(shown.out, "driver=\nlicence=\nvehicle=\nborn=\nfitted=" +
                             today.toString(Qt::ISODate).toStdString() + "\naddress=\nagent=\n");
}

// Runs every ClientCommand test once on SQLite and once on PostgreSQL, naming each instance with
// test::BackendName.
INSTANTIATE_TEST_SUITE_P(History, ClientCommand,
                         ::testing::Values(Backend::Sqlite, Backend::Postgres), test::BackendName);

// Every file and folder name under the folder, recursively.
std::string AllNames(const fs::path& folder) {
    std::string names;
    // Puts the full path of each entry on its own line, so the kMark search covers archives,
    // reports and their folders.
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        names += entry.path().string() + '\n';
    }
    return names;
}

// Runs without --database, so the client, upload and report commands share the history in the data
// folder.
TEST(ClientDetailsInReports, TheFormsAreFilledFromTheHistoryAndNoDetailIsSaidOrNamed) {
    DataFolderFixture folder;
    // The serial has 15 characters, the most a serial may have.
    const std::string serial = "P41B00000000777";
    const std::string driver = std::string(kMark) + " Driver";
    // The vehicle ends in /../.., so a report that put it into a file name would point outside its
    // folder. The value may appear only inside a cell.
    const std::string vehicle = std::string(kMark) + "/../..";
    // --new is needed because the serial has no upload until the simulated interlock below is
    // read.
    ASSERT_EQ(Pelmar41(folder.Path(),
                       {QStringLiteral("client"), QStringLiteral("--serial"), Q(serial),
                        QStringLiteral("--set"), Q("driver=" + driver), QStringLiteral("--set"),
                        Q("vehicle=" + vehicle), QStringLiteral("--new")})
                  .exitCode,
              0);
    // A simulated interlock started with this serial, which the upload command reads through the
    // port it gives.
    test::SimProcess sim({"--count", "40", "--fast", "--serial", serial});
    const ProgramRun upload =
        Pelmar41(folder.Path(), {QStringLiteral("upload"), QStringLiteral("--silence"),
                                 QStringLiteral("1"), QStringLiteral("--port"), Q(sim.Port()),
                                 QStringLiteral("--out"), Q(folder.Path().string())});
    ASSERT_EQ(upload.exitCode, 0) << upload.err;
    EXPECT_FALSE(Has(upload.out + upload.err, kMark));

    const fs::path out = folder.Path() / "reports";
    // Makes every report from the log named after the serial in the data folder, writing them into
    // the reports folder.
    const ProgramRun reports = Pelmar41(
        folder.Path(), {QStringLiteral("report"), QStringLiteral("all"), QStringLiteral("--log"),
                        Q((folder.Path() / (serial + ".txt")).string()), QStringLiteral("--out"),
                        Q(out.string())});
    ASSERT_EQ(reports.exitCode, 0) << reports.err;
    EXPECT_FALSE(Has(reports.out + reports.err, kMark)) << reports.out << reports.err;
    // No file or folder name anywhere under the data folder, the reports included, may hold a
    // detail.
    EXPECT_FALSE(Has(AllNames(folder.Path()), kMark)) << AllNames(folder.Path());

    // The cells on the first sheet where each form must show the driver and the vehicle.
    // Compliance has its own layout, while monthly and cumulative share one.
    const struct {
        const char* report;
        const char* driverCell;
        const char* vehicleCell;
    } forms[] = {{"compliance", "C4", "G5"}, {"monthly", "C5", "K6"}, {"cumulative", "C5", "K6"}};
    for (const auto& form : forms) {
        fs::path workbook;
        // Picks the workbook whose file name contains "-" and the report name. If none matches,
        // workbook stays an empty path.
        for (const auto& entry : fs::directory_iterator(out)) {
            if (Has(entry.path().filename().string(), std::string("-") + form.report)) {
                workbook = entry.path();
            }
        }
        const test::DumpedWorkbook book = test::ReadXlsx(workbook.string());
        ASSERT_TRUE(book.error.empty()) << form.report << ": " << book.error;
        // The exact text, mark included, shows that the driver came from the history into the form
        // unchanged.
        EXPECT_EQ(book.sheets.at(0).Text(form.driverCell), driver) << form.report;
        EXPECT_EQ(book.sheets.at(0).Text(form.vehicleCell), vehicle) << form.report;
    }
}

TEST(ClientDetailsInReports, WithoutAHistoryTheReportMakesNoneAndLeavesTheFieldsBlank) {
    DataFolderFixture folder;
    const fs::path log = folder.Path() / "log.txt";
    // B1's log is written straight to a file; no client command runs, so nothing asks for a
    // history.
    test::WriteFile(log, LogText("B1", {"2025-02-03 08:00:00"}));
    const fs::path workbook = folder.Path() / "compliance.xlsx";
    const ProgramRun run =
        Pelmar41(folder.Path(),
                 {QStringLiteral("report"), QStringLiteral("compliance"), QStringLiteral("--log"),
                  Q(log.string()), QStringLiteral("--out"), Q(workbook.string())});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The report says nothing on stderr, not even about the history it lacks.
    EXPECT_EQ(run.err, "");
    // Making a report must not create history.sqlite.
    EXPECT_FALSE(fs::exists(folder.Path() / "history.sqlite"));
    const test::DumpedWorkbook book = test::ReadXlsx(workbook.string());
    ASSERT_TRUE(book.error.empty()) << book.error;
    // With no details, the compliance form's driver cell C4 holds a single space.
    EXPECT_EQ(book.sheets.at(0).Text("C4"), " ");
}

} // namespace
} // namespace pelmar41
