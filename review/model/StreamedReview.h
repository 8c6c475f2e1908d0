// The review of a log text read a line at a time, holding nothing per event: the same text
// (ReviewText) as BuildReview gives for the tables LogTextReader reads, without the event log or
// the readings (a review without charts needs neither). The records there twice are found without
// holding every record: a fixed-size filter of record hashes in a first pass names the few that
// may be there twice, and a second pass over the same text holds and compares only those.
#pragma once

#include "review/model/EventTable.h"
#include "review/model/FindingCollector.h"
#include "review/model/ReviewCounter.h"
#include "upload/protocol/UploadEvents.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pelmar41::review {

// Records that may be found twice: a filter of their hashes (a set bit for each of a few hashes of
// a record) whose fixed size bounds its memory whatever the log's; a record whose bits are all set
// already is a candidate. Some candidates are not found twice (the bits were set by others); every
// record found twice is one.
class RecordFilter {
public:
    RecordFilter();
    // Notes the record; true when it may have been noted before.
    bool Note(std::uint64_t hash);
    // The memory goes.
    void Release();

private:
    std::vector<std::uint64_t> m_bits;
};

class StreamedReview {
public:
    // settings.lineOffset is uploadFirstLine - 1 (LogTextOutline).
    StreamedReview(const ReviewSettings& settings, std::int32_t uploadFirstLine);

    // The first pass: every line of the text in order (LogLineSplitter), then EndFirstPass.
    void Line(std::string_view line, std::int32_t lineNumber);
    void EndFirstPass();
    std::int32_t RecordCount() const { return m_events.RecordCount(); }

    // Whether some records may be found twice: then a second pass over the same text gives every
    // line again to DuplicateLine, in order.
    bool NeedsDuplicatePass() const { return !m_candidates.empty(); }
    void DuplicateLine(std::string_view line, std::int32_t lineNumber);

    // The review without its event log or readings; the reviewer starts no more passes.
    [[nodiscard]] ReviewModel Finish();

private:
    void AddEvent(const LoggedEvent& event, std::string_view text, std::uint32_t place);
    void CheckCandidate(const LoggedEvent& event, std::string_view text, std::uint32_t place);

    FindingRules m_rules;
    std::int32_t m_uploadFirstLine = 1;
    UploadEventStream m_events;
    ReviewCounter m_counter;
    FindingCollector m_findings;
    std::map<std::int32_t, EventCounts> m_months; // CalendarMonth::index -> counts

    RecordFilter m_filter;
    // Hashes of records that may be there twice: sorted and without repeats from the end of the
    // first pass (Compact), before it whenever they have doubled.
    std::vector<std::uint64_t> m_candidates;
    std::size_t m_compacted = 0;
    void CompactCandidates();
    // The second pass: each record of a candidate hash that is no earlier one, its text in
    // m_seenText (textOffset), chained by hash from m_firstSeen (one entry per candidate).
    static constexpr std::uint32_t kNone = UINT32_MAX;
    struct Seen {
        LoggedEvent event;
        std::uint32_t next = kNone;
    };
    std::unique_ptr<UploadEventStream> m_secondPass;
    std::vector<std::uint32_t> m_firstSeen;
    std::vector<Seen> m_seen;
    std::string m_seenText;
};

// The event table's CSV of the upload that begins on uploadFirstLine, every event a row (as
// WriteEventsCsv of FilterEvents with no filter), made as the lines of the text come.
class StreamedEventsCsv {
public:
    StreamedEventsCsv(std::int32_t uploadFirstLine, CsvPieceWriter write);
    void Line(std::string_view line, std::int32_t lineNumber);
    // The rest; false when a piece write refused.
    [[nodiscard]] bool Finish();

private:
    UploadEventStream m_events;
    EventsCsvWriter m_csv;
};

} // namespace pelmar41::review
