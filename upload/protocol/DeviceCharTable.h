// How a byte received from the interlock becomes display text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace pelmar41 {

// Display strings for the bytes 0x21 to 0xB6, indexed by byte value - 0x21. Most printable bytes
// show as themselves; the device's own character set shifts 0x21..0x2A and 0x5C, and 0x7F..0xB6
// show nothing.
inline constexpr std::size_t kDeviceCharTableSize = 150;
extern const std::array<std::string_view, kDeviceCharTableSize> DeviceCharTable;

// T(b): the text one received byte shows as. Above 0x20 the DeviceCharTable entry (nothing for
// bytes beyond the table); CR, LF and space as themselves; any other control byte, NUL included,
// as the digit "0".
std::string_view TranslateByte(std::uint8_t byte);

// Appends T(b) of every byte, in order.
void AppendTranslated(std::span<const std::uint8_t> bytes, std::string& out);

} // namespace pelmar41
