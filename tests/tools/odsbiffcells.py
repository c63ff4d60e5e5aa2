#!/usr/bin/python3
"""odsbiffcells: converts a PDF to ODS, BIFF2, XLSX and CSV with tolkdoc and compares the cells.

    odsbiffcells TOLKDOC TRUTH.json FILE.pdf FOLDER

Reads the ODS back with python3-odf, the BIFF2 file with python3-xlrd and the XLSX with
openpyxl, and prints

    SCORE ours=<s> poppler=<s>
    NUMBERS astext=<n>
    BIFF same=<s>
    SOFFICE ods=<s> xls=<s>

SCORE and NUMBERS are xlsxcells' measures for the ODS. BIFF is the share of the XLSX's cells
that the BIFF2 file holds at the same place with the same value (numbers as numbers). SOFFICE
gives, for the ODS and the BIFF2 file, the share of our CSV's cells that LibreOffice's CSV
export of the file holds at the same place (-1 without soffice). The exit status is 1 when a
conversion failed.
"""
import csv
import os
import shutil
import subprocess
import sys

import openpyxl
import xlrd
from odf import teletype
from odf.opendocument import load
from odf.table import TableCell, TableRow

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import layoutcompare  # noqa: E402
from csvcells import joined, run, truth_cells  # noqa: E402
from xlsxcells import NUMBER, plain, value_of  # noqa: E402


def ods_cells(path):
    """(row, column) -> float or text of the first table, 1-based."""
    cells = {}
    for r, row in enumerate(load(path).getElementsByType(TableRow), 1):
        c = 1
        for cell in row.getElementsByType(TableCell):
            repeat = cell.getAttribute('numbercolumnsrepeated')
            if repeat:
                c += int(repeat)
                continue
            kind = cell.getAttribute('valuetype')
            if kind == 'string':
                cells[(r, c)] = teletype.extractText(cell)
            elif kind:
                cells[(r, c)] = float(cell.getAttribute('value'))
            c += 1
    return cells


def xls_cells(path):
    sheet = xlrd.open_workbook(path).sheet_by_index(0)
    cells = {}
    for r in range(sheet.nrows):
        for c in range(sheet.ncols):
            cell = sheet.cell(r, c)
            if cell.ctype == xlrd.XL_CELL_NUMBER:
                cells[(r + 1, c + 1)] = cell.value
            elif cell.ctype == xlrd.XL_CELL_TEXT:
                cells[(r + 1, c + 1)] = cell.value
    return cells


def score(truth, ours):
    """xlsxcells' measure: truth cells found at the same place, numbers as numbers."""
    truth_rows = layoutcompare.compress_rows(truth)
    ours_rows = layoutcompare.compress_rows(ours)
    astext = hits = 0
    if truth_rows and ours_rows:
        dr = min(ours_rows)[0] - min(truth_rows)[0]
        dc = min(ours_rows)[1] - min(truth_rows)[1]
        for (row, column), text in truth_rows.items():
            found = ours_rows.get((row + dr, column + dc))
            if NUMBER.match(text) and isinstance(found, float):
                expected = value_of(text)
                hits += abs(found - expected) <= 1e-9 * max(1.0, abs(expected))
            elif found is not None:
                astext += bool(NUMBER.match(text))
                hits += str(found) == text
    return (hits / len(truth_rows) if truth_rows else 1.0), astext


def office_csv(path, folder):
    """LibreOffice's CSV export of the file, cells as shown, numbers without grouping."""
    stem = os.path.splitext(os.path.basename(path))[0]
    exported = os.path.join(folder, stem + '.csv')
    if os.path.exists(exported):
        os.remove(exported)
    subprocess.run(['soffice', '--headless', '--convert-to',
                    'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true', '--outdir', folder, path],
                   capture_output=True, timeout=600, env=dict(os.environ, HOME=folder))
    if not os.path.exists(exported):
        return {}
    with open(exported, encoding='utf-8-sig', newline='') as f:
        return {(r, c): plain(t) for r, row in enumerate(csv.reader(f), 1) for c, t in enumerate(row, 1) if t}


def main(argv):
    tolkdoc, truth_path, pdf, folder = argv[1:5]
    truth = truth_cells(truth_path)
    ods = os.path.join(folder, 'book.ods')
    xls = os.path.join(folder, 'book.xls')
    xlsx = os.path.join(folder, 'book.xlsx')
    out = os.path.join(folder, 'out.csv')
    for path in (ods, xls, xlsx, out):
        if os.path.exists(path):
            os.remove(path)
    for request, path in (('OOoCalc', ods), ('BIFF2', xls), ('MSExcel2007', xlsx), ('CSV', out)):
        if not run(tolkdoc, request, path, pdf):
            return 1
    ours, astext = score(truth, ods_cells(ods))
    poppler = layoutcompare.cell_score(joined(layoutcompare.run_poppler_cells(pdf)), truth)
    print('SCORE ours=%.4f poppler=%.4f' % (ours, poppler))
    print('NUMBERS astext=%d' % astext)

    sheet = openpyxl.load_workbook(xlsx).worksheets[0]
    book = {(c.row, c.column): c.value for row in sheet.iter_rows() for c in row if c.value is not None}
    biff = xls_cells(xls)
    same = sum(1 for key, value in book.items()
               if key in biff and (biff[key] == value if isinstance(value, str) else
                                   not isinstance(biff[key], str) and abs(biff[key] - value) <= 1e-9 * max(1, abs(value))))
    print('BIFF same=%.4f' % (same / len(book) if book else 1.0))

    ods_same = xls_same = -1.0
    if shutil.which('soffice'):
        with open(out, encoding='utf-8-sig', newline='') as f:
            csv_cells = {(r, c): plain(t) for r, row in enumerate(csv.reader(f), 1) for c, t in enumerate(row, 1) if t}
        ods_same = layoutcompare.cell_score(office_csv(ods, folder), csv_cells)
        xls_same = layoutcompare.cell_score(office_csv(xls, folder), csv_cells)
    print('SOFFICE ods=%.4f xls=%.4f' % (ods_same, xls_same))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
