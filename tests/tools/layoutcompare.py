#!/usr/bin/python3
"""layoutcompare: measures pdflayout's words against a truth and against poppler's pdftotext.

    layoutcompare [--pdflayout PROGRAM] [--truth TRUTH] FILE...

For each file it runs pdflayout -bbox and pdftotext in its modes (-bbox, -bbox-layout, -layout
and the default reading-order mode) in one run, and prints per page

    PAGE <file> <n> recall_ours=<r> recall_poppler=<r> precision_ours=<p> precision_poppler=<p> boxes_1pt=<share>

then SUMMARY with the same columns over all files, each file's words compared as one multiset
(so that a truth whose pages are cut differently still counts). Recall and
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
"""
import math
import collections
import html
import json
import os
import re
import subprocess
import sys

WORD_RE = re.compile(r'^WORD (\S+) (\S+) (\S+) (\S+) "(.*)"$')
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


def run_pdflayout(program, path):
    """Pages as {n: [(xMin, yMin, xMax, yMax, text)]}, and the ERROR lines."""
    result = subprocess.run([program, '-bbox', path], capture_output=True, timeout=600)
    pages = collections.OrderedDict()
    errors = []
    current = None
    for line in result.stdout.decode('utf-8', 'replace').splitlines():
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
    if result.returncode not in (0, 1):
        errors.append('ERROR %s page=0 error="pdflayout ended with status %d"' % (path, result.returncode))
    return pages, errors


GLYPH_RE = re.compile(r'^GLYPH \S+ (\S+) (\S+) (\S+) (\S+) rot=(-?\d+) ')


def run_turned_glyphs(program, path):
    """Our turned glyphs per page, {n: [(x, y, width, height, degrees)]}, in the page's top-down
    space: (x, y) is the glyph's origin on its baseline, and it reaches width along its text
    direction and height towards its top."""
    result = subprocess.run([program, '-glyphs', path], capture_output=True, timeout=600)
    pages = collections.defaultdict(list)
    current = None
    for line in result.stdout.decode('utf-8', 'replace').splitlines():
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
    """pdftotext -bbox's words per page; the other modes run for their text."""
    result = subprocess.run(['pdftotext', '-bbox', path, '-'], capture_output=True, timeout=600)
    pages = []
    for chunk in result.stdout.decode('utf-8', 'replace').split('<page ')[1:]:
        words = []
        for m in POPPLER_WORD_RE.finditer(chunk):
            words.append((float(m.group(1)), float(m.group(2)), float(m.group(3)), float(m.group(4)),
                          html.unescape(m.group(5))))
        pages.append(words)
    for mode in (['-bbox-layout'], ['-layout'], []):
        subprocess.run(['pdftotext'] + mode + [path, '-'], capture_output=True, timeout=600)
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
    files = []
    i = 0
    while i < len(argv):
        if argv[i] == '--truth' and i + 1 < len(argv):
            truth_path = argv[i + 1]
            i += 2
        elif argv[i] == '--pdflayout' and i + 1 < len(argv):
            program = argv[i + 1]
            i += 2
        else:
            files.append(argv[i])
            i += 1
    if not files:
        sys.stderr.write('usage: layoutcompare [--pdflayout PROGRAM] [--truth TRUTH] FILE...\n')
        return 2
    total = collections.Counter()
    failed = False
    for path in files:
        ours, errors = run_pdflayout(program, path)
        for line in errors:
            print(line)
            failed = True
        turned = run_turned_glyphs(program, path)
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
        total.update(c)
    print(row('SUMMARY', total))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
