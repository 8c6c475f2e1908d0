/*
 * Checks the review model built from a log text: month tallies, readings, the weekday-hour grid of
 * failed tests, the event table's filters, cells, sorting and CSV output, and the text summary.
 * Each test builds a model through ReviewOf, mostly from MixedLog, whose records sit on known log
 * lines, and compares the model with figures counted by hand. GroupIndex turns a group's name into
 * the index a filter takes, and Lines turns table rows into their log line numbers. The CSV is
 * read back by Python's csv module, so its quoting, encoding and line endings are checked by a
 * separate reader.
 */
#include "ReviewLog.h"
#include "RunPython.h"
#include "review/model/EventTable.h"
#include "review/model/ReviewText.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace pelmar41 {
namespace {

using namespace review;
using test::EventLine;
using test::LogText;
using test::MixedLog;
using test::ReviewOf;

TEST(ReviewModel, MonthRowsCountEachMonthsEvents) {
    const ReviewModel model = ReviewOf(MixedLog());
    struct ExpectedRow {
        std::string month;
        // Test fail, Retest fail, refusal_retest, Nopower, Remove handset, Bypass, Lockout.
        std::array<std::int32_t, kMonthSeries.size()> nonCompliant;
        // Counts tests and retests, passed or failed. January has 4 (two TF, RF, PR), and its
        // refused retest RR is not among them. March has 1 (PT).
        std::int32_t tests;
    };
    // By hand: January's two failed tests, a failed retest, a refused retest and a passed one;
    // February lies between with nothing; March's passed test and one of each other event.
    const ExpectedRow expected[] = {
        {"2025-01", {2, 1, 1, 0, 0, 0, 0}, 4},
        {"2025-02", {0, 0, 0, 0, 0, 0, 0}, 0},
        {"2025-03", {0, 0, 0, 1, 1, 1, 1}, 1},
    };
    ASSERT_EQ(model.months.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(model.months[i].month, expected[i].month);
        EXPECT_EQ(model.months[i].nonCompliant, expected[i].nonCompliant) << expected[i].month;
        EXPECT_EQ(model.months[i].tests, expected[i].tests) << expected[i].month;
    }
    // Override is not one of the month series, yet totals still counts it: MixedLog has one such
    // record.
    EXPECT_EQ(model.totals[Index(Label::Override)], 1);
}

TEST(ReviewModel, ReadingsAndTheWeekdayHourGridOfFailedTests) {
    const ReviewModel model = ReviewOf(MixedLog());
    EXPECT_EQ(model.readingUnit, "mg/L");
    std::vector<std::pair<std::int32_t, bool>> readings;
    for (const ReadingPoint& point : model.readings) {
        readings.emplace_back(point.reading, point.failed);
    }
    // Only tests and retests give readings, in log order. Readings are held as whole thousandths
    // of the unit, so 0.120 becomes 120. TF and RF are marked failed and PR and PT passed; the
    // refused RR has no entry.
    EXPECT_EQ(readings, (std::vector<std::pair<std::int32_t, bool>>{
                            {120, true}, {90, true}, {0, false}, {200, true}, {10, false}}));
    // 20094 days after 1970-01-01 is 2025-01-06. Adding 22:10 gives the first record's time in
    // seconds, counted with no time zone offset.
    EXPECT_EQ(model.readings[0].time, (std::int64_t{20094} * 86400) + 22 * 3600 + 10 * 60);

    std::int32_t sum = 0;
    for (const auto& day : model.failedByWeekdayHour) {
        for (const std::int32_t count : day) {
            sum += count;
        }
    }
    // The grid holds the three failed records only: TF and RF on Monday in hour 22, and TF on
    // Friday in hour 23. Row 0 is Monday, row 4 Friday, and the column is the hour.
    EXPECT_EQ(sum, 3);
    EXPECT_EQ(model.failedByWeekdayHour[0][22], 2); // Monday 22:00-22:59
    EXPECT_EQ(model.failedByWeekdayHour[4][23], 1); // Friday 23:00-23:59
}

TEST(ReviewModel, ReadingUnitIsTheReadingsEvenWhenTheFirstLineShowsReplacedBytes) {
    // A line with a replaced byte is kept whole (record text and all); its reading still counts.
    const ReviewModel model = ReviewOf(LogText({
        EventLine("2025-01-06 22:10:00", "TF", "0.120mg/L +2?.5C"),
        EventLine("2025-01-06 22:20:00", "TF", "0.090mg/L +23.5C"),
    }));
    // The replaced byte in the first record's temperature does not cost it its reading: both
    // readings count, and the unit still comes from the readings.
    ASSERT_EQ(model.readings.size(), 2U);
    EXPECT_EQ(model.readings[0].reading, 120);
    EXPECT_EQ(model.readingUnit, "mg/L");
}

// Searches TypeGroups by name. A missing name adds a test failure and returns 0, the index that
// the first filter case shows selects every event, so the test runs on and reports a mismatch too.
std::size_t GroupIndex(std::string_view name) {
    const auto& groups = TypeGroups();
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (groups[i].name == name) {
            return i;
        }
    }
    ADD_FAILURE() << "no group " << name;
    return 0;
}

