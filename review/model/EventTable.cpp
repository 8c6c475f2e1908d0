/*
 * Backs the review's event table: cell text for each column, type groups, filtering by group,
 * month and text, stable sorting by column, and CSV export. Rows are indices into the model's
 * event log. FilterEvents produces them, SortEvents reorders them, and CellText and the CSV writer
 * turn each into text through the same AppendCell, so the table, the search and the export show
 * the same cells. The CSV writer buffers rows and hands them on in pieces of about 64 KiB.
 */
#include "review/model/EventTable.h"

#include "upload/protocol/DateText.h"
#include "upload/protocol/EventLogBuilder.h"

#include <algorithm>
#include <charconv>

namespace pelmar41::review {
namespace {

// A field of a whole event line "Z2025-03-14 08:15:02 PT 0.023mg/L +23.5C", as far as the line
// holds it.
std::string_view Part(std::string_view text, Field field) {
    // A line cut short before the field gives an empty view; one ending inside the field gives
    // what is there, since substr stops at the end.
    return field.position < text.size() ? text.substr(field.position, field.length)
                                        : std::string_view();
}

// ASCII letters only: the log's texts are ASCII apart from damaged bytes.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::vector<TypeGroup> MakeTypeGroups() {
    const auto bits = [](std::initializer_list<Label> labels) {
        std::uint32_t mask = 0;
        for (const Label label : labels) {
            mask |= Bit(label);
        }
        return mask;
    };
    // One bit per event label, the bit index being the label's value.
    constexpr std::uint32_t kAll = (1U << kEventLabels.size()) - 1;
    // The flag marks groups that also take events whose code matched no label; "Unknown event
    // codes" has no label bits, so it takes only those events.
    std::vector<TypeGroup> groups = {
        {"All events", kAll, true},
        {"Non-compliant events", kAll & ~bits({Label::PassTest, Label::PassRetest}), false},
        {"Tests and retests",
         bits({Label::PassTest, Label::TestFail, Label::PassRetest, Label::RetestFail,
               Label::RefusalRetest}),
         false},
        {"Failed tests and retests", kFailedTestLabels, false},
        {"Power, handset, bypass, override",
         bits({Label::NoPower, Label::RemoveHandset, Label::Bypass, Label::Override,
               Label::BlowViolation}),
         false},
        {"Unknown event codes", 0, true},
    };
    // After the fixed groups comes one group for each label on its own, in label order.
    for (std::size_t i = 0; i < kEventLabels.size(); ++i) {
        groups.push_back({std::string(kEventNames[i]), 1U << i, false});
    }
    return groups;
}

// Appends the row's cells, separated by tabs, for the text search.
void AppendRowText(const ReviewModel& model, std::uint32_t event, std::string& out) {
    for (std::size_t c = 0; c < kColumnCount; ++c) {
        AppendCell(model, event, static_cast<Column>(c), out);
        // A tab closes each cell, so a search does not match text running from one cell into the
        // next.
        out.push_back('\t');
    }
}

} // namespace

std::string_view ColumnTitle(Column column) {
    static constexpr std::array<std::string_view, kColumnCount> kTitles = {
        "Line", "Date", "Time", "Type", "Reading", "Temperature"};
    return kTitles[static_cast<std::size_t>(column)];
}

const std::vector<TypeGroup>& TypeGroups() {
    static const std::vector<TypeGroup> groups = MakeTypeGroups();
    return groups;
}

void AppendCell(const ReviewModel& model, std::uint32_t index, Column column, std::string& cell) {
    const EventLog& log = model.Log();
    const LoggedEvent& event = log.events[index];
    AppendCell(event, log.TextOf(event), model.lineOffset, column, cell);
}

void AppendCell(const LoggedEvent& event, std::string_view text, std::int32_t lineOffset,
                Column column, std::string& cell) {
    const bool whole = (event.flags & LoggedEvent::kWholeLine) != 0;
    switch (column) {
    case Column::Line: {
        char digits[12];
        // The number shown is the event's line plus the model's line offset.
        const auto [end, error] =
            std::to_chars(digits, digits + sizeof digits, event.line + lineOffset);
        cell.append(digits, end);
        break;
    }
    case Column::Date:
        // Whole lines give their date and time as written in the text; other events have them
        // formatted from the stored day and second.
        if (whole) {
            cell.append(Part(text, kInterlockLayout.date));
        } else {
            AppendDate(event.day, cell);
        }
        break;
    case Column::Time:
        if (whole) {
            cell.append(Part(text, kInterlockLayout.time));
        } else {
            AppendTime(event.second, cell);
        }
        break;
    case Column::Type:
        // A known label shows its name; an unknown code shows the code field of the line as
        // written.
        cell.append(event.label >= 0 ? kEventNames[static_cast<std::size_t>(event.label)]
                                     : Part(text, kInterlockLayout.code));
        break;
    case Column::Reading: {
        const std::string_view data = ShownData(event, text);
        // The reading is the shown data up to its first space, or all of it when there is none:
        // for "0.023mg/L +23.5C" it is "0.023mg/L", and the temperature below is "+23.5C".
        cell.append(data.substr(0, std::min(data.find(' '), data.size())));
        break;
    }
    case Column::Temperature: {
        const std::string_view data = ShownData(event, text);
        const std::size_t space = data.find(' ');
        if (space != std::string_view::npos) {
            cell.append(data.substr(space + 1));
        }
        break;
    }
    }
}

std::string CellText(const ReviewModel& model, std::uint32_t index, Column column) {
    std::string cell;
    AppendCell(model, index, column, cell);
    return cell;
}

