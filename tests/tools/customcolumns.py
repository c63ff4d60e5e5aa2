#!/usr/bin/python3
"""customcolumns: lets the engine find the column lines of a table PDF in custom spreadsheet mode
and checks them against the columns the fixture generator knows.

    customcolumns TOLKDOC TRUTH.json FILE.pdf FOLDER
    customcolumns --score TRUTH.json FILE.pdf CSV

Runs `tolkdoc --custom 1 --save-template T --to CSV OUT FILE` in FOLDER: the document enters
custom spreadsheet mode with one table section a page range, whose column lines the engine
recalculates, and the pages are converted to CSV through them. Prints

    LINES <the table section's lines as x or x:skip>
    GAPS ok=<0|1> lines=<n> gaps=<m> <why not>
    EDGES ok=<0|1>
    SCORE ours=<s> poppler=<s>

GAPS tells whether every line between the table's edges lies in a true gap between two
neighbouring columns of the first page, no two in one gap: from the right end of the words of one column to the left
end of the words of the next, the words taken from pdftotext -bbox and given to the columns whose
edges the truth's "columnEdges" holds. EDGES tells whether the first and the last column are
skipped ones (the margins). SCORE is csvcells' cell score of our CSV and of pdftotext -layout in
the same run. With --score only the SCORE line is printed, for a CSV made elsewhere. The exit
status is 1 when tolkdoc fails.
"""
import csv
import json
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import csvcells  # noqa: E402
import layoutcompare  # noqa: E402


def table_lines(template):
    """(x, skipped) of each line of the first section with more than one line."""
    root = ET.parse(template).getroot()
    for section in root.iter('Section'):
        lines = [(int(v.findtext('Pos', '0')), v.findtext('ColumnType', 'Default') == 'Skip')
                 for v in section.findall('VertLine')]
        if len(lines) > 1:
            return lines
    return []


def first_page_words(pdf):
    out = subprocess.run(['pdftotext', '-bbox', '-f', '1', '-l', '1', pdf, '-'], capture_output=True,
                         timeout=600).stdout.decode('utf-8', 'replace')
    return [(float(a), float(b)) for a, b in re.findall(r'<word xMin="([\d.]+)" yMin="[\d.]+" xMax="([\d.]+)"', out)]


def gaps(words, edges):
    """(right end of column i's words, left end of column i + 1's words) for each boundary."""
    columns = [[] for _ in range(len(edges) - 1)]
    for x0, x1 in words:
        middle = (x0 + x1) / 2
        for i in range(len(edges) - 1):
            if edges[i] <= middle < edges[i + 1]:
                columns[i].append((x0, x1))
    result = []
    for i in range(len(columns) - 1):
        if columns[i] and columns[i + 1]:
            result.append((max(b for _, b in columns[i]), min(a for a, _ in columns[i + 1])))
    return result


def main(argv):
    tolkdoc, truth_path, pdf, folder = argv[1:5]
    with open(truth_path, encoding='utf-8') as f:
        edges = json.load(f)['columnEdges'][0]
    out = os.path.join(folder, 'custom.csv')
    template = os.path.join(folder, 'custom.xml')
    for path in (out, template):
        if os.path.exists(path):
            os.remove(path)
    result = subprocess.run([tolkdoc, '--custom', '1', '--save-template', template, '--to', 'CSV', out, pdf],
                            capture_output=True, timeout=600)
    if result.returncode != 0:
        print('ERROR %s' % result.stdout.decode('utf-8', 'replace').strip())
        return 1
    lines = table_lines(template)
    print('LINES ' + ' '.join('%d%s' % (x, ':skip' if skipped else '') for x, skipped in lines))
    # Between the table's edges: after the left margin's skipped column and its left edge, before
    # the right margin's skipped column.
    inner = [x for x, _ in lines[2:-1]] if len(lines) > 3 else []
    true_gaps = gaps(first_page_words(pdf), edges)
    problems = []
    used = set()
    for x in inner:
        inside = [i for i, (a, b) in enumerate(true_gaps) if a <= x <= b]
        if not inside:
            problems.append('%d in no gap of %s' % (x, ['%.1f-%.1f' % g for g in true_gaps]))
        elif inside[0] in used:
            problems.append('two lines in gap %d' % inside[0])
        used.update(inside)
    print('GAPS ok=%d lines=%d gaps=%d %s' % (0 if problems else 1, len(inner), len(true_gaps), '; '.join(problems)))
    print('EDGES ok=%d' % (1 if len(lines) > 2 and lines[0][1] and lines[-1][1] and not lines[1][1] else 0))
    return score_only(truth_path, pdf, out)


def score_only(truth_path, pdf, out):
    with open(out, encoding='utf-8-sig', newline='') as f:
        rows = list(csv.reader(f))
    truth = csvcells.ungrouped(csvcells.truth_cells(truth_path))
    poppler = csvcells.joined(layoutcompare.run_poppler_cells(pdf))
    print('SCORE ours=%.4f poppler=%.4f' % (
        layoutcompare.cell_score(csvcells.ungrouped(csvcells.csv_cells(rows)), truth),
        layoutcompare.cell_score(csvcells.ungrouped(poppler), truth)))
    return 0


if __name__ == '__main__':
    if len(sys.argv) == 5 and sys.argv[1] == '--score':
        sys.exit(score_only(*sys.argv[2:5]))
    sys.exit(main(sys.argv))
