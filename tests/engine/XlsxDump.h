// Reading an .xlsx back for the tests, with an independent reader: tests/xlsx_dump.py (openpyxl,
// run by Debian's python3, PELMAR41_PYTHON) prints the workbook as JSON, parsed here.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmar41::test {

struct DumpedCell {
    std::optional<std::string> value; // nothing for a blank cell
    std::string type;                 // as stored: "s" text, "n" number, "f" formula ...
    std::string fontName;
    double fontSize = 0;
    bool bold = false;
    std::string underline;  // "", "single", "singleAccounting" ...
    std::string horizontal; // "", "left", "center" ...
    std::string vertical;
    bool wrap = false;
    std::string top, bottom, left, right; // "" or "thin", "medium" ...

    bool Boxed(std::string_view style = "thin") const {
        return top == style && bottom == style && left == style && right == style;
    }
};

struct DumpedPage {
    std::string orientation;
    int paperSize = 0;
    bool fitToPage = false;
    int fitToWidth = -1;
    int fitToHeight = -1;
    double left = 0, right = 0, top = 0, bottom = 0, header = 0, footer = 0;
    std::vector<std::string> footerParts; // left, centre, right, with their codes ("&P" ...)
    std::string repeatRows;               // "12:13", "" when none
};

struct DumpedSheet {
    std::string name;
    std::map<std::string, DumpedCell> cells;    // by address, "A1"
    std::vector<std::string> merges;            // "A1:E1", sorted
    std::map<int, double> rowHeights;           // points, rows with a set height
    std::map<std::string, double> columnWidths; // character units, by column letter
    DumpedPage page;

    // nullptr when the file holds no such cell.
    const DumpedCell* Cell(std::string_view address) const;
    // The cell's text, "" when it is blank or absent.
    std::string Text(std::string_view address) const;
    // The cells with a text, by address.
    std::map<std::string, std::string> Texts() const;
};

struct DumpedWorkbook {
    std::vector<DumpedSheet> sheets;
    std::string error; // empty when the file was read

    const DumpedSheet* Sheet(std::string_view name) const;
};

DumpedWorkbook ReadXlsx(const std::string& path);

// Debian's python3 with openpyxl: $PELMAR41_PYTHON, else /usr/bin/python3.
std::string PythonForXlsx();

} // namespace pelmar41::test
