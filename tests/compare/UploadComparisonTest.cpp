#include "history/compare/UploadComparison.h"

#include "history/compare/ComparisonText.h"
#include "history/compare/RecordDiff.h"
#include "history/compare/RecordNames.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace pelmar41 {
namespace {

using Kind = ComparisonItemKind;

// A record whose date the calendar does not have (2025-11-31): an undated record.
constexpr int kUndated = -1;

// A record of a small log: n is its minute after 2025-11-01 00:00 (a test fail instead of a
// passed test when n is 10000 or more: the same moment, another content); kUndated for one
// without a valid date.
EventRecord Record(int n, std::string_view reading = "0.000%") {
    if (n == kUndated) {
        return ParseEventLine(
            std::string("Z2025-11-31 00:00:00 PT ").append(reading).append(" +20.0C"));
    }
    const int minute = n % 10000;
    std::array<char, 64> line{};
    std::snprintf(line.data(), line.size(), "Z2025-11-%02d %02d:%02d:00 %s ", 1 + minute / 1440,
                  minute / 60 % 24, minute % 60, n >= 10000 ? "TF" : "PT");
    return ParseEventLine(std::string(line.data()).append(reading).append(" +20.0C"));
}

// The records of an upload, on the lines after its banner and header.
std::vector<EventRecord> Upload(std::vector<EventRecord> records) {
    for (std::size_t i = 0; i < records.size(); ++i) {
        records[i].line = static_cast<std::int32_t>(i) + 3;
    }
    return records;
}
std::vector<EventRecord> Upload(const std::vector<int>& numbers) {
    std::vector<EventRecord> records;
    for (const int n : numbers) {
        records.push_back(Record(n));
    }
    return Upload(std::move(records));
}

std::vector<int> Range(int first, int last) {
    std::vector<int> numbers;
    for (int n = first; n <= last; ++n) {
        numbers.push_back(n);
    }
    return numbers;
}

struct Item {
    Kind kind;
    std::int32_t previousFirst, previousCount, currentFirst, currentCount;
    bool operator==(const Item&) const = default;
};

// A failure shows an item as "changed: previous 2 (1), current 2 (1)".
void PrintTo(const Item& item, std::ostream* out) {
    *out << NameOf(item.kind) << ": previous " << item.previousFirst << " (" << item.previousCount
         << "), current " << item.currentFirst << " (" << item.currentCount << ")";
}

std::vector<Item> ItemsOf(const UploadComparison& comparison) {
    std::vector<Item> items;
    for (const ComparisonItem& item : comparison.items) {
        items.push_back({item.kind, item.previous.first, item.previous.count, item.current.first,
                         item.current.count});
        // Each record run names its lines in its own upload (record k stands on line k + 2).
        if (item.previous.count > 0) {
            EXPECT_EQ(item.previous.firstLine, item.previous.first + 2);
            EXPECT_EQ(item.previous.lastLine, item.previous.first + item.previous.count + 1);
        }
        if (item.current.count > 0) {
            EXPECT_EQ(item.current.firstLine, item.current.first + 2);
        }
    }
    return items;
}

struct Case {
    std::string_view name;
    std::vector<int> previous;
    std::vector<int> current;
    std::vector<Item> items;
    std::string_view summary; // after "Since the upload of 2025-11-03: "
};

const std::vector<Case> kCases = {
    {"identical", {1, 2, 3}, {1, 2, 3}, {}, "0 new records; nothing missing or changed."},
    {"only new records",
     {1, 2, 3},
     {1, 2, 3, 4, 5},
     {{Kind::NewRecords, 4, 0, 4, 2}},
     "2 new records; nothing missing or changed."},
    {"a dropped front",
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
     {4, 5, 6, 7, 8, 9, 10, 11},
     {{Kind::DroppedFront, 1, 3, 1, 0}, {Kind::NewRecords, 11, 0, 8, 1}},
     "1 new record; nothing missing or changed."},
    {"one missing",
     {1, 2, 3, 4},
     {1, 2, 4, 5},
     {{Kind::Missing, 3, 1, 3, 0}, {Kind::NewRecords, 5, 0, 4, 1}},
     "1 new record; 1 record of that upload is missing."},
    {"one changed",
     {1, 2, 3, 4},
     {1, 10002, 3, 4, 5},
     {{Kind::Changed, 2, 1, 2, 1}, {Kind::NewRecords, 5, 0, 5, 1}},
     "1 new record; 1 record of that upload changed."},
    {"the first one changed",
     {1, 2, 3},
     {10001, 2, 3},
     {{Kind::Changed, 1, 1, 1, 1}},
     "0 new records; 1 record of that upload changed."},
    {"the last one changed, then new ones",
     {1, 2, 3},
     {1, 2, 10003, 4},
     {{Kind::Changed, 3, 1, 3, 1}, {Kind::NewRecords, 4, 0, 4, 1}},
     "1 new record; 1 record of that upload changed."},
    {"the last one changed, then a set-back record and a new one",
     {1, 2, 3},
     {1, 2, 10003, 10002, 4},
     {{Kind::Changed, 3, 1, 3, 1},
      {Kind::NewRecords, 4, 0, 4, 2},
      {Kind::ClockSetBack, 4, 0, 4, 1}},
     "2 new records; 1 record of that upload changed, 1 new record dated before that upload's "
     "end."},
    {"one inserted before a changed first record",
     {2, 3},
     {1, 10002, 3},
     {{Kind::Inserted, 1, 0, 1, 1}, {Kind::Changed, 1, 1, 2, 1}},
     "0 new records; 1 record of that upload changed, 1 inserted among them."},
    {"a repeated record gone",
     {1, 1},
     {1},
     {{Kind::Missing, 2, 1, 2, 0}},
     "0 new records; 1 record of that upload is missing."},
    {"the last one missing, then new ones",
     {1, 2, 3},
     {1, 2, 4},
     {{Kind::Missing, 3, 1, 3, 0}, {Kind::NewRecords, 4, 0, 3, 1}},
     "1 new record; 1 record of that upload is missing."},
    {"one inserted among old ones",
     {1, 3, 5},
     {1, 2, 3, 5, 6},
     {{Kind::Inserted, 2, 0, 2, 1}, {Kind::NewRecords, 4, 0, 5, 1}},
     "1 new record; 1 inserted among them."},
    {"the clock set back across the visit",
     {10, 11, 12},
     {10, 11, 12, 13, 5, 6, 14},
     {{Kind::NewRecords, 4, 0, 4, 4}, {Kind::ClockSetBack, 4, 0, 5, 2}},
     "4 new records; 2 new records dated before that upload's end."},
    {"the clock set back just before the visit",
     {10, 11, 12},
     {10, 11, 12, 13, 5, 6},
     {{Kind::NewRecords, 4, 0, 4, 3}, {Kind::ClockSetBack, 4, 0, 5, 2}},
     "3 new records; 2 new records dated before that upload's end."},
    {"a cleared memory",
     {1, 2, 3},
     {20, 21},
     {{Kind::MemoryCleared, 1, 3, 1, 2}, {Kind::NewRecords, 4, 0, 1, 2}},
     "2 new records; the device's memory was cleared since."},
    {"a cleared memory whose first record is undated",
     {1, 2, 3},
     {kUndated, 20, 21},
     {{Kind::MemoryCleared, 1, 3, 1, 3}, {Kind::NewRecords, 4, 0, 1, 3}},
     "3 new records; the device's memory was cleared since."},
    {"a cleared memory with nothing since",
     {1, 2, 3},
     {},
     {{Kind::MemoryCleared, 1, 3, 1, 0}},
     "0 new records; the device's memory was cleared since."},
    {"a restarted log",
     {10, 11, 12},
     {1, 2},
     {{Kind::LogRestarted, 1, 3, 1, 2}, {Kind::NewRecords, 4, 0, 1, 2}},
     "2 new records; the log restarted: no record of that upload is in this one."},
    {"an empty previous upload",
     {},
     {1, 2},
     {{Kind::NewRecords, 1, 0, 1, 2}},
     "2 new records; nothing missing or changed."},
    {"both empty", {}, {}, {}, "0 new records; nothing missing or changed."},
};

// Every record of each upload is accounted for once: in both, or in one item of its side.
void ExpectEveryRecordAccountedFor(const UploadComparison& c) {
    const auto of = [&](Kind kind) { return c.Records(kind); };
    const bool noOverlap = c.Has(Kind::MemoryCleared) || c.Has(Kind::LogRestarted);
    EXPECT_EQ(c.previousCount, c.inBoth + of(Kind::DroppedFront) + of(Kind::Missing) +
                                   of(Kind::Changed) + of(Kind::MemoryCleared) +
                                   of(Kind::LogRestarted));
    EXPECT_EQ(c.currentCount, c.inBoth + of(Kind::NewRecords) + of(Kind::Inserted) +
                                  (noOverlap ? 0 : of(Kind::Changed)));
}

TEST(UploadComparisonTest, TheCasesOfASecondVisit) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const UploadComparison comparison = CompareUploads(Upload(c.previous), Upload(c.current));
        EXPECT_EQ(ItemsOf(comparison), c.items);
        ExpectEveryRecordAccountedFor(comparison);
        EXPECT_EQ(ComparisonSummary(comparison, "2025-11-03"),
                  "Since the upload of 2025-11-03: " + std::string(c.summary));
        bool finding = false;
        for (const Item& item : c.items) {
            finding = finding || IsFinding(item.kind);
        }
        EXPECT_EQ(comparison.HasFindings(), finding);
    }
}

