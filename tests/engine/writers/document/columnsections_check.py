#!/usr/bin/python3
"""columnsections_check: how column sections the document writer wrote read back.

    columnsections_check SOURCE TRUTH OUT...

For each DOCX among the OUTs, the F1 score of its paragraph starts (python3-docx's body
paragraphs, each start the first three words of a paragraph with text) against the truth's
paragraphs, and the same for pdftotext -bbox-layout's blocks on SOURCE:

    PARAS <out> para_f1=<f>
    PARAS pdftotext-bbox-layout para_f1=<f>

For each DOCX and ODT, the first lines of the truth's columns (the topmost source line of each
page that starts with the column's first word at the column's left) looked up in LibreOffice's
PDF of the file (one profile for the run), on the same page by their first three words:

    TOPS <out> within2=<share of the column tops within 2 pt> columns=<n> worst=<pt>
"""
import collections
import html
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', '..', 'tools'))
import layoutcompare  # noqa: E402

LINE_RE = re.compile(r'<line xMin="([^"]+)" yMin="([^"]+)" xMax="[^"]+" yMax="[^"]+">(.*?)</line>', re.S)
PAGE_RE = re.compile(r'<page [^>]*>(.*?)</page>', re.S)


def lines_of(pdf):
    """Per page, the lines as (xMin, yMin, words)."""
    out = subprocess.run(['pdftotext', '-bbox-layout', pdf, '-'], capture_output=True,
                         timeout=600).stdout.decode('utf-8', 'replace')
    pages = []
    for page in PAGE_RE.findall(out):
        lines = []
        for x, y, body in LINE_RE.findall(page):
            words = [html.unescape(w[4]) for w in layoutcompare.POPPLER_WORD_RE.findall(body)]
            if words:
                lines.append((float(x), float(y), layoutcompare.order_words(words)))
        pages.append(lines)
    return pages


def column_tops(source, truth):
    """(page, first three words, top) of the first line of every column of the truth."""
    lefts = truth.get('column_lefts', [])
    per_page = truth.get('column_words', [])
    tops = []
    pages = lines_of(source)
    for p, columns in enumerate(per_page):
        if p >= len(pages):
            break
        for c, words in enumerate(columns):
            if not words or c >= len(lefts):
                continue
            first = layoutcompare.order_words([words[0]])[0]
            found = [line for line in pages[p] if line[2][0] == first and abs(line[0] - lefts[c]) < 6]
            if found:
                line = min(found, key=lambda line: line[1])
                tops.append((p, tuple(line[2][:3]), line[1]))
    return tops


def docx_starts(path):
    import docx
    starts = []
    for paragraph in docx.Document(path).paragraphs:
        words = paragraph.text.split()
        if words:
            starts.append(tuple(layoutcompare.order_words(words[:3])))
    return starts


def main(argv):
    if len(argv) < 3:
        print(__doc__)
        return 2
    source, truth_path, outs = argv[0], argv[1], [os.path.abspath(a) for a in argv[2:]]
    with open(truth_path, encoding='utf-8') as f:
        truth = json.load(f)
    _, truth_starts = layoutcompare.truth_order(truth_path)
    truth_starts = [tuple(layoutcompare.order_words(s)) for s in truth_starts]
    for out in outs:
        if out.endswith('.docx'):
            print('PARAS %s para_f1=%.4f' % (out, layoutcompare.f1(docx_starts(out), truth_starts)))
    _, poppler_starts = layoutcompare.poppler_order(source)
    poppler_starts = [tuple(layoutcompare.order_words(s)) for s in poppler_starts]
    print('PARAS pdftotext-bbox-layout para_f1=%.4f' % layoutcompare.f1(poppler_starts, truth_starts))

    tops = column_tops(source, truth)
    folder = tempfile.mkdtemp(prefix='columnsections-check-')
    try:
        documents = [o for o in outs if o.endswith(('.docx', '.odt'))]
        if documents:
            subprocess.run(['soffice', '--headless', '-env:UserInstallation=file://' + os.path.join(folder, 'profile'),
                            '--convert-to', 'pdf', '--outdir', folder] + documents,
                           capture_output=True, timeout=600)
        for out in documents:
            pdf = os.path.join(folder, os.path.splitext(os.path.basename(out))[0] + '.pdf')
            pages = lines_of(pdf) if os.path.exists(pdf) else []
            within = 0
            worst = 0.0
            for page, key, top in tops:
                candidates = [line[1] for line in (pages[page] if page < len(pages) else [])
                              if tuple(line[2][:3]) == key]
                distance = min((abs(y - top) for y in candidates), default=1000.0)
                worst = max(worst, distance)
                if distance <= 2:
                    within += 1
            share = within / len(tops) if tops else 1.0
            print('TOPS %s within2=%.4f columns=%d worst=%.2f' % (out, share, len(tops), worst))
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
