// The reading and the temperature as a line shows them are read by one parser: the review's event
// log (the tables' reader), the comparison's records (the log's parser) and the exceptional rows
// agree on which of them are values and on what the values are, for lines written in every unit
// and for lines that only look like them.
#include "upload/protocol/EventRecord.h"
#include "upload/protocol/LogTextReader.h"

#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>

namespace pelmar41 {
namespace {

struct ShownDataCase {
    const char* name;
    const char* data; // what the line shows after the record text
    // The review's values (thousandths of the reading's unit, hundredths of a degree), or nothing
    // where the text is no value.
    std::optional<std::int32_t> reading;
    std::optional<std::int32_t> temperature;
};

std::ostream& operator<<(std::ostream& out, const ShownDataCase& c) {
    return out << c.name;
}

class ShownDataAgreement : public testing::TestWithParam<ShownDataCase> {};

TEST_P(ShownDataAgreement, ReviewComparisonAndTablesReadTheSameValues) {
    const ShownDataCase& c = GetParam();
    const std::string line = std::string("Z2025-03-14 08:15:02 TF ") + c.data;
    const std::string log = "ABANNER\r\nC INTERLOCK S/N: P41A00000012345\r\n" + line + "\r\n";

    const LogTextContents tables = ReadLogText(log);
    ASSERT_EQ(tables.tables.eventLog.events.size(), 1U);
    const LoggedEvent& reviewed = tables.tables.eventLog.events.front();
    const ParsedLog parsed = ParseLogText(log);
    ASSERT_EQ(parsed.records.size(), 1U);
    const EventRecord& compared = parsed.records.front();

    // The review.
    EXPECT_EQ(reviewed.reading, c.reading.value_or(LoggedEvent::kNoValue));
    EXPECT_EQ(reviewed.temperature, c.temperature.value_or(LoggedEvent::kNoValue));
    // The comparison: a value exactly where the review has one.
    EXPECT_EQ(compared.reading.state == FieldState::Present, c.reading.has_value());
    EXPECT_EQ(compared.temperature.state == FieldState::Present, c.temperature.has_value());
    if (c.temperature && std::string_view(c.data).ends_with("C")) {
        EXPECT_EQ(compared.temperature.tenths * 10, *c.temperature);
    }
    // The tables: the row keeps the text as shown, whatever it holds.
    ASSERT_EQ(tables.tables.exceptionalEvents.size(), 1U);
    EXPECT_EQ(tables.tables.exceptionalEvents.front().data, c.data);
}

const ShownDataCase kShownData[] = {
    {"MilligramsPerLitreAndCelsius", "0.023mg/L +23.5C", 23, 2350},
    {"PercentAndFahrenheit", "0.046% +74.30F", 46, 7430},
    {"GramsPerLitreAndNegativeCelsius", "0.460g/L -05.0C", 460, -500},
    {"MilligramsPer100mL", "046mg/100mL +23.5C", 46000, 2350},
    {"PercentWithTwoDecimalsIsNoReading", "0.05% +23.5C", std::nullopt, 2350},
    {"CelsiusWithoutItsPointIsNoTemperature", "0.023mg/L +235C", 23, std::nullopt},
    {"UnreadableDigitsOfTheDevice", "?.???mg/L +2?.5C", std::nullopt, std::nullopt},
    {"FahrenheitOfNoCelsiusValue", "0.023mg/L +74.31F", 23, std::nullopt},
    {"UnknownUnit", "0.023mg/dL +23.5K", std::nullopt, std::nullopt},
    {"ReadingWithALeadingZeroTooMany", "00.023mg/L +23.5C", std::nullopt, 2350},
    {"TemperatureWithoutSign", "0.023mg/L 23.5C", 23, std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Lines, ShownDataAgreement, testing::ValuesIn(kShownData),
                         [](const testing::TestParamInfo<ShownDataCase>& row) {
                             return std::string(row.param.name);
                         });

} // namespace
} // namespace pelmar41