TEST(UploadComparisonTest, ThePeriodOfTheNewRecordsAndTheirTexts) {
    // The period is the earliest to the latest record, in whatever order they came.
    const UploadComparison comparison =
        CompareUploads(Upload({1, 2, 3}), Upload({1, 2, 3, 3000, 1500}));
    ASSERT_EQ(comparison.items.size(), 1U);
    EXPECT_EQ(comparison.items[0].from.Text(), "2025-11-02 01:00:00");
    EXPECT_EQ(comparison.items[0].to.Text(), "2025-11-03 02:00:00");
    const std::vector<EventRecord> previous3 = Upload({1, 2, 3});
    const std::vector<EventRecord> current5 = Upload({1, 2, 3, 3000, 1500});
    EXPECT_EQ(DescribeComparison(comparison, {"", previous3}, {"", current5}),
              "Previous upload: 3 records; this upload: 5 records; in both: 3.\n"
              "New since the previous upload: 2 records (records 4 to 5, lines 6 to 7), from "
              "2025-11-02 01:00:00 to 2025-11-03 02:00:00.\n"
              "Nothing missing or changed.\n");

    const std::vector<EventRecord> previous4 = Upload({1, 2, 3, 4});
    const std::vector<EventRecord> current2 = Upload({1, 4});
    const UploadComparison missing = CompareUploads(previous4, current2);
    EXPECT_EQ(DescribeComparison(missing, {"", previous4}, {"", current2}),
              "Previous upload: 4 records; this upload: 2 records; in both: 2.\n"
              "Missing: 2 records of the previous upload (records 2 to 3, lines 4 to 5), from "
              "2025-11-01 00:02:00 to 2025-11-01 00:03:00, are not in this upload (before "
              "record 2).\n"
              "    Missing: record 2, line 4: 2025-11-01 00:02:00 Pass test of the previous "
              "upload; not in this upload (before its record 2).\n"
              "    Missing: record 3, line 5: 2025-11-01 00:03:00 Pass test of the previous "
              "upload; not in this upload (before its record 2).\n");

    // A cleared memory is no finding, and nothing is said to be missing or changed after it.
    const std::vector<EventRecord> previousCleared = Upload({1, 2, 3});
    const std::vector<EventRecord> currentCleared = Upload({20, 21});
    const UploadComparison cleared = CompareUploads(previousCleared, currentCleared);
    EXPECT_EQ(DescribeComparison(cleared, {"", previousCleared}, {"", currentCleared}),
              "Previous upload: 3 records; this upload: 2 records; in both: 0.\n"
              "Memory cleared: no record of the previous upload (3 records) is in this one, and "
              "this upload begins after its last record (2025-11-01 00:03:00): the device's "
              "memory was cleared since.\n"
              "New since the previous upload: 2 records (records 1 to 2, lines 3 to 4), from "
              "2025-11-01 00:20:00 to 2025-11-01 00:21:00.\n");
}

