// The Exceptional report's rows of a log text, line by line, as LogTextReader's tally makes them:
// for a reader that makes them again from the file as they are written instead of holding them.
#pragma once

#include "upload/protocol/ReportTables.h"

#include <cstddef>
#include <optional>
#include <string_view>

namespace pelmar41 {

// The row an event line gives the Exceptional report, or nothing: a line that is no event line or
// is longer than a cell holds, a record with an unknown code or an impossible date or time, an
// event that is not exceptional. line: as ForEachLogLine or LogLineSplitter give it (no line
// end). withText: the Data field too (its Latin-1 bytes as UTF-8), else only the row's moment and
// event.
[[nodiscard]] std::optional<EventRow> ExceptionalRowOfLine(std::string_view line,
                                                           bool withText = true);

// Follows the lines of a log text as LogTextReader does (an identification banner begins a new
// upload) and notes whether the last upload's exceptional rows come in time order, rows of one
// second counting as in order.
class ExceptionalRowOrder {
public:
    void Line(std::string_view line);
    [[nodiscard]] bool InTimeOrder() const { return m_inOrder; }

private:
    std::optional<EventRow> m_last;
    bool m_inOrder = true;
};

} // namespace pelmar41
