// `pelmar41 history --due` and `--set-interval` as programs, on a data folder whose uploads were
// all made on 2025-11-03: the list as of a given day (overdue first, due today, --within), with
// the driver's name and "never visited"; the interval set, refused out of range and taken away;
// the list as CSV read back.
#include "history/catalogue/HistoryDatabase.h"
#include "tests/TestFiles.h"
#include "tests/history/HistoryFixture.h"
#include "tests/history/ProgramRun.h"

#include <gtest/gtest.h>

namespace pelmar41 {
namespace {

namespace fs = std::filesystem;
using test::Has;
using test::LogText;
using test::Pelmar41;
using test::ProgramRun;

class DueCommand : public ::testing::Test {
protected:
    void SetUp() override {
        m_h1 = m_folder.Archive("H1", 0, LogText("H1", {"2025-01-01 08:00:00"}));
        m_k2 = m_folder.Archive("K2", 30, LogText("K2", {}));
        m_folder.Archive("M3", 40, LogText("M3", {}));
        ASSERT_EQ(History({}).exitCode, 0); // the catalogue made from the archives
        HistoryDatabase db(SqliteLocation{m_folder.Path() / "history.sqlite"});
        ASSERT_TRUE(
            db.AddVisitPack({m_k2, "K2/visits/2025-11-20-1200", "m", "2025-11-20T12:00:00Z"}))
            << db.error();
        ClientDetails details;
        details[ClientField::Driver] = "Anna O'Brien";
        ASSERT_TRUE(db.SaveClientDetails("H1", details)) << db.error();
    }
    ProgramRun History(const QStringList& args) {
        return Pelmar41(m_folder.Path(), QStringList{QStringLiteral("history")} + args);
    }
    // The serial numbers of the list's lines, in order.
    static std::vector<std::string> Listed(const std::string& out) {
        std::vector<std::string> serials;
        std::size_t line = out.find('\n');
        while (line != std::string::npos && line + 1 < out.size()) {
            const std::size_t end = out.find('\n', line + 1);
            const std::string text = out.substr(line + 1, end - line - 1);
            serials.push_back(text.substr(0, text.find(' ')));
            line = end;
        }
        return serials;
    }
    test::DataFolderFixture m_folder;
    std::string m_h1, m_k2;
};

TEST_F(DueCommand, ListsTheOverdueFirstThenThoseDueWithinTheDaysAsked) {
    const ProgramRun set = History({"--set-interval", "H1", "10"});
    ASSERT_EQ(set.exitCode, 0) << set.err;
    EXPECT_TRUE(Has(set.err, "the service interval of H1 is 10 days")) << set.err;

    // H1 due 2025-11-13 (10 days after its first upload), M3 2025-12-03 (30 days, never
    // visited), K2 2025-12-20 (30 days after its visit).
    const ProgramRun week = History({"--due", "--as-of", "2025-12-03"});
    ASSERT_EQ(week.exitCode, 0) << week.err;
    EXPECT_EQ(week.out.rfind("Serial number  Driver", 0), 0u) << week.out;
    EXPECT_EQ(Listed(week.out), (std::vector<std::string>{"H1", "M3"})) << week.out;
    EXPECT_TRUE(Has(week.out, "Anna O'Brien")) << week.out;
    EXPECT_TRUE(Has(week.out, "overdue by 20 days")) << week.out;
    EXPECT_TRUE(Has(week.out, "never visited")) << week.out;
    EXPECT_TRUE(Has(week.out, "due today")) << week.out;

    struct WithinCase {
        const char* within;
        std::vector<std::string> listed;
    };
    for (const WithinCase& c : {WithinCase{"0", {"H1", "M3"}}, WithinCase{"16", {"H1", "M3"}},
                                WithinCase{"17", {"H1", "M3", "K2"}}}) {
        const ProgramRun run = History({"--due", "--as-of", "2025-12-03", "--within", c.within});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(Listed(run.out), c.listed) << "--within " << c.within << "\n" << run.out;
    }

    // Back to the default: H1 is then due with M3, today; ties go by serial number.
    ASSERT_EQ(History({"--set-interval", "H1", "default"}).exitCode, 0);
    const ProgramRun back = History({"--due", "--as-of", "2025-12-03", "--within", "0"});
    EXPECT_EQ(Listed(back.out), (std::vector<std::string>{"H1", "M3"})) << back.out;
    EXPECT_FALSE(Has(back.out, "overdue")) << back.out;

    const ProgramRun none = History({"--due", "--as-of", "2025-11-05"});
    EXPECT_EQ(none.exitCode, 0) << none.err;
    EXPECT_TRUE(Has(none.err, "no interlock is overdue or due within 7 days of 2025-11-05"))
        << none.err;
    EXPECT_TRUE(Listed(none.out).empty()) << none.out;
}

TEST_F(DueCommand, TheDueListAsCsvReadsBack) {
    const fs::path csv = m_folder.Path() / "due.csv";
    const ProgramRun run = History({"--due", "--as-of", "2025-12-03", "--within", "30", "--csv",
                                    QString::fromStdString(csv.string())});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(test::ReadFile(csv), "Serial number,Driver,Last visit,Interval (days),Due,State\r\n"
                                   "H1,Anna O'Brien,never visited,30,2025-12-03,due today\r\n"
                                   "M3,,never visited,30,2025-12-03,due today\r\n"
                                   "K2,,2025-11-20,30,2025-12-20,due in 17 days\r\n");
}

// Out-of-range days, an unknown interlock and options out of place are refused; nothing is set.
TEST_F(DueCommand, RefusesWhatItCannotDo) {
    struct Refusal {
        QStringList args;
        int exitCode;
        const char* said;
    };
    const std::vector<Refusal> refusals = {
        {{"--set-interval", "H1", "0"}, 2, "1 to 3650 days"},
        {{"--set-interval", "H1", "3651"}, 2, "1 to 3650 days"},
        {{"--set-interval", "H1", "10x"}, 2, "1 to 3650 days"},
        {{"--set-interval", "H1"}, 2, "needs a serial number and a number of days"},
        {{"--set-interval", "NOPE", "10"}, 1, "has no upload of NOPE"},
        {{"--due", "--within", "-1"}, 2, "--within takes a number of days"},
        {{"--due", "--within", "3651"}, 2, "--within takes a number of days"},
        {{"--due", "--as-of", "2025-02-30"}, 2, "--as-of takes a date"},
        {{"--within", "5"}, 2, "--within belongs to --due"},
        {{"--due", "--serial", "H1"}, 2, "--serial belongs to"},
        {{"--due", "--set-interval", "H1", "5"}, 2, "cannot go with due"},
    };
    for (const Refusal& refusal : refusals) {
        const ProgramRun run = History(refusal.args);
        EXPECT_EQ(run.exitCode, refusal.exitCode) << refusal.args.join(' ').toStdString();
        EXPECT_TRUE(Has(run.err, refusal.said)) << run.err;
    }
    // H1 kept the default.
    const ProgramRun due = History({"--due", "--as-of", "2025-12-03", "--within", "0"});
    EXPECT_FALSE(Has(due.out, "overdue")) << due.out;
}

} // namespace
} // namespace pelmar41
