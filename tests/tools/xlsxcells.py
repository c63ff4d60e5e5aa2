#!/usr/bin/python3
"""xlsxcells: converts a PDF to XLSX and to CSV with tolkdoc and scores the workbook's cells.

    xlsxcells TOLKDOC TRUTH.json FILE.pdf [TRUTH2.json FILE2.pdf...] FOLDER

Reads the XLSX back with openpyxl and prints for each PDF, in their order (its files in a folder
of its own in FOLDER)

    CASE <the PDF's name without extension>
    SCORE ours=<s> poppler=<s>
    NUMBERS astext=<n>
    SOFFICE same=<s>

SCORE is the share of the truth's cells found at the same row and column (layoutcompare's
measure): a text cell must equal the truth's text, a number cell must hold the truth's value as
a number (grouping commas, currency signs and the percent sign read as a spreadsheet reads
them). NUMBERS counts truth numbers that came back as text. SOFFICE is the share of the CSV's
cells that LibreOffice's CSV export of the XLSX (cells as shown) holds at the same place (-1 without soffice);
LibreOffice exports the workbooks of every PDF in one start. A PDF whose conversion failed, or
whose workbook names a part it lacks (packagecheck), gets the line FAILED after its ERROR line,
and the exit status is 1.
"""
import contextlib
import csv
import io
import os
import re
import shutil
import sys

import openpyxl

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import layoutcompare  # noqa: E402
import officeconvert  # noqa: E402
import packagecheck  # noqa: E402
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


def convert_case(tolkdoc, truth_path, pdf, folder):
    """Writes the PDF's workbook and CSV into `folder` and prints its lines but SOFFICE; False
    when a conversion failed."""
    truth = truth_cells(truth_path)
    book = os.path.join(folder, 'out.xlsx')
    out = os.path.join(folder, 'out.csv')
    os.makedirs(folder, exist_ok=True)
    for path in (book, out):
        if os.path.exists(path):
            os.remove(path)
    if not run(tolkdoc, 'MSExcel2007', book, pdf) or not run(tolkdoc, 'CSV', out, pdf):
        return False
    missing = packagecheck.missing_parts(book)
    if missing:
        print('ERROR the package names parts it lacks: %s' % ' '.join(missing))
        return False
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
    return True


def convert_cases(argv, convert, usage):
    """Reads `TOLKDOC TRUTH PDF [TRUTH PDF ...] FOLDER` and runs convert(tolkdoc, truth, pdf,
    case folder) for each truth/PDF pair. Returns the folder, the cases as (case folder,
    converted, the case's printed lines) and whether any failed; None, after the usage, when
    the arguments are short or unpaired."""
    tolkdoc, folder = argv[1], argv[-1]
    pairs = argv[2:-1]
    if not pairs or len(pairs) % 2:
        sys.stderr.write(usage)
        return None
    cases = []
    failed = False
    for k in range(0, len(pairs), 2):
        truth_path, pdf = pairs[k], pairs[k + 1]
        stem = os.path.splitext(os.path.basename(pdf))[0]
        where = os.path.join(folder, '%d-%s' % (k // 2, stem))
        # Each case's lines are kept until LibreOffice's exports of all of them are in.
        lines = io.StringIO()
        with contextlib.redirect_stdout(lines):
            print('CASE %s' % stem)
            ok = convert(tolkdoc, truth_path, pdf, where)
            if not ok:
                print('FAILED')
        failed = failed or not ok
        cases.append((where, ok, lines))
    return folder, cases, failed


def main(argv):
    converted = convert_cases(argv, convert_case, __doc__)
    if converted is None:
        return 2
    folder, cases, failed = converted
    exported = {}
    if shutil.which('soffice'):
        jobs = [(os.path.join(where, 'out.xlsx'), 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true',
                 os.path.join(where, 'office', 'out.csv')) for where, ok, _ in cases if ok]
        exported = {job[0]: made for job, made in zip(jobs, officeconvert.convert(jobs, folder))}
    for where, ok, lines in cases:
        sys.stdout.write(lines.getvalue())
        if not ok:
            continue
        same = -1.0
        if shutil.which('soffice'):
            with open(os.path.join(where, 'out.csv'), encoding='utf-8-sig', newline='') as f:
                csv_cells = {(r, c): plain(t) for r, row in enumerate(csv.reader(f), 1)
                             for c, t in enumerate(row, 1) if t}
            office = {}
            made = exported.get(os.path.join(where, 'out.xlsx'))
            if made:
                with open(made, encoding='utf-8-sig', newline='') as f:
                    office = {(r, c): plain(t) for r, row in enumerate(csv.reader(f), 1)
                              for c, t in enumerate(row, 1) if t}
            same = layoutcompare.cell_score(office, csv_cells)
        print('SOFFICE same=%.4f' % same)
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
