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

// Writes the workbook to path (a new file, or one that may be lost if the export fails).
ExportResult ExportWorkbookToXlsx(const WorkbookModel& workbook, const std::string& path);

// Writes the workbook as the file target, whole or not at all: the workbook is made in a private
// temporary folder and copied into place by ReplaceFileWithCopy, so an existing target is replaced
// only by a complete workbook and stays as it was on every failure (a device or FIFO is refused).
ExportResult WriteWorkbookFile(const WorkbookModel& workbook, const std::string& target);

} // namespace pelmar41
