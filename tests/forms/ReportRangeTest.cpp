// `pelmar41 report all --from --to`: the one-month reports of each month in the range and the
// whole-log reports limited to it, named and footed with the range; wrong ranges are usage errors.
#include "tests/engine/XlsxDump.h"
#include "tests/forms/CliRun.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace pelmar41::test {
namespace {

std::string Event(std::string_view day, std::string_view code) {
    return "Z" + std::string(day) + " 08:15:02 " + std::string(code) + " 0.023mg/L +23.5C\r\n";
}

// Four months, counted by hand: in 2025-02 and 2025-03 four exceptional events (a blow
// violation, a test fail, a bypass and a lockout), two passed tests and one failed one; before
// and after them a test fail, a passed test and a power cut that the range leaves out.
const std::string kLog =
    "A interlock banner\r\nC INTERLOCK S/N: P41A7\r\n" + Event("2025-01-10", "TF") +
    Event("2025-01-11", "PT") + Event("2025-02-03", "BV") + Event("2025-02-04", "TF") +
    Event("2025-02-05", "PT") + Event("2025-03-15", "BP") + Event("2025-03-20", "PT") +
    Event("2025-03-31", "LO") + Event("2025-04-01", "NP");

class ReportRangeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        QFile log(logPath);
        ASSERT_TRUE(log.open(QIODevice::WriteOnly));
        log.write(kLog.data(), static_cast<qint64>(kLog.size()));
    }

    // The files the run left in the out folder.
    QStringList Written() const {
        return QDir(out).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    QTemporaryDir folder;
    const QString logPath = folder.filePath(QStringLiteral("log.txt"));
    const QString out = folder.filePath(QStringLiteral("out"));
};

TEST_F(ReportRangeTest, RangesAndWrongCommandLines) {
    struct Case {
        QStringList range; // the options after `report all --log F --out DIR`
        int exitCode;
        QStringList files;   // written, sorted
        std::string message; // part of standard error
    };
    const auto names = [](std::initializer_list<const char*> parts) {
        QStringList files;
        for (const char* part : parts) {
            files << QStringLiteral("P41A7-%1.xlsx").arg(QLatin1String(part));
        }
        files.sort();
        return files;
    };
    const Case cases[] = {
        {{"--from", "2025-02", "--to", "2025-03"},
         0,
         names({"compliance-2025-02", "compliance-2025-03", "monthly-2025-02", "monthly-2025-03",
                "exceptional-2025-02-to-2025-03", "cumulative-2025-02-to-2025-03"}),
         ""},
        {{"--from", "2025-03"},
         0,
         names({"compliance-2025-03", "compliance-2025-04", "monthly-2025-03", "monthly-2025-04",
                "exceptional-2025-03-to-2025-04", "cumulative-2025-03-to-2025-04"}),
         ""},
        {{"--to", "2025-01"},
         0,
         names({"compliance-2025-01", "monthly-2025-01", "exceptional-2025-01",
                "cumulative-2025-01"}),
         ""},
        {{"--from", "2025-02", "--to", "2025-02"},
         0,
         names({"compliance-2025-02", "monthly-2025-02", "exceptional-2025-02",
                "cumulative-2025-02"}),
         ""},
        {{"--from", "2024-12", "--to", "2025-02"}, 2, {}, "no data for 2024-12"},
        {{"--to", "2025-05"}, 2, {}, "no data for 2025-05; it holds 2025-01 to 2025-04"},
        {{"--from", "2025-03", "--to", "2025-02"}, 2, {}, "--from 2025-03 is after --to 2025-02"},
        {{"--from", "2025-3"}, 2, {}, "--from must be YYYY-MM"},
        {{"--to", "2025-13"}, 2, {}, "--to must be YYYY-MM"},
        {{"--from"}, 2, {}, "\"--from\" wants a value"},
        {{"--month", "2025-02", "--to", "2025-03"}, 2, {}, "--month and --from/--to"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.range.join(' ').toStdString());
        QDir(out).removeRecursively();
        const CliRun run =
            RunCli(QStringList{"report", "all", "--log", logPath, "--out", out} + test.range);
        EXPECT_EQ(run.exitCode, test.exitCode) << run.err;
        EXPECT_EQ(Written(), test.files);
        if (test.exitCode == 0) {
            EXPECT_EQ(run.err, "");
            for (const QString& file : test.files) {
                EXPECT_NE(run.out.find(QDir(out).filePath(file).toStdString() + "\n"),
                          std::string::npos)
                    << run.out;
            }
        } else {
            EXPECT_EQ(run.out, "");
            EXPECT_TRUE(run.err.starts_with("pelmar41:")) << run.err;
            EXPECT_NE(run.err.find(test.message), std::string::npos) << run.err;
        }
    }
    // A single report takes no range.
    const CliRun single = RunCli({"report", "cumulative", "--log", logPath, "--from", "2025-02",
                                  "--out", folder.filePath("c.xlsx")});
    EXPECT_EQ(single.exitCode, 2);
    EXPECT_NE(single.err.find("--from and --to are for report all"), std::string::npos)
        << single.err;
}

