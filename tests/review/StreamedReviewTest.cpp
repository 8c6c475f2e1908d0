// The review of a log read a line at a time (StreamedReview, StreamedEventsCsv) says what the
// review of the log held whole says, byte for byte: its text and its CSV, on logs chosen to show
// each kind of finding, read in pieces of several sizes.
#include "review/model/StreamedReview.h"

#include "ReviewLog.h"
#include "review/model/EventTable.h"
#include "review/model/ReviewText.h"
#include "upload/protocol/Calendar.h"
#include "upload/protocol/LogLines.h"
#include "upload/protocol/UploadEvents.h"

#include <functional>
#include <gtest/gtest.h>

namespace pelmar41 {
namespace {

using test::EventLine;
using test::kBannerLine;
using test::kHeaderLine;
using test::LogText;

// The two outputs that must agree byte for byte: the review's text, and the CSV of the events that
// FilterEvents keeps with a default-constructed filter.
struct Reviewed {
    std::string text;
    std::string csv;
};

// Reference review built from the whole log in memory: ReadLogText splits the log and keeps the
// review's tallies, and the model is built from its tables. Findings are shifted by
// uploadFirstLine - 1, just as Streamed shifts them by the first line its outline finds. For an
// upload whose first line is 3 the offset is 2, so both outputs count lines alike.
Reviewed Held(std::string_view log, review::ReviewSettings settings) {
    LogTextContents contents = ReadLogText(log, EventTally::Keep::Review);
    settings.lineOffset = contents.uploadFirstLine - 1;
    const review::ReviewModel model = review::BuildReview(
        std::make_shared<const ReportTables>(std::move(contents.tables)), settings);
    return {review::ReviewText(model, contents.serialNo),
            review::EventsCsv(model, review::FilterEvents(model, {}))};
}

// The text to `line` as a file read in pieces of pieceSize bytes gives it.
void ReadInPieces(std::string_view text, std::size_t pieceSize,
                  const std::function<void(std::string_view, std::int32_t)>& line) {
    // The splitter holds any unfinished line across pieces. Finish hands over what it still holds
    // after the last piece, so the callback sees the same lines and numbers whatever the piece
    // size.
    LogLineSplitter lines;
    // substr clamps the last piece at the end of the text: 10 bytes in pieces of 7 go as 7 bytes,
    // then 3.
    for (std::size_t at = 0; at < text.size(); at += pieceSize) {
        lines.Feed(text.substr(at, pieceSize), line);
    }
    lines.Finish(line);
}

// Reads the log the way a file would be read, once per pass, each pass splitting the text anew in
// pieces of pieceSize bytes. The outline pass finds the upload's first line and serial number,
// which the review needs before it is built. Then come the review pass, a duplicate pass only when
// the review asks for one after its first pass, and a separate pass that writes the CSV rows.
Reviewed Streamed(std::string_view log, review::ReviewSettings settings, std::size_t pieceSize) {
    LogTextOutline outline;
    ReadInPieces(log, pieceSize,
                 [&](std::string_view line, std::int32_t n) { outline.Line(line, n); });
    const std::int32_t firstLine = outline.UploadFirstLine();
    settings.lineOffset = firstLine - 1;
    review::StreamedReview streamed(settings, firstLine);
    ReadInPieces(log, pieceSize,
                 [&](std::string_view line, std::int32_t n) { streamed.Line(line, n); });
    streamed.EndFirstPass();
    if (streamed.NeedsDuplicatePass()) {
        ReadInPieces(log, pieceSize, [&](std::string_view line, std::int32_t n) {
            streamed.DuplicateLine(line, n);
        });
    }
    const review::ReviewModel model = streamed.Finish();
    std::string csv;
    // The CSV arrives in pieces through this sink, which appends each piece to csv and always
    // answers true. Finish must also report success.
    review::StreamedEventsCsv rows(firstLine, [&csv](std::string_view piece) {
        csv.append(piece);
        return true;
    });
    ReadInPieces(log, pieceSize,
                 [&](std::string_view line, std::int32_t n) { rows.Line(line, n); });
    EXPECT_TRUE(rows.Finish());
    // The serial number comes from the outline pass, where Held takes it from ReadLogText.
    return {review::ReviewText(model, outline.SerialNo()), csv};
}

// Lines "Z<date> <time> <code> <data>" for a run of records a minute apart from a start.
std::vector<std::string> Minutes(int year, int month, int day, int count, std::string_view code,
                                 std::string_view data = "0.023mg/L +23.5C") {
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) {
        char when[20];
        // Each record is one minute after the last. For example, i = 1500 gives day + 1, hour 1500
        // / 60 % 24 = 1 and minute 0. The day is not carried into the next month, so a run must
        // end within its month. when holds the 19 characters of the stamp and the terminating
        // zero.
        std::snprintf(when, sizeof when, "%04d-%02d-%02d %02d:%02d:00", year, month, day + i / 1440,
                      i / 60 % 24, i % 60);
        lines.push_back(EventLine(when, code, data));
    }
    return lines;
}

std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> lines;
    for (const std::vector<std::string>& part : parts) {
        lines.insert(lines.end(), part.begin(), part.end());
    }
    return lines;
}

