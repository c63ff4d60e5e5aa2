#!/usr/bin/python3
"""xlsxcells: converts a PDF to XLSX and to CSV with tolkdoc and scores the workbook's cells.

    xlsxcells TOLKDOC TRUTH.json FILE.pdf FOLDER

Reads the XLSX back with openpyxl and prints

    SCORE ours=<s> poppler=<s>
    NUMBERS astext=<n>
    SOFFICE same=<s>

SCORE is the share of the truth's cells found at the same row and column (layoutcompare's
measure): a text cell must equal the truth's text, a number cell must hold the truth's value as
a number (grouping commas, currency signs and the percent sign read as a spreadsheet reads
them). NUMBERS counts truth numbers that came back as text. SOFFICE is the share of the CSV's
cells that LibreOffice's CSV export of the XLSX (cells as shown) holds at the same place (-1 without soffice).
The exit status is 1 when a conversion failed.
"""
import csv
import os
import re
import shutil
import subprocess
import sys

import openpyxl

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import layoutcompare  # noqa: E402
from csvcells import joined, run, truth_cells  # noqa: E402

NUMBER = re.compile(r'^\(?[-+]?[$\u00a3\u20ac]?\d[\d,]*(\.\d+)?%?\)?$')


def value_of(text):
    """The value a spreadsheet gives a number text."""
    plain = text.replace(',', '').replace('$', '').replace('\u00a3', '').replace('\u20ac', '')
    negative = plain.startswith('(') and plain.endswith(')')
    plain = plain.strip('()')
    percent = plain.endswith('%')
    value = float(plain.rstrip('%'))
    if percent:
        value /= 100
    return -value if negative else value


def plain(text):
    """A number's text, negatives in parentheses too, without its grouping commas; any other text as it is."""
    return text.replace(',', '') if NUMBER.match(text) else text


def main(argv):
    tolkdoc, truth_path, pdf, folder = argv[1:5]
    truth = truth_cells(truth_path)
    book = os.path.join(folder, 'out.xlsx')
    out = os.path.join(folder, 'out.csv')
    for path in (book, out):
        if os.path.exists(path):
            os.remove(path)
    if not run(tolkdoc, 'MSExcel2007', book, pdf) or not run(tolkdoc, 'CSV', out, pdf):
        return 1
    sheet = openpyxl.load_workbook(book).worksheets[0]
    ours = {(c.row, c.column): c.value for row in sheet.iter_rows() for c in row if c.value is not None}

    # Each truth cell against ours at the same place: the first cells of both set the offset.
    truth_rows = layoutcompare.compress_rows(truth)
    ours_rows = layoutcompare.compress_rows(ours)
    astext = 0
    hits = 0
    if truth_rows and ours_rows:
        dr = min(ours_rows)[0] - min(truth_rows)[0]
        dc = min(ours_rows)[1] - min(truth_rows)[1]
        for (row, column), text in truth_rows.items():
            found = ours_rows.get((row + dr, column + dc))
            if NUMBER.match(text):
                if isinstance(found, (int, float)) and not isinstance(found, bool):
                    expected = value_of(text)
                    hits += abs(found - expected) <= 1e-9 * max(1.0, abs(expected))
                elif found is not None:
                    astext += 1
                    hits += str(found) == text
            else:
                hits += str(found) == text if found is not None else 0
    score = hits / len(truth_rows) if truth_rows else 1.0
    poppler = layoutcompare.cell_score(joined(layoutcompare.run_poppler_cells(pdf)), truth)
    print('SCORE ours=%.4f poppler=%.4f' % (score, poppler))
    print('NUMBERS astext=%d' % astext)

    with open(out, encoding='utf-8-sig', newline='') as f:
        rows = list(csv.reader(f))
    csv_cells = {(r, c): plain(t) for r, row in enumerate(rows, 1) for c, t in enumerate(row, 1) if t}
    same = -1.0
    if shutil.which('soffice'):
        subprocess.run(['soffice', '--headless', '--convert-to', 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true',
                        '--outdir', folder, book],
                       capture_output=True, timeout=600, env=dict(os.environ, HOME=folder))
        with open(os.path.join(folder, 'out.csv'), encoding='utf-8-sig', newline='') as f:
            exported = list(csv.reader(f))
        office = {(r, c): plain(t) for r, row in enumerate(exported, 1) for c, t in enumerate(row, 1) if t}
        same = layoutcompare.cell_score(office, csv_cells)
    print('SOFFICE same=%.4f' % same)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
