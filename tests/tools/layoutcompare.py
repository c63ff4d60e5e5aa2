#!/usr/bin/python3
"""layoutcompare: measures pdflayout's words against a truth and against poppler's pdftotext.

    layoutcompare [--pdflayout PROGRAM] [[--truth TRUTH] FILE]...
    layoutcompare [--pdflayout PROGRAM] --cells TRUTH [--spreadsheet] FILE
    layoutcompare [--pdflayout PROGRAM] --order TRUTH FILE [--order TRUTH FILE]...

A --truth holds for the files after it, up to the next --truth (an empty TRUTH: none). One
pdflayout run analyses all the files. For each file pdftotext -bbox gives poppler's words, and
it prints per page

    PAGE <file> <n> recall_ours=<r> recall_poppler=<r> precision_ours=<p> precision_poppler=<p> boxes_1pt=<share>

then FILE <file> with the same columns over the file's words compared as one multiset (so that
a truth whose pages are cut differently still counts), and SUMMARY with them over all files.
Recall and
precision compare words as multisets with the truth's words: a JSON file's "words" list (one
list for a one-page file, or a list of lists per page), a text file's words (pages cut at form
feeds), or without --truth pdftotext -bbox's own words. boxes_1pt is the share of our words that
have a pdftotext -bbox word of the same text whose left and right edges lie within 1 pt of ours
and whose box holds our baseline. A file pdflayout fails on prints its ERROR line; the exit
status is 1 when any page failed.

Turned text (any direction but upright) makes no words of ours, and pdftotext cuts text at an
angle into upright pieces that are not words either: pdftotext's words whose centre lies on a
turned glyph of ours (pdflayout -glyphs) are left out of its words and of the truth drawn from
them.

With --cells the tables are measured instead: TRUTH is a JSON file whose "cells" list holds per
page the non-empty cells as [row, column, text]. pdflayout -lines -tables (with -spreadsheet
when asked) and pdftotext -layout run in one run, and per page

    CELLS <file> <n> cells_ours=<s> cells_poppler=<s>

gives the share of the truth's cells found at the same row and column with exactly the same
text, after the first cell of each side (the one of the smallest row, then column) is aligned
with the truth's first cell. Rows are counted over those that hold a cell on each side, so
empty rows of the sheet count for nothing. Our cells are pdflayout's CELL lines, a table's rows
placed among the page's rows; poppler's are the runs of a -layout line split at two or more
spaces, numbered by their place in the line. In spreadsheet mode our cells are the entries of
the paragraph sequence (pdflayout -seq -spreadsheet) at their line and column.

With --order the reading order is measured, each file against the TRUTH before it: one line
per file

    ORDER <file> order_ours=<s> order_poppler=<s> para_f1_ours=<f> para_f1_poppler=<f>

where order is the longest common subsequence of the truth's words and the produced words over
the truth's word count (ours from pdflayout -text, poppler's from pdftotext's default mode), and
para_f1 the F1 score of the paragraph starts, each start taken as the first three words of a
paragraph (ours the blocks of pdflayout -doc, poppler's the blocks of pdftotext -bbox-layout,
the truth's its "paragraphs" list of first word and count). TRUTH is a JSON file with "words"
(and "paragraphs"), or a text file, whose words are taken in order (para_f1 is then -1).
The figure dash and the en dash (U+2012, U+2013) count as '-' in the words of the order and the
paragraph starts, on every side: token creation stores them as '-', so a word holding one would
otherwise never match.
"""
import collections
import html
import json
import math
import os
import re
import subprocess
import sys

WORD_RE = re.compile(r'^WORD (\S+) (\S+) (\S+) (\S+) "((?:[^"\\]|\\.)*)"(?: link="(?:[^"\\]|\\.)*")?$')
POPPLER_WORD_RE = re.compile(
    r'<word xMin="([^"]+)" yMin="([^"]+)" xMax="([^"]+)" yMax="([^"]+)">(.*?)</word>')


def unescape(text):
    out = []
    i = 0
    while i < len(text):
        c = text[i]
        if c == '\\' and i + 1 < len(text):
            if text[i + 1] == 'u' and i + 5 < len(text) + 0:
                out.append(chr(int(text[i + 2:i + 6], 16)))
                i += 6
                continue
            out.append(text[i + 1])
            i += 2
            continue
        out.append(c)
        i += 1
    return ''.join(out)


