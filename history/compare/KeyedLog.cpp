/*
 * Builds and reads back the keyed form of a log. KeyLogText runs ReadUploadLines over the text and
 * turns each record line into a RecordKey: the line's offset and number, its date and time
 * narrowed to small fields, its code and whether its date and time are valid. The result keeps a
 * view of the text, not a copy. LineOf and RecordAt find a record's line again by its offset, and
 * KeyedRecords::Same uses them only once two keys already agree.
 */
#include "history/compare/KeyedLog.h"

#include "platform/LogFileBytes.h"
#include "upload/protocol/UploadLines.h"

#include <limits>

namespace pelmar41 {

// A key holds its line's offset in 32 bits: every log the program reads is far shorter.
static_assert(kLargestLogFile <= std::numeric_limits<std::uint32_t>::max());

std::string_view KeyedLog::LineOf(std::int32_t index) const {
    const std::size_t offset = records[static_cast<std::size_t>(index)].offset;
    // For a last line with no '\n', find gives npos, and substr clamps the length to the text's
    // end, so the line runs to the end of the text.
    std::string_view line = text.substr(offset, text.find('\n', offset) - offset);
    // Every trailing '\r' goes, so "\r\r\n" endings leave the same line as "\n".
    while (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    return line;
}

EventRecord KeyedLog::RecordAt(std::int32_t index) const {
    EventRecord record = ParseEventLine(LineOf(index));
    const RecordKey& key = records[static_cast<std::size_t>(index)];
    // The line parsed alone does not know where it stands, so its line number and offset come from
    // the key; RecordText needs both to read the line back.
    record.line = key.line;
    record.offset = key.offset;
    return record;
}

KeyedLog KeyLogText(std::string_view text) {
    UploadLines<RecordKey> read = ReadUploadLines<RecordKey>(
        text, [](std::string_view line, std::int32_t lineNumber, std::size_t lineOffset) {
            const EventRecord record = ParseRecordText(line);
            const RecordDateTime& when = record.when;
            // The offset fits in 32 bits by the static_assert above.
            return RecordKey{static_cast<std::uint32_t>(lineOffset),
                             lineNumber,
                             static_cast<std::int16_t>(when.year),
                             static_cast<std::int8_t>(when.month),
                             static_cast<std::int8_t>(when.day),
                             static_cast<std::int8_t>(when.hour),
                             static_cast<std::int8_t>(when.minute),
                             static_cast<std::int8_t>(when.second),
                             record.code,
                             record.DateTimeValid()};
        });
    return {text, std::move(read.serialNo), std::move(read.records)};
}

bool KeyedRecords::Same(std::int32_t i, const KeyedRecords& other, std::int32_t j) const {
    const RecordKey& a = At(i);
    const RecordKey& b = other.At(j);
    if (a.When() != b.When() || a.code != b.code) {
        return false;
    }
    // Equal line text settles it without parsing either line; only lines that differ in their text
    // are parsed and compared whole.
    if (m_log.LineOf(i) == other.m_log.LineOf(j)) {
        return true;
    }
    return SameEvent(m_log.RecordAt(i), other.m_log.RecordAt(j));
}

} // namespace pelmar41
