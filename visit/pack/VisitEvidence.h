// What a visit's cover states as evidence, worked out from the logs: the records not on the
// interlock's last pack (which open the period), the comparison with the last upload with every
// differing record named, the integrity findings of the period, and the records dated after the
// visit. Plain C++ over the comparison and the review.
#pragma once

#include "history/compare/ComparedUploads.h"
#include "reports/forms/PeriodTables.h"
#include "review/model/ReviewModel.h"
#include "upload/protocol/EventRecord.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmar41 {

// The day (days since 1970-01-01) of the earliest record of this upload that is not on the last
// pack: not in the pack's upload (new, inserted or changed since, or all of them after a cleared
// or restarted log), or in it but dated after the pack's month. Nothing when every record is on it.
// `sincePack` compares the pack's upload with this one.
std::optional<std::int32_t> FirstDayNotOnPack(const ComparedUploads& sincePack,
                                              CalendarMonth packMonth);

// One row of the cover's table of differences: the kind, the record in the previous upload and
// in this one ("record 1,652, line 1,654: 2026-01-31 21:06:27 Lockout 0.000% +23.5C"; "" where
// it has none).
struct CoverDifference {
    std::string kind;
    std::string previous;
    std::string current;
};

struct CoverComparison {
    std::vector<std::string> lines; // the summary, the counts, then what each item means
    std::vector<CoverDifference> differences;
    std::int64_t notListed = 0; // differing records beyond the table's bound
    std::int32_t newRecords = 0;
    bool findings = false;
};

// The comparison of this upload with the previous one (their texts and the comparison made of
// them) for the cover; previousUpload names it ("2026-12-13 15:30"), at most `listed` records go
// in the table.
CoverComparison CompareForCover(std::string_view previousText, std::string_view currentText,
                                const ComparedUploads& compared, const std::string& previousUpload,
                                std::size_t listed);

// The first and last line of the log text holding the period's dated records (offset added):
// the lines whose findings are the period's. Nothing when the period holds no record.
std::optional<std::pair<std::int32_t, std::int32_t>>
PeriodLines(const EventLog& log, std::int32_t lineOffset, const MonthRange& range);

// The period's findings (a review built with the period's lines): counted by kind, the records
// each stands for, then the first `listed` groups with their lines, then how many more.
std::vector<std::string> PeriodFindingLines(const review::ReviewModel& model, std::size_t listed);

// The records dated after the visit's day, each with its line ("line 1,790: 2027-12-14 ...
// Pass test ..."), at most `listed`, then how many more.
std::vector<std::string> RecordsAfterVisit(const ParsedLog& log, std::string_view text,
                                           std::int32_t visitDay, std::size_t listed);

} // namespace pelmar41
