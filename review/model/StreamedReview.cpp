/*
 * Reviews a log text read line by line in up to two passes. In the first, each line goes to an
 * UploadEventStream whose events feed the counter, the per-month counts and the finding collector.
 * Records the collector marks are hashed into a fixed-size bit filter, and a hash whose bits were
 * all set already becomes a candidate. EndFirstPass frees the filter and sorts the candidates
 * without repeats. If any remain, a second pass over the same text keeps the records with
 * candidate hashes and reports a duplicate when one matches an earlier kept record.
 * StreamedEventsCsv instead writes each event of the text as a CSV row.
 */
#include "review/model/StreamedReview.h"

#include "upload/protocol/DateText.h"

#include <algorithm>

namespace pelmar41::review {
namespace {

// The filter's size: 2 MiB, a few bits for each record of the longest logs.
constexpr int kFilterBitsLog2 = 24;
// The number of bits each record sets and tests in the filter.
constexpr int kProbes = 4;

FindingRules RulesOf(const ReviewSettings& settings) {
    return {settings.gapDays, settings.lastPlausibleDay, settings.lineOffset,
            settings.firstFindingLine, settings.lastFindingLine};
}

} // namespace

// 2^24 bits held in 64-bit words: 1 << 18 words, that is 2 MiB.
RecordFilter::RecordFilter() : m_bits(std::size_t{1} << (kFilterBitsLog2 - 6)) {}

bool RecordFilter::Note(std::uint64_t hash) {
    // Each probe a bit of its own from two halves of the hash.
    const std::uint64_t step = (hash >> 32 | hash << 32) | 1;
    bool allSet = true;
    std::uint64_t probe = hash;
    for (int i = 0; i < kProbes; ++i, probe += step) {
        // The top 24 bits of each probe choose one bit: bit >> 6 is its word and bit & 63 its
        // place there, e.g. bit 130 is bit 2 of word 2.
        const std::uint64_t bit = probe >> (64 - kFilterBitsLog2);
        std::uint64_t& word = m_bits[bit >> 6];
        const std::uint64_t mask = std::uint64_t{1} << (bit & 63);
        // Every probe's bit is set even after a clear one is found, so the record is noted
        // whatever is returned; it counts as possibly seen only if all its bits were set before.
        allSet = allSet && (word & mask) != 0;
        word |= mask;
    }
    return allSet;
}

void RecordFilter::Release() {
    // Swapping with an empty vector frees the memory; clear alone would keep the capacity.
    std::vector<std::uint64_t>().swap(m_bits);
}

StreamedReview::StreamedReview(const ReviewSettings& settings, std::int32_t uploadFirstLine)
    : m_rules(RulesOf(settings)), m_uploadFirstLine(uploadFirstLine), m_events(uploadFirstLine),
      m_counter(settings, ReviewCounter::Readings::Left), m_findings(m_rules) {}

void StreamedReview::Line(std::string_view line, std::int32_t lineNumber) {
    m_events.Line(line, lineNumber,
                  [this](const LoggedEvent& event, std::string_view text, std::uint32_t place) {
                      AddEvent(event, text, place);
                  });
}

void StreamedReview::AddEvent(const LoggedEvent& event, std::string_view text,
                              std::uint32_t place) {
    m_counter.Event(event, text, place);
    // Only counted events add to the month counts, keyed by the month's index so that the map
    // keeps months in order.
    if ((event.flags & LoggedEvent::kCounted) != 0) {
        ++m_months[MonthOfDay(event.day).index].byEvent[static_cast<std::size_t>(event.label)];
    }
    // Only records the collector's Event reports are hashed; no other record can become a
    // candidate.
    if (m_findings.Event(event, text)) {
        const std::uint64_t hash = RecordHash(event, text);
        if (m_filter.Note(hash)) {
            m_candidates.push_back(hash);
            // Compaction runs when the list reaches twice its size after the last compaction plus
            // 1024, e.g. after 300 distinct hashes it runs again at 1624 entries, so repeats of
            // one hash don't grow the list without bound.
            if (m_candidates.size() >= 2 * m_compacted + 1024) {
                CompactCandidates();
            }
        }
    }
}

void StreamedReview::EndFirstPass() {
    // The evidence goes to the collector before the filter is freed and the candidates are made
    // final.
    m_findings.Evidence(m_events.Evidence());
    m_filter.Release();
    CompactCandidates();
    m_candidates.shrink_to_fit();
    // One empty chain head per candidate: m_firstSeen[i] belongs to m_candidates[i], so the
    // candidates must not change after this.
    m_firstSeen.assign(m_candidates.size(), kNone);
}

void StreamedReview::CompactCandidates() {
    std::sort(m_candidates.begin(), m_candidates.end());
    m_candidates.erase(std::unique(m_candidates.begin(), m_candidates.end()), m_candidates.end());
    m_compacted = m_candidates.size();
}

void StreamedReview::DuplicateLine(std::string_view line, std::int32_t lineNumber) {
    if (!m_secondPass) {
        // The second pass has a stream of its own, made on its first line with the same upload
        // first line as the first pass.
        m_secondPass = std::make_unique<UploadEventStream>(m_uploadFirstLine);
    }
    m_secondPass->Line(line, lineNumber,
                       [this](const LoggedEvent& event, std::string_view text,
                              std::uint32_t place) { CheckCandidate(event, text, place); });
}

// A candidate is compared with the earlier records of its hash: the first the same makes it a
// duplicate; a record no earlier one is becomes the first of its kind.
void StreamedReview::CheckCandidate(const LoggedEvent& event, std::string_view text,
                                    std::uint32_t place) {
    if (!IsTimedRecord(event, m_rules)) {
        return;
    }
    const std::uint64_t hash = RecordHash(event, text);
    // The candidates are sorted, so a binary search finds a hash; a record whose hash is not there
    // is neither checked nor kept.
    const auto candidate = std::lower_bound(m_candidates.begin(), m_candidates.end(), hash);
    if (candidate == m_candidates.end() || *candidate != hash) {
        return;
    }
    std::uint32_t& first = m_firstSeen[static_cast<std::size_t>(candidate - m_candidates.begin())];
    // Walks the earlier kept records of this hash, newest first; equal hashes alone don't make a
    // duplicate, SameRecord decides.
    for (std::uint32_t at = first; at != kNone; at = m_seen[at].next) {
        const LoggedEvent& earlier = m_seen[at].event;
        if (SameRecord(earlier,
                       std::string_view(m_seenText).substr(earlier.textOffset, earlier.textLength),
                       event, text)) {
            m_findings.Duplicate(event, text, place, earlier.line);
            return;
        }
    }
    // A new record goes to the head of its hash's chain. Its text is copied to m_seenText and its
    // offset rewritten to point there; its length stays the event's own.
    Seen seen{event, first};
    seen.event.textOffset = static_cast<std::uint32_t>(m_seenText.size());
    m_seenText.append(text);
    first = static_cast<std::uint32_t>(m_seen.size());
    m_seen.push_back(seen);
}

ReviewModel StreamedReview::Finish() {
    // The pass state is freed first, with swaps that give the capacity back, before the tables are
    // built.
    m_secondPass.reset();
    std::vector<std::uint32_t>().swap(m_firstSeen);
    std::vector<Seen>().swap(m_seen);
    std::string().swap(m_seenText);
    std::vector<std::uint64_t>().swap(m_candidates);
    auto tables = std::make_shared<ReportTables>();
    if (!m_months.empty()) {
        // Every month from the first counted event's to the last's, as the tables have them.
        for (CalendarMonth month{m_months.begin()->first}; month.index <= m_months.rbegin()->first;
             month = month.Next()) {
            const auto counted = m_months.find(month.index);
            tables->monthlyCounts.emplace_hint(tables->monthlyCounts.end(), month,
                                               counted != m_months.end() ? counted->second
                                                                         : EventCounts{});
        }
    }
    tables->recordCount = m_events.RecordCount();
    tables->uncountedCount = m_events.UncountedCount();
    ReviewModel model = m_counter.Finish(std::move(tables));
    model.findings = m_findings.Take();
    return model;
}

StreamedEventsCsv::StreamedEventsCsv(std::int32_t uploadFirstLine, CsvPieceWriter write)
    : m_events(uploadFirstLine), m_csv(uploadFirstLine - 1, std::move(write)) {}

void StreamedEventsCsv::Line(std::string_view line, std::int32_t lineNumber) {
    m_events.Line(line, lineNumber,
                  [this](const LoggedEvent& event, std::string_view text, std::uint32_t) {
                      m_csv.Row(event, text);
                  });
}

bool StreamedEventsCsv::Finish() {
    return m_csv.Finish();
}

} // namespace pelmar41::review
