/*
 * Checks that ReadLogText, given the text a BlockFramer wrote during an upload, rebuilds the
 * ReportTables the framer's live tally held, along with the serial number and counts of unreadable
 * and overlong lines. An upload is simulated by putting a header and event records into a
 * BufferByteSource and letting the framer read them into a StringLogSink. Other tests cover
 * several uploads in one text, where only the part after the last banner counts, and bare line
 * feeds. They also cover Latin-1 bytes, overlong lines, text split into pieces and fed through
 * LogLineSplitter and LogTextReader, and texts with no records.
 */
#include "upload/protocol/LogTextReader.h"

#include "tests/TableKeys.h"
#include "tests/protocol/DeviceRecords.h"
#include "upload/protocol/BlockFramer.h"
#include "upload/protocol/BufferByteSource.h"
#include "upload/protocol/LogLines.h"

#include <gtest/gtest.h>

namespace pelmar41 {
namespace {

using test::Banner;
using test::Bytes;
using test::Event;
using test::EventRecord;
using test::Header;

// A log over three months with every code, a gap month, odd readings, an unknown code and an
// impossible date.
std::vector<Event> MixedEvents() {
    // There are 14 records. XX and the impossible 2025-02-30 are the two that are not counted, so
    // the counted months are January and March. With the empty February between them, that makes
    // the three months the tests assert.
    return {
        {"2025-01-30", "07:00:00", "PT", "0.0000", '+', "21.0"},
        {"2025-01-30", "07:05:00", "TF", "0.4100", '+', "21.5"},
        {"2025-01-30", "07:06:00", "PR", "0.0100", '-', "05.0"},
        {"2025-01-31", "18:00:00", "RF", "9.9996", '+', "35.9"},
        {"2025-01-31", "18:01:00", "RR", "0.?000", '+', "20.0"},
        {"2025-01-31", "18:02:00", "XX", "0.0000", '+', "20.0"},
        {"2025-02-30", "18:03:00", "RH", "0.0000", '+', "20.0"},
        {"2025-03-01", "00:00:00", "BV", "0.0456", '-', "40.0"},
        {"2025-03-01", "00:00:00", "BP", "0.0456", '+', "2?.5"},
        {"2025-03-02", "12:00:00", "NP", "0.9996", '+', "23.5"},
        {"2025-03-03", "12:00:00", "OR", "6.5536", '+', "23.5"},
        {"2025-03-31", "23:59:59", "LO", "0.0456", '+', "00.0"},
        {"2025-03-31", "23:59:59", "PT", "0.0456", '+', "00.0"},
        {"2025-03-31", "23:59:59", "RH", "0.0456", '+', "00.0"},
    };
}

// One upload through the framer, its text appended to what the sink already holds.
void RunUpload(StringLogSink& sink, DisplayUnits units, std::string_view serialNo,
               const std::vector<Event>& events, ReportTables& tables) {
    // The source holds the header followed by one record for each event, in order.
    BufferByteSource source;
    source.Append(Header(serialNo));
    for (const Event& event : events) {
        source.Append(EventRecord(event));
    }
    BlockFramer framer(sink, units);
    const std::string banner = Banner();
    // The banner goes in first, as the identification block, before any block is read from the
    // source.
    framer.AppendIdentificationBlock(Bytes(banner));
    // Every end result other than ReadEnd::PortDead keeps the loop reading, so the whole source is
    // consumed before the tables are taken.
    while (framer.ReadNextBlock(source).end != ReadEnd::PortDead) {
    }
    tables = framer.Tally().Tables();
}

// The rendered text differs for each unit pair, but re-reading it must give the live tables in
// every case.
TEST(LogTextReader, SavedTextGivesTheTablesOfTheLiveUpload) {
    const std::pair<std::string_view, std::string_view> unitPairs[] = {
        {"%", "C"}, {"g/L", "F"}, {"mg/L", "C"}, {"mg/100mL", "F"}, {"mg/L", "F"}};
    for (const auto& [showUnit, tempUnit] : unitPairs) {
        StringLogSink sink;
        ReportTables live;
        RunUpload(sink, ParseDisplayUnits(showUnit, tempUnit), "SN0000000004711", MixedEvents(),
                  live);
        ASSERT_EQ(live.recordCount, 14);
        ASSERT_EQ(live.uncountedCount, 2);
        ASSERT_EQ(live.monthlyCounts.size(), 3U);

        const LogTextContents saved = ReadLogText(sink.Text());
        EXPECT_EQ(saved.tables, live) << showUnit << " " << tempUnit;
        EXPECT_EQ(saved.serialNo, "SN0000000004711");
        EXPECT_EQ(saved.unreadableLineCount, 0);
    }
}

TEST(LogTextReader, ExceptionalRowsShowReadingAndTemperatureAsTheLogLine) {
    StringLogSink sink;
    ReportTables live;
    RunUpload(sink, ParseDisplayUnits("mg/L", "F"), "SN0000000004711", MixedEvents(), live);
    const ReportTables tables = ReadLogText(sink.Text()).tables;
    EXPECT_EQ(test::RowsAt(tables.exceptionalEvents, "2025-03-01", "00:00:00"),
              (ExceptionalEvents{
                  test::Row("2025-03-01", "00:00:00", "Blow Violation", "0.023mg/L -40.00F"),
                  test::Row("2025-03-01", "00:00:00", "Bypass", "0.023mg/L +??.??F")}));
    const ExceptionalEvents earlier =
        test::RowsAt(tables.exceptionalEvents, "2025-01-31", "18:01:00");
    ASSERT_EQ(earlier.size(), 1U);
    EXPECT_EQ(earlier[0].data, "?.???mg/L +68.00F");
    EXPECT_NE(sink.Text().find("Z2025-03-01 00:00:00 BV 0.023mg/L -40.00F\r\n"), std::string::npos);
}

// The second upload starts at the 2025-03-01 BV event, so its tables differ from the first.
// Reading the combined text keeps only what follows the last banner.
TEST(LogTextReader, TakesTheTablesOfTheLastUploadAndTheLastSerialNumber) {
    StringLogSink sink;
    ReportTables first;
    ReportTables second;
    const auto events = MixedEvents();
    RunUpload(sink, ParseDisplayUnits("%", "C"), "FIRST0000000001", events, first);
    RunUpload(sink, ParseDisplayUnits("%", "C"), "SECOND000000002",
              std::vector<Event>(events.begin() + 7, events.end()), second);
    ASSERT_NE(first, second);

    const LogTextContents saved = ReadLogText(sink.Text());
    EXPECT_EQ(saved.tables, second);
    EXPECT_EQ(saved.serialNo, "SECOND000000002");
}

// Removing every CR leaves lines ended by LF alone. Of the appended lines, only "something else"
// and "  indented" count as unreadable; the empty lines do not.
TEST(LogTextReader, AcceptsBareLineFeedsAndCountsLinesItCannotRead) {
    StringLogSink sink;
    ReportTables live;
    RunUpload(sink, ParseDisplayUnits("mg/L", "C"), "SN0000000004711", MixedEvents(), live);
    std::string text;
    for (const char c : sink.Text()) {
        if (c != '\r') {
            text.push_back(c);
        }
    }
    text += "\nsomething else\n  indented\n\n";
    LogTextContents saved = ReadLogText(text);
    EXPECT_EQ(saved.unreadableLineCount, 2);
    // The lines it cannot read are kept for the review, at their lines (banner, header, 14
    // events, an empty line).
    EXPECT_EQ(saved.tables.eventLog.unrecognisedLines,
              (std::vector<UnrecognisedLine>{{18, "something else"}, {19, "  indented"}}));
    // With the unrecognised lines removed, the remaining tables must equal the live ones, so bare
    // LFs change nothing else.
    saved.tables.eventLog.unrecognisedLines.clear();
    EXPECT_EQ(saved.tables, live);
}

// A saved log may come from elsewhere: each byte is its Latin-1 character, and a line too long for
// a spreadsheet cell is left out and counted, while the lines around it are read as usual.
TEST(LogTextReader, ForeignBytesAreLatin1AndOverlongLinesAreLeftOut) {
    // Each line is a BV event on the same day, so it is exceptional and gives one row unless it is
    // left out.
    const auto line = [](std::string_view time, std::string_view data) {
        return "Z2025-03-01 " + std::string(time) + " BV " + std::string(data) + "\r\n";
    };
    const std::string longest(kLongestCellText, 'x'); // just fits a cell
    // The third line is one character longer than a cell can hold, so it is left out and counted.
    // That is why three records and three rows remain, with the 00:00:03 moment missing.
    const std::string text = "A banner\r\n" + line("00:00:01", "0.023mg/L \xE9+40.0C\x01") +
                             line("00:00:02", longest) + line("00:00:03", longest + "y") +
                             line("00:00:04", "\xFF\x80");
    const LogTextContents saved = ReadLogText(text);
    EXPECT_EQ(saved.overlongLineCount, 1);
    EXPECT_EQ(saved.tables.recordCount, 3);
    const ExceptionalEvents& rows = saved.tables.exceptionalEvents;
    ASSERT_EQ(rows.size(), 3U);
    EXPECT_EQ(rows[0].data, "0.023mg/L \u00E9+40.0C\x01");
    EXPECT_EQ(rows[0].second, test::Second("00:00:01"));
    EXPECT_EQ(rows[1].data.size(), kLongestCellText);
    EXPECT_EQ(rows[1].second, test::Second("00:00:02"));
    EXPECT_EQ(rows[2].data, "\u00FF\u0080");
    EXPECT_EQ(rows[2].second, test::Second("00:00:04"));
    // A later upload starts the count afresh, as its tables do.
    EXPECT_EQ(ReadLogText(text + "A banner\r\n").overlongLineCount, 0);
}

// A text that comes in pieces, cut anywhere (inside a CR LF too), gives the lines and numbers the
// whole text gives; and the tables read from those lines are the whole text's.
TEST(LogTextReader, PiecesCutAnywhereGiveTheLinesOfTheWholeText) {
    // The text mixes CR LF, bare LF, empty lines and a last line ended by a lone CR. Empty lines
    // are not visited, which leaves five lines.
    const std::string text = "A banner\r\nC header\r\n\r\nZ2025-01-02 04:41:26 TF 0.120mg/L "
                             "+21.0C\r\nnoise\n\nZ2025-01-03 05:00:00 PT 0.000mg/L +21.0C\r";
    using Lines = std::vector<std::pair<std::string, std::int32_t>>;
    Lines whole;
    ForEachLogLine(text, [&](std::string_view line, std::int32_t number, std::size_t) {
        whole.emplace_back(line, number);
    });
    ASSERT_EQ(whole.size(), 5U);
    // Every piece size from 1 to the whole text. A size of 1 cuts each CR LF in two, so the
    // splitter must hold the CR until the next piece arrives.
    for (std::size_t size = 1; size <= text.size(); ++size) {
        SCOPED_TRACE(size);
        Lines pieces;
        LogLineSplitter splitter;
        LogTextReader reader;
        const auto visit = [&](std::string_view line, std::int32_t number) {
            pieces.emplace_back(line, number);
            reader.Line(line, number);
        };
        for (std::size_t at = 0; at < text.size(); at += size) {
            splitter.Feed(std::string_view(text).substr(at, size), visit);
        }
        // Finish hands over the last line, which has no LF after it.
        splitter.Finish(visit);
        EXPECT_EQ(pieces, whole);
        EXPECT_TRUE(reader.BannerSeen());
        const LogTextContents read = reader.Finish();
        const LogTextContents expected = ReadLogText(text);
        EXPECT_EQ(read.tables, expected.tables);
        EXPECT_EQ(read.serialNo, expected.serialNo);
        EXPECT_EQ(read.unreadableLineCount, expected.unreadableLineCount);
    }
}

// None of these texts yields a counted record, so once the kept unrecognised lines are cleared the
// tables equal the defaults and the serial number stays empty. "no log here" counts as one
// unreadable line.
TEST(LogTextReader, TextWithoutRecordsGivesEmptyTables) {
    const std::string_view texts[] = {"", "\r\n", "no log here", "C short\r\n"};
    for (const std::string_view text : texts) {
        LogTextContents saved = ReadLogText(text);
        saved.tables.eventLog.unrecognisedLines.clear(); // kept for the review
        EXPECT_EQ(saved.tables, ReportTables{}) << text;
        EXPECT_EQ(saved.serialNo, "");
    }
    EXPECT_EQ(ReadLogText("no log here").unreadableLineCount, 1);
}

} // namespace
} // namespace pelmar41
