// `report exceptional` and `report all` make the exceptional rows again from the log file as the
// workbook is written: the sheet must be the one the window makes of the same log with its rows
// held, cell by cell (read back by openpyxl), and a log changed between the two reads must stop
// the report with the old output untouched.
#include "reports/forms/PeriodTables.h"
#include "reports/forms/ReportCommand.h"
#include "tests/TestFiles.h"
#include "tests/engine/XlsxDump.h"
#include "tests/forms/FormsTestSupport.h"
#include "upload/protocol/DateText.h"
#include "upload/protocol/LogTextReader.h"

#include <QTemporaryDir>
#include <array>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace pelmar41::test {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSerialNo = "P41A00000054321";
const std::string kOldReport = "the report written last week";
// From this many rows on, the form makes them as the workbook is written.
constexpr int kStreamedRows = 8192;
constexpr int kFirstDay = 20089; // 2025-01-01

// A log text as the program saves it, built line by line.
class LogText {
public:
    LogText& Banner() { return Line("A interlock banner"); }
    LogText& Header() { return Line("C" + std::string(16, ' ') + std::string(kSerialNo)); }
    LogText& Event(int day, int second, std::string_view code, std::string_view data) {
        return Line("Z" + DateTimeText(day, second) + " " + std::string(code) + " " +
                    std::string(data));
    }
    // `count` events from the day on, `perDay` a day, a pass test after every three exceptional
    // events (codes repeat every eight); readings and codes vary so that rows differ.
    LogText& Events(int count, int day, int perDay = 40) {
        static constexpr std::array kCodes = {"TF", "BV", "RH", "PT", "OR", "RF", "LO", "PT"};
        for (int i = 0; i < count; ++i) {
            const std::string reading =
                "0." + std::to_string(100 + i % 900) + "mg/L +2" + std::to_string(i % 10) + ".5C";
            Event(day + i / perDay, (i % perDay) * 97, kCodes[static_cast<std::size_t>(i) % 8],
                  reading);
        }
        return *this;
    }
    LogText& Line(const std::string& line) {
        m_text += line + "\r\n";
        return *this;
    }
    const std::string& Text() const { return m_text; }

private:
    std::string m_text;
};

// The exceptional events of LogText::Events: three of every four, after the first three.
constexpr int ExceptionalOf(int events) {
    return events / 8 * 6 + std::min(events % 8, 3) + (events % 8 > 4 ? events % 8 - 4 : 0);
}

// The cells, merges and row heights of two sheets are the same, cell by cell.
void ExpectSameSheet(const DumpedSheet& made, const DumpedSheet& held) {
    EXPECT_EQ(made.merges, held.merges);
    EXPECT_EQ(made.rowHeights, held.rowHeights);
    EXPECT_EQ(made.columnWidths, held.columnWidths);
    ASSERT_EQ(made.cells.size(), held.cells.size());
    int differences = 0;
    for (const auto& [address, cell] : held.cells) {
        const DumpedCell* other = made.Cell(address);
        if (other == nullptr) {
            ADD_FAILURE() << address << " is missing";
            return;
        }
        const auto look = [](const DumpedCell& c) {
            return std::make_tuple(c.value, c.type, c.fontName, c.fontSize, c.bold, c.underline,
                                   c.horizontal, c.vertical, c.wrap, c.top, c.bottom, c.left,
                                   c.right);
        };
        if (look(*other) != look(cell)) {
            ADD_FAILURE() << address << ": \"" << other->value.value_or("") << "\", held: \""
                          << cell.value.value_or("") << "\"";
            if (++differences == 5) {
                return;
            }
        }
    }
}

// The rows below the headings: how many, and the first and the last as "date time type data".
struct RowsSeen {
    int count = 0;
    std::string first;
    std::string last;
};
RowsSeen RowsOf(const DumpedSheet& sheet) {
    RowsSeen rows;
    for (int row = 8; !sheet.Text("A" + std::to_string(row)).empty(); ++row) {
        const std::string r = std::to_string(row);
        const std::string text = sheet.Text("A" + r) + " " + sheet.Text("B" + r) + " " +
                                 sheet.Text("C" + r) + " " + sheet.Text("D" + r);
        rows.first = rows.count == 0 ? text : rows.first;
        rows.last = text;
        ++rows.count;
    }
    return rows;
}

