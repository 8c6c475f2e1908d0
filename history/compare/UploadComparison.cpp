#include "history/compare/UploadComparison.h"

#include "history/compare/RecordDiff.h"

#include <algorithm>
#include <atomic>
#include <map>

namespace pelmar41 {
namespace {

using Kind = ComparisonItemKind;

// Records [begin, end) of one upload; an empty run names the record it stands before.
template <typename Records>
RecordRun RunOf(const Records& records, std::int32_t begin, std::int32_t end) {
    RecordRun run{begin + 1, end - begin, 0, 0};
    if (end > begin) {
        run.firstLine = records.Line(begin);
        run.lastLine = records.Line(end - 1);
    } else if (begin < records.Count()) {
        run.firstLine = run.lastLine = records.Line(begin);
    }
    return run;
}

template <typename Records> class Classifier {
public:
    Classifier(const Records& previous, const Records& current)
        : m_previous(previous), m_current(current) {
        m_result.previousCount = previous.Count();
        m_result.currentCount = current.Count();
        for (std::int32_t i = previous.Count() - 1; i >= 0; --i) {
            if (previous.DateTimeValid(i)) {
                m_result.previousEnd = previous.When(i);
                m_result.previousEndDated = true;
                break;
            }
        }
    }

    UploadComparison Run() {
        const std::int32_t n = m_result.previousCount;
        const std::int32_t m = m_result.currentCount;
        if (n == 0) {
            AddNew(0, m, false);
            return m_result;
        }
        const Alignment alignment = AlignRecords(m_previous, m_current);
        m_result.inBoth = alignment.matched;
        const bool anyUnpaired = std::any_of(alignment.gaps.begin(), alignment.gaps.end(),
                                             [](const AlignmentGap& g) { return !g.paired; });
        if (alignment.matched == 0 && !anyUnpaired) {
            AddItem(BeginsAfterPreviousEnd() ? Kind::MemoryCleared : Kind::LogRestarted, 0, n, 0,
                    m);
            AddNew(0, m, false);
            return m_result;
        }
        for (const AlignmentGap& gap : alignment.gaps) {
            const bool trailing = gap.previousEnd == n && gap.currentEnd == m;
            if (!gap.paired) {
                AddUnpaired(gap, trailing);
            } else {
                AddGap(gap, gap.previousBegin == 0 && gap.currentBegin == 0, trailing);
            }
        }
        return m_result;
    }

private:
    // Between two records in both, or before the first (leading) or after the last: a record of
    // the previous upload and one of this upload at the same moment are the same record changed,
    // and so are the records between two such pairs when as many stand on each side; any other
    // record of the previous upload facing none is missing (the oldest ones before anything
    // in both were dropped by a full memory), one of this upload facing none was inserted. After
    // the last record in both, this upload's records that face none are new.
    void AddGap(const AlignmentGap& g, bool leading, bool trailing) {
        std::int32_t currentEnd = g.currentEnd;
        if (trailing) {
            // Only the records dated up to the previous upload's end can face its records.
            currentEnd = g.currentBegin;
            while (currentEnd < g.currentEnd && !DatedAfterPreviousEnd(m_current, currentEnd)) {
                ++currentEnd;
            }
        }
        std::int32_t i = g.previousBegin;
        std::int32_t j = g.currentBegin;
        bool first = true;
        const auto unmatched = [&](std::int32_t toI, std::int32_t toJ) {
            if (toI - i == toJ - j && toI > i && !(leading && first)) {
                // As many records on each side in the same place: each replaced by the other.
                AddItem(Kind::Changed, i, toI, j, toJ);
                return;
            }
            AddItem(leading && first ? Kind::DroppedFront : Kind::Missing, i, toI, j, j);
            if (trailing) {
                AddNew(j, toJ, true);
            } else {
                AddItem(Kind::Inserted, toI, toI, j, toJ);
            }
        };
        for (const auto& [pairedI, pairedJ] :
             PairByMoment(g.previousBegin, g.previousEnd, g.currentBegin, currentEnd)) {
            unmatched(pairedI, pairedJ);
            first = false;
            // Consecutive pairs are one item.
            if (!m_result.items.empty() && m_result.items.back().kind == Kind::Changed &&
                i == pairedI && j == pairedJ && pairedI > g.previousBegin &&
                m_lastChanged == std::make_pair(pairedI - 1, pairedJ - 1)) {
                ComparisonItem& run = m_result.items.back();
                ++run.previous.count;
                run.previous.lastLine = m_previous.Line(pairedI);
                ++run.current.count;
                run.current.lastLine = m_current.Line(pairedJ);
                ++m_result.records[static_cast<std::size_t>(Kind::Changed)];
                ExtendPeriod(run, m_current, pairedJ);
            } else {
                AddItem(Kind::Changed, pairedI, pairedI + 1, pairedJ, pairedJ + 1);
            }
            m_lastChanged = {pairedI, pairedJ};
            i = pairedI + 1;
            j = pairedJ + 1;
        }
        unmatched(g.previousEnd, currentEnd);
        if (trailing) {
            AddNew(currentEnd, g.currentEnd, true);
        }
    }

    // The records of previous[pb, pe) and current[cb, ce) at the same moment, paired in order.
    std::vector<std::pair<std::int32_t, std::int32_t>>
    PairByMoment(std::int32_t pb, std::int32_t pe, std::int32_t cb, std::int32_t ce) const {
        std::vector<std::pair<std::int32_t, std::int32_t>> pairs;
        std::int32_t from = cb;
        for (std::int32_t i = pb; i < pe && from < ce; ++i) {
            const RecordDateTime when = m_previous.When(i);
            for (std::int32_t j = from; j < ce; ++j) {
                if (m_current.When(j) == when) {
                    pairs.emplace_back(i, j);
                    from = j + 1;
                    break;
                }
            }
        }
        return pairs;
    }

    static void ExtendPeriod(ComparisonItem& item, const Records& records, std::int32_t i) {
        if (!records.DateTimeValid(i)) {
            return;
        }
        const RecordDateTime when = records.When(i);
        if (!item.dated || when.Key() < item.from.Key()) {
            item.from = when;
        }
        if (!item.dated || when.Key() > item.to.Key()) {
            item.to = when;
        }
        item.dated = true;
    }

    // A stretch the search gave up on: which record faces which is not known. A record of the
    // previous upload that has its like (the same event) among this upload's records there is
    // in both; one that has none is not found, and said as missing; this upload's records left
    // over are inserted (or new, after the last record in both). None is called changed.
    void AddUnpaired(const AlignmentGap& g, bool trailing) {
        const std::vector<bool> previousFound = MatchByEvent(g);
        const std::int32_t pairedCount =
            static_cast<std::int32_t>(std::count(previousFound.begin(), previousFound.end(), true));
        m_result.inBoth += pairedCount;
        ++m_result.searchesStopped;
        m_result.notFound += g.PreviousCount() - pairedCount;
        // The runs of records without their like, each missing before the gap's first record of
        // this upload that follows them in the stretch.
        for (std::int32_t i = g.previousBegin; i < g.previousEnd;) {
            if (previousFound[static_cast<std::size_t>(i - g.previousBegin)]) {
                ++i;
                continue;
            }
            std::int32_t end = i;
            while (end < g.previousEnd &&
                   !previousFound[static_cast<std::size_t>(end - g.previousBegin)]) {
                ++end;
            }
            AddItem(Kind::Missing, i, end, g.currentBegin, g.currentBegin);
            i = end;
        }
        std::int32_t lastFound = g.currentBegin - 1;
        for (std::int32_t j = g.currentBegin; j < g.currentEnd; ++j) {
            if (m_currentFound[static_cast<std::size_t>(j - g.currentBegin)]) {
                lastFound = j;
            }
        }
        const std::int32_t insertedEnd = trailing ? lastFound + 1 : g.currentEnd;
        for (std::int32_t j = g.currentBegin; j < insertedEnd;) {
            if (m_currentFound[static_cast<std::size_t>(j - g.currentBegin)]) {
                ++j;
                continue;
            }
            std::int32_t end = j;
            while (end < insertedEnd &&
                   !m_currentFound[static_cast<std::size_t>(end - g.currentBegin)]) {
                ++end;
            }
            AddItem(Kind::Inserted, g.previousEnd, g.previousEnd, j, end);
            j = end;
        }
        if (trailing) {
            AddNew(insertedEnd, g.currentEnd, true);
        }
    }

    // Pairs the gap's records of both uploads that are the same event, each record once, in
    // order: which of the previous upload's found its like (m_currentFound: which of this
    // upload's were taken).
    std::vector<bool> MatchByEvent(const AlignmentGap& g) {
        using Key = std::pair<std::int64_t, std::array<char, 2>>;
        std::map<Key, std::vector<std::int32_t>> waiting; // this upload's records by their key
        for (std::int32_t j = g.currentEnd - 1; j >= g.currentBegin; --j) {
            waiting[{m_current.When(j).Key(), m_current.Code(j)}].push_back(j); // the earliest last
        }
        m_currentFound.assign(static_cast<std::size_t>(g.CurrentCount()), false);
        std::vector<bool> found(static_cast<std::size_t>(g.PreviousCount()), false);
        for (std::int32_t i = g.previousBegin; i < g.previousEnd; ++i) {
            const auto bucket = waiting.find({m_previous.When(i).Key(), m_previous.Code(i)});
            if (bucket == waiting.end()) {
                continue;
            }
            std::vector<std::int32_t>& candidates = bucket->second;
            for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
                if (m_previous.Same(i, m_current, *it)) {
                    m_currentFound[static_cast<std::size_t>(*it - g.currentBegin)] = true;
                    found[static_cast<std::size_t>(i - g.previousBegin)] = true;
                    candidates.erase(std::next(it).base());
                    break;
                }
            }
        }
        return found;
    }

