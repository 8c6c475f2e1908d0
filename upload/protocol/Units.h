// The units a reading and a temperature are shown in: one table of reading units and one of
// temperature scales, each row a name, its enum and its conversion. The settings dialog's lists,
// the command line's help and checks and the event line renderer all take them from here; a
// unit's name is parsed once, where it enters the program.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace pelmar41 {

enum class ReadingUnit : std::uint8_t {
    Percent,            // "%"
    GramsPerLitre,      // "g/L"
    MilligramsPerLitre, // "mg/L"
    MilligramsPer100mL, // "mg/100mL"
    None,               // any other name: no reading is shown
};

enum class TemperatureUnit : std::uint8_t {
    Celsius,    // "C"
    Fahrenheit, // "F"
    None,       // any other name: neither reading nor temperature nor line end is shown
};

struct DisplayUnits {
    ReadingUnit reading = ReadingUnit::Percent;
    TemperatureUnit temperature = TemperatureUnit::Celsius;

    bool operator==(const DisplayUnits&) const = default;
};

// A reading as the record holds it: grams per litre, the five digits of "d.dddd" as numbers.
using ReadingDigits = std::array<int, 5>;

// A temperature as the record holds it in Celsius: the sign byte, then "dd.d" (four bytes).
using TemperatureField = std::span<const std::uint8_t, 5>;

// The conversions, each appending the value without its unit name.
namespace conversion {
void Percent(const ReadingDigits& gramsPerLitre, std::string& out);
void GramsPerLitre(const ReadingDigits& gramsPerLitre, std::string& out);
void MilligramsPerLitre(const ReadingDigits& gramsPerLitre, std::string& out);
void MilligramsPer100mL(const ReadingDigits& gramsPerLitre, std::string& out);
void Celsius(TemperatureField field, std::string& out);
void Fahrenheit(TemperatureField field, std::string& out);
} // namespace conversion

struct ReadingUnitInfo {
    ReadingUnit unit;
    std::string_view name;        // listed, accepted, and shown after the value
    std::string_view notReadable; // shown instead of a value when the record's digits are not
    void (*append)(const ReadingDigits& gramsPerLitre, std::string& out);
};

struct TemperatureScaleInfo {
    TemperatureUnit unit;
    std::string_view name; // listed, accepted, and shown after the value
    void (*append)(TemperatureField field, std::string& out); // sign and value
};

// In the order the settings dialog lists them; the first is its default.
inline constexpr std::array<ReadingUnitInfo, 4> kReadingUnits = {{
    {ReadingUnit::Percent, "%", "?.???", &conversion::Percent},
    {ReadingUnit::GramsPerLitre, "g/L", "?.???", &conversion::GramsPerLitre},
    {ReadingUnit::MilligramsPerLitre, "mg/L", "?.???", &conversion::MilligramsPerLitre},
    {ReadingUnit::MilligramsPer100mL, "mg/100mL", "???", &conversion::MilligramsPer100mL},
}};

inline constexpr std::array<TemperatureScaleInfo, 2> kTemperatureScales = {{
    {TemperatureUnit::Celsius, "C", &conversion::Celsius},
    {TemperatureUnit::Fahrenheit, "F", &conversion::Fahrenheit},
}};

// Every row sits at its enum's index; None follows the last row.
constexpr bool UnitTablesMatchEnums() {
    for (std::size_t i = 0; i < kReadingUnits.size(); ++i) {
        if (static_cast<std::size_t>(kReadingUnits[i].unit) != i) {
            return false;
        }
    }
    for (std::size_t i = 0; i < kTemperatureScales.size(); ++i) {
        if (static_cast<std::size_t>(kTemperatureScales[i].unit) != i) {
            return false;
        }
    }
    return static_cast<std::size_t>(ReadingUnit::None) == kReadingUnits.size() &&
           static_cast<std::size_t>(TemperatureUnit::None) == kTemperatureScales.size();
}
static_assert(UnitTablesMatchEnums(), "the unit tables list every unit once, in the enums' order");

// The row of a unit (not None).
constexpr const ReadingUnitInfo& UnitInfo(ReadingUnit unit) {
    return kReadingUnits[static_cast<std::size_t>(unit)];
}
constexpr const TemperatureScaleInfo& UnitInfo(TemperatureUnit unit) {
    return kTemperatureScales[static_cast<std::size_t>(unit)];
}

// The unit of a name, compared case-sensitively; nothing for a name not in the table.
std::optional<ReadingUnit> ReadingUnitNamed(std::string_view name);
std::optional<TemperatureUnit> TemperatureUnitNamed(std::string_view name);

// The name of a unit; empty for None.
std::string_view NameOf(ReadingUnit unit);
std::string_view NameOf(TemperatureUnit unit);

// The names in table order, joined: "%|g/L|mg/L|mg/100mL".
std::string ReadingUnitNames(std::string_view separator);
std::string TemperatureScaleNames(std::string_view separator);

// The units as the settings dialog names them (g_strShowUnit, g_strTempUnit): a name not in
// its table gives None.
DisplayUnits ParseDisplayUnits(std::string_view showUnit, std::string_view tempUnit);

} // namespace pelmar41