// The window's sheet of the log: its rows held, sorted, written by the same form.
DumpedSheet HeldSheet(const std::string& log, const std::optional<MonthRange>& range = {}) {
    const LogTextContents contents = ReadLogText(log, EventTally::Keep::Reports);
    ReportTables tables = contents.tables;
    if (range) {
        PeriodTables period = LimitToMonths(tables, *range);
        tables.monthlyCounts = std::move(period.monthlyCounts);
        tables.monthDetail = std::move(period.monthDetail);
        tables.exceptionalEvents = std::move(period.exceptionalEvents);
    }
    return BuildAndReadBack(ReportKind::Exceptional, tables, {}, contents.serialNo)->Sheet();
}

struct Folder {
    QTemporaryDir dir;
    fs::path Path() const { return dir.path().toStdString(); }
};

struct RowsCase {
    const char* name;
    std::string log;
    int rows;               // the rows the report lists
    std::string first = {}; // its first row, when the case names it
    std::string last = {};  // its last row, when the case names it
    std::string from = {};  // `report all --from --to` instead of `report exceptional`
    std::string to = {};
};

std::string Named(const testing::TestParamInfo<RowsCase>& info) {
    return info.param.name;
}
void PrintTo(const RowsCase& test, std::ostream* out) {
    *out << test.name;
}

// Events of one second, in the order of the log: not sorted apart by anything else.
std::string OneSecondLog(int events) {
    LogText log;
    log.Banner().Header();
    for (int i = 0; i < events; ++i) {
        log.Event(kFirstDay, 3600, i % 2 == 0 ? "TF" : "BV", "0." + std::to_string(i) + "mg/L");
    }
    return log.Text();
}

// A clock set back: the second half of the events is logged a month earlier than the first.
std::string ClockSetBackLog(int events) {
    LogText log;
    log.Banner().Header().Events(events / 2, kFirstDay + 60).Events(events - events / 2, kFirstDay);
    return log.Text();
}

// Two uploads in one text, from 2026-02-05 on: the one before the last has rows of the same days
// (`before` events, `perDay` a day).
std::string TwoUploadsLog(int before, int perDay, int last) {
    LogText log;
    log.Banner().Header().Events(before, kFirstDay + 400, perDay);
    log.Banner().Header().Events(last, kFirstDay + 400);
    return log.Text();
}

