// Row heights from the used cells of a sheet, looked up once (the export has them already).
#pragma once

#include "reports/engine/WorkbookModel.h"

#include <map>
#include <utility>
#include <vector>

namespace pelmar41 {

// The heights (points) the rows of the sheet need so that no text is clipped, from the fonts,
// the column widths and the line breaks; rows not listed keep the default height.
std::map<int, double> RowHeightsFor(const WorksheetModel& sheet);

// The heights (points) the rows with texts need, in order of rows; cells as
// WorksheetModel::UsedCellsResolved gives them.
std::vector<std::pair<int, double>>
RowHeightsForCells(const WorksheetModel& sheet, const std::vector<WorksheetModel::UsedCell>& cells);

} // namespace pelmar41
