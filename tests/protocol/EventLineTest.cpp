/*
 * Checks how a fixed-length event record becomes one log line. The record bytes go through
 * ApplyUnprintableRule and then RenderEventLine, which writes the record text, then the reading
 * converted to the chosen unit, then the temperature in Celsius or Fahrenheit, then CR LF. Each
 * case builds its record with test::EventRecord, and the tests expect kRecordText in front of
 * every line, so only the reading, sign and temperature vary. Two exhaustive tests compare every
 * possible reading and temperature with integer arithmetic done here, and smaller tests cover the
 * returned length, unprintable bytes, translated record characters and unit parsing.
 */
#include "upload/protocol/EventLine.h"

#include "tests/protocol/DeviceRecords.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

namespace pelmar41 {
namespace {

using test::Event;
using test::EventRecord;

// The 24 characters that every expected line starts with; the cases only change fields that come
// after them.
constexpr std::string_view kRecordText = "Z2025-03-14 08:15:02 PT ";

// Builds a full-size record from any text: shorter text leaves the tail bytes zero, and longer
// text is cut at kEventRecordLength.
std::array<std::uint8_t, kEventRecordLength> RecordBytes(std::string_view record) {
    std::array<std::uint8_t, kEventRecordLength> bytes{};
    std::memcpy(bytes.data(), record.data(), std::min(record.size(), bytes.size()));
    return bytes;
}

// Takes the record by value so that ApplyUnprintableRule changes only this copy. The line starts
// empty, so the result holds the rendered text alone.
std::string Render(std::array<std::uint8_t, kEventRecordLength> record, std::string_view showUnit,
                   std::string_view tempUnit) {
    ApplyUnprintableRule(record);
    std::string line;
    RenderEventLine(record, ParseDisplayUnits(showUnit, tempUnit), line);
    return line;
}

// reading, sign and temperature go into the record, the two unit strings go through
// ParseDisplayUnits, and shownAfterRecordText is compared with everything after kRecordText.
struct LineCase {
    std::string_view reading;
    char sign;
    std::string_view temperature;
    std::string_view showUnit;
    std::string_view tempUnit;
    std::string_view shownAfterRecordText;
};

// Everything the line shows after the 24 record characters.
const LineCase kLineCases[] = {
    // The worked example: reading 0.0456 g/L, +23.5 degrees Celsius.
    {"0.0456", '+', "23.5", "%", "C", "0.005% +23.5C\r\n"},
    {"0.0456", '+', "23.5", "g/L", "C", "0.046g/L +23.5C\r\n"},
    {"0.0456", '+', "23.5", "mg/L", "C", "0.023mg/L +23.5C\r\n"},
    {"0.0456", '+', "23.5", "mg/100mL", "C", "005mg/100mL +23.5C\r\n"},
    {"0.0456", '+', "23.5", "g/L", "F", "0.046g/L +74.30F\r\n"},
    {"0.0456", '+', "00.0", "mg/L", "F", "0.023mg/L +32.00F\r\n"},
    {"0.0000", '+', "37.0", "%", "F", "0.000% +98.60F\r\n"},
    {"0.0000", '+', "99.9", "%", "F", "0.000% +211.82F\r\n"},
    // Rounding half up on the first dropped digit.
    {"0.0049", '+', "20.0", "%", "C", "0.000% +20.0C\r\n"},
    {"0.0050", '+', "20.0", "%", "C", "0.001% +20.0C\r\n"},
    {"0.0004", '+', "20.0", "g/L", "C", "0.000g/L +20.0C\r\n"},
    {"0.0005", '+', "20.0", "g/L", "C", "0.001g/L +20.0C\r\n"},
    {"0.0009", '+', "20.0", "mg/L", "C", "0.000mg/L +20.0C\r\n"},
    {"0.0010", '+', "20.0", "mg/L", "C", "0.001mg/L +20.0C\r\n"},
    {"1.2345", '+', "20.0", "mg/L", "C", "0.617mg/L +20.0C\r\n"},
    {"1.2345", '+', "20.0", "mg/100mL", "C", "123mg/100mL +20.0C\r\n"},
    {"1.2355", '+', "20.0", "g/L", "C", "1.236g/L +20.0C\r\n"},
    // Rounding up to 1000 thousandths carries into the integer part.
    {"9.9996", '+', "20.0", "%", "C", "1.000% +20.0C\r\n"},
    {"0.9996", '+', "20.0", "g/L", "C", "1.000g/L +20.0C\r\n"},
    {"9.9996", '+', "20.0", "g/L", "C", "10.000g/L +20.0C\r\n"},
    {"9.9996", '+', "20.0", "mg/100mL", "C", "1000mg/100mL +20.0C\r\n"},
    {"9.9999", '+', "20.0", "mg/L", "C", "5.000mg/L +20.0C\r\n"},
    {"6.5536", '+', "20.0", "mg/L", "C", "3.277mg/L +20.0C\r\n"},
    // A reading with a non-digit is not a number.
    {"0.0?56", '+', "23.5", "%", "C", "?.???% +23.5C\r\n"},
    {"?.0456", '+', "23.5", "g/L", "C", "?.???g/L +23.5C\r\n"},
    {"0.045A", '+', "23.5", "mg/L", "C", "?.???mg/L +23.5C\r\n"},
    {"0.04 6", '+', "23.5", "mg/100mL", "C", "???mg/100mL +23.5C\r\n"},
    {"0,0456", '+', "23.5", "mg/L", "C", "0.023mg/L +23.5C\r\n"}, // the point is not looked at
    // Fahrenheit: the sign of a negative Celsius value, and digits that are no digits.
    {"0.0456", '-', "05.0", "mg/L", "F", "0.023mg/L +23.00F\r\n"},
    {"0.0456", '-', "40.0", "mg/L", "F", "0.023mg/L -40.00F\r\n"},
    {"0.0456", '-', "17.8", "mg/L", "F", "0.023mg/L -0.04F\r\n"},
    {"0.0456", '-', "00.0", "mg/L", "F", "0.023mg/L +32.00F\r\n"},
    {"0.0456", '-', "05.0", "mg/L", "C", "0.023mg/L -05.0C\r\n"},
    {"0.0456", ' ', "23.5", "mg/L", "F", "0.023mg/L  74.30F\r\n"},
    {"0.0456", '+', "2?.5", "mg/L", "F", "0.023mg/L +??.??F\r\n"},
    {"0.0456", '+', "23.x", "mg/L", "F", "0.023mg/L +??.??F\r\n"},
    {"0.0456", '+', "23x5", "mg/L", "F", "0.023mg/L +74.30F\r\n"}, // point not looked at
    {"0.0456", '+', "2?.5", "mg/L", "C", "0.023mg/L +2?.5C\r\n"},
    // Translated characters around the temperature.
    {"0.0456", '*', "23.5", "mg/L", "C", "0.023mg/L )*23.5C\r\n"},
    {"0.0456", '!', "23.5", "mg/L", "C", "0.023mg/L  23.5C\r\n"},
    // Units that match no row.
    {"0.0456", '+', "23.5", "mg/l", "C", " +23.5C\r\n"},
    {"0.0456", '+', "23.5", "", "F", " +74.30F\r\n"},
    {"0.0456", '+', "23.5", "mg/L", "", ""},
    {"0.0456", '+', "23.5", "g/L", "", "0"},
    {"0.0456", '+', "23.5", "mg/L", "c", ""},
};

// Worked example for the first rows: 0.0456 g/L is 456 ten-thousandths, which gives (456 + 50) /
// 100 = 5, shown as 0.005%, and (456 + 10) / 20 = 23, shown as 0.023mg/L. For the temperature,
// 23.5 C is 235 tenths, and 235 * 18 + 3200 = 7430 hundredths, shown as 74.30F.
TEST(EventLine, RendersReadingAndTemperatureInEveryUnit) {
    for (const LineCase& c : kLineCases) {
        Event event;
        event.reading = c.reading;
        event.sign = c.sign;
        event.temperature = c.temperature;
        const std::string line = Render(RecordBytes(EventRecord(event)), c.showUnit, c.tempUnit);
        // One loop runs every case, so the message names the case; without it a failure would not
        // say which row broke.
        EXPECT_EQ(line, std::string(kRecordText) + std::string(c.shownAfterRecordText))
            << "reading " << c.reading << " " << c.sign << c.temperature << " in " << c.showUnit
            << " and " << c.tempUnit;
    }
}

TEST(EventLine, ReturnsTheLengthBeforeTheLineEnd) {
    auto record = RecordBytes(EventRecord(Event{}));
    std::string line = "earlier text";
    // RenderEventLine appends to the string it is given and returns the length of what it added
    // before CR LF. The substrings start at 12, the length of "earlier text" already in the
    // string.
    const std::size_t body = RenderEventLine(record, ParseDisplayUnits("mg/L", "C"), line);
    EXPECT_EQ(line.substr(12, body), "Z2025-03-14 08:15:02 PT 0.023mg/L +23.5C");
    EXPECT_EQ(line.substr(12 + body), "\r\n");
}

TEST(EventLine, UnprintableBytesInTheReadingAndTemperatureBecomeQuestionMarks) {
    auto record = RecordBytes(EventRecord(Event{}));
    record[27] = 0x00; // reading digit
    record[31] = 0x7F; // sign
    record[33] = 0x1B; // temperature digit
    record[36] = 0xFF; // trailer
    record[24] = 0x01; // before the range: left as it is
    ApplyUnprintableRule(record);
    EXPECT_EQ(record[27], '?');
    EXPECT_EQ(record[31], '?');
    EXPECT_EQ(record[33], '?');
    EXPECT_EQ(record[36], '?');
    EXPECT_EQ(record[24], 0x01);
    std::string line;
    RenderEventLine(record, ParseDisplayUnits("%", "C"), line);
    EXPECT_EQ(line, std::string(kRecordText) + "?.???% ?2?.5C\r\n");
}

// ApplyUnprintableRule is not called here, so these translations come from RenderEventLine itself.
// Index 11 is the space between date and time, 20 the space after the time, and 23 the space
// before the reading. This is why the line's length can differ from 24 characters plus the
// returned body.
TEST(EventLine, TranslatesTheRecordText) {
    auto record = RecordBytes(EventRecord(Event{}));
    record[11] = 0x2A; // shows as two characters
    record[20] = 0x80; // shows as nothing
    record[23] = 0x00; // shows as "0"
    std::string line;
    RenderEventLine(record, ParseDisplayUnits("mg/L", "C"), line);
    EXPECT_EQ(line, "Z2025-03-14)*08:15:02PT00.023mg/L +23.5C\r\n");
}

// Only these exact spellings are recognised; any other case or spelling gives None for that unit.
TEST(EventLine, ParsesTheUnitsCaseSensitively) {
    EXPECT_EQ(ParseDisplayUnits("%", "C"),
              (DisplayUnits{ReadingUnit::Percent, TemperatureUnit::Celsius}));
    EXPECT_EQ(ParseDisplayUnits("g/L", "F"),
              (DisplayUnits{ReadingUnit::GramsPerLitre, TemperatureUnit::Fahrenheit}));
    EXPECT_EQ(ParseDisplayUnits("mg/L", "C").reading, ReadingUnit::MilligramsPerLitre);
    EXPECT_EQ(ParseDisplayUnits("mg/100mL", "C").reading, ReadingUnit::MilligramsPer100mL);
    EXPECT_EQ(ParseDisplayUnits("MG/L", "f"),
              (DisplayUnits{ReadingUnit::None, TemperatureUnit::None}));
}

// Every reading from 0.0000 to 9.9999 g/L against the exact value rounded half up.
TEST(EventLine, EveryReadingShowsItsExactValueRoundedHalfUp) {
    // divisor is how many ten-thousandths of a g/L make one step of the last shown digit, and
    // format is how the rounded steps are printed.
    struct Unit {
        std::string_view name;
        int divisor; // ten-thousandths of g/L per shown unit step
        const char* format;
    };
    const Unit units[] = {
        {"%", 100, "%d.%03d%%"},           // g/L / 10, three decimals
        {"g/L", 10, "%d.%03dg/L"},         // three decimals
        {"mg/L", 20, "%d.%03dmg/L"},       // g/L / 2, three decimals
        {"mg/100mL", 100, "%03dmg/100mL"}, // g/L * 100, whole number
    };
    for (const Unit& unit : units) {
        const DisplayUnits display = ParseDisplayUnits(unit.name, "C");
        int mismatches = 0;
        // Covers all 100000 readings the six-character field can hold, from 0.0000 to 9.9999.
        for (int tenThousandths = 0; tenThousandths <= 99999; ++tenThousandths) {
            std::array<char, 8> reading{};
            std::snprintf(reading.data(), reading.size(), "%d.%04d", tenThousandths / 10000,
                          tenThousandths % 10000);
            Event event;
            event.reading = std::string_view(reading.data(), 6);
            auto record = RecordBytes(EventRecord(event));
            std::string line;
            RenderEventLine(record, display, line);

            // Integer rounding half up: add half a step, then divide. For example, 9.9996 in g/L
            // gives (99996 + 5) / 10 = 10000 thousandths, printed as 10.000g/L.
            const int rounded = (tenThousandths + unit.divisor / 2) / unit.divisor;
            std::array<char, 32> expected{};
            if (unit.name == "mg/100mL") {
                std::snprintf(expected.data(), expected.size(), unit.format, rounded);
            } else {
                std::snprintf(expected.data(), expected.size(), unit.format, rounded / 1000,
                              rounded % 1000);
            }
            // The shown reading runs from the end of the record text up to the first space at or
            // after position 24, which is the space before the sign.
            const std::string shown = line.substr(kRecordTextLength, line.find(' ', 24) - 24);
            if (shown != expected.data() && ++mismatches <= 5) {
                ADD_FAILURE() << reading.data() << " g/L in " << unit.name << " shows " << shown
                              << ", not " << expected.data();
            }
        }
        EXPECT_EQ(mismatches, 0) << unit.name;
    }
}

// Every temperature the record can hold, both signs, against its Fahrenheit value counted in
// whole hundredths: t tenths of a degree Celsius are 18 t + 3200 hundredths of a degree
// Fahrenheit, exactly, so no value may come out rounded the wrong way.
TEST(EventLine, EveryTemperatureShowsItsExactFahrenheitValue) {
    // The reading unit does not matter here; only the last field of the line is checked.
    const DisplayUnits display = ParseDisplayUnits("mg/L", "F");
    for (const char sign : {'+', '-'}) {
        // Covers every value the four-character field can hold, from 00.0 to 99.9, with each sign.
        for (int tenths = 0; tenths <= 999; ++tenths) {
            std::array<char, 8> temperature{};
            std::snprintf(temperature.data(), temperature.size(), "%02d.%d", tenths / 10,
                          tenths % 10);
            Event event;
            event.sign = sign;
            event.temperature = std::string_view(temperature.data(), 4);
            std::string line;
            RenderEventLine(RecordBytes(EventRecord(event)), display, line);

            // Exact integer conversion with no rounding. For example, -17.8 gives -178 * 18 + 3200
            // = -4, shown as -0.04F, and -40.0 gives -4000, shown as -40.00F. A '-' sign with 00.0
            // still gives +32.00F, because the sign printed follows the result, not the record.
            const int hundredths = (sign == '-' ? -tenths : tenths) * 18 + 3200;
            const int magnitude = std::abs(hundredths);
            std::array<char, 16> expected{};
            std::snprintf(expected.data(), expected.size(), "%c%d.%02dF\r\n",
                          hundredths < 0 ? '-' : '+', magnitude / 100, magnitude % 100);
            // The last space in the line is the one before the sign, because a '+' or '-' sign
            // leaves no space inside the temperature field.
            EXPECT_EQ(line.substr(line.rfind(' ') + 1), expected.data())
                << sign << temperature.data();
        }
    }
}

} // namespace
} // namespace pelmar41
