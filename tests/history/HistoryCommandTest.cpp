// `pelmar41 history` and `pelmar41 upload` as programs: the list on a data folder met for the
// first time, its CSV, rebuild after the catalogue is lost, an edited archive, the database URL,
// and each upload recorded with its one line on standard error.
#include "history/catalogue/HistoryDatabase.h"
#include "history/catalogue/UploadHistory.h"
#include "history/catalogue/UploadRecording.h"
#include "tests/TestFiles.h"
#include "tests/history/HistoryFixture.h"
#include "tests/history/PgServer.h"
#include "tests/history/ProgramRun.h"
#include "tests/upload/SimProcess.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace pelmar41 {
namespace {

namespace fs = std::filesystem;
using test::DataFolderFixture;
using test::LogText;

using test::Has;
using test::Pelmar41;
using test::ProgramRun;

class HistoryCommand : public ::testing::Test {
protected:
    void SetUp() override {
        m_old = m_folder.Archive("H1", 0, LogText("H1", {"2025-01-01 08:00:00"}));
        m_new = m_folder.Archive("H1", 60,
                                 LogText("H1", {"2025-01-01 08:00:00", "2025-01-05 17:45:00"}));
        m_other = m_folder.Archive("K2", 30, LogText("K2", {}));
    }
    DataFolderFixture m_folder;
    std::string m_old, m_new, m_other;
};

TEST_F(HistoryCommand, TheFirstListFillsTheCatalogueWithProgressAndListsNewestFirst) {
    const ProgramRun all = Pelmar41(m_folder.Path(), {QStringLiteral("history")});
    ASSERT_EQ(all.exitCode, 0) << all.err;
    EXPECT_TRUE(Has(all.err, "recording archives in the history: 3 of 3")) << all.err;
    EXPECT_TRUE(fs::exists(m_folder.Path() / "history.sqlite"));
    const std::size_t header = all.out.find("Serial number  Uploaded");
    const std::size_t newer = all.out.find(m_new), older = all.out.find(m_old);
    EXPECT_EQ(header, 0u) << all.out;
    EXPECT_LT(newer, older);
    EXPECT_TRUE(Has(all.out, "2025-01-01 08:00:00 - 2025-01-05 17:45:00")) << all.out;
    EXPECT_TRUE(Has(all.out, m_other));

    const ProgramRun one =
        Pelmar41(m_folder.Path(),
                 {QStringLiteral("history"), QStringLiteral("--serial"), QStringLiteral("K2")});
    EXPECT_EQ(one.exitCode, 0);
    EXPECT_EQ(one.err, ""); // nothing left to record
    EXPECT_TRUE(Has(one.out, m_other));
    EXPECT_FALSE(Has(one.out, m_old));

    const fs::path csv = m_folder.Path() / "list.csv";
    const ProgramRun written =
        Pelmar41(m_folder.Path(), {QStringLiteral("history"), QStringLiteral("--csv"),
                                   QString::fromStdString(csv.string())});
    EXPECT_EQ(written.exitCode, 0) << written.err;
    const std::string text = test::ReadFile(csv);
    EXPECT_EQ(
        text.rfind("Serial number,Uploaded,Records,Period,Ended,Comparison,Archive,Integrity\r\n",
                   0),
        0u)
        << text;
    EXPECT_TRUE(Has(text, "H1,")) << text;
}

// What the catalogue holds is UTF-8 (a database's text): the list as CSV keeps it as it is,
// never encoded a second time.
TEST_F(HistoryCommand, TheListAsCsvKeepsTheCataloguesTextAsItIs) {
    ASSERT_EQ(Pelmar41(m_folder.Path(), {QStringLiteral("history")}).exitCode, 0);
    const std::string mark = "ge\xC3\xA4ndert \xC2\xAB Zur\xC3\xBC"
                             "ck \xC2\xBB";
    {
        HistoryDatabase db(SqliteLocation{m_folder.Path() / "history.sqlite"});
        ASSERT_TRUE(db.ok()) << db.error();
        ASSERT_TRUE(db.MarkIntegrity(m_old, mark)) << db.error();
    }
    const ProgramRun written = Pelmar41(
        m_folder.Path(), {QStringLiteral("history"), QStringLiteral("--csv"), QStringLiteral("-")});
    ASSERT_EQ(written.exitCode, 0) << written.err;
    EXPECT_TRUE(Has(written.out, mark)) << written.out;
}

// A serial number the history has no upload of is said (a typo is no empty list), and no CSV is
// written for it.
TEST_F(HistoryCommand, AnUnknownSerialNumberIsSaid) {
    const fs::path csv = m_folder.Path() / "nosuch.csv";
    for (const QStringList& extra :
         {QStringList{}, QStringList{QStringLiteral("--csv"), QString::fromStdString(csv)}}) {
        const ProgramRun run = Pelmar41(m_folder.Path(), QStringList{QStringLiteral("history"),
                                                                     QStringLiteral("--serial"),
                                                                     QStringLiteral("nosuch")} +
                                                             extra);
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(Has(run.err, "has no upload of nosuch (pelmar41 history lists every upload)"))
            << run.err;
        EXPECT_FALSE(fs::exists(csv));
    }
}

TEST_F(HistoryCommand, RebuildMakesTheLostCatalogueAgainAndReportsAnEditedArchive) {
    ASSERT_EQ(Pelmar41(m_folder.Path(), {QStringLiteral("history")}).exitCode, 0);
    fs::remove(m_folder.Path() / "history.sqlite");
    const ProgramRun rebuilt =
        Pelmar41(m_folder.Path(), {QStringLiteral("history"), QStringLiteral("rebuild")});
    EXPECT_EQ(rebuilt.exitCode, 0) << rebuilt.err;
    EXPECT_TRUE(Has(rebuilt.err, "3 archives recorded")) << rebuilt.err;

    const fs::path edited = m_folder.Path() / m_old;
    const std::string original = test::ReadFile(edited);
    ::chmod(edited.c_str(), 0644);
    test::WriteFile(edited, LogText("H1", {"2025-01-01 08:00:01"}));
    const ProgramRun checked =
        Pelmar41(m_folder.Path(), {QStringLiteral("history"), QStringLiteral("rebuild")});
    EXPECT_EQ(checked.exitCode, 1);
    EXPECT_TRUE(Has(checked.err, "The archive " + m_old + " was changed after it was recorded"))
        << checked.err;
    EXPECT_TRUE(Has(checked.err, "1 archive or pack no longer matches what was recorded"))
        << checked.err;
    // Marked in the list until it is dealt with.
    const ProgramRun marked = Pelmar41(m_folder.Path(), {QStringLiteral("history")});
    EXPECT_EQ(marked.exitCode, 0) << marked.err;
    EXPECT_TRUE(Has(marked.out, m_old + "  archive changed")) << marked.out;
    test::WriteFile(edited, original); // the archive restored from a copy
    const ProgramRun restored =
        Pelmar41(m_folder.Path(), {QStringLiteral("history"), QStringLiteral("rebuild")});
    EXPECT_EQ(restored.exitCode, 0) << restored.err;
    const ProgramRun clean = Pelmar41(m_folder.Path(), {QStringLiteral("history")});
    EXPECT_FALSE(Has(clean.out, "archive changed")) << clean.out;
}

// A visit pack the history could not record when it was made (the database locked) is recorded
// from its manifest the next time the history records archives.
TEST_F(HistoryCommand, APackNotRecordedWhenItWasMadeIsRecordedLater) {
    const fs::path pack = m_folder.Path() / "H1" / "visits" / "2025-05-02-1030";
    fs::create_directories(pack);
    test::WriteFile(pack / "manifest.json",
                    "{\"serial_no\": \"H1\", \"visit_time\": \"2025-05-02T10:30:00\",\n"
                    " \"upload_archive\": \"" +
                        m_new + "\", \"files\": []}\n");
    ASSERT_EQ(Pelmar41(m_folder.Path(), {QStringLiteral("history")}).exitCode, 0);
    UploadHistory history(SqliteLocation{m_folder.Path() / "history.sqlite"}, m_folder.Path());
    const auto packs = history.VisitPacks("H1");
    ASSERT_TRUE(packs) << history.error();
    ASSERT_EQ(packs->size(), 1u);
    EXPECT_EQ((*packs)[0].packPath, "H1/visits/2025-05-02-1030");
    EXPECT_EQ((*packs)[0].archivePath, m_new);
    EXPECT_EQ((*packs)[0].manifestSha256.size(), 64u);
}

TEST_F(HistoryCommand, UsageErrorsAndAPasswordInTheUrl) {
    const struct {
        QStringList args;
        const char* says;
    } cases[] = {
        {{QStringLiteral("history"), QStringLiteral("--bogus")}, "unknown argument: --bogus"},
        {{QStringLiteral("history"), QStringLiteral("--serial")}, "--serial needs a value"},
        {{QStringLiteral("history"), QStringLiteral("rebuild"), QStringLiteral("--csv"),
          QStringLiteral("x")},
         "--csv belongs to the list"},
        {{QStringLiteral("history"), QStringLiteral("compare"), QStringLiteral("a")},
         "needs two archives"},
        {{QStringLiteral("history"), QStringLiteral("--csv"),
          QString::fromStdString((m_folder.Path() / "history.sqlite").string())},
         "it is the history's catalogue"},
        {{QStringLiteral("history"), QStringLiteral("--csv"),
          QString::fromStdString((m_folder.Path() / m_old).string())},
         "it is an upload's archive"},
        {{QStringLiteral("history"), QStringLiteral("--database"),
          QStringLiteral("postgresql://agent:hunter2@db.example.net/history")},
         "must not hold a password"},
    };
    for (const auto& c : cases) {
        const ProgramRun run = Pelmar41(m_folder.Path(), c.args);
        EXPECT_EQ(run.exitCode, 2) << c.says;
        EXPECT_TRUE(Has(run.err, c.says)) << run.err;
        EXPECT_FALSE(Has(run.err, "hunter2"));
    }
    EXPECT_EQ(test::ReadFile(m_folder.Path() / m_old), LogText("H1", {"2025-01-01 08:00:00"}));
}

TEST_F(HistoryCommand, TheDatabaseOptionUsesPostgres) {
    test::PgServer& server = test::PgServer::Shared();
    ASSERT_EQ(server.problem(), "");
    const QString url = QString::fromStdString(server.NewDatabase("t_cli"));
    const ProgramRun rebuilt =
        Pelmar41(m_folder.Path(), {QStringLiteral("history"), QStringLiteral("rebuild"),
                                   QStringLiteral("--database"), url});
    EXPECT_EQ(rebuilt.exitCode, 0) << rebuilt.err;
    EXPECT_FALSE(fs::exists(m_folder.Path() / "history.sqlite"));
    const ProgramRun listed =
        Pelmar41(m_folder.Path(), {QStringLiteral("history"), QStringLiteral("--database"), url});
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_TRUE(Has(listed.out, m_new)) << listed.out;
}

TEST(UploadRecording, EachUploadIsRecordedAndSaysHowItComparesOnStandardError) {
    DataFolderFixture folder;
    const fs::path out = folder.Path() / "out";
    std::string lines[2];
    for (std::string& line : lines) {
        test::SimProcess sim({"--count", "12", "--fast", "--serial", "P41B00000000321"});
        const ProgramRun run =
            Pelmar41(folder.Path(),
                     {QStringLiteral("upload"), QStringLiteral("--silence"), QStringLiteral("1"),
                      QStringLiteral("--port"), QString::fromStdString(sim.Port()),
                      QStringLiteral("--out"), QString::fromStdString(out.string())});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        line = run.err;
    }
    EXPECT_TRUE(Has(lines[0], "pelmar41: First upload of this interlock in the history.\n"))
        << lines[0];
    EXPECT_TRUE(Has(lines[1], "pelmar41: Since the upload of ")) << lines[1];
    // The simulator sent the same log twice: the comparison finds it whole.
    EXPECT_TRUE(Has(lines[1], ": 0 new records; nothing missing or changed.\n")) << lines[1];
    UploadHistory history(SqliteLocation{out / "history.sqlite"}, out);
    const auto uploads = history.Uploads("P41B00000000321");
    ASSERT_TRUE(uploads) << history.error();
    ASSERT_EQ(uploads->size(), 2u);
    EXPECT_EQ(uploads->front().records, 12);
    EXPECT_EQ(uploads->front().ended, "finished");
    EXPECT_EQ(uploads->front().units, "%, C");
    EXPECT_TRUE(Has(uploads->front().port, "COM1")) << uploads->front().port;
    EXPECT_EQ(uploads->front().login, LoginName());
}

// `pelmar41 review` of a log the history knows shows the comparison with the interlock's previous
// upload among the findings; of a log it does not know, nothing about a comparison.
class ReviewWithHistory : public ::testing::Test {
protected:
    void SetUp() override {
        m_old = m_folder.Archive(
            "R1", 0,
            LogText("R1", {"2025-01-01 08:00:00", "2025-01-02 08:00:00", "2025-01-03 08:00:00"}));
        m_new = m_folder.Archive(
            "R1", 60,
            LogText("R1", {"2025-01-01 08:00:00", "2025-01-03 08:00:00", "2025-01-04 08:00:00"}));
    }
    ProgramRun Review(const fs::path& log) {
        return Pelmar41(m_folder.Path(), {QStringLiteral("review"), QStringLiteral("--log"),
                                          QString::fromStdString(log.string())});
    }
    DataFolderFixture m_folder;
    std::string m_old, m_new;
};

TEST_F(ReviewWithHistory, ACataloguedArchiveShowsTheRecordMissingSinceTheLastUpload) {
    ASSERT_EQ(Pelmar41(m_folder.Path(), {QStringLiteral("history")}).exitCode, 0);
    // Known by its path in the data folder, and a copy elsewhere by its SHA-256.
    DataFolderFixture elsewhere;
    const fs::path copy = elsewhere.Path() / "copy.txt";
    fs::copy_file(m_folder.Path() / m_new, copy);
    for (const fs::path& log : {m_folder.Path() / m_new, copy}) {
        const ProgramRun run = Review(log);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::size_t findings = run.out.find("Integrity findings");
        const std::size_t compared =
            run.out.find("Compared with the previous upload in the history (" + m_old + "):");
        ASSERT_NE(compared, std::string::npos) << log << "\n" << run.out;
        EXPECT_LT(findings, compared);
        EXPECT_TRUE(Has(run.out, "! Since the upload of 2025-11-03: 1 new record; 1 record of "
                                 "that upload is missing.\n"))
            << run.out;
        // The item with its record numbers and lines in both uploads.
        EXPECT_TRUE(Has(run.out, "! Missing: 1 record of the previous upload (record 2, line 4)"))
            << run.out;
        EXPECT_TRUE(Has(run.out, "  New since the previous upload: 1 record (record 3, line 5)"))
            << run.out;
    }
}

TEST_F(ReviewWithHistory, ALogTheHistoryDoesNotKnowShowsNoComparison) {
    DataFolderFixture elsewhere;
    const fs::path other = elsewhere.Path() / "other.txt";
    test::WriteFile(other, LogText("R1", {"2025-01-01 08:00:00"}));
    // Without a catalogue (a review makes none) even an archive is unknown; with one, a log that
    // is none of its archives.
    const struct {
        bool catalogued;
        fs::path log;
    } cases[] = {{false, m_folder.Path() / m_new}, {false, other}, {true, other}};
    for (const auto& [catalogued, log] : cases) {
        if (catalogued) {
            ASSERT_EQ(Pelmar41(m_folder.Path(), {QStringLiteral("history")}).exitCode, 0);
        }
        const ProgramRun run = Review(log);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_TRUE(Has(run.out, "Integrity findings")) << run.out;
        EXPECT_FALSE(Has(run.out + run.err, "ompar")) << log << "\n" << run.out << run.err;
        EXPECT_EQ(fs::exists(m_folder.Path() / "history.sqlite"), catalogued);
    }
}

// An archive edited after it was catalogued is said, whether it is the log under review or the
// upload it is compared with.
TEST_F(ReviewWithHistory, AnArchiveChangedAfterItWasRecordedIsSaid) {
    ASSERT_EQ(Pelmar41(m_folder.Path(), {QStringLiteral("history")}).exitCode, 0);
    const fs::path old = m_folder.Path() / m_old;
    fs::permissions(old, fs::perms::owner_write, fs::perm_options::add);
    test::WriteFile(old, LogText("R1", {"2025-01-01 08:00:00", "2025-01-03 08:00:00"}));
    const struct {
        fs::path log;
        std::string says;
    } cases[] = {
        {old, "! This log is the archive " + m_old +
                  ", which was changed after it was recorded in the history.\n"},
        {m_folder.Path() / m_new, "! The archive of the upload of 2025-11-03 (" + m_old +
                                      ") was changed after it was recorded in the history.\n"},
    };
    for (const auto& [log, says] : cases) {
        const ProgramRun run = Review(log);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_TRUE(Has(run.out, says)) << run.out;
    }
}

TEST_F(ReviewWithHistory, ACatalogueThatCannotBeOpenedDoesNotStopTheReview) {
    // The settings name a PostgreSQL server that is not there (no socket in that folder).
    const fs::path settings = m_folder.Path() / ".config" /
                              "\u5e94\u7528\u7a0b\u5e8f\u5411\u5bfc\u751f\u6210\u7684\u672c"
                              "\u5730\u5e94\u7528\u7a0b\u5e8f" /
                              "Tavrin.conf";
    fs::create_directories(settings.parent_path());
    test::WriteFile(settings, "[History]\nDatabase=postgresql://agent@/interlocks?host=" +
                                  (m_folder.Path() / "no-server").string() + "\n");
    const ProgramRun run = Review(m_folder.Path() / m_new);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(Has(run.out, "Integrity findings")) << run.out;
    EXPECT_TRUE(Has(run.out, "The comparison with the previous upload in the history was not "
                             "made: "))
        << run.out;
}

} // namespace
} // namespace pelmar41

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
