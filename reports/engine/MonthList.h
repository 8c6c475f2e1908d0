// The month labels offered for a one-month report.
#pragma once

#include "upload/protocol/ReportTables.h"

#include <string>
#include <vector>

namespace pelmar41 {

// Empties monthList and refills it with the months of the month table as "YYYY-MM", ascending;
// returns it.
std::vector<std::string>& BuildMonthList(const MonthlyCounts& monthlyCounts,
                                         std::vector<std::string>& monthList);

// The items of the month combo box: each label inserted at the top in list order, so the last
// month comes first (and is the one preselected).
std::vector<std::string> MonthChoicesNewestFirst(const std::vector<std::string>& monthList);

} // namespace pelmar41
