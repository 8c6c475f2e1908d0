#include "upload/protocol/EventLine.h"

#include "upload/protocol/DecimalText.h"
#include "upload/protocol/DeviceCharTable.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace pelmar41 {
namespace {

// Positions in the event record.
constexpr std::size_t kReadingInteger = 25;
constexpr std::array<std::size_t, 5> kReadingDigits = {25, 27, 28, 29, 30};
constexpr std::size_t kTemperatureSign = 31;
constexpr std::size_t kTemperatureTens = 32;
constexpr std::size_t kTemperatureUnits = 33;
constexpr std::size_t kTemperaturePoint = 34;
constexpr std::size_t kTemperatureTenths = 35;

static_assert(kTemperaturePoint == kTemperatureTens + 2, "the Celsius form copies dd.d");

bool IsDigit(std::uint8_t b) {
    return b >= '0' && b <= '9';
}
int Digit(std::uint8_t b) {
    return b - '0';
}

std::string_view UnitText(ReadingUnit unit) {
    switch (unit) {
    case ReadingUnit::Percent:
        return "%";
    case ReadingUnit::GramsPerLitre:
        return "g/L";
    case ReadingUnit::MilligramsPerLitre:
        return "mg/L";
    case ReadingUnit::MilligramsPer100mL:
        return "mg/100mL";
    case ReadingUnit::None:
        break;
    }
    return {};
}

// value in thousandths as "%d.%03d" (1000 shows as "1.000").
void AppendThousandths(int value, std::string& out) {
    AppendZeroPadded(value / 1000, 1, out);
    out.push_back('.');
    AppendZeroPadded(value % 1000, 3, out);
}

int RoundUpIfAboveFour(std::uint8_t digit) {
    return digit > '4' ? 1 : 0;
}

// The reading of positions 25..30 (g/L, "d.dddd") in the display unit, with the unit.
void AppendReading(std::span<const std::uint8_t, kEventRecordLength> r, ReadingUnit unit,
                   std::string& out) {
    if (unit == ReadingUnit::None) {
        return;
    }
    for (const std::size_t position : kReadingDigits) {
        if (!IsDigit(r[position])) {
            // Not a reading: no made-up number.
            out.append(unit == ReadingUnit::MilligramsPer100mL ? "???" : "?.???");
            out.append(UnitText(unit));
            return;
        }
    }
    const int integerDigit = Digit(r[25]);
    switch (unit) {
    case ReadingUnit::Percent: // g/L / 10, three decimals
        AppendThousandths(
            100 * integerDigit + 10 * Digit(r[27]) + Digit(r[28]) + RoundUpIfAboveFour(r[29]), out);
        break;
    case ReadingUnit::GramsPerLitre: // three of the four decimals; a carry raises the integer
        AppendThousandths(1000 * integerDigit + 100 * Digit(r[27]) + 10 * Digit(r[28]) +
                              Digit(r[29]) + RoundUpIfAboveFour(r[30]),
                          out);
        break;
    case ReadingUnit::MilligramsPerLitre: { // g/L / 2, three decimals
        const int tenThousandths = 10000 * integerDigit + 1000 * Digit(r[27]) + 100 * Digit(r[28]) +
                                   10 * Digit(r[29]) + Digit(r[30]);
        const int halved = tenThousandths / 2;
        AppendThousandths(halved / 10 + (halved % 10 >= 5 ? 1 : 0), out);
        break;
    }
    case ReadingUnit::MilligramsPer100mL: // g/L * 100, whole number
        AppendZeroPadded(100 * integerDigit + 10 * Digit(r[27]) + Digit(r[28]) +
                             RoundUpIfAboveFour(r[29]),
                         3, out);
        break;
    case ReadingUnit::None:
        break;
    }
    out.append(UnitText(unit));
}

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
            const int whole = index / 10;
            const int tenths = index % 10;
            float celsius = static_cast<float>(whole + tenths * 0.1);
            Fill(fromPositive[static_cast<std::size_t>(index)], celsius);
            celsius = -celsius;
            Fill(fromNegative[static_cast<std::size_t>(index)], celsius);
        }
    }

    static void Fill(FahrenheitText& entry, float celsius) {
        const float fahrenheit = static_cast<float>(celsius * 1.8 + 32.0);
        entry.negative = fahrenheit < 0.0F;
        const int length = std::snprintf(entry.text.data(), entry.text.size(), "%0.2f",
                                         static_cast<double>(std::fabs(fahrenheit)));
        entry.length = static_cast<std::size_t>(length);
    }
};