// The limited reports hold the range's months and events only, and their footers say the range.
TEST_F(ReportRangeTest, WholeLogReportsAreLimitedToTheRange) {
    const CliRun run = RunCli(
        {"report", "all", "--log", logPath, "--from", "2025-02", "--to", "2025-03", "--out", out});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto read = [this](const char* name) {
        DumpedWorkbook book = ReadXlsx(QDir(out).filePath(QLatin1String(name)).toStdString());
        EXPECT_TRUE(book.error.empty()) << book.error;
        EXPECT_EQ(book.sheets.size(), 1U);
        return book;
    };
    struct Footed {
        const char* file;
        std::string period;
    };
    const Footed footed[] = {
        {"P41A7-exceptional-2025-02-to-2025-03.xlsx", "2025-02 to 2025-03"},
        {"P41A7-cumulative-2025-02-to-2025-03.xlsx", "2025-02 to 2025-03"},
        {"P41A7-compliance-2025-02.xlsx", "2025-02"},
        {"P41A7-compliance-2025-03.xlsx", "2025-03"},
        {"P41A7-monthly-2025-02.xlsx", "2025-02"},
        {"P41A7-monthly-2025-03.xlsx", "2025-03"},
    };
    for (const Footed& report : footed) {
        SCOPED_TRACE(report.file);
        const DumpedWorkbook book = read(report.file);
        ASSERT_FALSE(book.sheets.empty());
        const std::vector<std::string>& footer = book.sheets.front().page.footerParts;
        ASSERT_EQ(footer.size(), 3U);
        EXPECT_EQ(footer[1], "Period: " + report.period);
    }

    // The four exceptional events of February and March, in time order, then nothing.
    const DumpedWorkbook exceptional = read("P41A7-exceptional-2025-02-to-2025-03.xlsx");
    ASSERT_FALSE(exceptional.sheets.empty());
    const DumpedSheet& events = exceptional.sheets.front();
    const std::pair<const char*, const char*> rows[] = {{"2025-02-03", "Blow Violation"},
                                                        {"2025-02-04", "Test fail"},
                                                        {"2025-03-15", "Bypass"},
                                                        {"2025-03-31", "Lockout"}};
    int row = 8;
    for (const auto& [date, type] : rows) {
        EXPECT_EQ(events.Text("A" + std::to_string(row)), date);
        EXPECT_EQ(events.Text("C" + std::to_string(row)), type);
        ++row;
    }
    EXPECT_EQ(events.Text("A" + std::to_string(row)), "");

    // Two month rows, then the range's totals: 2 passed tests, 1 failed one, 1 bypass.
    const DumpedWorkbook cumulative = read("P41A7-cumulative-2025-02-to-2025-03.xlsx");
    ASSERT_FALSE(cumulative.sheets.empty());
    const DumpedSheet& summary = cumulative.sheets.front();
    EXPECT_EQ(summary.Text("A14"), "2025-02");
    EXPECT_EQ(summary.Text("A15"), "2025-03");
    EXPECT_EQ(summary.Text("A16"), "Total:\t");
    EXPECT_EQ(summary.Text("F16"), "2");
    EXPECT_EQ(summary.Text("G16"), "1");
    EXPECT_EQ(summary.Text("N16"), "1");
}

} // namespace
} // namespace pelmar41::test
