#include "history/compare/UploadComparison.h"

#include "history/compare/RecordDiff.h"

#include <algorithm>

namespace pelmar41 {
namespace {

using Records = std::vector<EventRecord>;
using Kind = ComparisonItemKind;

const EventRecord& At(const Records& records, std::int32_t index) {
    return records[static_cast<std::size_t>(index)];
}

// Records [begin, end) of one upload; an empty run names the record it stands before.
RecordRun RunOf(const Records& records, std::int32_t begin, std::int32_t end) {
    RecordRun run{begin + 1, end - begin, 0, 0};
    const auto size = static_cast<std::int32_t>(records.size());
    if (end > begin) {
        run.firstLine = At(records, begin).line;
        run.lastLine = At(records, end - 1).line;
    } else if (begin < size) {
        run.firstLine = run.lastLine = At(records, begin).line;
    }
    return run;
}

class Classifier {
public:
    Classifier(const Records& previous, const Records& current)
        : m_previous(previous), m_current(current) {
        m_result.previousCount = static_cast<std::int32_t>(previous.size());
        m_result.currentCount = static_cast<std::int32_t>(current.size());
        const auto last = std::find_if(previous.rbegin(), previous.rend(),
                                       [](const EventRecord& r) { return r.DateTimeValid(); });
        if (last != previous.rend()) {
            m_result.previousEnd = last->when;
            m_result.previousEndDated = true;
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
        if (alignment.matched == 0) {
            AddItem(BeginsAfterPreviousEnd() ? Kind::MemoryCleared : Kind::LogRestarted, 0, n, 0,
                    m);
            AddNew(0, m, false);
            return m_result;
        }
        for (const AlignmentGap& gap : alignment.gaps) {
            if (gap.previousBegin == 0 && gap.currentBegin == 0) {
                AddLeading(gap);
            } else if (gap.previousEnd == n && gap.currentEnd == m) {
                AddTrailing(gap);
            } else {
                AddAmongOld(gap);
            }
        }
        return m_result;
    }

private:
    // Before the first record in both: the previous upload's oldest records are gone from a full
    // memory; the records facing the first matched ones changed; this upload's others were put in
    // front of the old ones.
    void AddLeading(const AlignmentGap& g) {
        const std::int32_t pairs = std::min(g.PreviousCount(), g.CurrentCount());
        AddItem(Kind::DroppedFront, g.previousBegin, g.previousEnd - pairs, g.currentBegin,
                g.currentBegin);
        AddItem(Kind::Inserted, g.previousEnd - pairs, g.previousEnd - pairs, g.currentBegin,
                g.currentEnd - pairs);
        AddItem(Kind::Changed, g.previousEnd - pairs, g.previousEnd, g.currentEnd - pairs,
                g.currentEnd);
    }

    // After the last record in both: the previous upload's last records face what this upload
    // holds there; this upload's records dated after the previous upload's end are new.
    void AddTrailing(const AlignmentGap& g) {
        std::int32_t facing = 0;
        while (facing < g.PreviousCount() && g.currentBegin + facing < g.currentEnd &&
               !DatedAfterPreviousEnd(At(m_current, g.currentBegin + facing))) {
            ++facing;
        }
        AddItem(Kind::Changed, g.previousBegin, g.previousBegin + facing, g.currentBegin,
                g.currentBegin + facing);
        AddItem(Kind::Missing, g.previousBegin + facing, g.previousEnd, g.currentBegin + facing,
                g.currentBegin + facing);
        AddNew(g.currentBegin + facing, g.currentEnd, true);
    }

    // Between two records in both: what faces a record changed it; the rest is missing or
    // inserted.
    void AddAmongOld(const AlignmentGap& g) {
        const std::int32_t pairs = std::min(g.PreviousCount(), g.CurrentCount());
        AddItem(Kind::Changed, g.previousBegin, g.previousBegin + pairs, g.currentBegin,
                g.currentBegin + pairs);
        AddItem(Kind::Missing, g.previousBegin + pairs, g.previousEnd, g.currentBegin + pairs,
                g.currentBegin + pairs);
        AddItem(Kind::Inserted, g.previousEnd, g.previousEnd, g.currentBegin + pairs, g.currentEnd);
    }

    // New records, and among them the runs dated before the previous upload's last record.
    void AddNew(std::int32_t begin, std::int32_t end, bool checkClock) {
        AddItem(Kind::NewRecords, m_result.previousCount, m_result.previousCount, begin, end);
        if (!checkClock || !m_result.previousEndDated) {
            return;
        }
        std::int32_t runBegin = begin;
        for (std::int32_t i = begin; i <= end; ++i) {
            const bool setBack = i < end && DatedBeforePreviousEnd(At(m_current, i));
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
            const EventRecord& record = At(records, i);
            if (!record.DateTimeValid()) {
                continue;
            }
            if (!item.dated || record.when.Key() < item.from.Key()) {
                item.from = record.when;
            }
            if (!item.dated || record.when.Key() > item.to.Key()) {
                item.to = record.when;
            }
            item.dated = true;
        }
    }

    bool DatedAfterPreviousEnd(const EventRecord& record) const {
        return m_result.previousEndDated && record.DateTimeValid() &&
               record.when.Key() > m_result.previousEnd.Key();
    }
    bool DatedBeforePreviousEnd(const EventRecord& record) const {
        return m_result.previousEndDated && record.DateTimeValid() &&
               record.when.Key() < m_result.previousEnd.Key();
    }

    // Whether this upload begins (its first dated record) after the previous upload's end; an
    // empty upload begins nowhere before it.
    bool BeginsAfterPreviousEnd() const {
        const auto first = std::find_if(m_current.begin(), m_current.end(),
                                        [](const EventRecord& r) { return r.DateTimeValid(); });
        if (m_current.empty()) {
            return true;
        }
        return first != m_current.end() && DatedAfterPreviousEnd(*first);
    }

    const Records& m_previous;
    const Records& m_current;
    UploadComparison m_result;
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

UploadComparison CompareUploads(const std::vector<EventRecord>& previous,
                                const std::vector<EventRecord>& current) {
    return Classifier(previous, current).Run();
}

} // namespace pelmar41
