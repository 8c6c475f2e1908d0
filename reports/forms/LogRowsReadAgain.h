// The Exceptional report's rows of a saved log made again from its file, a piece at a time, as the
// workbook asks for them: the command line counts them in a first read and holds none.
#pragma once

#include "platform/LogFileBytes.h"
#include "reports/engine/EventRowStream.h"
#include "reports/engine/ReportFrame.h"
#include "upload/protocol/LogLines.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <climits>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>

namespace pelmar41 {

// What the first read found out about the rows.
struct LoggedRows {
    std::filesystem::path log;
    QByteArray sha256;                // of the whole file as the first read saw it
    std::int32_t uploadFirstLine = 1; // the last upload's banner (its rows are the report's)
    std::size_t count = 0;            // rows of the last upload in [firstDay, endDay)
    std::int32_t firstDay = INT32_MIN;
    std::int32_t endDay = INT32_MAX;
};

// The rows in the order of the log (the report's time order when the log has them so). The file
// must give the same bytes again: a file changed since the first read stops the rows with a
// message (at the latest with the last row, once its whole SHA-256 is known).
class LogRowsReadAgain final : public EventRowStream {
public:
    explicit LogRowsReadAgain(LoggedRows rows) : m_rows(std::move(rows)) {}

    std::size_t Count() const override { return m_rows.count; }
    void Restart() override;
    bool Next(EventRow& row) override;
    std::string Problem() const override { return m_problem; }

private:
    // Reads one more piece, its rows queued; false when the file is read to its end (or cannot be
    // read: m_problem says so).
    bool ReadMore();
    // After the last row: the rest of the file holds no row and the whole file is the one first
    // read.
    bool CheckRest();
    void Changed();

    LoggedRows m_rows;
    std::unique_ptr<LogFilePieceReader> m_reader;
    LogLineSplitter m_lines;
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
    std::deque<EventRow> m_ready; // the rows of the pieces read and not yet asked for
    std::size_t m_made = 0;
    bool m_atEnd = false;
    std::string m_problem;
};

// The rows of the months (all of a log's, or a range of them) of the file whose first read gave
// the SHA-256 and the line of the last upload's banner.
LoggedRows RowsOfMonths(std::filesystem::path log, QByteArray sha256, std::int32_t uploadFirstLine,
                        const MonthlyCounts& months);

// The exceptional rows of a report of a log: made again from its file as the workbook is written
// when the log has them in time order; else (a device whose clock was set back) read from it once
// more at once, sorted by time and held.
class ReportRows {
public:
    ReportRows(LoggedRows rows, bool inTimeOrder)
        : m_stream(std::move(rows)), m_inTimeOrder(inTimeOrder) {}

    // Gives data its exceptional rows; why they cannot be read again ("" when given).
    [[nodiscard]] std::string Into(ReportData& data);

private:
    LogRowsReadAgain m_stream;
    bool m_inTimeOrder;
    ExceptionalEvents m_held;
};

} // namespace pelmar41
