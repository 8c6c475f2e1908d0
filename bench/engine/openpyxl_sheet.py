#!/usr/bin/python3
"""Writes with openpyxl the same sheet as bench_engine: 130 rows x 17 columns of texts, the
title merges, Times New Roman fonts, wrapped left/centred alignment, a thin box on every cell,
A4 landscape fitted to one page wide. Prints the median and the fastest milliseconds of one sheet (build and save).

Usage: openpyxl_sheet.py OUT_FOLDER [RUNS]
"""
import os
import statistics
import sys
import time

import openpyxl
from openpyxl.styles import Alignment, Border, Font, Side

ROWS, COLUMNS = 130, 17
MERGES = ["A1:E1", "A2:E2", "A3:E3", "I1:Q2", "A5:B5", "C5:G5", "H5:I5", "J5:N5",
          "A12:A13", "B12:B13", "C12:C13", "N12:N13"]


def build(path):
    workbook = openpyxl.Workbook()
    sheet = workbook.active
    sheet.title = "Montyly Summary"
    for block in MERGES:
        sheet.merge_cells(block)
    sheet["C5"].font = Font(underline="singleAccounting")
    merged_cover = set()
    for block in MERGES:
        for row in sheet[block]:
            for cell in row[1:] if len(row) > 1 else []:
                merged_cover.add(cell.coordinate)
    for row in range(1, ROWS + 1):
        for column in range(1, COLUMNS + 1):
            cell = sheet.cell(row=row, column=column)
            if cell.coordinate not in merged_cover and not isinstance(cell, openpyxl.cell.cell.MergedCell):
                cell.value = "%d" % (row * column)
    thin = Side(style="thin")
    box = Border(top=thin, bottom=thin, left=thin, right=thin)
    base_font = Font(name="Times New Roman", size=9)
    title_font = Font(name="Times New Roman", size=16, bold=True)
    alignment = Alignment(wrap_text=True, horizontal="left", vertical="center")
    for row in sheet.iter_rows(min_row=1, max_row=ROWS, min_col=1, max_col=COLUMNS):
        for cell in row:
            cell.alignment = alignment
            cell.font = title_font if cell.row <= 3 and cell.column <= 5 else base_font
            cell.border = box
    sheet.page_setup.orientation = "landscape"
    sheet.page_setup.paperSize = 9
    sheet.sheet_properties.pageSetUpPr.fitToPage = True
    sheet.page_setup.fitToWidth = 1
    sheet.page_setup.fitToHeight = 0
    workbook.save(path)


def main():
    folder = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    times = []
    for run in range(runs):
        path = os.path.join(folder, "openpyxl-%d.xlsx" % run)
        start = time.perf_counter()
        build(path)
        times.append((time.perf_counter() - start) * 1000.0)
        os.remove(path)
    print("%.3f %.3f" % (statistics.median(times), min(times)))


if __name__ == "__main__":
    main()
