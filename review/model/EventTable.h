// The event table of the review: one row per event line of the log (line, date, time, type,
// reading, temperature), the type groups it filters by, and its filter and sort over row indices.
#pragma once

#include "reports/engine/Csv.h"
#include "review/model/ReviewModel.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmar41::review {

enum class Column : std::uint8_t { Line, Date, Time, Type, Reading, Temperature };
inline constexpr std::size_t kColumnCount = 6;
// "Line", "Date", "Time", "Type", "Reading", "Temperature".
std::string_view ColumnTitle(Column column);

struct TypeGroup {
    std::string name;
    std::uint32_t labels = 0; // bits of label indices
    bool unknownCode = false; // event lines with an unknown code
};

// "All events", the groups, then one entry per event label.
const std::vector<TypeGroup>& TypeGroups();

struct EventFilter {
    std::size_t group = 0; // index into TypeGroups()
    std::string month;     // "YYYY-MM"; empty for every month
    std::string text;      // found in any cell, ignoring case; empty for any row
};

// The texts of one row (event index into the event log); AppendCell adds it to `out`.
std::string CellText(const ReviewModel& model, std::uint32_t event, Column column);
void AppendCell(const ReviewModel& model, std::uint32_t event, Column column, std::string& out);
// The same of an event and its text in the event log (EventLog::TextOf); lineOffset: the line of
// the log text before the upload's first line.
void AppendCell(const LoggedEvent& event, std::string_view text, std::int32_t lineOffset,
                Column column, std::string& out);

// The rows the filter keeps, in log order.
std::vector<std::uint32_t> FilterEvents(const ReviewModel& model, const EventFilter& filter);

// Sorts rows by a column (ties keep their order).
void SortEvents(const ReviewModel& model, std::vector<std::uint32_t>& rows, Column column,
                bool ascending);

// The rows as CSV (RFC 4180: a heading row, CRLF line ends, fields quoted where needed), UTF-8;
// a cell a spreadsheet would take for a formula starts with an apostrophe (Csv.h).
std::string EventsCsv(const ReviewModel& model, const std::vector<std::uint32_t>& rows);

// The same CSV handed to `write` in pieces of about 64 KiB as the rows are made, so that a long
// table is never held whole; stops at the first piece write refuses (false).
using CsvPieceWriter = std::function<bool(std::string_view piece)>;
bool WriteEventsCsv(const ReviewModel& model, const std::vector<std::uint32_t>& rows,
                    const CsvPieceWriter& write);

// The same CSV made a row at a time from events that come one by one (a log read a line at a
// time): the heading row first, then a row for each event given, handed to `write` in pieces.
class EventsCsvWriter {
public:
    EventsCsvWriter(std::int32_t lineOffset, CsvPieceWriter write);
    // False once a piece write refused.
    bool Row(const LoggedEvent& event, std::string_view text);
    // The rest; false when a piece was refused.
    [[nodiscard]] bool Finish();

private:
    std::int32_t m_lineOffset = 0;
    CsvPieceWriter m_write;
    CsvWriter m_csv;
    std::string m_cell;
    bool m_ok = true;
};

} // namespace pelmar41::review