const FahrenheitTable& Fahrenheit() {
    static const FahrenheitTable table;
    return table;
}

void AppendTemperature(std::span<const std::uint8_t, kEventRecordLength> r, TemperatureUnit unit,
                       std::string& out) {
    out.push_back(' ');
    if (unit == TemperatureUnit::Celsius) {
        out.append(TranslateByte(r[kTemperatureSign]));
        AppendTranslated(r.subspan<kTemperatureTens, kTemperatureTenths - kTemperatureTens + 1>(),
                         out);
        out.push_back('C');
        return;
    }
    if (!IsDigit(r[kTemperatureTens]) || !IsDigit(r[kTemperatureUnits]) ||
        !IsDigit(r[kTemperatureTenths])) {
        out.append(TranslateByte(r[kTemperatureSign]));
        out.append("??.??");
    } else {
        const auto index = static_cast<std::size_t>(100 * Digit(r[kTemperatureTens]) +
                                                    10 * Digit(r[kTemperatureUnits]) +
                                                    Digit(r[kTemperatureTenths]));
        if (r[kTemperatureSign] == '-') {
            // A negative Celsius value: the sign shown is the sign of the Fahrenheit value.
            const FahrenheitText& entry = Fahrenheit().fromNegative[index];
            out.push_back(entry.negative ? '-' : '+');
            out.append(entry.text.data(), entry.length);
        } else {
            const FahrenheitText& entry = Fahrenheit().fromPositive[index];
            out.append(TranslateByte(r[kTemperatureSign]));
            out.append(entry.text.data(), entry.length);
        }
    }
    out.push_back('F');
}

} // namespace

DisplayUnits ParseDisplayUnits(std::string_view showUnit, std::string_view tempUnit) {
    DisplayUnits units;
    units.reading = ReadingUnit::None;
    for (const ReadingUnit unit :
         {ReadingUnit::Percent, ReadingUnit::GramsPerLitre, ReadingUnit::MilligramsPerLitre,
          ReadingUnit::MilligramsPer100mL}) {
        if (showUnit == UnitText(unit)) {
            units.reading = unit;
        }
    }
    units.temperature = tempUnit == "C"   ? TemperatureUnit::Celsius
                        : tempUnit == "F" ? TemperatureUnit::Fahrenheit
                                          : TemperatureUnit::None;
    return units;
}

void ApplyUnprintableRule(std::span<std::uint8_t, kEventRecordLength> record) {
    for (std::size_t position = kReadingInteger; position < kEventRecordLength; ++position) {
        if (record[position] < 0x20 || record[position] > 0x7E) {
            record[position] = '?';
        }
    }
}

std::size_t RenderEventLine(std::span<const std::uint8_t, kEventRecordLength> record,
                            DisplayUnits units, std::string& out) {
    const std::size_t start = out.size();
    AppendTranslated(record.first<kRecordTextLength>(), out);
    if (units.temperature == TemperatureUnit::None) {
        // Neither reading nor temperature nor line end; the g/L form has already put its
        // integer digit into the text at this point.
        if (units.reading == ReadingUnit::GramsPerLitre) {
            out.append(TranslateByte(record[kReadingInteger]));
        }
        return out.size() - start;
    }
    AppendReading(record, units.reading, out);
    AppendTemperature(record, units.temperature, out);
    const std::size_t body = out.size() - start;
    out.append("\r\n");
    return body;
}

} // namespace pelmar41