// Thousands of records, a few differences far apart: each found where it is, and the summary
// in its exact words.
TEST(UploadComparisonTest, AFewDifferencesInALongLog) {
    std::vector<int> previous = Range(1, 3000);
    std::vector<int> current = previous;
    current[1999] += 10000;                                     // record 2,000 changed
    current.erase(current.begin() + 99, current.begin() + 102); // records 100 to 102 missing
    for (int n = 3001; n <= 4204; ++n) {
        current.push_back(n);
    }
    const UploadComparison comparison = CompareUploads(Upload(previous), Upload(current));
    EXPECT_EQ(ItemsOf(comparison), (std::vector<Item>{{Kind::Missing, 100, 3, 100, 0},
                                                      {Kind::Changed, 2000, 1, 1997, 1},
                                                      {Kind::NewRecords, 3001, 0, 2998, 1204}}));
    EXPECT_EQ(ComparisonSummary(comparison, "2025-11-03"),
              "Since the upload of 2025-11-03: 1,204 new records; 3 records of that upload are "
              "missing, 1 changed.");
}

// A dropped front larger than the differences one search goes through: found by its anchor.
TEST(UploadComparisonTest, ALargeDroppedFrontAndMoreChangesThanOneSearchGoesThrough) {
    const std::vector<int> previous = Range(1, 6000);
    const UploadComparison dropped = CompareUploads(Upload(previous), Upload(Range(4001, 7000)));
    EXPECT_EQ(ItemsOf(dropped), (std::vector<Item>{{Kind::DroppedFront, 1, 4000, 1, 0},
                                                   {Kind::NewRecords, 6001, 0, 2001, 1000}}));

    // Every other record changed, more than the search goes through at once: the unchanged
    // records, each standing once in both, anchor the alignment, and each change is found.
    std::vector<int> current = previous;
    for (std::size_t i = 1; i + 1 < current.size(); i += 2) {
        current[i] += 10000;
    }
    current.insert(current.begin() + 3000, 20000); // and one inserted among them
    const UploadComparison different = CompareUploads(Upload(previous), Upload(current));
    ExpectEveryRecordAccountedFor(different);
    EXPECT_EQ(different.Records(Kind::Changed), 2999);
    EXPECT_EQ(different.Records(Kind::Inserted), 1);
    EXPECT_EQ(different.inBoth, 3001);
    ASSERT_GE(different.items.size(), 2U);
    EXPECT_EQ(ItemsOf(different)[0], (Item{Kind::Changed, 2, 1, 2, 1}));
}

