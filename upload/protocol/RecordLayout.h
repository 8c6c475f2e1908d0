// The blocks the interlock sends, described once: their kinds (the identification byte that
// starts each), their sizes and the positions of their fields. The port scan, the framer, the
// renderer, the tallies and the log reader read them from here; a second device model would be a
// second description.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace pelmar41 {

// A field of a block: its first position and its length.
struct Field {
    std::size_t position;
    std::size_t length;
    constexpr std::size_t End() const { return position + length; }
};

struct RecordLayout {
    // The identification block that answers the port scan.
    std::uint8_t identificationKind;
    std::size_t identificationLength;

    // The header record: the serial number, as its log line shows it.
    std::uint8_t headerKind;
    std::size_t headerLength;
    Field serialNo;

    // The event record. Its text (kind, date, time, code) is copied to the log line as it is;
    // the reading and the temperature are rendered in the chosen units.
    std::uint8_t eventKind;
    std::size_t eventLength;
    std::size_t textLength;
    Field date;                               // "YYYY-MM-DD"
    Field time;                               // "hh:mm:ss"
    Field code;                               // two letters
    std::array<std::size_t, 5> readingDigits; // g/L "d.dddd": the integer, then four decimals
    Field temperature;                        // sign, then Celsius "dd.d"
    std::size_t firstCheckedByte;             // from here on unprintable bytes show as '?'
};

// The interlock: "A" + 32 characters + CR LF; "C INTERLOCK S/N: " + 15 + CR LF;
// "Z2025-03-14 08:15:02 PT  0.0230+23.5" + trailer.
inline constexpr RecordLayout kInterlockLayout = {
    .identificationKind = 'A',
    .identificationLength = 35,
    .headerKind = 'C',
    .headerLength = 34,
    .serialNo = {17, 15},
    .eventKind = 'Z',
    .eventLength = 39,
    .textLength = 24,
    .date = {1, 10},
    .time = {12, 8},
    .code = {21, 2},
    .readingDigits = {25, 27, 28, 29, 30},
    .temperature = {31, 5},
    .firstCheckedByte = 25,
};

// The same as constants, for array sizes and the code that reads the interlock's records.
inline constexpr std::size_t kIdentificationBlockLength = kInterlockLayout.identificationLength;
inline constexpr std::size_t kHeaderRecordLength = kInterlockLayout.headerLength;
inline constexpr std::size_t kSerialNoPosition = kInterlockLayout.serialNo.position;
inline constexpr std::size_t kSerialNoLength = kInterlockLayout.serialNo.length;
inline constexpr std::uint8_t kIdentificationKind = kInterlockLayout.identificationKind;
inline constexpr std::uint8_t kHeaderKind = kInterlockLayout.headerKind;
inline constexpr std::uint8_t kEventKind = kInterlockLayout.eventKind;
inline constexpr std::size_t kEventRecordLength = kInterlockLayout.eventLength;
inline constexpr std::size_t kRecordTextLength = kInterlockLayout.textLength;

static_assert(kInterlockLayout.code.End() < kInterlockLayout.textLength &&
                  kInterlockLayout.textLength <= kInterlockLayout.firstCheckedByte &&
                  kInterlockLayout.temperature.End() <= kInterlockLayout.eventLength &&
                  kInterlockLayout.headerLength <= kInterlockLayout.eventLength,
              "the event text, the reading and the temperature lie inside the event record");

} // namespace pelmar41
