#!/usr/bin/python3
"""A sheet as cells, styles and page setup, taken from a workbook and written again with openpyxl.

  sheet_replay.py describe WORKBOOK.xlsx DESCRIPTION.json   what the workbook's first sheet holds
  sheet_replay.py write DESCRIPTION.json OUT.xlsx           the same sheet written with openpyxl
  sheet_replay.py compare A.xlsx B.xlsx                     exit 1 and the first difference when the
                                                            first sheets differ

`write` is the yardstick of the report benchmark: a plain openpyxl script that builds the sheet cell
by cell with shared style objects, as one would write the report by hand. `compare` checks that it
wrote the same sheet as the program: texts, fonts, borders, alignment and wrap, merges, row heights,
column widths, paper, orientation, fit, margins, footer and the repeated heading rows.
"""
import json
import sys

import openpyxl
from openpyxl.styles import Alignment, Border, Font, Side
from openpyxl.worksheet.properties import PageSetupProperties

SIDES = ("left", "right", "top", "bottom")


def style_of(cell):
    font, align, border = cell.font, cell.alignment, cell.border
    return [font.name, font.sz, bool(font.b), font.u, align.horizontal, align.vertical,
            bool(align.wrap_text)] + [getattr(border, side).style for side in SIDES]


def describe(sheet):
    styles, style_index, rows = [], {}, []
    for row in sheet.iter_rows():
        cells = []
        for cell in row:
            if cell.value is None and not cell.has_style:
                continue
            key = json.dumps(style_of(cell))
            if key not in style_index:
                style_index[key] = len(styles)
                styles.append(style_of(cell))
            cells.append([cell.column, cell.value, style_index[key]])
        if cells:
            rows.append([row[0].row, sheet.row_dimensions[row[0].row].height, cells])
    setup, margins = sheet.page_setup, sheet.page_margins
    return {
        "name": sheet.title,
        "widths": {key: dim.width for key, dim in sheet.column_dimensions.items()},
        "merges": sorted(str(block) for block in sheet.merged_cells.ranges),
        "styles": styles,
        "rows": rows,
        "paper": setup.paperSize, "orientation": setup.orientation, "scale": setup.scale,
        "fit": [sheet.sheet_properties.pageSetUpPr.fitToPage if sheet.sheet_properties.pageSetUpPr
                else None, setup.fitToWidth, setup.fitToHeight],
        "margins": [margins.left, margins.right, margins.top, margins.bottom, margins.header,
                    margins.footer],
        "footer": [sheet.oddFooter.left.text, sheet.oddFooter.center.text,
                   sheet.oddFooter.right.text],
        "titles": (sheet.print_title_rows or "").replace("$", ""),  # "$6:$6" is "6:6"
    }


def looks_of(description):
    """(font, alignment, border) of each style of the description."""
    looks = []
    for name, size, bold, underline, horizontal, vertical, wrap, *edges in description["styles"]:
        looks.append((Font(name=name, size=size, bold=bold, underline=underline),
                      Alignment(horizontal=horizontal, vertical=vertical, wrap_text=wrap),
                      Border(**{side: Side(style=edge) for side, edge in zip(SIDES, edges)})))
    return looks


def write(description, path):
    workbook = openpyxl.Workbook()
    sheet = workbook.active
    sheet.title = description["name"]
    looks = looks_of(description)
    for number, height, cells in description["rows"]:
        for column, value, look in cells:
            cell = sheet.cell(row=number, column=column, value=value)
            cell.font, cell.alignment, cell.border = looks[look]
        if height is not None:
            sheet.row_dimensions[number].height = height
    for block in description["merges"]:
        sheet.merge_cells(block)
    for key, width in description["widths"].items():
        sheet.column_dimensions[key].width = width
    set_page(sheet, description, description["footer"])
    workbook.save(path)


def set_page(sheet, description, footer):
    """The description's page setup, margins, repeated rows and the footer's three parts."""
    setup = sheet.page_setup
    setup.paperSize, setup.orientation, setup.scale = (description["paper"],
                                                       description["orientation"],
                                                       description["scale"])
    fit_to_page, setup.fitToWidth, setup.fitToHeight = description["fit"]
    if fit_to_page is not None:
        sheet.sheet_properties.pageSetUpPr = PageSetupProperties(fitToPage=fit_to_page)
    margins = sheet.page_margins
    (margins.left, margins.right, margins.top, margins.bottom, margins.header,
     margins.footer) = description["margins"]
    for part, text in zip((sheet.oddFooter.left, sheet.oddFooter.center, sheet.oddFooter.right),
                          footer):
        part.text = text
    if description["titles"]:
        sheet.print_title_rows = description["titles"]


def first_sheet(path):
    return openpyxl.load_workbook(path).worksheets[0]


def main():
    command, source, target = sys.argv[1:4]
    if command == "describe":
        with open(target, "w", encoding="utf-8") as out:
            json.dump(describe(first_sheet(source)), out)
    elif command == "write":
        with open(source, encoding="utf-8") as stream:
            write(json.load(stream), target)
    elif command == "compare":
        one, other = describe(first_sheet(source)), describe(first_sheet(target))
        for key in one:
            if one[key] != other[key]:
                print("the sheets differ in %s" % key)
                return 1
    else:
        print(__doc__, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main())