// One log to review; its name becomes the test's name.
struct LogCase {
    std::string name;
    std::string log;
    // What the text or the CSV must show, so that the case keeps testing what it was made for.
    std::string shows;
    // Default settings unless a case gives its own; Cases then sets lastPlausibleDay on every
    // case.
    review::ReviewSettings settings{};
};

std::vector<LogCase> Cases() {
    // a and b share a time but not a reading; later is ten hours on.
    const std::string a = EventLine("2025-01-06 22:10:00", "TF", "0.120mg/L +21.0C");
    const std::string b = EventLine("2025-01-06 22:10:00", "TF", "0.121mg/L +21.0C");
    const std::string later = EventLine("2025-01-07 08:00:00", "PT", "0.000mg/L +20.0C");
    review::ReviewSettings period;
    // Sets firstFindingLine and lastFindingLine to 40 and 1500, for DuplicatesInAPeriod alone,
    // whose 1800 records run past both.
    period.firstFindingLine = 40;
    period.lastFindingLine = 1500;
    // ClockSetBack appends later and then a to MixedLog, with the first kBannerLine.size() + 2
    // bytes (the banner and its CRLF) cut off, so the two records follow without a second banner.
    std::vector<LogCase> cases = {
        {"ClockSetBack", test::MixedLog() + LogText({later, a}).substr(kBannerLine.size() + 2),
         "Clock set back"},
        {"DuplicateFarApart",
         LogText(
             Joined({{a}, Minutes(2025, 1, 6, 300, "PT"), {a, b}, Minutes(2025, 1, 6, 3, "PT")})),
         "Duplicate record: the same record as line 3"},
        {"DuplicateNextToIt", LogText({a, a, a, b, later, later}), "the same record as line 3"},
        {"Gaps",
         LogText({a, later, EventLine("2025-03-01 07:00:00", "NP"),
                  EventLine("2025-06-01 07:00:00", "LO"), EventLine("2025-06-05 07:00:01", "BP")}),
         "Gap: no record for"},
        {"DamagedRecords",
         LogText({a, "Z", "Z2025-01-06 22:1", "Z2025-13-45 22:10:00 PT 0.000mg/L +21.0C",
                  "Z2025-01-06 22:10:00 XX 0.000mg/L +21.0C", "Z2025-01-06 2a:10:00 PT",
                  "Z2025-01-06 22:11:00 PT 0.0?0mg/L +21.0C", "hello, no record",
                  "Z2025-01-06 22:12:00 PT " + std::string(40000, '1'), "Z2025-01-06 22:13:00 PT",
                  "Z2025-01-06 22:14:00 PT 0,000mg/L +2x.0C", later}),
         "Damaged record: bytes replaced by '?'"},
        {"DamagePastWhatIsKept",
         LogText(Joined({std::vector<std::string>(400, "Z2025-01-06 22:1"),
                         std::vector<std::string>(400, "no record here"),
                         Minutes(2025, 1, 7, 5, "PT")})),
         "more of this kind from this line on, not listed"},
        {"DatesOutOfRange",
         LogText(Joined({{EventLine("1999-12-31 23:59:59", "PT")},
                         Minutes(2025, 1, 6, 20, "PT"),
                         Minutes(2039, 1, 1, 1200, "PT")})),
         "Date out of range: 201 more of this kind"},
        {"TwoUploadsInOneText",
         LogText({a, a, a}) + kBannerLine + "\r\nC INTERLOCK S/N: ZZ99ZZ99ZZ99ZZ9\r\n" + a +
             "\r\n" + later + "\r\n" + later + "\r\n",
         "Interlock S/N: ZZ99ZZ99ZZ99ZZ9"},
        {"NoBanner", LogText({a, later, a}).substr(kBannerLine.size() + 2), "line 4"},
        {"AnotherUnit",
         LogText(Joined({Minutes(2025, 2, 1, 10, "TF", "0.041% +070.5F"),
                         Minutes(2025, 2, 1, 3, "PT", "12mg/100mL -004.0F"),
                         Minutes(2025, 2, 1, 3, "PT", "12mg/100mL -004.0F"),
                         Minutes(2025, 2, 1, 2, "RF", "0.81g/L +070.0F")})),
         "12mg/100mL,-004.0F"},
        {"ManyDuplicatesOutOfTimeOrder",
         LogText(Joined({std::vector<std::string>(1300, later), std::vector<std::string>(900, a),
                         std::vector<std::string>(400, later)})),
         "Duplicate record: 1598 more of this kind"},
        {"DuplicatesInAPeriod",
         LogText(Joined({std::vector<std::string>(700, later), std::vector<std::string>(900, a),
                         Minutes(2025, 1, 6, 100, "PT"), Minutes(2025, 1, 6, 100, "PT")})),
         "Duplicate record", period},
    };
    for (LogCase& c : cases) {
        // Every case gets the same lastPlausibleDay, 2030-01-01; the 2039 records of
        // DatesOutOfRange lie past it.
        c.settings.lastPlausibleDay = DaysFromCivil(2030, 1, 1);
    }
    return cases;
}

