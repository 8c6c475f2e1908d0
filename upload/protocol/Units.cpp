/*
 * Turns a record's reading digits and Celsius field into the text of the chosen display unit, and
 * maps unit names to the enums and back through the tables of Units.h. Each reading conversion
 * builds an integer count of thousandths, or a whole number, from the digits, rounds on the next
 * digit and appends it through AppendThousandths or AppendZeroPadded. Fahrenheit text comes from a
 * table built once, on first use, for all 2000 signed "dd.d" values, so no arithmetic runs per
 * line.
 */
#include "upload/protocol/Units.h"

#include "upload/protocol/DecimalText.h"
#include "upload/protocol/DeviceCharTable.h"

#include <cmath>
#include <cstdio>

namespace pelmar41 {
namespace {

// value in thousandths as "%d.%03d" (1000 shows as "1.000").
void AppendThousandths(int value, std::string& out) {
    // The integer part takes as many digits as it needs and only the fraction is padded, so 83
    // shows as "0.083".
    AppendZeroPadded(value / 1000, 1, out);
    out.push_back('.');
    AppendZeroPadded(value % 1000, 3, out);
}

// Half-up rounding on one dropped digit: 5 to 9 add one unit to the last kept digit, 0 to 4 add
// nothing.
int RoundUpIfAboveFour(int digit) {
    return digit > 4 ? 1 : 0;
}

bool IsDigit(std::uint8_t b) {
    return b >= '0' && b <= '9';
}
int Digit(std::uint8_t b) {
    return b - '0';
}

// Positions in the temperature field.
constexpr std::size_t kSign = 0;
constexpr std::size_t kTens = 1;
constexpr std::size_t kUnits = 2;
// Position 3, the point between the units and the tenths, is never read.
constexpr std::size_t kTenths = 4;

// "%0.2f" of the Fahrenheit value of every Celsius temperature the record can hold ("dd.d"),
// computed once in the device program's single-precision arithmetic.
struct FahrenheitText {
    std::array<char, 12> text{};
    std::size_t length = 0;
    bool negative = false;
};

struct FahrenheitTable {
    std::array<FahrenheitText, 1000> fromPositive; // index: tens * 100 + units * 10 + tenths
    std::array<FahrenheitText, 1000> fromNegative;

    FahrenheitTable() {
        for (int index = 0; index < 1000; ++index) {
            // Index 255 splits back into whole 25 and tenths 5, which is 25.5 °C.
            const int whole = index / 10;
            const int tenths = index % 10;
            // Summed in double and narrowed to float, so each Celsius value is the float nearest
            // to it.
            float celsius = static_cast<float>(whole + tenths * 0.1);
            Fill(fromPositive[static_cast<std::size_t>(index)], celsius);
            celsius = -celsius;
            Fill(fromNegative[static_cast<std::size_t>(index)], celsius);
        }
    }

