#!/usr/bin/python3
"""csvcells: converts a PDF to CSV and to the table preview with tolkdoc and scores the cells.

    csvcells TOLKDOC TRUTH.json FILE.pdf FOLDER

Runs `tolkdoc --to CSV` and `tolkdoc --to TablePreview` into FOLDER, reads the CSV back with
Python's csv module and prints

    SCORE ours=<s> poppler=<s>
    NUMBERS quoted=<n> grouped=<n>
    PREVIEW same=<0|1>

SCORE is the share of the truth's cells found at the same row and column (layoutcompare's
measure, the pages joined one below the other), for our CSV and for the runs of pdftotext
-layout in the same run; a number's grouping commas count for nothing on either side, as the
CSV drops them. NUMBERS counts number cells written in quotes or with a grouping comma.
PREVIEW tells whether the table preview's rows, whose numbers keep their grouping, equal the
CSV's rows (trailing empty fields aside). The exit status is 1 when a conversion failed.
"""
import csv
import json
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import layoutcompare  # noqa: E402

NUMBER = re.compile(r'^[-+]?[$\u00a3\u20ac]?\d[\d,]*(\.\d+)?%?$')


def plain(text):
    """A number's text without its grouping commas; any other text as it is."""
    return text.replace(',', '') if NUMBER.match(text) else text


def ungrouped(cells):
    return {key: plain(text) for key, text in cells.items()}


def joined(pages):
    """The pages' cells one below the other, as one grid."""
    cells = {}
    offset = 0
    for page in pages:
        for (row, column), text in page.items():
            cells[(row + offset, column)] = text
        offset += max((row for row, _ in page), default=0) + 1
    return cells


def csv_cells(rows):
    return {(r, c): text for r, row in enumerate(rows, 1) for c, text in enumerate(row, 1) if text}


def run(tolkdoc, request, out, pdf):
    """Runs `tolkdoc --to REQUEST OUT PDF`; False, with an ERROR line printed, when it fails."""
    result = subprocess.run([tolkdoc, '--to', request, out, pdf], capture_output=True, timeout=600)
    if result.returncode != 0:
        print('ERROR %s %s' % (request, result.stdout.decode('utf-8', 'replace').strip()))
        return False
    return True


def truth_cells(path):
    """The cells of a workbook's truth file, its pages joined one below the other."""
    with open(path, encoding='utf-8') as f:
        return joined([{(row, column): text for row, column, text in page} for page in json.load(f)['cells']])


def main(argv):
    tolkdoc, truth_path, pdf, folder = argv[1:5]
    truth = truth_cells(truth_path)
    out = os.path.join(folder, 'out.csv')
    preview = os.path.join(folder, 'preview.json')
    for path in (out, preview):
        if os.path.exists(path):
            os.remove(path)
    if not run(tolkdoc, 'CSV', out, pdf) or not run(tolkdoc, 'TablePreview', preview, pdf):
        return 1
    with open(out, encoding='utf-8-sig', newline='') as f:
        rows = list(csv.reader(f))
    poppler = joined(layoutcompare.run_poppler_cells(pdf))
    truth = ungrouped(truth)
    print('SCORE ours=%.4f poppler=%.4f' % (layoutcompare.cell_score(ungrouped(csv_cells(rows)), truth),
                                              layoutcompare.cell_score(ungrouped(poppler), truth)))
    with open(out, encoding='utf-8-sig', newline='') as f:
        raw = f.read()
    quoted = sum(1 for field in re.findall(r'"((?:[^"]|"")*)"', raw) if NUMBER.match(field))
    grouped = sum(1 for row in rows for field in row if ',' in field and NUMBER.match(field))
    print('NUMBERS quoted=%d grouped=%d' % (quoted, grouped))
    with open(preview, encoding='utf-8') as f:
        table = [json.loads(line) for line in f]

    def trimmed(grid):
        result = []
        for row in grid:
            row = [plain(text) for text in row]
            while row and not row[-1]:
                row.pop()
            result.append(row)
        return result

    print('PREVIEW same=%d' % (1 if trimmed(table) == trimmed(rows) else 0))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
