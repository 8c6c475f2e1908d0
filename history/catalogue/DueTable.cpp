/*
 * Turns the due list into six text columns, with one row per interlock in the list's order, for
 * ColumnText or CsvText to print.
 */
#include "history/catalogue/DueTable.h"

namespace pelmar41 {

TextRows DueTable(const std::vector<ServiceDue>& list) {
    TextRows table;
    table.titles = {"Serial number", "Driver", "Last visit", "Interval (days)", "Due", "State"};
    for (const ServiceDue& due : list) {
        table.rows.push_back({due.serialNo, due.driver, LastVisitText(due),
                              std::to_string(due.intervalDays), DayText(due.dueDate),
                              DueStateText(due)});
    }
    return table;
}

} // namespace pelmar41
