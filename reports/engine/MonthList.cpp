/*
 * Turns the month table's keys into "YYYY-MM" labels in the table's order, then reverses that list
 * for the combo box.
 */
#include "reports/engine/MonthList.h"

#include "upload/protocol/DateText.h"

namespace pelmar41 {

std::vector<std::string>& BuildMonthList(const MonthlyCounts& monthlyCounts,
                                         std::vector<std::string>& monthList) {
    monthList.clear();
    for (const auto& [month, counts] : monthlyCounts) {
        monthList.push_back(MonthText(month));
    }
    return monthList;
}

std::vector<std::string> MonthChoicesNewestFirst(const std::vector<std::string>& monthList) {
    std::vector<std::string> items;
    for (const std::string& month : monthList) {
        // Each label is inserted at the front, so a list A, B, C comes out as C, B, A.
        items.insert(items.begin(), month);
    }
    return items;
}

} // namespace pelmar41
