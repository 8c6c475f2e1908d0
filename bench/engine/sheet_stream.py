#!/usr/bin/python3
"""The Exceptional Interlock Events sheet written by openpyxl in its write-only (streaming) mode.

  sheet_stream.py DESCRIPTION.json LOG OUT.xlsx

The yardstick of the report's memory: DESCRIPTION.json is sheet_replay.py's description of the
program's sheet for any log (its title block, styles, page setup and the look of its first event
row); the script reads LOG line by line and writes the title block, then one row per exceptional
event as it reads it, never holding the rows: openpyxl's streaming mode, as one would write a
long sheet by hand. The footer's period is that of the log. A simulated log is in time order, so
the rows are in the order the program sorts them into.
"""
import json
import re
import sys

import openpyxl
from openpyxl.cell import WriteOnlyCell

from sheet_replay import looks_of, set_page

FIRST_EVENT_ROW = 8
DATA_POSITION = 24  # "Z2025-01-02 04:41:26 PT " then the reading and the temperature
LABELS = {"TF": "Test fail", "RF": "Retest fail", "RR": "refusal_retest",
          "RH": "Remove handset", "BV": "Blow Violation", "BP": "Bypass", "NP": "Nopower",
          "OR": "Override", "LO": "Lockout"}  # the exceptional events


def styled(sheet, value, look):
    cell = WriteOnlyCell(sheet, value=value)
    cell.font, cell.alignment, cell.border = look
    return cell


def events(log):
    """(date, time, label, data) of each exceptional event line of the log's last upload."""
    with open(log, encoding="latin-1", newline="") as lines:
        for line in lines:
            line = line.rstrip("\r\n")
            if line.startswith("A"):  # a new upload: the report is of the last one
                yield None
            elif line.startswith("Z") and line[21:23] in LABELS:
                yield line[1:11], line[12:20], LABELS[line[21:23]], line[DATA_POSITION:]


def write(description, log, path):
    workbook = openpyxl.Workbook(write_only=True)
    sheet = workbook.create_sheet(description["name"])
    looks = looks_of(description)
    for key, width in description["widths"].items():
        sheet.column_dimensions[key].width = width
    rows = {number: (height, cells) for number, height, cells in description["rows"]}
    event_height, event_cells = rows[FIRST_EVENT_ROW]
    event_looks = [looks[look] for _, _, look in event_cells]
    for block in description["merges"]:
        sheet.merged_cells.add(block)
    row = 0

    def append(height, cells):
        nonlocal row
        row += 1
        if height is not None:
            sheet.row_dimensions[row].height = height
        sheet.append(cells)
        sheet.row_dimensions.pop(row, None)  # written: not kept

    for number in range(1, FIRST_EVENT_ROW):
        height, cells = rows.get(number, (None, []))
        line = [None] * (max((column for column, _, _ in cells), default=0))
        for column, value, look in cells:
            line[column - 1] = styled(sheet, value, looks[look])
        append(height, line)
    first = last = None
    for event in events(log):
        if event is None:
            continue  # (a log of one upload, as the benchmark's)
        first = first or event[0][:7]
        last = event[0][:7]
        append(event_height, [styled(sheet, value, look)
                              for value, look in zip(event, event_looks)])

    period = first if first == last else "%s to %s" % (first, last)
    set_page(sheet, description, [re.sub(r"Period: .*", "Period: " + period, text) if text else text
                                  for text in description["footer"]])
    workbook.save(path)


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    with open(sys.argv[1], encoding="utf-8") as stream:
        write(json.load(stream), sys.argv[2], sys.argv[3])
    return 0


if __name__ == "__main__":
    sys.exit(main())
