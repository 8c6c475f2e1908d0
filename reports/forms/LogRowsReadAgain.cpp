/*
 * Reads a saved log again, one piece at a time, and yields the exceptional rows the first read
 * counted. It hashes every byte so that the end of the read can tell whether the file changed.
 * Next pulls pieces through ReadMore until a row is queued and checks what it hands out against
 * the count. After the last row, CheckRest reads the remainder and compares the SHA-256. A problem
 * sticks in m_problem and ends the stream. ReportRows either passes the stream on or drains it and
 * sorts it.
 */
#include "reports/forms/LogRowsReadAgain.h"

#include "upload/protocol/Calendar.h"
#include "upload/protocol/EventTally.h"
#include "upload/protocol/ExceptionalRowLines.h"

namespace pelmar41 {

void LogRowsReadAgain::Restart() {
    m_reader.reset(); // opened when the first row is asked for
    m_lines = LogLineSplitter();
    m_hash.reset();
    m_ready.clear();
    m_made = 0;
    m_atEnd = false;
    m_problem.clear();
}

void LogRowsReadAgain::Changed() {
    m_problem = "the log \"" + m_rows.log.native() +
                "\" changed while the report was made from it; make the report again";
}

bool LogRowsReadAgain::ReadMore() {
    if (!m_problem.empty() || m_atEnd) {
        return false;
    }
    if (!m_reader) {
        m_reader = std::make_unique<LogFilePieceReader>(m_rows.log);
    }
    // Lines before the last upload's banner and rows outside [firstDay, endDay) are dropped, so
    // the rows match what the first read counted.
    const auto take = [this](std::string_view line, std::int32_t number) {
        if (number < m_rows.uploadFirstLine) {
            return;
        }
        if (std::optional<EventRow> row = ExceptionalRowOfLine(line);
            row && row->day >= m_rows.firstDay && row->day < m_rows.endDay) {
            m_ready.push_back(std::move(*row));
        }
    };
    if (const std::optional<std::string_view> piece = m_reader->Next()) {
        m_hash.addData(QByteArrayView(piece->data(), static_cast<qsizetype>(piece->size())));
        m_lines.Feed(*piece, take);
        return true;
    }
    if (!m_reader->error().empty()) {
        m_problem =
            "cannot read the log \"" + m_rows.log.native() + "\" again: " + m_reader->error();
        return false;
    }
    m_lines.Finish(take);
    m_atEnd = true;
    return true;
}

bool LogRowsReadAgain::CheckRest() {
    while (m_ready.empty() && ReadMore()) {
    }
    if (!m_problem.empty()) {
        return false;
    }
    // A leftover row means more rows than counted. A different hash means the bytes differ even
    // when the rows agree.
    if (!m_ready.empty() || m_hash.result() != m_rows.sha256) {
        Changed();
        return false;
    }
    m_reader.reset(); // the file and its piece go
    return true;
}

bool LogRowsReadAgain::Next(EventRow& row) {
    if (!m_problem.empty()) {
        return false;
    }
    if (m_made >= m_rows.count) {
        Changed(); // asked for more rows than counted
        return false;
    }
    while (m_ready.empty()) {
        if (!ReadMore()) {
            if (m_problem.empty()) {
                Changed(); // fewer rows than counted
            }
            return false;
        }
    }
    row = std::move(m_ready.front());
    m_ready.pop_front();
    ++m_made;
    // The last counted row runs CheckRest at once, so with a count of 3 the third Next already
    // reports a changed file.
    return m_made < m_rows.count || CheckRest();
}

LoggedRows RowsOfMonths(std::filesystem::path log, QByteArray sha256, std::int32_t uploadFirstLine,
                        const MonthlyCounts& months) {
    LoggedRows rows{std::move(log), std::move(sha256), uploadFirstLine};
    // One row for each exceptional event the months count.
    for (const auto& [month, counts] : months) {
        for (const EventCode& code : kEventCodes) {
            // Only the exceptional codes count. Two months with 4 and 1 exceptional events give a
            // count of 5.
            rows.count += code.exceptional ? static_cast<std::size_t>(counts[code.event]) : 0;
        }
    }
    if (!months.empty()) {
        const CalendarMonth first = months.begin()->first;
        const CalendarMonth after = months.rbegin()->first.Next();
        // endDay is the first day of the month after the last, which makes the range half-open.
        // With no months, the whole int32 range stays.
        rows.firstDay = DaysFromCivil(first.Year(), first.Month(), 1);
        rows.endDay = DaysFromCivil(after.Year(), after.Month(), 1);
    }
    return rows;
}

std::string ReportRows::Into(ReportData& data) {
    data.exceptionalEvents = nullptr;
    data.exceptionalRows = nullptr;
    // Rows in time order are read from the file as the workbook asks. Otherwise they are read all
    // at once, sorted and held.
    if (m_inTimeOrder) {
        data.exceptionalRows = &m_stream;
        return {};
    }
    m_held.clear();
    m_stream.Restart();
    for (std::size_t i = 0; i < m_stream.Count(); ++i) {
        EventRow row;
        if (!m_stream.Next(row)) {
            return m_stream.Problem();
        }
        m_held.push_back(std::move(row));
    }
    SortByTime(m_held);
    data.exceptionalEvents = &m_held;
    return {};
}

} // namespace pelmar41
