// The page layout of a report sheet, as its template workbook holds it: column widths,
// orientation, paper, margins, fit to pages, the rows repeated on every page and the footer.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace pelmar41 {

struct PageMargins { // inches
    double left = 0.7;
    double right = 0.7;
    double top = 0.75;
    double bottom = 0.75;
    double header = 0.3;
    double footer = 0.3;
    bool operator==(const PageMargins&) const = default;
};

struct SheetLayout {
    std::map<int, double> columnWidthsPt; // column (1 is "A") -> width in points
    double defaultColumnWidthPt = 48.0;   // a new sheet's column: 64 pixels
    bool landscape = false;
    int paperSize = 9; // 9: A4
    PageMargins margins;
    int fitToPagesWide = 0; // 0: not fitted
    int fitToPagesTall = 0; // 0: as many pages as needed
    int scalePercent = 100; // the print scale when not fitted to pages
    // Rows printed at the top of every page (0: none), counted from 1.
    int repeatRowsFirst = 0;
    int repeatRowsLast = 0;
    // The page footer in the spreadsheet's header/footer codes (&L, &C, &R, &P, &N ...); the
    // fields {serial}, {period} and {made} are filled in when the report is written.
    std::string footer;

    double ColumnWidthPt(int column) const;
    bool operator==(const SheetLayout&) const = default;
};

struct TemplateSheet {
    std::string name;
    SheetLayout layout;
};

struct TemplateReadResult {
    std::vector<TemplateSheet> sheets; // at least one when ok
    std::string error;                 // empty when ok
    bool ok() const { return error.empty(); }
};

// Reads a workbook template in the XML Spreadsheet 2003 format: the worksheets' names and page
// layouts. A file that is missing, unreadable, not that format or without a worksheet gives an
// error naming the file and the reason.
TemplateReadResult ReadWorkbookTemplate(const std::string& path);

} // namespace pelmar41