    // New records, and among them the runs dated before the previous upload's last record.
    void AddNew(std::int32_t begin, std::int32_t end, bool checkClock) {
        AddItem(Kind::NewRecords, m_result.previousCount, m_result.previousCount, begin, end);
        if (!checkClock || !m_result.previousEndDated) {
            return;
        }
        std::int32_t runBegin = begin;
        for (std::int32_t i = begin; i <= end; ++i) {
            const bool setBack = i < end && DatedBeforePreviousEnd(m_current, i);
            if (!setBack) {
                AddItem(Kind::ClockSetBack, m_result.previousCount, m_result.previousCount,
                        runBegin, i);
                runBegin = i + 1;
            }
        }
    }

    void AddItem(Kind kind, std::int32_t previousBegin, std::int32_t previousEnd,
                 std::int32_t currentBegin, std::int32_t currentEnd) {
        const std::int32_t previousCount = previousEnd - previousBegin;
        const std::int32_t currentCount = currentEnd - currentBegin;
        const bool ofPrevious = kind == Kind::Missing || kind == Kind::DroppedFront ||
                                kind == Kind::MemoryCleared || kind == Kind::LogRestarted;
        const std::int32_t count = ofPrevious ? previousCount : currentCount;
        if (count <= 0) {
            return;
        }
        // New records found in two places (after a changed record, then after the last record in
        // both) that follow each other are one run of new records.
        if (kind == Kind::NewRecords) {
            const auto earlier =
                std::find_if(m_result.items.rbegin(), m_result.items.rend(),
                             [](const ComparisonItem& i) { return i.kind == Kind::NewRecords; });
            if (earlier != m_result.items.rend() &&
                earlier->current.first - 1 + earlier->current.count == currentBegin) {
                earlier->current = RunOf(m_current, earlier->current.first - 1, currentEnd);
                SetPeriod(*earlier, m_current, currentBegin, currentEnd);
                m_result.records[static_cast<std::size_t>(kind)] += count;
                return;
            }
        }
        ComparisonItem item;
        item.kind = kind;
        item.previous = RunOf(m_previous, previousBegin, previousEnd);
        item.current = RunOf(m_current, currentBegin, currentEnd);
        if (currentCount > 0) {
            SetPeriod(item, m_current, currentBegin, currentEnd);
        } else {
            SetPeriod(item, m_previous, previousBegin, previousEnd);
        }
        m_result.records[static_cast<std::size_t>(kind)] += count;
        m_result.items.push_back(item);
    }