const std::vector<RowsCase> kRowsCases = {
    {"OneUpload", LogText().Banner().Header().Events(40, kFirstDay).Text(), ExceptionalOf(40),
     "2025-01-01 00:00:00 Test fail 0.100mg/L +20.5C",
     "2025-01-01 01:01:26 Lockout 0.138mg/L +28.5C"},
    {"OneUploadStreamed", LogText().Banner().Header().Events(12000, kFirstDay).Text(),
     ExceptionalOf(12000)},
    {"TwoUploadsTheLastCounts", TwoUploadsLog(300, 7, 20), ExceptionalOf(20),
     "2026-02-05 00:00:00 Test fail 0.100mg/L +20.5C"},
    {"TwoUploadsTheLastCountsStreamed", TwoUploadsLog(9000, 31, 11500), ExceptionalOf(11500),
     "2026-02-05 00:00:00 Test fail 0.100mg/L +20.5C"},
    {"ClockSetBack", ClockSetBackLog(60), ExceptionalOf(30) * 2,
     "2025-01-01 00:00:00 Test fail 0.100mg/L +20.5C"},
    {"ClockSetBackStreamedSize", ClockSetBackLog(12000), ExceptionalOf(6000) * 2,
     "2025-01-01 00:00:00 Test fail 0.100mg/L +20.5C"},
    {"OneSecond", OneSecondLog(50), 50, "2025-01-01 01:00:00 Test fail 0.0mg/L",
     "2025-01-01 01:00:00 Blow Violation 0.49mg/L"},
    {"OneSecondStreamed", OneSecondLog(kStreamedRows + 10), kStreamedRows + 10,
     "2025-01-01 01:00:00 Test fail 0.0mg/L", "2025-01-01 01:00:00 Blow Violation 0.8201mg/L"},
    {"NoExceptionalRow",
     LogText()
         .Banner()
         .Header()
         .Event(kFirstDay, 10, "PT", "0.000mg/L")
         .Event(kFirstDay, 20, "PR", "0.001mg/L")
         .Text(),
     0},
    // Lines the tally does not count: an unknown code, a date that is none, a line longer than a
    // cell, an unreadable line; and Latin-1 bytes in a reading.
    {"LinesNotCounted",
     LogText()
         .Banner()
         .Header()
         .Event(kFirstDay, 10, "TF", "0.050mg/L \xb0")
         .Line("Z2025-02-30 08:00:00 TF 0.050mg/L")
         .Event(kFirstDay, 11, "XX", "0.050mg/L")
         .Event(kFirstDay, 12, "BV", std::string(40000, 'x'))
         .Line("garbage")
         .Event(kFirstDay, 13, "RH", "")
         .Text(),
     2, "2025-01-01 00:00:10 Test fail 0.050mg/L \xc2\xb0", "2025-01-01 00:00:13 Remove handset "},
    {"RangeOfMonths", LogText().Banner().Header().Events(16000, kFirstDay, 100).Text(),
     // 100 events a day: March 2025 is events 5,900 to 8,999
     ExceptionalOf(9000) - ExceptionalOf(5900), "2025-03-01 00:00:00 Override 0.600mg/L +20.5C", "",
     "2025-03", "2025-03"},
    {"RangeOfMonthsStreamed", LogText().Banner().Header().Events(40000, kFirstDay, 100).Text(),
     // January to April 2025: the first 12,000 events
     ExceptionalOf(12000), "2025-01-01 00:00:00 Test fail 0.100mg/L +20.5C", "", "2025-01",
     "2025-04"},
};

class ExceptionalRowsFromLogTest : public testing::TestWithParam<RowsCase> {};

TEST_P(ExceptionalRowsFromLogTest, TheSheetIsTheOneOfTheHeldRows) {
    const RowsCase& test = GetParam();
    Folder folder;
    const fs::path log = folder.Path() / "log.txt";
    WriteFile(log, test.log);
    fs::path out = folder.Path() / "report.xlsx";
    std::optional<MonthRange> range;
    if (test.from.empty()) {
        ASSERT_EQ(WriteReportFromLog({ReportKind::Exceptional, log, "", out}, PELMAR41_BIN_DIR), 0);
    } else {
        const fs::path outFolder = folder.Path() / "reports";
        testing::internal::CaptureStdout(); // the paths written
        const int exit = WriteAllReportsFromLog({log, "", outFolder, false, test.from, test.to},
                                                PELMAR41_BIN_DIR);
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(exit, 0);
        out = outFolder /
              (std::string(kSerialNo) + "-exceptional-" + test.from + "-to-" + test.to + ".xlsx");
        if (test.from == test.to) {
            out = outFolder / (std::string(kSerialNo) + "-exceptional-" + test.from + ".xlsx");
        }
        range = MonthRange{*ParseMonthText(test.from), *ParseMonthText(test.to)};
    }
    const DumpedWorkbook book = ReadXlsx(out);
    ASSERT_TRUE(book.error.empty()) << book.error;
    ASSERT_FALSE(book.sheets.empty());
    const DumpedSheet& made = book.sheets.front();
    const RowsSeen rows = RowsOf(made);
    EXPECT_EQ(rows.count, test.rows);
    if (!test.first.empty()) {
        EXPECT_EQ(rows.first, test.first);
    }
    if (!test.last.empty()) {
        EXPECT_EQ(rows.last, test.last);
    }
    ExpectSameSheet(made, HeldSheet(test.log, range));
}

INSTANTIATE_TEST_SUITE_P(Logs, ExceptionalRowsFromLogTest, testing::ValuesIn(kRowsCases), Named);

