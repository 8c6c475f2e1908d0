#!/usr/bin/python3
"""Prints what an .xlsx file holds, as JSON, for the tests: per sheet its cells (text, font,
alignment, borders), merged blocks, row heights, column widths and page set-up (with the page
footer and the rows repeated on every page).

Usage: xlsx_dump.py FILE.xlsx

Every cell is read as the file stores it: covered cells of a merged block keep their own
borders (openpyxl would otherwise replace them with the top-left cell's). Texts are shown as a
spreadsheet application reads them, with the _xHHHH_ escapes of control characters resolved.
Run it with Debian's /usr/bin/python3, which has python3-openpyxl.
"""
import json
import re
import sys

import openpyxl
from openpyxl.cell.text import Text
from openpyxl.reader import excel as _excel
from openpyxl.xml.constants import SHEET_MAIN_NS
from openpyxl.xml.functions import iterparse
from openpyxl.worksheet import merge as _merge
from openpyxl.worksheet import worksheet as _worksheet

# Keep every cell as stored, merged or not.
_worksheet.Worksheet._clean_merge_range = lambda self, mcr: None
_merge.MergedCellRange._get_borders = lambda self: None

_ESCAPE = re.compile(r"_x([0-9A-Fa-f]{4})_")


# openpyxl drops every "x005F_" of a shared string before the other escapes are resolved, which
# would turn a text stored as "_x005F_x000D_" (the six characters "_x000D_") into a carriage
# return. The strings are read as stored, and text_of resolves every escape in one pass.
def _read_string_table(xml_source):
    strings = []
    tag = "{%s}si" % SHEET_MAIN_NS
    for _, node in iterparse(xml_source):
        if node.tag == tag:
            strings.append(Text.from_tree(node).content)
            node.clear()
    return strings


_excel.read_string_table = _read_string_table


def text_of(value):
    if value is None:
        return None
    if not isinstance(value, str):
        return str(value)
    return _ESCAPE.sub(lambda m: chr(int(m.group(1), 16)), value)


def side(s):
    return s.style if s is not None and s.style else None


def dump_sheet(ws):
    cells = {}
    for (row, column), cell in sorted(ws._cells.items()):
        font = cell.font
        cells[cell.coordinate] = {
            "row": row,
            "column": column,
            "value": text_of(cell.value),
            "type": cell.data_type,
            "font": {
                "name": font.name,
                "size": float(font.sz) if font.sz is not None else None,
                "bold": bool(font.b),
                "underline": font.u,
            },
            "horizontal": cell.alignment.horizontal,
            "vertical": cell.alignment.vertical,
            "wrap": bool(cell.alignment.wrap_text),
            "border": {
                "top": side(cell.border.top),
                "bottom": side(cell.border.bottom),
                "left": side(cell.border.left),
                "right": side(cell.border.right),
            },
        }
    rows = {str(r): d.height for r, d in ws.row_dimensions.items() if d.height is not None}
    columns = {}
    for letter, d in ws.column_dimensions.items():
        if d.width:
            for index in range(d.min or 0, (d.max or 0) + 1):
                if index >= 1:
                    columns[openpyxl.utils.get_column_letter(index)] = d.width
    setup = ws.page_setup
    margins = ws.page_margins
    fit = ws.sheet_properties.pageSetUpPr
    fitted = bool(fit.fitToPage) if fit is not None else False

    def fit_pages(value):
        # An absent fitToWidth/fitToHeight means 1.
        if value is None:
            return 1 if fitted else None
        return int(value)

    footer = ws.oddFooter
    return {
        "name": ws.title,
        "cells": cells,
        "merges": sorted(str(r) for r in ws.merged_cells.ranges),
        "row_heights": rows,
        "column_widths": columns,
        "page": {
            "orientation": setup.orientation,
            "paper_size": int(setup.paperSize) if setup.paperSize is not None else None,
            "fit_to_page": fitted,
            "fit_to_width": fit_pages(setup.fitToWidth),
            "fit_to_height": fit_pages(setup.fitToHeight),
            "footer": [footer.left.text or "", footer.center.text or "", footer.right.text or ""],
            "repeat_rows": ws.print_title_rows or "",
            "margins": {
                "left": margins.left,
                "right": margins.right,
                "top": margins.top,
                "bottom": margins.bottom,
                "header": margins.header,
                "footer": margins.footer,
            },
        },
    }


def main():
    if len(sys.argv) != 2:
        print("usage: xlsx_dump.py FILE.xlsx", file=sys.stderr)
        return 2
    workbook = openpyxl.load_workbook(sys.argv[1])
    json.dump({"sheets": [dump_sheet(ws) for ws in workbook.worksheets]}, sys.stdout,
              ensure_ascii=False, indent=1)
    print()
    return 0


if __name__ == "__main__":
    sys.exit(main())
