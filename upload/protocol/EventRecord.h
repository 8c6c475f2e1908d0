// One event record as a typed value: what the interlock sent, read once from its bytes or from a
// line of a saved log, and compared, counted and rendered from here on without reading positions
// in text again.
#pragma once

#include "upload/protocol/EventCodes.h"
#include "upload/protocol/RecordLayout.h"
#include "upload/protocol/Units.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pelmar41 {

// A short text kept as evidence in a record, without a heap allocation: up to 15 characters (a
// longer text, which no device sends, is cut there).
class EvidenceText {
public:
    EvidenceText() = default;
    explicit EvidenceText(std::string_view text);

    std::string_view View() const { return {m_text.data(), m_length}; }
    bool operator==(const EvidenceText& other) const { return View() == other.View(); }

private:
    std::array<char, 15> m_text{};
    std::uint8_t m_length = 0;
};

// Whether a reading or a temperature is there: shown or sent as a value, not shown at all (the
// unit chosen shows none), or there but not a value (its bytes or text are kept).
enum class FieldState : std::uint8_t { Present, Absent, Damaged };

// The reading in the device's own resolution, ten-thousandths of a gram per litre ("d.dddd"). A
// record read from the device knows it exactly (low == high); a saved line shows it rounded to
// its unit, so the device's value is known to lie in [low, high] and no closer.
struct Reading {
    FieldState state = FieldState::Absent;
    std::int32_t low = 0;
    std::int32_t high = 0;
    EvidenceText damaged;    // Damaged: the record's bytes "d.dddd", or the line's shown text
    bool bytesKnown = false; // damaged holds the device's bytes (a line's unit hides them)

    bool Exact() const { return state == FieldState::Present && low == high; }
};

// The temperature in tenths of a degree Celsius, as the record holds it ("+dd.d" or "-dd.d").
struct Temperature {
    FieldState state = FieldState::Absent;
    std::int32_t tenths = 0;
    EvidenceText damaged;    // Damaged: the record's bytes (sign first), or the line's shown text
    bool bytesKnown = false; // damaged holds the device's bytes (the Celsius form shows them)
};

// Date and time of a record; a field that is not all digits reads -1.
struct RecordDateTime {
    std::int32_t year = -1, month = -1, day = -1;
    std::int32_t hour = -1, minute = -1, second = -1;

    bool operator==(const RecordDateTime&) const = default;
    // yyyymmddhhmmss: orders valid dates and times as the calendar does.
    std::int64_t Key() const;
    // "YYYY-MM-DD" and "YYYY-MM-DD hh:mm:ss" (valid dates only).
    std::string DateText() const;
    std::string Text() const;
};

// What is wrong with a record's date and time.
enum class DateTimeProblem : std::uint8_t {
    None,
    NoRecord,       // no record text at all
    CutShort,       // the line ends inside the record text
    NotWritten,     // not "YYYY-MM-DD hh:mm:ss"
    NotDigits,      // a character of a number is not a digit
    YearOutOfRange, // outside the device's clock
    NoSuchDate,
    NoSuchTime,
};

// The problem in words, for a message ("" for None).
std::string_view Describe(DateTimeProblem problem);

struct EventRecord {
    std::uint8_t kind = kEventKind;
    RecordDateTime when;
    // None when the date and time are a real moment of the device's clock (2000..2099).
    DateTimeProblem dateTimeProblem = DateTimeProblem::NoRecord;
    std::optional<Event> event; // nothing for a code that is no event of the interlock
    std::array<char, 2> code{}; // the two letters as the record holds them
    Reading reading;
    Temperature temperature;
    // Where the record stands in its log text: its line (from 1) and the offset of that line's
    // first byte; 0 for a record read from the device's bytes.
    std::int32_t line = 0;
    std::size_t offset = 0;

    bool DateTimeValid() const { return dateTimeProblem == DateTimeProblem::None; }
};

// The record the device sent (its bytes as received, before the unprintable rule).
EventRecord ParseDeviceRecord(std::span<const std::uint8_t, kEventRecordLength> bytes);

// The reading unit a shown reading ends in ("0.023mg/L" -> mg/L, the longest name that fits), or
// null when it ends in none.
const ReadingUnitInfo* ShownReadingUnit(std::string_view shownReading);

// An event line of a saved log, without its line end: the record text, then the reading in any
// reading unit (or none) and the temperature in C or F, as RenderEventLine writes them.
EventRecord ParseEventLine(std::string_view line);

// The record text of an event line alone (kind, date, time and code, as ParseEventLine reads
// them), the reading and temperature left absent: for those that count events and read no more.
EventRecord ParseRecordText(std::string_view line);

// Device bytes that render as the record does: RenderEventLine of them, in the units a line was
// shown in, gives that line back (a reading known within a rounding is written as its low end).
// Only for records whose date and time are all digits.
std::array<std::uint8_t, kEventRecordLength> DeviceBytesOf(const EventRecord& record);

// Two readings or temperatures that can be the same device value: a reading within the rounding
// of the units they were shown in; a field that was not shown matches anything; damaged fields
// match when their bytes do, or when a unit hid the bytes of one of them.
bool SameReading(const Reading& a, const Reading& b);
bool SameTemperature(const Temperature& a, const Temperature& b);

// Date, time, code, reading and temperature the same (the position in the log aside).
bool SameEvent(const EventRecord& a, const EventRecord& b);

// A whole log text: the records of its last upload (the lines after the last identification
// banner, or all lines when there is none), each with its line in the whole text and that line's
// offset. A line that ends inside the record text is no record (so that the records of any text
// take a bounded multiple of its size).
struct ParsedLog {
    std::string serialNo;                 // from the last header line ("" when there is none)
    std::vector<EventRecord> records;     // in the order of the text
    std::int32_t uploadFirstLine = 1;     // the line of the last banner
    std::int32_t unreadableLineCount = 0; // lines of that upload that are no record
};

ParsedLog ParseLogText(std::string_view text);

} // namespace pelmar41
