// Writing a workbook as .xlsx (libxlsxwriter): texts, merges, fonts, alignments, wrap, every
// cell's borders, the template's page layout, and row heights that fit the texts.
#pragma once

#include "WorkbookModel.h"

#include <map>
#include <string>

namespace pelmar41 {

struct ExportResult {
    std::string error; // empty on success; else names the file and the reason
    bool ok() const { return error.empty(); }
};

ExportResult ExportWorkbookToXlsx(const WorkbookModel& workbook, const std::string& path);

// The heights (points) the rows of the sheet need so that no text is clipped, from the fonts,
// the column widths and the line breaks; rows not listed keep the default height.
std::map<int, double> RowHeightsFor(const WorksheetModel& sheet);

} // namespace pelmar41
