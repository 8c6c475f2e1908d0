// Row heights from the used cells of a sheet, looked up once (the export has them already).
#pragma once

#include "WorkbookModel.h"

#include <utility>
#include <vector>

namespace pelmar41 {

// The heights (points) the rows with texts need, in order of rows; cells as
// WorksheetModel::UsedCellsResolved gives them.
std::vector<std::pair<int, double>>
RowHeightsForCells(const WorksheetModel& sheet, const std::vector<WorksheetModel::UsedCell>& cells);

} // namespace pelmar41
