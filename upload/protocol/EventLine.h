// One event record of the interlock rendered as a line of the log text: the record text, the
// breath-alcohol reading in the chosen unit and the temperature in the chosen scale.
#pragma once

#include "upload/protocol/RecordLayout.h"
#include "upload/protocol/Units.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace pelmar41 {

// Replaces every byte of positions 25..38 below 0x20 or above 0x7E by '?'.
void ApplyUnprintableRule(std::span<std::uint8_t, kEventRecordLength> record);

// Appends the rendered event line to out: T(b) of positions 0..23, the reading, a space, the
// character in front of the temperature, the temperature with its unit letter and CR LF (no
// reading, temperature or line end when the temperature unit is None). The record must have been
// through ApplyUnprintableRule. Returns the number of characters appended before the line end.
std::size_t RenderEventLine(std::span<const std::uint8_t, kEventRecordLength> record,
                            DisplayUnits units, std::string& out);

} // namespace pelmar41