def run_pdflayout_files(program, options, paths):
    """pdflayout OPTIONS over all the paths in one run (the start of a sanitizer build costs more
    than most files): {path: (output, status)}, each file's status 1 when it printed an ERROR
    line. A run that ends otherwise than with 0 or 1 runs again a file at a time, so that its
    status falls on the file that caused it."""
    paths = list(dict.fromkeys(paths))
    timeout = 600 * max(1, len(paths))
    result = subprocess.run([program] + options + paths, capture_output=True, timeout=timeout)
    output = result.stdout.decode('utf-8', 'replace')
    if len(paths) == 1:
        return {paths[0]: (output, result.returncode)}
    if result.returncode not in (0, 1):
        outputs = {}
        for path in paths:
            outputs.update(run_pdflayout_files(program, options, [path]))
        return outputs
    # Each file's lines follow its FILE line; with -text that line follows a form feed.
    starts = []
    position = 0
    for path in paths:
        marker = 'FILE %s\n' % path
        found = output.find(marker, position)
        if found < 0 or (found > 0 and output[found - 1] not in '\n\f'):
            raise RuntimeError('pdflayout printed no FILE line for %s' % path)
        starts.append((found, found + len(marker)))
        position = found + len(marker)
    outputs = {}
    for k, path in enumerate(paths):
        end = starts[k + 1][0] if k + 1 < len(paths) else len(output)
        text = output[starts[k][1]:end]
        failed = any(line.startswith('ERROR ') for line in text.splitlines())
        outputs[path] = (text, 1 if failed else 0)
    return outputs


def words_of(output, status, path):
    """Pages as {n: [(xMin, yMin, xMax, yMax, text)]} from pdflayout -bbox, and the ERROR lines."""
    pages = collections.OrderedDict()
    errors = []
    current = None
    for line in output.splitlines():
        if line.startswith('PAGE '):
            current = int(line.split()[1])
            pages[current] = []
        elif line.startswith('WORD ') and current is not None:
            m = WORD_RE.match(line)
            if m:
                pages[current].append((float(m.group(1)), float(m.group(2)), float(m.group(3)),
                                       float(m.group(4)), unescape(m.group(5))))
        elif line.startswith('ERROR '):
            errors.append(line)
    if status not in (0, 1):
        errors.append('ERROR %s page=0 error="pdflayout ended with status %d"' % (path, status))
    return pages, errors


GLYPH_RE = re.compile(r'^GLYPH \S+ (\S+) (\S+) (\S+) (\S+) rot=(-?\d+) ')


def turned_glyphs_of(output):
    """Our turned glyphs per page from pdflayout -glyphs, {n: [(x, y, width, height, degrees)]},
    in the page's top-down space: (x, y) is the glyph's origin on its baseline, and it reaches
    width along its text direction and height towards its top."""
    pages = collections.defaultdict(list)
    current = None
    for line in output.splitlines():
        if line.startswith('PAGE '):
            current = int(line.split()[1])
        elif line.startswith('GLYPH ') and current is not None:
            m = GLYPH_RE.match(line)
            if m and int(m.group(5)) % 360 != 0:
                pages[current].append(tuple(float(m.group(k)) for k in range(1, 6)))
    return pages


def on_turned_glyph(word, glyphs):
    """Whether the centre of a pdftotext word lies on one of the turned glyphs."""
    cx, cy = (word[0] + word[2]) / 2, (word[1] + word[3]) / 2
    for x, y, width, height, degrees in glyphs:
        r = math.radians(degrees)
        # Along the text direction and towards the glyph's top; y grows downwards.
        along = (cx - x) * math.cos(r) - (cy - y) * math.sin(r)
        up = -(cx - x) * math.sin(r) - (cy - y) * math.cos(r)
        if -0.5 <= along <= abs(width) + 0.5 and -0.3 * abs(height) <= up <= abs(height):
            return True
    return False


def run_poppler(path):
    """pdftotext -bbox's words per page."""
    result = subprocess.run(['pdftotext', '-bbox', path, '-'], capture_output=True, timeout=600)
    pages = []
    for chunk in result.stdout.decode('utf-8', 'replace').split('<page ')[1:]:
        words = []
        for m in POPPLER_WORD_RE.finditer(chunk):
            words.append((float(m.group(1)), float(m.group(2)), float(m.group(3)), float(m.group(4)),
                          html.unescape(m.group(5))))
        pages.append(words)
    return pages


def read_truth(path):
    """Truth words per page (a list of lists)."""
    if path.endswith('.json'):
        with open(path, encoding='utf-8') as f:
            words = json.load(f)['words']
        if words and isinstance(words[0], list):
            return words
        return [words]
    with open(path, encoding='utf-8-sig', errors='replace') as f:
        text = f.read()
    return [page.split() for page in text.split('\f')]


