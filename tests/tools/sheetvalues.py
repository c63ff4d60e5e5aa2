#!/usr/bin/python3
"""sheetvalues: converts a PDF to XLSX and CSV with tolkdoc and checks each truth cell's value
and number format.

    sheetvalues TOLKDOC TRUTH.json FILE.pdf FOLDER

TRUTH.json: {"cells": [[row, column, value, format], ...]} (tests/fixtures/make_sheetruns.py);
value a string for a text cell, a number otherwise; format the number format the XLSX cell should
carry, or null where it is not checked. The first cells of the truth and of the workbook set the offset
between them. Prints one line per truth cell the XLSX or the CSV gets wrong

    WRONG xlsx|csv <row> <column> expected=<value> [<format>] found=<value> [<format>]

then "CELLS <n> WRONG <m>". Exit status 1 when a conversion fails.
"""
import csv
import json
import os
import sys

import openpyxl

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from csvcells import run  # noqa: E402


def offset(truth, ours):
    """The row and column to add to a truth place to find it among `ours`."""
    if not truth or not ours:
        return 0, 0
    return min(ours)[0] - min(truth)[0], min(c for _, c in ours) - min(c for _, c in truth)


def same_value(expected, found):
    if isinstance(expected, str):
        return found == expected
    return isinstance(found, (int, float)) and not isinstance(found, bool) and \
        abs(found - expected) <= 1e-9 * max(1.0, abs(expected))


def main(argv):
    if len(argv) != 5:
        sys.stderr.write(__doc__)
        return 2
    tolkdoc, truth_path, pdf, folder = argv[1:]
    os.makedirs(folder, exist_ok=True)
    with open(truth_path, encoding='utf-8') as f:
        truth = {(r, c): (value, fmt) for r, c, value, fmt in json.load(f)['cells']}
    book, text = os.path.join(folder, 'out.xlsx'), os.path.join(folder, 'out.csv')
    if not run(tolkdoc, 'MSExcel2007', book, pdf) or not run(tolkdoc, 'CSV', text, pdf):
        return 1
    sheet = openpyxl.load_workbook(book).worksheets[0]
    cells = {(c.row, c.column): c for row in sheet.iter_rows() for c in row if c.value is not None}
    with open(text, encoding='utf-8-sig', newline='') as f:
        rows = {(r, c): t for r, row in enumerate(csv.reader(f), 1) for c, t in enumerate(row, 1) if t}
    wrong = 0
    dr, dc = offset(truth, cells)
    cr, cc = offset(truth, rows)
    for (r, c), (value, fmt) in sorted(truth.items()):
        cell = cells.get((r + dr, c + dc))
        found = cell.value if cell is not None else None
        found_format = cell.number_format if cell is not None else None
        if not same_value(value, found) or (fmt is not None and found_format != fmt):
            wrong += 1
            print('WRONG xlsx %d %d expected=%r %s found=%r %s' % (r, c, value, fmt, found, found_format))
        shown = rows.get((r + cr, c + cc))
        try:
            read = shown if isinstance(value, str) else float(shown)
        except (TypeError, ValueError):
            read = shown
        if not same_value(value, read):
            wrong += 1
            print('WRONG csv %d %d expected=%r found=%r' % (r, c, value, shown))
    print('CELLS %d WRONG %d' % (len(truth), wrong))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