// Reads each row's Line cell, so the expected values are log line numbers written as text.
std::vector<std::string> Lines(const ReviewModel& model, const std::vector<std::uint32_t>& rows) {
    std::vector<std::string> lines;
    for (const std::uint32_t row : rows) {
        lines.push_back(CellText(model, row, Column::Line));
    }
    return lines;
}

TEST(ReviewEventTable, FiltersByGroupMonthAndText) {
    const ReviewModel model = ReviewOf(MixedLog());
    struct FilterCase {
        EventFilter filter;
        std::vector<std::string> lines;
    };
    const FilterCase cases[] = {
        {{0, "", ""}, {"3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15"}},
        {{GroupIndex("Failed tests and retests"), "", ""}, {"3", "4", "6"}},
        {{GroupIndex("Non-compliant events"), "2025-01", ""}, {"3", "4", "6", "7"}},
        {{0, "2025-02", ""}, {}},
        {{0, "2025-03", "BYPASS"}, {"11"}},
        {{0, "", "-02.5"}, {"6", "7"}},
        {{0, "", "2025-01-10"}, {"6", "7"}},
        {{GroupIndex("Unknown event codes"), "", ""}, {"15"}},
        {{GroupIndex(LabelOf(Label::Lockout)), "", ""}, {"12"}},
    };
    for (const FilterCase& c : cases) {
        EXPECT_EQ(Lines(model, FilterEvents(model, c.filter)), c.lines)
            << c.filter.group << " " << c.filter.month << " " << c.filter.text;
    }
}

TEST(ReviewEventTable, MonthFilterEndsOnTheMonthsLastDay) {
    // December's days end where the next year's begin; a month's last second is still in it.
    const ReviewModel model = ReviewOf(LogText({
        EventLine("2024-11-30 23:59:59", "PT"), // line 3
        EventLine("2024-12-01 00:00:00", "PT"), // 4
        EventLine("2024-12-31 23:59:59", "PT"), // 5
        EventLine("2025-01-01 00:00:00", "PT"), // 6
    }));
    // Each boundary second stays in its own month. 2024-12-31 23:59:59 is still December, and one
    // second later is January of the next year.
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"2024-11", {"3"}},
        {"2024-12", {"4", "5"}},
        {"2025-01", {"6"}},
    };
    for (const auto& [month, lines] : cases) {
        EXPECT_EQ(Lines(model, FilterEvents(model, {0, month, ""})), lines) << month;
    }
}