ROW_RE = re.compile(r'^ROW (\d+) y=\S+ x=\S+ ([PT])(-?\d+) ')
CELL_RE = re.compile(r'^CELL (\d+) (-?\d+) (-?\d+) align=\d+ "(.*)"$')


def run_pdflayout_cells(program, path, spreadsheet):
    """Pages as {n: {(row, column): text}} over the page's rows, and the ERROR lines."""
    command = [program, '-lines', '-tables'] + (['-spreadsheet'] if spreadsheet else []) + [path]
    result = subprocess.run(command, capture_output=True, timeout=600)
    pages = collections.OrderedDict()
    errors = []
    current = None
    table_rows = {}
    for line in result.stdout.decode('utf-8', 'replace').splitlines():
        if line.startswith('PAGE '):
            current = int(line.split()[1])
            pages[current] = {}
            table_rows = collections.defaultdict(list)
        elif line.startswith('ROW ') and current is not None:
            m = ROW_RE.match(line)
            if m and m.group(2) == 'T':
                table_rows[int(m.group(3))].append(int(m.group(1)))
        elif line.startswith('CELL ') and current is not None:
            m = CELL_RE.match(line)
            if not m:
                continue
            rows = table_rows.get(int(m.group(1)), [])
            k = int(m.group(2))
            # A row outside the table's rows (never made by the lookups) is kept apart.
            row = rows[k - 1] if 1 <= k <= len(rows) else -k
            pages[current][(row, int(m.group(3)))] = unescape(m.group(4))
        elif line.startswith('ERROR '):
            errors.append(line)
    if result.returncode not in (0, 1):
        errors.append('ERROR %s page=0 error="pdflayout ended with status %d"' % (path, result.returncode))
    return pages, errors


SEQ_RE = re.compile(r'^SEQ (-?\d+) (-?\d+) ([PT])(-?\d+) align=-?\d+ "(.*)"( HEADER| FOOTER)?$')


def run_pdflayout_sequence(program, path, spreadsheet):
    """Pages as {n: {(line, column): text}} from pdflayout -seq, and the ERROR lines."""
    command = [program, '-seq'] + (['-spreadsheet'] if spreadsheet else []) + [path]
    result = subprocess.run(command, capture_output=True, timeout=600)
    pages = collections.OrderedDict()
    errors = []
    current = None
    for line in result.stdout.decode('utf-8', 'replace').splitlines():
        if line.startswith('PAGE '):
            current = int(line.split()[1])
            pages[current] = {}
        elif line.startswith('SEQ ') and current is not None:
            m = SEQ_RE.match(line)
            if m:
                pages[current][(int(m.group(1)), int(m.group(2)))] = unescape(m.group(5))
        elif line.startswith('ERROR '):
            errors.append(line)
    if result.returncode not in (0, 1):
        errors.append('ERROR %s page=0 error="pdflayout ended with status %d"' % (path, result.returncode))
    return pages, errors


def lcs_length(a, b):
    """Length of the longest common subsequence of two word lists (bit-parallel)."""
    if not a or not b:
        return 0
    masks = {}
    for j, word in enumerate(b):
        masks[word] = masks.get(word, 0) | (1 << j)
    full = (1 << len(b)) - 1
    v = full
    for word in a:
        u = v & masks.get(word, 0)
        v = ((v + u) | (v - u)) & full
    return len(b) - bin(v).count('1')


def truth_order(path):
    """The truth's words in order, and its paragraph starts (None when it has none)."""
    if path.endswith('.json'):
        with open(path, encoding='utf-8') as f:
            data = json.load(f)
        words = data['words']
        if words and isinstance(words[0], list):
            words = [w for page in words for w in page]
        starts = None
        if 'paragraphs' in data:
            starts = [tuple(words[p['first']:p['first'] + 3]) for p in data['paragraphs']]
        return words, starts
    with open(path, encoding='utf-8-sig', errors='replace') as f:
        return f.read().split(), None


def ours_order(text, doc):
    """Our words in order from pdflayout -text, and the paragraph starts from pdflayout -doc."""
    starts = []
    current = []
    block = None
    for line in doc.splitlines():
        m = SEQ_RE.match(line)
        if line.startswith('PAGE '):
            block = None
        if not m:
            continue
        key = (m.group(3), m.group(4))
        words = unescape(m.group(5)).split()
        if key != block:
            if current:
                starts.append(tuple(current[:3]))
            current = []
            block = key
        current.extend(words)
    if current:
        starts.append(tuple(current[:3]))
    return text.split(), starts


