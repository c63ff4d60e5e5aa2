#!/usr/bin/python3
"""odsbiffcells: converts a PDF to ODS, BIFF2, XLSX and CSV with tolkdoc and compares the cells.

    odsbiffcells TOLKDOC TRUTH.json FILE.pdf [TRUTH2.json FILE2.pdf...] FOLDER

Reads the ODS back with python3-odf, the BIFF2 file with python3-xlrd and the XLSX with
openpyxl, and prints for each PDF, in their order (its files in a folder of its own in FOLDER)

    CASE <the PDF's name without extension>
    SCORE ours=<s> poppler=<s>
    NUMBERS astext=<n>
    BIFF same=<s>
    SOFFICE ods=<s> xls=<s>

SCORE and NUMBERS are xlsxcells' measures for the ODS. BIFF is the share of the XLSX's cells
that the BIFF2 file holds at the same place with the same value (numbers as numbers). SOFFICE
gives, for the ODS and the BIFF2 file, the share of our CSV's cells that LibreOffice's CSV
export of the file holds at the same place (-1 without soffice); LibreOffice exports the
files of every PDF in one start. A PDF whose conversion failed gets the line FAILED after its
ERROR line, and the exit status is 1.
"""
import csv
import os
import shutil
import sys

import openpyxl
import xlrd
from odf import teletype
from odf.opendocument import load
from odf.table import TableCell, TableRow

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import layoutcompare  # noqa: E402
import officeconvert  # noqa: E402
from csvcells import joined, run, truth_cells  # noqa: E402
from xlsxcells import NUMBER, convert_cases, plain, value_of  # noqa: E402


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


def office_cells(path):
    """The cells of LibreOffice's CSV export of a file (cells as shown, numbers without grouping)."""
    if not path:
        return {}
    with open(path, encoding='utf-8-sig', newline='') as f:
        return {(r, c): plain(t) for r, row in enumerate(csv.reader(f), 1) for c, t in enumerate(row, 1) if t}


def convert_case(tolkdoc, truth_path, pdf, folder):
    """Writes the PDF's workbooks into `folder` and prints its lines but SOFFICE; False when a
    conversion failed."""
    truth = truth_cells(truth_path)
    ods = os.path.join(folder, 'book.ods')
    xls = os.path.join(folder, 'book.xls')
    xlsx = os.path.join(folder, 'book.xlsx')
    out = os.path.join(folder, 'out.csv')
    os.makedirs(folder, exist_ok=True)
    for path in (ods, xls, xlsx, out):
        if os.path.exists(path):
            os.remove(path)
    for request, path in (('OOoCalc', ods), ('BIFF2', xls), ('MSExcel2007', xlsx), ('CSV', out)):
        if not run(tolkdoc, request, path, pdf):
            return False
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
    return True


def main(argv):
    converted = convert_cases(argv, convert_case, __doc__)
    if converted is None:
        return 2
    folder, cases, failed = converted
    exported = {}
    if shutil.which('soffice'):
        jobs = [(os.path.join(where, name), 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true',
                 os.path.join(where, 'office', name + '.csv'))
                for where, ok, _ in cases if ok for name in ('book.ods', 'book.xls')]
        exported = {job[0]: made for job, made in zip(jobs, officeconvert.convert(jobs, folder))}
    for where, ok, lines in cases:
        sys.stdout.write(lines.getvalue())
        if not ok:
            continue
        ods_same = xls_same = -1.0
        if shutil.which('soffice'):
            with open(os.path.join(where, 'out.csv'), encoding='utf-8-sig', newline='') as f:
                csv_cells = {(r, c): plain(t) for r, row in enumerate(csv.reader(f), 1)
                             for c, t in enumerate(row, 1) if t}
            ods_same = layoutcompare.cell_score(office_cells(exported.get(os.path.join(where, 'book.ods'))), csv_cells)
            xls_same = layoutcompare.cell_score(office_cells(exported.get(os.path.join(where, 'book.xls'))), csv_cells)
        print('SOFFICE ods=%.4f xls=%.4f' % (ods_same, xls_same))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