    static void Fill(FahrenheitText& entry, float celsius) {
        // 25.5 °C gives 77.9 °F, printed "77.90"; the text holds only the magnitude and the sign
        // goes into negative.
        const float fahrenheit = static_cast<float>(celsius * 1.8 + 32.0);
        entry.negative = fahrenheit < 0.0F;
        // The largest magnitude, 99.9 °C as 211.82 °F, needs six characters plus the terminator.
        const int length = std::snprintf(entry.text.data(), entry.text.size(), "%0.2f",
                                         static_cast<double>(std::fabs(fahrenheit)));
        entry.length = static_cast<std::size_t>(length);
    }
};

const FahrenheitTable& FahrenheitTexts() {
    // A function-local static: it is built on the first call and shared by every later one.
    static const FahrenheitTable table;
    return table;
}

template <typename Row, std::size_t N>
std::string JoinNames(const std::array<Row, N>& rows, std::string_view separator) {
    std::string names;
    for (const Row& row : rows) {
        // The separator goes before every name but the first, so "%" and "g/L" joined with "|"
        // give "%|g/L".
        names.append(names.empty() ? "" : separator).append(row.name);
    }
    return names;
}

} // namespace

namespace conversion {

void Percent(const ReadingDigits& d, std::string& out) { // g/L / 10, three decimals
    // 0.8345 g/L gives 83 thousandths of a percent, and nothing is added for the 4, so "0.083" is
    // shown.
    AppendThousandths(100 * d[0] + 10 * d[1] + d[2] + RoundUpIfAboveFour(d[3]), out);
}

// 0.8345 g/L gives 834 plus one for the 5, so "0.835"; 9.9995 carries to 10000, so "10.000".
void GramsPerLitre(const ReadingDigits& d, std::string& out) {
    // Three of the four decimals; a carry raises the integer.
    AppendThousandths(1000 * d[0] + 100 * d[1] + 10 * d[2] + d[3] + RoundUpIfAboveFour(d[4]), out);
}

void MilligramsPerLitre(const ReadingDigits& d, std::string& out) { // g/L / 2, three decimals
    const int tenThousandths = 10000 * d[0] + 1000 * d[1] + 100 * d[2] + 10 * d[3] + d[4];
    // Integer halving drops half a ten-thousandth: 8345 gives 4172, whose last digit 2 rounds
    // down, so 417 shows as "0.417".
    const int halved = tenThousandths / 2;
    AppendThousandths(halved / 10 + (halved % 10 >= 5 ? 1 : 0), out);
}

void MilligramsPer100mL(const ReadingDigits& d, std::string& out) { // g/L * 100, whole number
    // Three digits, zero-padded: 0.8345 g/L gives 83 and nothing for the 4, so "083".
    AppendZeroPadded(100 * d[0] + 10 * d[1] + d[2] + RoundUpIfAboveFour(d[3]), 3, out);
}

void Celsius(TemperatureField field, std::string& out) { // the record's own text
    // The sign byte and the four bytes from kTens are translated byte by byte with no check, so
    // the text is whatever the record holds.
    out.append(TranslateByte(field[kSign]));
    AppendTranslated(field.subspan<kTens>(), out);
}

void Fahrenheit(TemperatureField field, std::string& out) {
    if (!IsDigit(field[kTens]) || !IsDigit(field[kUnits]) || !IsDigit(field[kTenths])) {
        out.append(TranslateByte(field[kSign]));
        out.append("??.??");
        return;
    }
    const auto index = static_cast<std::size_t>(100 * Digit(field[kTens]) +
                                                10 * Digit(field[kUnits]) + Digit(field[kTenths]));
    // "-05.0" is -5 °C, which is 23 °F: its entry is not negative, so "+23.00" is shown, while
    // "-25.5" gives "-13.90".
    if (field[kSign] == '-') {
        // A negative Celsius value: the sign shown is the sign of the Fahrenheit value.
        const FahrenheitText& entry = FahrenheitTexts().fromNegative[index];
        out.push_back(entry.negative ? '-' : '+');
        out.append(entry.text.data(), entry.length);
    } else {
        const FahrenheitText& entry = FahrenheitTexts().fromPositive[index];
        // Any sign byte other than '-' is shown as it translates, in front of the table's
        // magnitude.
        out.append(TranslateByte(field[kSign]));
        out.append(entry.text.data(), entry.length);
    }
}

} // namespace conversion

// Linear search through the table; the first row whose name matches exactly wins.
std::optional<ReadingUnit> ReadingUnitNamed(std::string_view name) {
    for (const ReadingUnitInfo& row : kReadingUnits) {
        if (row.name == name) {
            return row.unit;
        }
    }
    return std::nullopt;
}

std::optional<TemperatureUnit> TemperatureUnitNamed(std::string_view name) {
    for (const TemperatureScaleInfo& row : kTemperatureScales) {
        if (row.name == name) {
            return row.unit;
        }
    }
    return std::nullopt;
}

std::string_view NameOf(ReadingUnit unit) {
    // None has no row because its value equals the table size, so it is answered before UnitInfo
    // indexes the table.
    return unit == ReadingUnit::None ? std::string_view{} : UnitInfo(unit).name;
}

std::string_view NameOf(TemperatureUnit unit) {
    return unit == TemperatureUnit::None ? std::string_view{} : UnitInfo(unit).name;
}

std::string ReadingUnitNames(std::string_view separator) {
    return JoinNames(kReadingUnits, separator);
}

std::string TemperatureScaleNames(std::string_view separator) {
    return JoinNames(kTemperatureScales, separator);
}

DisplayUnits ParseDisplayUnits(std::string_view showUnit, std::string_view tempUnit) {
    // An empty or unknown name gives None for that part only.
    return {ReadingUnitNamed(showUnit).value_or(ReadingUnit::None),
            TemperatureUnitNamed(tempUnit).value_or(TemperatureUnit::None)};
}

} // namespace pelmar41