TEST(ReviewEventTable, CellsAndSorting) {
    const ReviewModel model = ReviewOf(MixedLog());
    std::vector<std::uint32_t> rows =
        FilterEvents(model, {GroupIndex("Tests and retests"), "", ""});
    SortEvents(model, rows, Column::Reading, false);
    EXPECT_EQ(Lines(model, rows), (std::vector<std::string>{"6", "3", "4", "8", "5", "7"}));
    SortEvents(model, rows, Column::Line, true);
    EXPECT_EQ(Lines(model, rows), (std::vector<std::string>{"3", "4", "5", "6", "7", "8"}));

    std::vector<std::string> cells;
    for (std::size_t c = 0; c < kColumnCount; ++c) {
        cells.push_back(CellText(model, rows[3], static_cast<Column>(c)));
    }
    EXPECT_EQ(cells, (std::vector<std::string>{"6", "2025-01-10", "23:05:00", "Test fail",
                                               "0.200mg/L", "-02.5C"}));
    const std::uint32_t unknown =
        FilterEvents(model, {GroupIndex("Unknown event codes"), "", ""})[0];
    // An unknown code's cells show its text as written: the code itself, the comma reading and the
    // quoted temperature.
    EXPECT_EQ(CellText(model, unknown, Column::Type), "XX");
    EXPECT_EQ(CellText(model, unknown, Column::Reading), "0,5mg/L");
    EXPECT_EQ(CellText(model, unknown, Column::Temperature), "\"odd\"");
    // The table names an event as a person would: its type, its group and its search.
    const std::vector<std::uint32_t> refused =
        FilterEvents(model, {GroupIndex("Retest refused"), "", ""});
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(CellText(model, refused[0], Column::Type), "Retest refused");
    // The text search finds the refused retest by its readable name, in lower case.
    EXPECT_EQ(FilterEvents(model, {0, "", "retest refused"}), refused);
    // Group names are readable names, not the log's labels that head the month table in
    // ReviewText.
    for (const TypeGroup& group : TypeGroups()) {
        EXPECT_NE(group.name, "refusal_retest");
        EXPECT_NE(group.name, "Nopower");
    }
}

TEST(ReviewEventTable, CsvReadsBackWithPythonsCsvModule) {
    std::string text = MixedLog();
    // The extra record carries bytes outside ASCII and is followed by a line holding a comma. The
    // CSV must carry both through to a reader that refuses bad quoting.
    text += "Z2025-03-01 07:12:00 XX \xE9t\xE9\r\nline,\r\n"; // Latin-1 bytes, a comma alone
    const ReviewModel model = ReviewOf(text);
    // An empty filter is group 0 with no month and no text, so every event is exported.
    const std::vector<std::uint32_t> rows = FilterEvents(model, {});
    const std::string csv = EventsCsv(model, rows);
    EXPECT_NE(csv.find("\r\n"), std::string::npos);

    QTemporaryDir dir;
    const QString path = dir.filePath("events.csv");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(csv.data(), static_cast<qint64>(csv.size()));
    file.close();
    // strict=True makes the csv module raise on badly quoted fields. Opening with newline='' lets
    // it handle the CR LF line ends itself. Reading as UTF-8 requires the CSV to be valid UTF-8.
    // ensure_ascii=False keeps non-ASCII characters literal in the JSON, so it can be compared as
    // text.
    const QByteArray json = test::RunPython(
        "import csv, json, sys\n"
        "sys.stdout.reconfigure(encoding='utf-8')\n"
        "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
        "    print(json.dumps(list(csv.reader(f, strict=True)), ensure_ascii=False))\n",
        {path});

    // The expected table, Latin-1 cells turned to UTF-8, as one JSON text to compare.
    QStringList expectedRows;
    // Writes one row as a JSON array in json.dumps' default style: ", " between items, with
    // backslash and double quote escaped. That is all the cells here need, since none holds
    // control characters.
    const auto row = [](const std::vector<std::string>& cells) {
        QStringList quoted;
        for (const std::string& cell : cells) {
            // fromLatin1 takes each byte of a cell as one character. This is how the expected
            // table turns Latin-1 cells into the UTF-8 text Python decodes. ASCII cells are
            // unchanged.
            QString escaped = QString::fromLatin1(cell.data(), static_cast<qsizetype>(cell.size()));
            escaped.replace("\\", "\\\\").replace("\"", "\\\"");
            quoted.append("\"" + escaped + "\"");
        }
        return "[" + quoted.join(", ") + "]";
    };
    std::vector<std::string> heading;
    for (std::size_t c = 0; c < kColumnCount; ++c) {
        heading.emplace_back(ColumnTitle(static_cast<Column>(c)));
    }
    expectedRows.append(row(heading));
    for (const std::uint32_t r : rows) {
        std::vector<std::string> cells;
        for (std::size_t c = 0; c < kColumnCount; ++c) {
            cells.push_back(CellText(model, r, static_cast<Column>(c)));
        }
        expectedRows.append(row(cells));
    }
    const QString expected = "[" + expectedRows.join(", ") + "]";
    // Compares the whole table at once, after trimming the newline print adds.
    EXPECT_EQ(QString::fromUtf8(json).trimmed().toStdString(),
              QString(expected).toUtf8().toStdString());
    // Looks for the converted bytes as a quoted JSON string in Python's own output. This checks
    // the conversion directly, not only through the fromLatin1 used to build the expected text.
    EXPECT_NE(QString::fromUtf8(json).indexOf(QString::fromUtf8("\"\xC3\xA9t\xC3\xA9\"")), -1);
}

