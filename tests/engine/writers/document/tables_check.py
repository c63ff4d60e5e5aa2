#!/usr/bin/python3
"""tables_check: the tables of documents the document writer wrote, as their readers see them.

    tables_check grid TRUTH.json OUT.docx|OUT.rtf...
        GRID <file> tables=<n> rows=<r> vmerge=<m> cells=<share>
    tables_check text SOURCE.pdf TRUTH.json OUT...
        TEXT <file> recall=<r> cells=<share>
        TEXT pdftotext recall=<r> cells=-
        TEXT pdftotext-layout recall=<r> cells=<share>

grid: an RTF is first made a DOCX by LibreOffice; the DOCX is read with python3-docx: the count
of its tables, the rows of its first table, the cells marked as vertical merges (restart or
continue) and the share of the truth's non-empty cells that cell(row - 1, column - 1).text of the
first table equals. It prints NODOCX and ends with status 2 when python3-docx is missing.

text: LibreOffice's text of each output: its word recall against the truth's cell words and the
cell score, the share of the truth's rows found as a line whose cells (split at tabs) hold the
row's texts at their columns, each row taking its best line. The peers: pdftotext's word recall,
and pdftotext -layout's recall and cell score with cells split at runs of two blanks or more.
The truth is a JSON file whose "cells" hold [row, column, text] entries per page.
"""
import collections
import os
import re
import shutil
import subprocess
import sys
import tempfile


def run(command):
    return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=False, timeout=600)


def truth_rows(path):
    import json
    with open(path, encoding='utf-8') as f:
        truth = json.load(f)
    rows = []
    for page in truth['cells']:
        table = collections.OrderedDict()
        for r, c, text in page:
            table.setdefault(r, {})[c] = str(text)
        rows.extend(table.values())
    return rows


def convert(paths, folder, target):
    profile = 'file://' + os.path.join(folder, 'profile')
    run(['soffice', '--headless', '-env:UserInstallation=' + profile, '--convert-to', target, '--outdir',
         os.path.join(folder, 'out')] + paths)


def grid(truth, outs):
    try:
        import docx
    except ImportError:
        print('NODOCX')
        return 2
    rows = truth_rows(truth)
    folder = tempfile.mkdtemp(prefix='tables-check-')
    try:
        rtfs = [p for p in outs if p.lower().endswith('.rtf')]
        if rtfs:
            convert(rtfs, folder, 'docx:MS Word 2007 XML')
        for path in outs:
            read = path
            if path.lower().endswith('.rtf'):
                read = os.path.join(folder, 'out', os.path.splitext(os.path.basename(path))[0] + '.docx')
            if not os.path.exists(read):
                print('GRID %s tables=0 rows=0 vmerge=0 cells=0.0000' % path)
                continue
            document = docx.Document(read)
            tables = document.tables
            ns = '{http://schemas.openxmlformats.org/wordprocessingml/2006/main}'
            vmerge = 0
            hit = total = 0
            row_count = 0
            if tables:
                table = tables[0]
                row_count = len(table.rows)
                vmerge = len(table._tbl.findall('.//' + ns + 'vMerge'))
                for r, row in enumerate(rows):
                    for c, text in row.items():
                        if not text:
                            continue
                        total += 1
                        try:
                            got = table.cell(r, c - 1).text
                        except IndexError:
                            got = None
                        if got is not None and ' '.join(got.split()) == text:
                            hit += 1
            share = 1.0 if total == 0 else hit / total
            print('GRID %s tables=%d rows=%d vmerge=%d cells=%.4f' % (path, len(tables), row_count, vmerge, share))
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return 0


def cell_score(lines, rows, split):
    # Each truth row takes the line that holds most of its cells at their columns.
    cut = [[cell.strip() for cell in split(line)] for line in lines]
    cut = [[cell for cell in line if cell != ''] for line in cut]
    total = hit = 0
    for row in rows:
        wanted = {c: text for c, text in row.items() if text}
        total += len(wanted)
        best = 0
        for line in cut:
            found = sum(1 for c, text in wanted.items() if c - 1 < len(line) and line[c - 1] == text)
            best = max(best, found)
        hit += best
    return 1.0 if total == 0 else hit / total


def recall(words, truth_words):
    common = sum((collections.Counter(words) & collections.Counter(truth_words)).values())
    return 1.0 if not truth_words else common / len(truth_words)


def text(source, truth, outs):
    rows = truth_rows(truth)
    truth_words = [w for row in rows for text in row.values() for w in text.split()]
    folder = tempfile.mkdtemp(prefix='tables-check-')
    try:
        convert(outs, folder, 'txt:Text (encoded):UTF8')
        for path in outs:
            txt = os.path.join(folder, 'out', os.path.splitext(os.path.basename(path))[0] + '.txt')
            if not os.path.exists(txt):
                print('TEXT %s recall=0.0000 cells=0.0000' % path)
                continue
            with open(txt, encoding='utf-8', errors='replace') as f:
                content = f.read().replace('\ufeff', '')
            lines = content.splitlines()
            print('TEXT %s recall=%.4f cells=%.4f' % (path, recall(content.split(), truth_words),
                                                      cell_score(lines, rows, lambda l: l.split('\t'))))
        plain = run(['pdftotext', source, '-']).stdout.decode('utf-8', 'replace')
        print('TEXT pdftotext recall=%.4f cells=-' % recall(plain.split(), truth_words))
        layout = run(['pdftotext', '-layout', source, '-']).stdout.decode('utf-8', 'replace')
        print('TEXT pdftotext-layout recall=%.4f cells=%.4f' % (
            recall(layout.split(), truth_words),
            cell_score(layout.splitlines(), rows, lambda l: re.split(r'\s{2,}', l.strip()))))
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return 0


def main(argv):
    if len(argv) >= 3 and argv[0] == 'grid':
        return grid(argv[1], [os.path.abspath(p) for p in argv[2:]])
    if len(argv) >= 4 and argv[0] == 'text':
        return text(argv[1], argv[2], [os.path.abspath(p) for p in argv[3:]])
    sys.stderr.write(__doc__)
    return 2


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
