// A log text's last upload read a line at a time with nothing held per event: a first look finds
// where the last upload begins and the serial number; then each event comes as the review's event
// log would hold it, one at a time, and goes.
#pragma once

#include "upload/protocol/EventRecord.h"
#include "upload/protocol/ReportTables.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace pelmar41 {

// Whether the tables count a record: a known event at a real moment of the device's clock.
inline bool CountedInTables(const EventRecord& record) {
    return record.event.has_value() && record.DateTimeValid();
}

// What a first look at a log text finds, as LogTextReader reads it: the line of the last
// identification banner (1 without any) and the serial number of the last header line.
class LogTextOutline {
public:
    void Line(std::string_view line, std::int32_t lineNumber);
    std::int32_t UploadFirstLine() const { return m_uploadFirstLine; }
    const std::string& SerialNo() const { return m_serialNo; }

private:
    std::int32_t m_uploadFirstLine = 1;
    std::string m_serialNo;
};

// The events of the upload that begins on a given line of a log text, each as
// LogTextReader(EventTally::Keep::Review) puts it into the event log, under the same place in it;
// the evidence of damage kept and counted as there.
class UploadEventStream {
public:
    explicit UploadEventStream(std::int32_t uploadFirstLine) : m_uploadFirstLine(uploadFirstLine) {}

    // Lines as LogLineSplitter gives them, every line of the text in order. visit(event, text,
    // place): an event the event log keeps, its text there (EventLog::TextOf) and its index there.
    template <typename Visit>
    void Line(std::string_view line, std::int32_t lineNumber, Visit&& visit) {
        if (Read(line, lineNumber)) {
            visit(m_scratch.events.front(), m_scratch.TextOf(m_scratch.events.front()), m_place++);
            m_scratch.events.clear();
            m_scratch.text.clear();
        }
    }

    // The event log with no event: the unrecognised lines kept and the counts of what was not.
    const EventLog& Evidence() const { return m_scratch; }
    std::int32_t RecordCount() const { return m_recordCount; }
    std::int32_t UncountedCount() const { return m_uncountedCount; }

private:
    // Whether the line put an event into the scratch log.
    bool Read(std::string_view line, std::int32_t lineNumber);

    std::int32_t m_uploadFirstLine = 1;
    EventLog m_scratch; // at most one event at a time
    std::uint32_t m_place = 0;
    std::int32_t m_recordCount = 0;
    std::int32_t m_uncountedCount = 0;
};

} // namespace pelmar41