// A long table goes out in pieces of about 64 KiB as its rows are made: the pieces join to the
// whole CSV, and a writer that refuses a piece is not handed another.
TEST(ReviewEventTable, CsvIsWrittenInPiecesAndStopsAtARefusedOne) {
    // 5000 records make a CSV several 64 KiB pieces long. The seconds cycle through 10 to 59, so
    // every time stays valid.
    std::vector<std::string> events;
    for (int i = 0; i < 5000; ++i) {
        events.push_back(
            EventLine("2025-01-06 22:10:" + std::to_string(10 + i % 50), "TF", "0.120mg/L +21.0C"));
    }
    const ReviewModel model = ReviewOf(LogText(events));
    const std::vector<std::uint32_t> rows = FilterEvents(model, {});
    const std::string whole = EventsCsv(model, rows);
    std::vector<std::size_t> sizes;
    std::string joined;
    EXPECT_TRUE(WriteEventsCsv(model, rows, [&](std::string_view piece) {
        sizes.push_back(piece.size());
        joined.append(piece);
        return true;
    }));
    EXPECT_EQ(joined, whole);
    ASSERT_GE(sizes.size(), 3U);
    // Every piece but the last is at least 64 KiB and under 65 KiB. A piece is handed over once a
    // row takes it past 64 KiB; the last piece can be shorter.
    for (std::size_t i = 0; i + 1 < sizes.size(); ++i) {
        EXPECT_GE(sizes[i], 64U * 1024) << i;
        EXPECT_LT(sizes[i], 65U * 1024) << i;
    }
    int handed = 0;
    // The writer accepts the first piece (1 < 2) and refuses the second (2 < 2 is false).
    // WriteEventsCsv then returns false without calling it again, so handed stays 2.
    EXPECT_FALSE(WriteEventsCsv(model, rows, [&](std::string_view) { return ++handed < 2; }));
    EXPECT_EQ(handed, 2);
}

TEST(ReviewText, SummaryMonthTableAndFindings) {
    const ReviewModel model = ReviewOf(MixedLog());
    const std::string text = ReviewText(model, "AB12CD34EF56GH7");
    // The period runs from the first record's date to the last one's. The month count includes
    // February, which is empty.
    EXPECT_NE(text.find("Period: 2025-01-06 to 2025-03-01 (3 months)"), std::string::npos) << text;
    // 13 records, of which 1 is not counted: the record with the unknown code.
    EXPECT_NE(text.find("Event records: 13, not counted: 1"), std::string::npos) << text;
    const std::string table = MonthTableText(model);
    // The month table heads its columns with the log's own labels and pads each column to a fixed
    // width, so whole rows can be matched as text.
    EXPECT_EQ(table.substr(0, table.find('\n')),
              "Month    Test fail  Retest fail  refusal_retest  Nopower  Remove handset   Bypass  "
              "Lockout    Tests");
    EXPECT_NE(table.find("2025-01          2            1               1        0               0"
                         "        0        0        4\n"),
              std::string::npos)
        << table;
    // Totals add March's one of each other event to January's figures; tests come to 4 + 0 + 1 =
    // 5.
    EXPECT_NE(table.find("Total            2            1               1        1               1"
                         "        1        1        5\n"),
              std::string::npos)
        << table;
    EXPECT_NE(text.find("line 15: Damaged record: unknown event code \"XX\""), std::string::npos)
        << text;
}

} // namespace
} // namespace pelmar41
