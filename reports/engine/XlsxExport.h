// Writing a workbook as .xlsx (libxlsxwriter): texts, merges, fonts, alignments, wrap, every
// cell's borders, the template's page layout (with its repeated rows and its footer, the fields
// filled in from the workbook's page fields), and row heights that fit the texts. Blank sheets
// beside a sheet with content are left out.
#pragma once

#include "reports/engine/WorkbookModel.h"

#include <string>

namespace pelmar41 {

struct ExportResult {
    std::string error; // empty on success; else names the file and the reason
    bool ok() const { return error.empty(); }
};

ExportResult ExportWorkbookToXlsx(const WorkbookModel& workbook, const std::string& path);

} // namespace pelmar41
