#!/usr/bin/python3
"""columnsections_check: how column sections the document writer wrote read back.

    columnsections_check [--pdfs DIR] [--paras] SOURCE TRUTH OUT... [--case SOURCE2 TRUTH2 OUT...]

For each DOCX among the OUTs, the F1 score of its paragraph starts (python3-docx's body
paragraphs, each start the first three words of a paragraph with text) against the truth's
paragraphs, and the same for pdftotext -bbox-layout's blocks on SOURCE:

    PARAS <out> para_f1=<f>
    PARAS pdftotext-bbox-layout para_f1=<f>

For each DOCX and ODT, the first lines of the truth's columns (the topmost source line of each
page that starts with the column's first word at the column's left) looked up in LibreOffice's
PDF of the file (one profile for the run), on the same page by their first three words:

    TOPS <out> within2=<share of the column tops within 2 pt> columns=<n> worst=<pt>

With --pdfs, LibreOffice's PDF of each OUT is DIR/<OUT's file name>.pdf (what writercheck
--keep-pdf keeps) and LibreOffice is not started; otherwise it starts once for all the files.
--paras prints the PARAS lines only. Each source's lines follow its line CASE <source>.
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
import officeconvert  # noqa: E402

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


def paras(source, truth_path, outs):
    _, truth_starts = layoutcompare.truth_order(truth_path)
    truth_starts = [tuple(layoutcompare.order_words(s)) for s in truth_starts]
    for out in outs:
        if out.endswith('.docx'):
            print('PARAS %s para_f1=%.4f' % (out, layoutcompare.f1(docx_starts(out), truth_starts)))
    _, poppler_starts = layoutcompare.poppler_order(source)
    poppler_starts = [tuple(layoutcompare.order_words(s)) for s in poppler_starts]
    print('PARAS pdftotext-bbox-layout para_f1=%.4f' % layoutcompare.f1(poppler_starts, truth_starts))


def column_tops_of(source, truth_path, outs, pdf_of):
    with open(truth_path, encoding='utf-8') as f:
        truth = json.load(f)
    tops = column_tops(source, truth)
    for out in outs:
        if not out.endswith(('.docx', '.odt')):
            continue
        pdf = pdf_of.get(out)
        pages = lines_of(pdf) if pdf and os.path.exists(pdf) else []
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


def main(argv):
    pdfs = None
    only_paras = False
    while argv and argv[0] in ('--pdfs', '--paras'):
        if argv[0] == '--pdfs' and len(argv) > 1:
            pdfs = argv[1]
            argv = argv[2:]
        elif argv[0] == '--paras':
            only_paras = True
            argv = argv[1:]
        else:
            break
    cases = []
    group = []
    for arg in argv + ['--case']:
        if arg != '--case':
            group.append(arg)
            continue
        if len(group) < 3:
            print(__doc__)
            return 2
        cases.append((group[0], group[1], [os.path.abspath(a) for a in group[2:]]))
        group = []
    if not cases:
        print(__doc__)
        return 2
    folder = tempfile.mkdtemp(prefix='columnsections-check-')
    try:
        pdf_of = {}
        if not only_paras:
            documents = [o for _, _, outs in cases for o in outs if o.endswith(('.docx', '.odt'))]
            if pdfs is not None:
                pdf_of = {o: os.path.join(pdfs, os.path.basename(o) + '.pdf') for o in documents}
            else:
                jobs = [(o, 'pdf', os.path.join(folder, str(k), os.path.splitext(os.path.basename(o))[0] + '.pdf'))
                        for k, o in enumerate(documents)]
                pdf_of = dict(zip(documents, officeconvert.convert(jobs, folder)))
        for source, truth_path, outs in cases:
            print('CASE %s' % source)
            paras(source, truth_path, outs)
            if not only_paras:
                column_tops_of(source, truth_path, outs, pdf_of)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
