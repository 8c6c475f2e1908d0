// Writing a workbook as .xlsx (libxlsxwriter): texts, merges, fonts, alignments, wrap, every
// cell's borders, the template's page layout (with its repeated rows and its footer, the fields
// filled in from the workbook's page fields), and row heights that fit the texts. Blank sheets
// beside a sheet with content are left out.
#pragma once

#include "reports/engine/WorkbookModel.h"

#include <cstddef>
#include <string>

namespace pelmar41 {

// From this many used cells in its sheets on, a workbook is written row by row: each row goes to
// the file when the next one starts, and texts are written in their cells instead of in one table
// of shared strings. Memory then stays flat however long a sheet grows; the file reads the same.
// Smaller workbooks keep the shared table, byte for byte as they always were.
inline constexpr std::size_t kRowByRowFromCells = 20000;

struct ExportResult {
    std::string error; // empty on success; else names the file and the reason
    bool ok() const { return error.empty(); }
};

// Writes the workbook to path (a new file, or one that may be lost if the export fails).
// rowByRowFromCells: see kRowByRowFromCells.
ExportResult ExportWorkbookToXlsx(const WorkbookModel& workbook, const std::string& path,
                                  std::size_t rowByRowFromCells = kRowByRowFromCells);

// Writes the workbook as the file target, whole or not at all: the workbook is made in a private
// temporary folder and copied into place by ReplaceFileWithCopy, so an existing target is replaced
// only by a complete workbook and stays as it was on every failure (a device or FIFO is refused).
ExportResult WriteWorkbookFile(const WorkbookModel& workbook, const std::string& target);

} // namespace pelmar41