    static void SetPeriod(ComparisonItem& item, const Records& records, std::int32_t begin,
                          std::int32_t end) {
        for (std::int32_t i = begin; i < end; ++i) {
            ExtendPeriod(item, records, i);
        }
    }

    bool DatedAfterPreviousEnd(const Records& records, std::int32_t i) const {
        return m_result.previousEndDated && records.DateTimeValid(i) &&
               records.When(i).Key() > m_result.previousEnd.Key();
    }
    bool DatedBeforePreviousEnd(const Records& records, std::int32_t i) const {
        return m_result.previousEndDated && records.DateTimeValid(i) &&
               records.When(i).Key() < m_result.previousEnd.Key();
    }

    // Whether this upload begins (its first dated record) after the previous upload's end; an
    // empty upload begins nowhere before it.
    bool BeginsAfterPreviousEnd() const {
        if (m_current.Count() == 0) {
            return true;
        }
        for (std::int32_t i = 0; i < m_current.Count(); ++i) {
            if (m_current.DateTimeValid(i)) {
                return DatedAfterPreviousEnd(m_current, i);
            }
        }
        return false;
    }

    const Records& m_previous;
    const Records& m_current;
    UploadComparison m_result;
    std::vector<bool> m_currentFound; // of the unpaired gap being classified
    std::pair<std::int32_t, std::int32_t> m_lastChanged{-1, -1};
};

} // namespace

