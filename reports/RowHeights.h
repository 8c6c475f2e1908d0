// Row heights from cells whose formats are already resolved (the export resolves each once).
#pragma once

#include "WorkbookModel.h"

#include <map>
#include <vector>

namespace pelmar41 {

// formats[i] is the format of cells[i]; cells as WorksheetModel::UsedCells gives them.
std::map<int, double> RowHeightsForCells(const WorksheetModel& sheet,
                                         const std::vector<CellPos>& cells,
                                         const std::vector<CellFormat>& formats);

} // namespace pelmar41
