#include "upload/protocol/EventLine.h"

#include "upload/protocol/DeviceCharTable.h"

#include <array>

namespace pelmar41 {
namespace {

// Positions in the event record.
constexpr std::size_t kReadingInteger = kInterlockLayout.readingDigits[0];
constexpr auto kReadingDigits = kInterlockLayout.readingDigits;
constexpr Field kTemperature = kInterlockLayout.temperature;

bool IsDigit(std::uint8_t b) {
    return b >= '0' && b <= '9';
}

// The reading of positions 25..30 (g/L, "d.dddd") in the display unit, with the unit.
void AppendReading(std::span<const std::uint8_t, kEventRecordLength> r, ReadingUnit unit,
                   std::string& out) {
    if (unit == ReadingUnit::None) {
        return;
    }
    const ReadingUnitInfo& info = UnitInfo(unit);
    ReadingDigits digits{};
    for (std::size_t i = 0; i < kReadingDigits.size(); ++i) {
        const std::uint8_t b = r[kReadingDigits[i]];
        if (!IsDigit(b)) {
            // Not a reading: no made-up number.
            out.append(info.notReadable);
            out.append(info.name);
            return;
        }
        digits[i] = b - '0';
    }
    info.append(digits, out);
    out.append(info.name);
}

void AppendTemperature(std::span<const std::uint8_t, kEventRecordLength> r, TemperatureUnit unit,
                       std::string& out) {
    const TemperatureScaleInfo& info = UnitInfo(unit);
    out.push_back(' ');
    info.append(r.subspan<kTemperature.position, kTemperature.length>(), out);
    out.append(info.name);
}

} // namespace

void ApplyUnprintableRule(std::span<std::uint8_t, kEventRecordLength> record) {
    for (std::size_t position = kInterlockLayout.firstCheckedByte; position < kEventRecordLength;
         ++position) {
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
