// Exceptional rows made one at a time, in time order, as the workbook is written instead of held:
// a report of a long log then holds none of them (the command line reads them from its file again).
#pragma once

#include "upload/protocol/ReportTables.h"

#include <cstddef>
#include <string>

namespace pelmar41 {

class EventRowStream {
public:
    virtual ~EventRowStream() = default;

    // How many rows there are.
    [[nodiscard]] virtual std::size_t Count() const = 0;
    // From the first row again.
    virtual void Restart() = 0;
    // The next row, or false when it cannot be made: Problem() then says why, in words for the
    // agent. With the last row the stream also makes sure the rows it made are the ones it
    // counted (else false, that row included).
    [[nodiscard]] virtual bool Next(EventRow& row) = 0;
    [[nodiscard]] virtual std::string Problem() const = 0;
};

} // namespace pelmar41