def poppler_order(path):
    text = subprocess.run(['pdftotext', path, '-'], capture_output=True, timeout=600).stdout.decode('utf-8', 'replace')
    layout = subprocess.run(['pdftotext', '-bbox-layout', path, '-'], capture_output=True,
                            timeout=600).stdout.decode('utf-8', 'replace')
    starts = []
    for block in re.findall(r'<block[^>]*>(.*?)</block>', layout, re.S):
        words = [html.unescape(w[4]) for w in POPPLER_WORD_RE.findall(block)]
        if words:
            starts.append(tuple(words[:3]))
    return text.split(), starts


def f1(found, truth):
    if not found and not truth:
        return 1.0
    hits = matched(found, truth)
    if hits == 0:
        return 0.0
    precision = hits / len(found)
    recall = hits / len(truth)
    return 2 * precision * recall / (precision + recall)


ORDER_DASHES = str.maketrans({'\u2012': '-', '\u2013': '-'})


def order_words(words):
    """Words with the figure and en dashes read as '-', as token creation stores them."""
    return [w.translate(ORDER_DASHES) for w in words]


def compare_orders(program, pairs):
    """Each (truth, file) pair's ORDER line; pdflayout runs once per mode over all the files."""
    paths = [path for _, path in pairs]
    texts = run_pdflayout_files(program, ['-text'], paths)
    docs = run_pdflayout_files(program, ['-doc'], paths)
    for truth_path, path in pairs:
        compare_order(truth_path, path, texts[path][0], docs[path][0])
    return 0


def compare_order(truth_path, path, text, doc):
    truth_words, truth_starts = truth_order(truth_path)
    our_words, our_starts = ours_order(text, doc)
    poppler_words, poppler_starts = poppler_order(path)
    truth_words, our_words, poppler_words = (order_words(w) for w in (truth_words, our_words, poppler_words))
    if truth_starts is not None:
        truth_starts = [tuple(order_words(s)) for s in truth_starts]
    our_starts = [tuple(order_words(s)) for s in our_starts]
    poppler_starts = [tuple(order_words(s)) for s in poppler_starts]
    total = max(len(truth_words), 1)
    print('ORDER %s order_ours=%.4f order_poppler=%.4f para_f1_ours=%.4f para_f1_poppler=%.4f' %
          (path, lcs_length(truth_words, our_words) / total, lcs_length(truth_words, poppler_words) / total,
           f1(our_starts, truth_starts) if truth_starts is not None else -1,
           f1(poppler_starts, truth_starts) if truth_starts is not None else -1))


def run_poppler_cells(path):
    """pdftotext -layout's cells per page: each line's runs split at two or more spaces."""
    result = subprocess.run(['pdftotext', '-layout', path, '-'], capture_output=True, timeout=600)
    pages = []
    for text in result.stdout.decode('utf-8', 'replace').split('\f'):
        cells = {}
        row = 0
        for line in text.splitlines():
            runs = [run for run in re.split(r' {2,}', line.strip()) if run]
            if not runs:
                continue
            row += 1
            for column, run in enumerate(runs, 1):
                cells[(row, column)] = run
        pages.append(cells)
    return pages


def compress_rows(cells):
    """The cells with their rows renumbered over the rows that hold a cell."""
    rank = {row: i for i, row in enumerate(sorted({row for row, _ in cells}), 1)}
    return {(rank[row], column): text for (row, column), text in cells.items()}


def cell_score(found, truth):
    truth = compress_rows(truth)
    if not truth:
        return 1.0
    found = compress_rows(found)
    if not found:
        return 0.0
    first_truth = min(truth)
    first_found = min(found)
    dr = first_found[0] - first_truth[0]
    dc = first_found[1] - first_truth[1]
    hits = sum(1 for (row, column), text in truth.items() if found.get((row + dr, column + dc)) == text)
    return hits / len(truth)


def compare_cells(program, truth_path, spreadsheet, path):
    with open(truth_path, encoding='utf-8') as f:
        truth_pages = [{(row, column): text for row, column, text in page} for page in json.load(f)['cells']]
    if spreadsheet:
        ours, errors = run_pdflayout_sequence(program, path, True)
    else:
        ours, errors = run_pdflayout_cells(program, path, False)
    for line in errors:
        print(line)
    poppler = run_poppler_cells(path)
    for n in range(1, len(truth_pages) + 1):
        truth = truth_pages[n - 1]
        print('CELLS %s %d cells_ours=%.4f cells_poppler=%.4f' %
              (path, n, cell_score(ours.get(n, {}), truth),
               cell_score(poppler[n - 1] if n - 1 < len(poppler) else {}, truth)))
    return 1 if errors else 0


def matched(ours, truth):
    return sum((collections.Counter(ours) & collections.Counter(truth)).values())


