#!/usr/bin/python3
"""tables_check: the tables of documents the document writer wrote, as their readers see them.

    tables_check grid TRUTH.json OUT.docx|OUT.rtf... [--truth TRUTH2.json OUT...]
        GRID <file> tables=<n> rows=<r> vmerge=<m> cells=<share>
    tables_check text SOURCE.pdf TRUTH.json OUT... [--case SOURCE2.pdf TRUTH2.json OUT...]
        CASE <source>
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
The truth is a JSON file whose "cells" hold [row, column, text] entries per page. Further
groups of files (--truth for grid, --case for text, each source's lines after its CASE line)
are checked in the same run: LibreOffice starts once for all the files.
"""
import collections
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', '..', 'tools'))
import officeconvert  # noqa: E402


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


def convert(paths, folder, target, extension):
    """LibreOffice's `target` of each file (one start for all), None where it wrote nothing; each
    file's output in a folder of its own, so that files of one name keep theirs apart."""
    jobs = [(path, target, os.path.join(folder, 'out', str(k), os.path.splitext(os.path.basename(path))[0] +
                                        extension)) for k, path in enumerate(paths)]
    return officeconvert.convert(jobs, folder)


def grid(groups):
    try:
        import docx
    except ImportError:
        print('NODOCX')
        return 2
    folder = tempfile.mkdtemp(prefix='tables-check-')
    try:
        rtfs = [p for _, outs in groups for p in outs if p.lower().endswith('.rtf')]
        docx_of = dict(zip(rtfs, convert(rtfs, folder, 'docx:MS Word 2007 XML', '.docx')))
        for path, truth in [(p, t) for t, outs in groups for p in outs]:
            rows = truth_rows(truth)
            read = docx_of.get(path) if path.lower().endswith('.rtf') else path
            if not read or not os.path.exists(read):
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


def text(groups):
    folder = tempfile.mkdtemp(prefix='tables-check-')
    try:
        paths = [p for _, _, outs in groups for p in outs]
        txt_of = dict(zip(paths, convert(paths, folder, 'txt:Text (encoded):UTF8', '.txt')))
        for source, truth, outs in groups:
            print('CASE %s' % source)
            text_case(source, truth, outs, txt_of)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return 0


def text_case(source, truth, outs, txt_of):
    rows = truth_rows(truth)
    truth_words = [w for row in rows for text in row.values() for w in text.split()]
    for path in outs:
        txt = txt_of.get(path)
        if not txt:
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


def split_groups(argv, marker, width):
    """The groups of `width` leading arguments and their files, a new group at each `marker`."""
    groups = []
    i = 0
    while i < len(argv):
        if argv[i] == marker:
            i += 1
        head = argv[i:i + width]
        i += width
        outs = []
        while i < len(argv) and argv[i] != marker:
            outs.append(os.path.abspath(argv[i]))
            i += 1
        if len(head) < width or not outs:
            return None
        groups.append(tuple(head) + (outs,))
    return groups or None


def main(argv):
    if argv and argv[0] in ('grid', 'text'):
        groups = split_groups(argv[1:], '--truth' if argv[0] == 'grid' else '--case', 1 if argv[0] == 'grid' else 2)
        if groups:
            return grid(groups) if argv[0] == 'grid' else text(groups)
    sys.stderr.write(__doc__)
    return 2


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