bool IsFinding(ComparisonItemKind kind) {
    switch (kind) {
    case Kind::Missing:
    case Kind::Changed:
    case Kind::Inserted:
    case Kind::ClockSetBack:
    case Kind::LogRestarted:
        return true;
    case Kind::NewRecords:
    case Kind::DroppedFront:
    case Kind::MemoryCleared:
        break;
    }
    return false;
}

bool UploadComparison::Has(ComparisonItemKind kind) const {
    return Records(kind) > 0;
}

bool UploadComparison::HasFindings() const {
    for (std::size_t i = 0; i < kComparisonItemKinds; ++i) {
        if (records[i] > 0 && IsFinding(static_cast<ComparisonItemKind>(i))) {
            return true;
        }
    }
    return false;
}

namespace {
std::atomic<std::uint64_t> s_comparisonsMade = 0;
} // namespace

UploadComparison CompareUploads(const std::vector<EventRecord>& previous,
                                const std::vector<EventRecord>& current) {
    s_comparisonsMade.fetch_add(1, std::memory_order_relaxed);
    const WholeRecords a(previous);
    const WholeRecords b(current);
    return Classifier<WholeRecords>(a, b).Run();
}

UploadComparison CompareUploads(const KeyedLog& previous, const KeyedLog& current) {
    s_comparisonsMade.fetch_add(1, std::memory_order_relaxed);
    const KeyedRecords a(previous);
    const KeyedRecords b(current);
    return Classifier<KeyedRecords>(a, b).Run();
}

std::uint64_t UploadComparisonsMade() {
    return s_comparisonsMade.load(std::memory_order_relaxed);
}

} // namespace pelmar41
