/*
 * Builds at compile time a 256-entry table of the text each received byte shows as, and a table of
 * the bytes that show as exactly themselves. TranslateByte looks one byte up; AppendTranslated
 * copies runs of self-showing bytes in one append and only substitutes at the others.
 * DeviceCharTable exposes the 0x21..0xB6 part of the same entries.
 */
#include "upload/protocol/DeviceCharTable.h"

namespace pelmar41 {
namespace {

constexpr std::uint8_t kFirstTableByte = 0x21;
constexpr std::uint8_t kLastPrintableByte = 0x7E;

// Every byte from 0x21 to 0x7E, so that a table entry can point at its own character.
constexpr std::array<char, kLastPrintableByte - kFirstTableByte + 1> kPrintableBytes = [] {
    std::array<char, kLastPrintableByte - kFirstTableByte + 1> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(kFirstTableByte + i);
    }
    return bytes;
}();

constexpr std::array<std::string_view, kDeviceCharTableSize> BuildDeviceCharTable() {
    // The 94 printable entries fill indices 0..93; indices 94..149 stay empty views.
    std::array<std::string_view, kDeviceCharTableSize> table{}; // 0x7F..0xB6 stay empty
    for (std::size_t i = 0; i < kPrintableBytes.size(); ++i) {
        // Each view points into the static array, so it stays valid for the life of the program.
        table[i] = std::string_view(&kPrintableBytes[i], 1);
    }
    // The device's character set differs from ASCII in these bytes.
    table[0x21 - kFirstTableByte] = " ";
    table[0x22 - kFirstTableByte] = "!";
    table[0x23 - kFirstTableByte] = "*";
    table[0x24 - kFirstTableByte] = "#";
    table[0x25 - kFirstTableByte] = "$";
    table[0x26 - kFirstTableByte] = "%";
    table[0x27 - kFirstTableByte] = "&";
    table[0x28 - kFirstTableByte] = "'";
    table[0x29 - kFirstTableByte] = "(";
    // This byte shows as two characters, so the text can be longer than the record.
    table[0x2A - kFirstTableByte] = ")*";
    table[0x5C - kFirstTableByte] = "/";
    return table;
}

constexpr std::array<std::string_view, 256> BuildTranslation() {
    const auto deviceTable = BuildDeviceCharTable();
    std::array<std::string_view, 256> translation{}; // bytes beyond the table show nothing
    // Every control byte is set to "0" first; CR, LF and space are put back to themselves after,
    // so this order matters.
    for (std::size_t b = 0; b < kFirstTableByte; ++b) {
        translation[b] = "0";
    }
    translation['\r'] = "\r";
    translation['\n'] = "\n";
    translation[' '] = " ";
    for (std::size_t i = 0; i < deviceTable.size(); ++i) {
        translation[kFirstTableByte + i] = deviceTable[i];
    }
    return translation;
}

constexpr std::array<std::string_view, 256> kTranslation = BuildTranslation();

// Bytes that show as exactly themselves; a run of them is copied in one go.
constexpr std::array<bool, 256> kShowsAsItself = [] {
    std::array<bool, 256> same{};
    for (std::size_t b = 0; b < 256; ++b) {
        // Empty entries (0x7F and up), " " for 0x21 and the two-character entry for 0x2A all fail
        // here; the size test comes first so an empty view is never indexed.
        same[b] =
            kTranslation[b].size() == 1 && static_cast<unsigned char>(kTranslation[b][0]) == b;
    }
    return same;
}();

} // namespace

const std::array<std::string_view, kDeviceCharTableSize> DeviceCharTable = BuildDeviceCharTable();

std::string_view TranslateByte(std::uint8_t byte) {
    return kTranslation[byte];
}

// For the bytes 'A' 'B' 0x2A, "AB" is appended as one run, then ")*", and runStart moves past the
// 0x2A.
void AppendTranslated(std::span<const std::uint8_t> bytes, std::string& out) {
    std::size_t runStart = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (kShowsAsItself[bytes[i]]) {
            continue;
        }
        out.append(reinterpret_cast<const char*>(bytes.data() + runStart), i - runStart);
        out.append(kTranslation[bytes[i]]);
        runStart = i + 1;
    }
    // Flushes the run after the last substituted byte, or the whole input when no byte needed
    // substituting.
    out.append(reinterpret_cast<const char*>(bytes.data() + runStart), bytes.size() - runStart);
}

} // namespace pelmar41