// A failure names the case, not its bytes.
void PrintTo(const LogCase& c, std::ostream* out) {
    *out << c.name;
}

class StreamedReviewTest : public testing::TestWithParam<LogCase> {};

TEST_P(StreamedReviewTest, SaysWhatTheHeldReviewSays) {
    const LogCase& c = GetParam();
    const Reviewed held = Held(c.log, c.settings);
    // Checks that the held review still shows what the case was made for before comparing, so a
    // case that lost its finding fails here instead of passing on two equal outputs that lack it.
    ASSERT_NE((held.text + held.csv).find(c.shows), std::string::npos) << held.text << held.csv;
    // Pieces of 1 byte split every line at every byte, pieces of 7 bytes split lines at varying
    // places, and pieces of 1 MiB hold long stretches at once.
    for (const std::size_t pieceSize : {std::size_t{1}, std::size_t{7}, std::size_t{1} << 20}) {
        const Reviewed streamed = Streamed(c.log, c.settings, pieceSize);
        EXPECT_EQ(streamed.text, held.text) << "pieces of " << pieceSize;
        EXPECT_EQ(streamed.csv, held.csv) << "pieces of " << pieceSize;
    }
}

// Names each instance by its case name, which googletest requires to be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Logs, StreamedReviewTest, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<LogCase>& param) {
                             return param.param.name;
                         });

} // namespace
} // namespace pelmar41