// A change made to the log after its first read (from the client lookup, which the command asks
// once the log is counted).
struct ChangeCase {
    const char* name;
    std::string log;
    std::function<void(std::string& bytes)> change;
    bool all = false; // `report all` instead of `report exceptional`
};

std::string ChangeName(const testing::TestParamInfo<ChangeCase>& info) {
    return info.param.name;
}
void PrintTo(const ChangeCase& test, std::ostream* out) {
    *out << test.name;
}

// Puts a different digit in place of the last "0.1" reading's first decimal: the same size, the
// same rows, one text changed.
void ChangeLastReading(std::string& bytes) {
    const std::size_t at = bytes.rfind("mg/L");
    ASSERT_NE(at, std::string::npos);
    bytes[at - 1] = bytes[at - 1] == '7' ? '8' : '7';
}

const std::vector<ChangeCase> kChangeCases = {
    {"AReadingOfASmallLog", LogText().Banner().Header().Events(40, kFirstDay).Text(),
     ChangeLastReading},
    {"TheLastReadingOfAStreamedLog", LogText().Banner().Header().Events(12000, kFirstDay).Text(),
     ChangeLastReading},
    {"ByteBeforeTheLastUpload",
     LogText()
         .Banner()
         .Header()
         .Events(100, kFirstDay)
         .Banner()
         .Header()
         .Events(12000, kFirstDay)
         .Text(),
     [](std::string& bytes) { bytes[bytes.find("mg/L") - 1] ^= 1; }},
    {"CutShort", LogText().Banner().Header().Events(12000, kFirstDay).Text(),
     [](std::string& bytes) { bytes.resize(bytes.size() / 2); }},
    {"ARowAdded", LogText().Banner().Header().Events(12000, kFirstDay).Text(),
     [](std::string& bytes) { bytes += "Z2025-10-27 23:00:00 TF 0.500mg/L\r\n"; }},
    // The last line is the last exceptional row.
    {"ARowGone", LogText().Banner().Header().Events(39, kFirstDay).Text(),
     [](std::string& bytes) { bytes.resize(bytes.rfind("Z")); }},
    {"ClockSetBack", ClockSetBackLog(12000), ChangeLastReading},
    {"ReportAll", LogText().Banner().Header().Events(12000, kFirstDay).Text(), ChangeLastReading,
     true},
};

class LogChangedTest : public testing::TestWithParam<ChangeCase> {};

TEST_P(LogChangedTest, NothingIsWrittenAndTheOldReportStays) {
    const ChangeCase& test = GetParam();
    Folder folder;
    const fs::path log = folder.Path() / "log.txt";
    WriteFile(log, test.log);
    const fs::path outFolder = folder.Path() / "reports";
    fs::create_directories(outFolder);
    const fs::path out =
        test.all ? outFolder / (std::string(kSerialNo) + "-exceptional-2025-01-to-2025-10.xlsx")
                 : outFolder / "x.xlsx";
    WriteFile(out, kOldReport);
    bool changed = false;
    const ClientLookup changeTheLog = [&](const std::string& serialNo) {
        EXPECT_EQ(serialNo, kSerialNo);
        std::string bytes = ReadFile(log);
        test.change(bytes);
        WriteFile(log, bytes);
        changed = true;
        return ClientDetails{};
    };
    testing::internal::CaptureStderr();
    const int exit = test.all
                         ? WriteAllReportsFromLog({log, "", outFolder, false, "", "", changeTheLog},
                                                  PELMAR41_BIN_DIR)
                         : WriteReportFromLog({ReportKind::Exceptional, log, "", out, changeTheLog},
                                              PELMAR41_BIN_DIR);
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(changed);
    EXPECT_EQ(exit, 1);
    EXPECT_NE(said.find("\"" + log.native() + "\" changed while the report was made from it"),
              std::string::npos)
        << said;
    EXPECT_TRUE(ReadFile(out) == kOldReport) << "the old report was replaced";
    EXPECT_EQ(FileNames(outFolder), std::vector<std::string>{out.filename().native()});
}

INSTANTIATE_TEST_SUITE_P(Logs, LogChangedTest, testing::ValuesIn(kChangeCases), ChangeName);

} // namespace
} // namespace pelmar41::test