std::vector<std::uint32_t> FilterEvents(const ReviewModel& model, const EventFilter& filter) {
    const EventLog& log = model.Log();
    // An out-of-range group index falls back to the last group.
    const TypeGroup& group = TypeGroups().at(std::min(filter.group, TypeGroups().size() - 1));
    std::string needle;
    for (const char c : filter.text) {
        needle.push_back(Lower(c));
    }
    std::int32_t monthFirst = 0;
    std::int32_t monthLast = -1;
    const bool byMonth = !filter.month.empty();
    if (byMonth) {
        // The month's days, from its first to its last.
        const int year = std::atoi(filter.month.substr(0, 4).c_str());
        const int month =
            filter.month.size() >= 7 ? std::atoi(filter.month.substr(5, 2).c_str()) : 0;
        // An unreadable month leaves first at 0 and last at -1, an empty range that no event
        // passes.
        if (month >= 1 && month <= 12) {
            monthFirst = DaysFromCivil(year, month, 1);
            monthLast = monthFirst + DaysInMonth(year, month) - 1;
        }
    }
    std::vector<std::uint32_t> rows;
    rows.reserve(log.events.size());
    std::string rowText;
    for (std::uint32_t i = 0; i < log.events.size(); ++i) {
        const LoggedEvent& event = log.events[i];
        const bool inGroup =
            event.label < 0 ? group.unknownCode : (group.labels & (1U << event.label)) != 0;
        if (!inGroup) {
            continue;
        }
        if (byMonth &&
            (event.day == LoggedEvent::kNoDay || event.day < monthFirst || event.day > monthLast)) {
            continue;
        }
        if (!needle.empty()) {
            rowText.clear();
            AppendRowText(model, i, rowText);
            // Both the row and the needle are lowercased, so the search ignores ASCII case.
            for (char& c : rowText) {
                c = Lower(c);
            }
            if (rowText.find(needle) == std::string::npos) {
                continue;
            }
        }
        rows.push_back(i);
    }
    return rows;
}

void SortEvents(const ReviewModel& model, std::vector<std::uint32_t>& rows, Column column,
                bool ascending) {
    const auto& events = model.Log().events;
    const auto by = [&](auto key) {
        // Stable, so rows with equal keys keep the order they had, for example from an earlier
        // sort; descending swaps the operands rather than reversing the result, which keeps that
        // order too.
        std::stable_sort(rows.begin(), rows.end(), [&](std::uint32_t a, std::uint32_t b) {
            return ascending ? key(events[a]) < key(events[b]) : key(events[b]) < key(events[a]);
        });
    };
    switch (column) {
    case Column::Line:
        by([](const LoggedEvent& e) { return e.line; });
        break;
    case Column::Date:
    case Column::Time:
        by([column](const LoggedEvent& e) {
            // Date sorts by day and second together; Time sorts by the second alone, so it orders
            // rows by time of day across days.
            return column == Column::Date ? static_cast<std::int64_t>(e.day) * 86400 + e.second
                                          : static_cast<std::int64_t>(e.second);
        });
        break;
    case Column::Type:
        by([](const LoggedEvent& e) {
            // Unknown codes sort as an empty name, which puts them first when ascending.
            return e.label < 0 ? std::string_view()
                               : kEventNames[static_cast<std::size_t>(e.label)];
        });
        break;
    case Column::Reading:
        by([](const LoggedEvent& e) { return e.reading; });
        break;
    case Column::Temperature:
        by([](const LoggedEvent& e) { return e.temperature; });
        break;
    }
}

EventsCsvWriter::EventsCsvWriter(std::int32_t lineOffset, CsvPieceWriter write)
    : m_lineOffset(lineOffset), m_write(std::move(write)) {
    // The header row of column titles goes into the buffer first.
    for (std::size_t c = 0; c < kColumnCount; ++c) {
        m_csv.Field(ColumnTitle(static_cast<Column>(c)));
    }
    m_csv.EndRow();
}

bool EventsCsvWriter::Row(const LoggedEvent& event, std::string_view text) {
    constexpr std::size_t kPiece = 64 * 1024;
    // Once a write has failed, no more rows are buffered or written.
    if (!m_ok) {
        return false;
    }
    for (std::size_t c = 0; c < kColumnCount; ++c) {
        const auto column = static_cast<Column>(c);
        const bool numeric =
            column == Column::Line || column == Column::Reading || column == Column::Temperature;
        m_cell.clear();
        AppendCell(event, text, m_lineOffset, column, m_cell);
        m_csv.Field(m_cell, numeric ? CsvColumn::Numeric : CsvColumn::Text);
    }
    m_csv.EndRow();
    // The buffer is handed on and emptied once it holds 64 KiB or more.
    if (m_csv.Text().size() >= kPiece) {
        m_ok = m_write(m_csv.Text());
        m_csv.Clear();
    }
    return m_ok;
}

bool EventsCsvWriter::Finish() {
    // Writes whatever is left; with nothing buffered, no call is made.
    if (m_ok && !m_csv.Text().empty()) {
        m_ok = m_write(m_csv.Text());
        m_csv.Clear();
    }
    return m_ok;
}

bool WriteEventsCsv(const ReviewModel& model, const std::vector<std::uint32_t>& rows,
                    const CsvPieceWriter& write) {
    const EventLog& log = model.Log();
    EventsCsvWriter csv(model.lineOffset, write);
    for (const std::uint32_t row : rows) {
        // Stops at the first failed row or write.
        if (!csv.Row(log.events[row], log.TextOf(log.events[row]))) {
            return false;
        }
    }
    return csv.Finish();
}

std::string EventsCsv(const ReviewModel& model, const std::vector<std::uint32_t>& rows) {
    std::string text;
    // The collecting writer never fails, so the result holds every row.
    WriteEventsCsv(model, rows, [&text](std::string_view piece) {
        text.append(piece);
        return true;
    });
    return text;
}

} // namespace pelmar41::review
