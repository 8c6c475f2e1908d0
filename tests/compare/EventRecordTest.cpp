/*
 * Checks that event records read from device bytes agree with records read from the text lines the
 * program saves. Device bytes are built from test::Event values and read by ParseDeviceRecord. The
 * same bytes go through ApplyUnprintableRule and RenderEventLine to give a line, which
 * ParseEventLine reads back. The tests walk every display unit to show three things: the saved
 * line keeps the event, each shown reading stands for an exact low..high range, and every
 * temperature survives both scales. Hand-written lines, SameReading comparisons and a two-upload
 * log for ParseLogText cover damaged, absent and cut-short fields.
 */
#include "upload/protocol/EventRecord.h"

#include "tests/protocol/DeviceRecords.h"
#include "upload/protocol/EventLine.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <gtest/gtest.h>

namespace pelmar41 {
namespace {

using Bytes = std::array<std::uint8_t, kEventRecordLength>;

// Copies the test record's text into a fixed-size record. A shorter text leaves the remaining
// bytes zero, and a longer one is cut at kEventRecordLength.
Bytes RecordBytes(const test::Event& event) {
    const std::string record = test::EventRecord(event);
    Bytes bytes{};
    std::memcpy(bytes.data(), record.data(), std::min(record.size(), bytes.size()));
    return bytes;
}

// The line the program shows and saves for these bytes, without its line end.
std::string Line(Bytes bytes, DisplayUnits units) {
    // The bytes arrive by value, so the rule changes only this copy. It runs before rendering, in
    // the same order the history tests' SavedUpload uses.
    ApplyUnprintableRule(bytes);
    std::string line;
    // RenderEventLine appends to the empty string and returns a count. Resizing to that count
    // gives the line without its line end.
    line.resize(RenderEventLine(bytes, units, line));
    return line;
}

// The five reading units the round-trip tests loop over. None renders no reading, so the range
// walk skips it, and a line shown in it parses as Absent.
constexpr std::array<ReadingUnit, 5> kAllReadingUnits = {
    ReadingUnit::Percent, ReadingUnit::GramsPerLitre, ReadingUnit::MilligramsPerLitre,
    ReadingUnit::MilligramsPer100mL, ReadingUnit::None};

// One device record to parse and the values it must give. An empty event takes the test::Event
// defaults, which the final checks of the first test show as 2025-03-14 08:15:02, Event::PassTest,
// reading 456 and +23.5 C.
struct DeviceCase {
    test::Event event;
    std::string_view problem; // "" when the date and time are valid, else a word of the message
    FieldState readingState;
    // For example the default text 0.0456 gives 456, and 9.9999, the top of the scale, gives
    // 99999.
    std::int32_t reading; // ten-thousandths of g/L
    FieldState temperatureState;
    // Signed tenths of a degree Celsius: sign '-' with 40.0 gives -400, and a blank sign makes the
    // temperature Damaged.
    std::int32_t tenths;
};

// Cases with an empty problem must parse as valid. The others each break one part of the date or
// time, such as 29 February outside a leap year, month 13, the year 1999, hour 24 or a letter O
// among the digits, while reading and temperature still parse. A '?' in a digit field damages only
// that field, and the code XY is still stored as sent.
const DeviceCase kDeviceCases[] = {
    {{}, "", FieldState::Present, 456, FieldState::Present, 235},
    {{.date = "2024-02-29", .time = "23:59:59", .code = "TF", .reading = "9.9999"},
     "",
     FieldState::Present,
     99999,
     FieldState::Present,
     235},
    {{.reading = "0.9996", .sign = '-', .temperature = "40.0"},
     "",
     FieldState::Present,
     9996,
     FieldState::Present,
     -400},
    {{.code = "XY"}, "", FieldState::Present, 456, FieldState::Present, 235},
    {{.reading = "0.0?56"}, "", FieldState::Damaged, 0, FieldState::Present, 235},
    {{.temperature = "2?.5"}, "", FieldState::Present, 456, FieldState::Damaged, 0},
    {{.sign = ' '}, "", FieldState::Present, 456, FieldState::Damaged, 0},
    {{.date = "2025-02-29"}, "no such date", FieldState::Present, 456, FieldState::Present, 235},
    {{.date = "2025-13-01"}, "no such date", FieldState::Present, 456, FieldState::Present, 235},
    {{.date = "1999-12-31"}, "year", FieldState::Present, 456, FieldState::Present, 235},
    {{.time = "24:00:00"}, "time of day", FieldState::Present, 456, FieldState::Present, 235},
    {{.time = "08:1O:02"}, "not a digit", FieldState::Present, 456, FieldState::Present, 235},
    {{.date = "2025/03/14"}, "YYYY-MM-DD", FieldState::Present, 456, FieldState::Present, 235},
};

TEST(EventRecordTest, DeviceBytesGiveTheRecordsValues) {
    for (const DeviceCase& c : kDeviceCases) {
        // The trace shows the record text, so a failure names its case.
        SCOPED_TRACE(test::EventRecord(c.event));
        const EventRecord record = ParseDeviceRecord(RecordBytes(c.event));
        EXPECT_EQ(record.kind, 'Z');
        EXPECT_EQ(record.DateTimeValid(), c.problem.empty());
        // Finding an empty problem returns 0, so valid cases pass here; otherwise the message must
        // contain the case's word.
        EXPECT_NE(Describe(record.dateTimeProblem).find(c.problem), std::string_view::npos)
            << Describe(record.dateTimeProblem);
        EXPECT_EQ(std::string_view(record.code.data(), 2), c.event.code);
        // The event is derived from the two code characters alone, so an unfamiliar code such as
        // XY must give whatever EventForCode gives for it.
        EXPECT_EQ(record.event, EventForCode(c.event.code[0], c.event.code[1]));
        EXPECT_EQ(record.reading.state, c.readingState);
        if (c.readingState == FieldState::Present) {
            EXPECT_TRUE(record.reading.Exact());
            EXPECT_EQ(record.reading.low, c.reading);
        } else {
            EXPECT_EQ(record.reading.damaged.View().size(), 6U); // the bytes, kept as evidence
        }
        EXPECT_EQ(record.temperature.state, c.temperatureState);
        if (c.temperatureState == FieldState::Present) {
            EXPECT_EQ(record.temperature.tenths, c.tenths);
        }
    }
    // Parses the empty event once more to check the full date and time, its text form and the
    // event.
    const EventRecord first = ParseDeviceRecord(RecordBytes({}));
    EXPECT_EQ(first.when, (RecordDateTime{2025, 3, 14, 8, 15, 2}));
    EXPECT_EQ(first.when.Text(), "2025-03-14 08:15:02");
    EXPECT_EQ(first.event, Event::PassTest);
}

// A byte that is not printable text inside a field must make that field Damaged rather than be
// read as a digit.
TEST(EventRecordTest, AControlByteIsDamageNotAValue) {
    Bytes bytes = RecordBytes({});
    // readingDigits[2] is the third digit of 0.0456, the 4, so the kept text becomes 0.0?56.
    bytes[kInterlockLayout.readingDigits[2]] = 0x00;
    // The byte after the sign is the first temperature digit, so +23.5 is kept as +?3.5.
    bytes[kInterlockLayout.temperature.position + 1] = 0x81;
    const EventRecord record = ParseDeviceRecord(bytes);
    EXPECT_EQ(record.reading.state, FieldState::Damaged);
    EXPECT_EQ(record.reading.damaged.View(),
              "0.0?56"); // as the renderer's unprintable rule shows it
    EXPECT_EQ(record.temperature.state, FieldState::Damaged);
    EXPECT_EQ(record.temperature.damaged.View(), "+?3.5");
}

// Every unit the line can be shown in: the saved line gives back what the device sent (the
// reading within its unit's rounding), and the record renders as the line again.
TEST(EventRecordTest, SavedLinesGiveTheDeviceRecordBackInEveryUnit) {
    for (const DeviceCase& c : kDeviceCases) {
        // Only cases with a valid date and time and a sign byte that is not blank go through the
        // round trip.
        if (!c.problem.empty() || c.event.sign == ' ') {
            continue;
        }
        const Bytes bytes = RecordBytes(c.event);
        const EventRecord sent = ParseDeviceRecord(bytes);
        for (const ReadingUnit reading : kAllReadingUnits) {
            for (const TemperatureUnit temperature :
                 {TemperatureUnit::Celsius, TemperatureUnit::Fahrenheit}) {
                const DisplayUnits units{reading, temperature};
                const std::string line = Line(bytes, units);
                SCOPED_TRACE(line);
                const EventRecord saved = ParseEventLine(line);
                EXPECT_TRUE(SameEvent(saved, sent));
                if (saved.reading.state == FieldState::Present) {
                    // The shown text gives a range, not a value, and the device's exact reading
                    // must lie in it. For example, 456 lies inside 450..549 for 0.005%.
                    EXPECT_LE(saved.reading.low, sent.reading.low);
                    EXPECT_GE(saved.reading.high, sent.reading.low);
                }
                // DeviceBytesOf rebuilds device bytes from the saved record. Rendering them again
                // in the same units must give the identical line, so reloading a saved line
                // changes nothing.
                EXPECT_EQ(Line(DeviceBytesOf(saved), units), line);
            }
        }
        // From the device's bytes, nothing is lost: the same bytes render the same in all units.
        for (const ReadingUnit reading : kAllReadingUnits) {
            // Here the record parsed from the raw bytes must rebuild bytes that render like the
            // originals, checked in every reading unit with Fahrenheit.
            const DisplayUnits units{reading, TemperatureUnit::Fahrenheit};
            EXPECT_EQ(Line(DeviceBytesOf(sent), units), Line(bytes, units));
        }
    }
}

// What a unit's rounding loses is stated exactly: every device reading lies in the range its
// shown text gives back, and the readings just outside the range show differently.
TEST(EventRecordTest, EveryReadingShownInEveryUnitGivesItsExactRange) {
    for (const ReadingUnit unit : kAllReadingUnits) {
        if (unit == ReadingUnit::None) {
            continue;
        }
        const ReadingUnitInfo& info = UnitInfo(unit);
        // Renders a value in ten-thousandths of g/L as the unit shows it, followed by the unit's
        // name.
        const auto shown = [&](std::int32_t value) {
            ReadingDigits digits{};
            // Splits the value into decimal digits from the last entry backwards. For example, 456
            // puts 4, 5 and 6 in the last three entries and zeros before them.
            for (std::size_t i = digits.size(); i-- > 0; value /= 10) {
                digits[i] = value % 10;
            }
            std::string text;
            info.append(digits, text);
            return text.append(info.name);
        };
        std::int32_t value = 0;
        // Walks the whole scale one shown text at a time. In percent the walk starts with 0.000%,
        // which covers 0..49, so the next step starts at 50.
        while (value <= 99999) {
            const std::string text = shown(value);
            const EventRecord record =
                ParseEventLine(std::string("Z2025-03-14 08:15:02 PT ") + text + " +20.0C");
            ASSERT_EQ(record.reading.state, FieldState::Present) << text;
            // low must be exactly where the walk stands, so consecutive ranges meet with no gap or
            // overlap.
            ASSERT_EQ(record.reading.low, value) << text;
            // high still shows the same text, and below the top of the scale high + 1 shows a
            // different one, so each range is as wide as its text allows.
            ASSERT_EQ(shown(record.reading.high), text);
            if (record.reading.high < 99999) {
                ASSERT_NE(shown(record.reading.high + 1), text);
            }
            // The walk ends once a range reaches 99999, the top of the scale.
            value = record.reading.high + 1;
        }
    }
}

TEST(EventRecordTest, EveryTemperatureComesBackFromEitherScale) {
    // Every signed tenth from -99.9 to +99.9 C must come back exactly from a line in either scale.
    for (std::int32_t tenths = -999; tenths <= 999; ++tenths) {
        const std::int32_t magnitude = std::abs(tenths);
        // Builds the dd.d text of the magnitude. For example, -178 gives sign '-' and 17.8, which
        // shows as -0.04F because -17.8 × 1.8 + 32 = -0.04.
        const std::string digits = {static_cast<char>('0' + magnitude / 100),
                                    static_cast<char>('0' + magnitude / 10 % 10), '.',
                                    static_cast<char>('0' + magnitude % 10)};
        const Bytes bytes = RecordBytes({.sign = tenths < 0 ? '-' : '+', .temperature = digits});
        for (const TemperatureUnit scale :
             {TemperatureUnit::Celsius, TemperatureUnit::Fahrenheit}) {
            // Percent only fills the reading field; the temperature is what is checked.
            const std::string line = Line(bytes, {ReadingUnit::Percent, scale});
            const EventRecord record = ParseEventLine(line);
            ASSERT_EQ(record.temperature.state, FieldState::Present) << line;
            ASSERT_EQ(record.temperature.tenths, tenths) << line;
        }
    }
}

// A line's data part and the values it must parse to. low and high are in ten-thousandths of g/L
// and are checked only when the reading is Present; tenths is checked only when the temperature is
// Present.
struct LineCase {
    std::string_view data; // what the line shows after "Z2025-03-14 08:15:02 PT "
    FieldState readingState;
    std::int32_t low, high;
    FieldState temperatureState;
    std::int32_t tenths;
};

// g/L shows three decimals, so 0.046g/L covers 455..464. +74.30F is +23.5 C because 23.5 × 1.8 +
// 32 = 74.3, and -147.82F is -99.9 C. Some texts must parse as Damaged rather than as a wrong
// value: a Fahrenheit value no tenth of a Celsius degree gives (such as +74.31F), a missing sign,
// too many or too few digits, unknown units, an overlong number and non-ASCII bytes.
const LineCase kLineCases[] = {
    // The renderer's worked example, reading 0.0456 g/L at +23.5 C, in every unit.
    {"0.005% +23.5C", FieldState::Present, 450, 549, FieldState::Present, 235},
    {"0.046g/L +23.5C", FieldState::Present, 455, 464, FieldState::Present, 235},
    {"0.023mg/L +23.5C", FieldState::Present, 450, 469, FieldState::Present, 235},
    {"005mg/100mL +23.5C", FieldState::Present, 450, 549, FieldState::Present, 235},
    {"0.046g/L +74.30F", FieldState::Present, 455, 464, FieldState::Present, 235},
    {"0.023mg/L +23.00F", FieldState::Present, 450, 469, FieldState::Present, -50},
    {"0.023mg/L -40.00F", FieldState::Present, 450, 469, FieldState::Present, -400},
    {"0.023mg/L -0.04F", FieldState::Present, 450, 469, FieldState::Present, -178},
    // Rounding at the ends of the scale: nothing below 0, nothing above 9.9999 g/L.
    {"0.000% +20.0C", FieldState::Present, 0, 49, FieldState::Present, 200},
    {"1.000% +20.0C", FieldState::Present, 99950, 99999, FieldState::Present, 200},
    {"10.000g/L +20.0C", FieldState::Present, 99995, 99999, FieldState::Present, 200},
    // No reading unit: no reading; the temperature still follows.
    {" +20.0C", FieldState::Absent, 0, 0, FieldState::Present, 200},
    // Damage as the renderer shows it, and texts the renderer never writes.
    {"?.???% +2?.5C", FieldState::Damaged, 0, 0, FieldState::Damaged, 0},
    {"???mg/100mL -??.??F", FieldState::Damaged, 0, 0, FieldState::Damaged, 0},
    {"00.005% +20.0C", FieldState::Damaged, 0, 0, FieldState::Present, 200},
    {"0.05% +20.0C", FieldState::Damaged, 0, 0, FieldState::Present, 200},
    {"0.005kg +20.0K", FieldState::Damaged, 0, 0, FieldState::Damaged, 0},
    {"0.005% +74.31F", FieldState::Present, 450, 549, FieldState::Damaged, 0},
    {"0.005% 20.0C", FieldState::Present, 450, 549, FieldState::Damaged, 0},
    {"0.005% -147.82F", FieldState::Present, 450, 549, FieldState::Present, -999},
    {"999999999999999999999.999g/L +99999999999999999999999999999.00F", FieldState::Damaged, 0, 0,
     FieldState::Damaged, 0},
    {"0.005%\xff\x80 \xb5", FieldState::Damaged, 0, 0, FieldState::Damaged, 0},
};

TEST(EventRecordTest, SavedLinesInEveryUnitAndWithDamagedFields) {
    for (const LineCase& c : kLineCases) {
        // Every case shares the same valid prefix, so date, time and event must parse the same
        // whatever follows.
        const std::string line = std::string("Z2025-03-14 08:15:02 PT ").append(c.data);
        SCOPED_TRACE(line);
        const EventRecord record = ParseEventLine(line);
        EXPECT_TRUE(record.DateTimeValid());
        EXPECT_EQ(record.event, Event::PassTest);
        EXPECT_EQ(record.reading.state, c.readingState);
        if (c.readingState == FieldState::Present) {
            EXPECT_EQ(record.reading.low, c.low);
            EXPECT_EQ(record.reading.high, c.high);
        }
        EXPECT_EQ(record.temperature.state, c.temperatureState);
        if (c.temperatureState == FieldState::Present) {
            EXPECT_EQ(record.temperature.tenths, c.tenths);
        }
    }
}

// A line cut inside its time reports the cut as its date-time problem. A line that ends right
// after the space following its code has both fields Absent, not Damaged.
TEST(EventRecordTest, ShortAndBareLines) {
    const EventRecord cut = ParseEventLine("Z2025-03-14 08:1");
    EXPECT_FALSE(cut.DateTimeValid());
    EXPECT_EQ(Describe(cut.dateTimeProblem), "the record is cut short");
    // The record text alone (no temperature scale chosen): neither reading nor temperature.
    const EventRecord bare = ParseEventLine("Z2025-03-14 08:15:02 LO ");
    EXPECT_TRUE(bare.DateTimeValid());
    EXPECT_EQ(bare.event, Event::Lockout);
    EXPECT_EQ(bare.reading.state, FieldState::Absent);
    EXPECT_EQ(bare.temperature.state, FieldState::Absent);
}

TEST(EventRecordTest, ReadingsCompareWithinTheRoundingOfBothUnits) {
    const auto reading = [](std::string_view shown) {
        return ParseEventLine(std::string("Z2025-03-14 08:15:02 PT ").append(shown) + " +20.0C")
            .reading;
    };
    EXPECT_TRUE(SameReading(reading("0.005%"), reading("0.046g/L")));    // 0.0455..0.0464 g/L
    EXPECT_TRUE(SameReading(reading("0.005%"), reading("005mg/100mL"))); // the same digits
    EXPECT_FALSE(SameReading(reading("0.005%"), reading("0.056g/L")));
    EXPECT_FALSE(SameReading(reading("0.046g/L"), reading("0.047g/L")));
    EXPECT_TRUE(SameReading(reading("0.046g/L"), reading(""))); // not shown: cannot differ
    // A damaged reading never matches a present one, while two damaged readings with the same
    // shown text do match.
    EXPECT_FALSE(SameReading(reading("?.???%"), reading("0.000%")));
    EXPECT_TRUE(SameReading(reading("?.???%"), reading("?.???%")));
    // The device's bytes of two damaged readings tell them apart; a unit that hides them cannot.
    test::Event damaged{.reading = "0.0?56"};
    const Reading sentA = ParseDeviceRecord(RecordBytes(damaged)).reading;
    damaged.reading = "0.?456";
    const Reading sentB = ParseDeviceRecord(RecordBytes(damaged)).reading;
    EXPECT_FALSE(SameReading(sentA, sentB));
    EXPECT_TRUE(SameReading(sentA, reading("?.???%")));
}

// Only the last upload's records and serial number are kept. The expected numbers count the banner
// and the header as one line each.
TEST(EventRecordTest, ALogTextGivesTheRecordsOfItsLastUpload) {
    const std::string first = test::Banner() + test::Header("OLDSERIAL000001") +
                              "Z2025-03-13 08:00:00 PT 0.000% +20.0C\r\n";
    const std::string second = test::Banner() + test::Header() +
                               "Z2025-03-14 08:15:02 PT 0.005% +23.5C\r\n" + "garbage\r\n" +
                               "\r\n" + "Z2025-03-14 09:00:00 TF 0.046g/L +74.30F\n" +
                               "Z2025-03-14 09:0\r\n" + "Z2025-03-14 25:00:00 PT ";
    const std::string text = first + second;
    const ParsedLog log = ParseLogText(text);
    EXPECT_EQ(log.serialNo, "AB12CD34EF56GH7");
    EXPECT_EQ(log.uploadFirstLine, 4);
    EXPECT_EQ(log.unreadableLineCount, 2); // the garbage, and a record cut inside its text
    ASSERT_EQ(log.records.size(), 3U);
    const std::array<std::int32_t, 3> lines = {6, 9, 11};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(log.records[i].line, lines[i]);
        // offset is a byte position in the whole text, first upload included, and must land on the
        // record's first character.
        EXPECT_EQ(text.compare(log.records[i].offset, 12, "Z2025-03-14 "), 0);
    }
    EXPECT_EQ(log.records[1].event, Event::TestFail);
    // The TF line's +74.30F comes back as +23.5 C.
    EXPECT_EQ(log.records[1].temperature.tenths, 235);
    // The 25:00:00 record is kept, with NoSuchTime as its problem, rather than being counted as
    // unreadable.
    EXPECT_EQ(log.records[2].dateTimeProblem, DateTimeProblem::NoSuchTime);
}

} // namespace
} // namespace pelmar41