// Every record of the log twice: far more differences than one search goes through, and no
// record standing once to anchor on. Each record of the previous upload is found, the copies are
// inserted, and none is called changed (no record was edited).
TEST(UploadComparisonTest, ADoubledLogPastTheSearchBoundIsInsertedNotChanged) {
    for (const int count : {1000, 3000}) {
        SCOPED_TRACE(count);
        std::vector<int> doubled;
        for (const int n : Range(1, count)) {
            doubled.push_back(n);
            doubled.push_back(n);
        }
        const UploadComparison comparison =
            CompareUploads(Upload(Range(1, count)), Upload(doubled));
        ExpectEveryRecordAccountedFor(comparison);
        EXPECT_EQ(comparison.Records(Kind::Changed), 0);
        EXPECT_EQ(comparison.Records(Kind::Missing), 0);
        EXPECT_EQ(comparison.Records(Kind::Inserted), count);
        EXPECT_EQ(comparison.inBoth, count);
        EXPECT_EQ(comparison.notFound, 0);
    }
}

// Past the bound, records of the previous upload that have no like in this one are counted as
// not found (and named as missing); the others are in both; none is changed.
TEST(UploadComparisonTest, PastTheSearchBoundRecordsNotFoundAreCountedAndNoneChanged) {
    std::vector<int> previous;
    std::vector<int> current;
    for (const int n : Range(1, 3000)) {
        previous.push_back(n);
        current.push_back(n);
        current.push_back(n); // doubled: nothing to anchor on
    }
    previous.insert(previous.begin() + 1500, 20000); // a Test fail the device no longer holds
    const std::vector<EventRecord> before = Upload(previous);
    const std::vector<EventRecord> after = Upload(current);
    const UploadComparison comparison = CompareUploads(before, after);
    ExpectEveryRecordAccountedFor(comparison);
    EXPECT_EQ(comparison.Records(Kind::Changed), 0);
    EXPECT_EQ(comparison.Records(Kind::Missing), 1);
    EXPECT_EQ(comparison.notFound, 1);
    EXPECT_GE(comparison.searchesStopped, 1);
    const std::string text = DescribeComparison(comparison, {"", before}, {"", after});
    EXPECT_NE(text.find("1 record of the previous upload is not found in this one"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Missing: record 1,501, line 1,503: 2025-11-01 00:00:00 Test fail"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("Changed"), std::string::npos) << text;
}

// A Lockout deleted on the device and a Test fail rewritten as a Pass test: each named by its own
// text, the rewritten one paired with what stands at its moment now, old and new side by side.
TEST(UploadComparisonTest, EachDifferingRecordIsNamedByItsOwnText) {
    const std::string head =
        "ALCOHOL INTERLOCK PELMAR41 V1.1  \r\nC INTERLOCK S/N: P41A00000012345\r\n";
    const std::string previousText = head + "Z2026-01-31 21:00:00 PT 0.000% +23.5C\r\n"
                                            "Z2026-01-31 21:06:27 LO 0.000% +23.5C\r\n"
                                            "Z2026-01-31 21:30:00 TF 0.015% +23.5C\r\n"
                                            "Z2026-02-01 08:00:00 PT 0.000% +22.0C\r\n";
    const std::string currentText = head + "Z2026-01-31 21:00:00 PT 0.000% +23.5C\r\n"
                                           "Z2026-01-31 21:30:00 PT 0.001% +23.5C\r\n"
                                           "Z2026-02-01 08:00:00 PT 0.000% +22.0C\r\n"
                                           "Z2026-02-02 08:00:00 PT 0.000% +21.0C\r\n";
    const ParsedLog previous = ParseLogText(previousText);
    const ParsedLog current = ParseLogText(currentText);
    const UploadComparison comparison = CompareUploads(previous.records, current.records);
    const NamedDifferences named = NameDifferences(comparison, {previousText, previous.records},
                                                   {currentText, current.records});
    ASSERT_EQ(named.total, 2);
    ASSERT_EQ(named.differences.size(), 2U);
    EXPECT_EQ(DifferenceText(named.differences[0]),
              "Missing: record 2, line 4: 2026-01-31 21:06:27 Lockout 0.000% +23.5C of the "
              "previous upload; not in this upload (before its record 2).");
    EXPECT_EQ(DifferenceText(named.differences[1]),
              "Changed: record 3, line 5: 2026-01-31 21:30:00 Test fail 0.015% +23.5C of the "
              "previous upload; now record 2, line 4: 2026-01-31 21:30:00 Pass test 0.001% "
              "+23.5C.");
    EXPECT_EQ(ComparisonSummary(comparison, "2026-02-01 09:00"),
              "Since the upload of 2026-02-01 09:00: 1 new record; 1 record of that upload is "
              "missing, 1 changed.");
}

// A hostile log cannot reach a terminal through a record's text: control bytes are escaped.
TEST(UploadComparisonTest, ARecordsTextEscapesControlBytes) {
    const std::string text = "Z2026-01-31 21:06:27 LO 0.000%\x1b]0;owned\x07 +23.5C\r\n";
    const ParsedLog log = ParseLogText(text);
    ASSERT_EQ(log.records.size(), 1U);
    const std::string shown = RecordText(log.records[0], text);
    EXPECT_EQ(shown.find('\x1b'), std::string::npos) << shown;
    EXPECT_NE(shown.find("\\x1b"), std::string::npos) << shown;
}

TEST(UploadComparisonTest, AReadingShownInAnotherUnitIsTheSameRecord) {
    const std::vector<EventRecord> previous = Upload({Record(1, "0.005%"), Record(2, "0.046g/L")});
    std::vector<EventRecord> current =
        Upload({Record(1, "0.046g/L"), Record(2, "0.023mg/L"), Record(3, "0.000%")});
    EXPECT_EQ(ItemsOf(CompareUploads(previous, current)).size(), 1U);
    current[1].reading = Record(2, "0.024mg/L").reading; // 0.0470..0.0489 g/L, not 0.0455..0.0464
    EXPECT_EQ(CompareUploads(previous, current).Records(Kind::Changed), 1);
}

TEST(UploadComparisonTest, NumbersAreGroupedByThousands) {
    const std::pair<std::int64_t, std::string_view> cases[] = {
        {0, "0"},        {999, "999"},           {1000, "1,000"},
        {1204, "1,204"}, {1234567, "1,234,567"}, {-4500, "-4,500"}};
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(GroupedNumber(value), text);
    }
}

} // namespace
} // namespace pelmar41