def box_matches(word, poppler_words):
    x0, _, x1, baseline, text = word
    for p in poppler_words:
        if p[4] == text and abs(p[0] - x0) <= 1 and abs(p[2] - x1) <= 1 and p[1] <= baseline <= p[3] + 0.01:
            return True
    return False


def ratio(a, b):
    return 1.0 if b == 0 else a / b


def row(label, c):
    return ('%s recall_ours=%.4f recall_poppler=%.4f precision_ours=%.4f precision_poppler=%.4f '
            'boxes_1pt=%.4f' % (label, ratio(c['hit_ours'], c['truth']), ratio(c['hit_poppler'], c['truth']),
                                ratio(c['hit_ours'], c['ours']), ratio(c['hit_poppler'], c['poppler']),
                                ratio(c['boxed'], c['ours'])))


def main(argv):
    program = os.environ.get('PDFLAYOUT', 'pdflayout')
    truth_path = None
    cells_path = None
    orders = []
    spreadsheet = False
    files = []  # (file, its truth or None)
    i = 0
    while i < len(argv):
        if argv[i] == '--truth' and i + 1 < len(argv):
            truth_path = argv[i + 1] or None
            i += 2
        elif argv[i] == '--cells' and i + 1 < len(argv):
            cells_path = argv[i + 1]
            i += 2
        elif argv[i] == '--order' and i + 2 < len(argv):
            orders.append((argv[i + 1], argv[i + 2]))
            i += 3
        elif argv[i] == '--spreadsheet':
            spreadsheet = True
            i += 1
        elif argv[i] == '--pdflayout' and i + 1 < len(argv):
            program = argv[i + 1]
            i += 2
        else:
            files.append((argv[i], truth_path))
            i += 1
    if orders:
        if files:
            sys.stderr.write('--order takes a truth and a file each\n')
            return 2
        return compare_orders(program, orders)
    if not files:
        sys.stderr.write('usage: layoutcompare [--pdflayout PROGRAM] [[--truth TRUTH] FILE]...\n'
                         '       layoutcompare [--pdflayout PROGRAM] --cells TRUTH [--spreadsheet] FILE\n'
                         '       layoutcompare [--pdflayout PROGRAM] --order TRUTH FILE [--order TRUTH FILE]...\n')
        return 2
    if cells_path:
        if len(files) != 1:
            sys.stderr.write('--cells compares one file\n')
            return 2
        return compare_cells(program, cells_path, spreadsheet, files[0][0])
    total = collections.Counter()
    failed = False
    # One run gives the words and the glyphs (the turned ones) of every file.
    outputs = run_pdflayout_files(program, ['-bbox', '-glyphs'], [path for path, _ in files])
    for path, truth_path in files:
        output, status = outputs[path]
        ours, errors = words_of(output, status, path)
        for line in errors:
            print(line)
            failed = True
        turned = turned_glyphs_of(output)
        poppler = [[w for w in page if not on_turned_glyph(w, turned.get(n, []))]
                   for n, page in enumerate(run_poppler(path), 1)]
        truth = read_truth(truth_path) if truth_path else [[w[4] for w in page] for page in poppler]
        for n in range(1, max(len(poppler), len(ours)) + 1):
            our_words = ours.get(n, [])
            poppler_words = poppler[n - 1] if n - 1 < len(poppler) else []
            truth_words = truth[n - 1] if n - 1 < len(truth) else []
            c = collections.Counter()
            c['truth'] = len(truth_words)
            c['ours'] = len(our_words)
            c['poppler'] = len(poppler_words)
            c['hit_ours'] = matched([w[4] for w in our_words], truth_words)
            c['hit_poppler'] = matched([w[4] for w in poppler_words], truth_words)
            c['boxed'] = sum(1 for w in our_words if box_matches(w, poppler_words))
            print(row('PAGE %s %d' % (path, n), c))
        all_ours = [w[4] for n in ours for w in ours[n]]
        all_poppler = [w[4] for page in poppler for w in page]
        all_truth = [w for page in truth for w in page]
        c = collections.Counter()
        c['truth'] = len(all_truth)
        c['ours'] = len(all_ours)
        c['poppler'] = len(all_poppler)
        c['hit_ours'] = matched(all_ours, all_truth)
        c['hit_poppler'] = matched(all_poppler, all_truth)
        c['boxed'] = sum(1 for n in ours for w in ours[n]
                         if box_matches(w, poppler[n - 1] if n - 1 < len(poppler) else []))
        print(row('FILE %s' % path, c))
        total.update(c)
    print(row('SUMMARY', total))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
