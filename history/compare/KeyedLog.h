// An upload as the comparison of two large logs holds it: the log's text, and for each record only
// what tells it from another at a glance (its date, time and code) and where it stands. The rest
// of a record is read back from its line when two records must be told apart, or when the
// comparison names it.
#pragma once

#include "upload/protocol/EventRecord.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pelmar41 {

// One record of a keyed log: 20 bytes where an EventRecord takes over a hundred.
struct RecordKey {
    std::uint32_t offset = 0; // of its line in the log text (a log is far below 4 GiB)
    std::int32_t line = 0;    // from 1
    std::int16_t year = -1;
    std::int8_t month = -1, day = -1, hour = -1, minute = -1, second = -1;
    std::array<char, 2> code{};
    bool dateTimeValid = false;

    RecordDateTime When() const { return {year, month, day, hour, minute, second}; }
};

struct KeyedLog {
    std::string_view text; // the whole log text, which the keys point into
    std::string serialNo;  // from the last header line
    std::vector<RecordKey> records;

    std::int32_t Count() const { return static_cast<std::int32_t>(records.size()); }
    // The record's line without its line end.
    std::string_view LineOf(std::int32_t index) const;
    // The whole record read back from its line, with its line and offset.
    EventRecord RecordAt(std::int32_t index) const;
};

// The records of the text's last upload, as ParseLogText finds them. The text (of a log's size,
// kLargestLogFile at most) must outlive the result.
KeyedLog KeyLogText(std::string_view text);

// What the comparison reads of an upload's records, whether it holds them whole or keyed: their
// count, date and time, code and line, and whether a record of one upload is a record of
// another (SameEvent).
class WholeRecords {
public:
    explicit WholeRecords(const std::vector<EventRecord>& records) : m_records(records) {}

    std::int32_t Count() const { return static_cast<std::int32_t>(m_records.size()); }
    const RecordDateTime& When(std::int32_t i) const { return At(i).when; }
    std::array<char, 2> Code(std::int32_t i) const { return At(i).code; }
    bool DateTimeValid(std::int32_t i) const { return At(i).DateTimeValid(); }
    std::int32_t Line(std::int32_t i) const { return At(i).line; }
    bool Same(std::int32_t i, const WholeRecords& other, std::int32_t j) const {
        return SameEvent(At(i), other.At(j));
    }

private:
    const EventRecord& At(std::int32_t i) const { return m_records[static_cast<std::size_t>(i)]; }
    const std::vector<EventRecord>& m_records;
};

class KeyedRecords {
public:
    explicit KeyedRecords(const KeyedLog& log) : m_log(log) {}

    std::int32_t Count() const { return m_log.Count(); }
    RecordDateTime When(std::int32_t i) const { return At(i).When(); }
    std::array<char, 2> Code(std::int32_t i) const { return At(i).code; }
    bool DateTimeValid(std::int32_t i) const { return At(i).dateTimeValid; }
    std::int32_t Line(std::int32_t i) const { return At(i).line; }
    // Keys that differ are different events; the same line is the same event; else both records
    // are read back and compared whole.
    bool Same(std::int32_t i, const KeyedRecords& other, std::int32_t j) const;

private:
    const RecordKey& At(std::int32_t i) const { return m_log.records[static_cast<std::size_t>(i)]; }
    const KeyedLog& m_log;
};

} // namespace pelmar41
