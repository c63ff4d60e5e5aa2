#!/usr/bin/python3
"""Checks of the plain-text and simple RTF writers' output against a layout fixture's truth.

    simplewriters_check.py text-order TRUTH OURS PDF
        Order scores (longest common subsequence of the truth's words and the produced words
        over the truth's word count) of our plain text and of pdftotext -layout's: page 1 alone
        and the whole file, as four numbers on one line.
    simplewriters_check.py rtf-text TRUTH TXT
        What a word processor made of our RTF, as LibreOffice's text export: the truth's words
        missing from it (one line, "missing=<n>"), whether the hyphenated word came back whole
        ("joined=<0|1>") and the article's order score ("article=<s>").
    simplewriters_check.py html-tables HTML
        The tables of LibreOffice's HTML export: one line per table, its rows joined by "|" and
        its cells by ",".
    simplewriters_check.py html-words PDF HTML
        The words of pdftotext -layout's text of PDF that LibreOffice's HTML export (of our RTF;
        positioned frames included) lacks: "order: " and the words not found in order (each
        looked for after the last one found), then "count: " and the words found fewer times
        than pdftotext finds them, with both counts.
"""
import collections
import html.parser
import json
import re
import subprocess
import sys


def lcs(a, b):
    row = [0] * (len(b) + 1)
    for x in a:
        previous = 0
        for j, y in enumerate(b):
            keep = row[j + 1]
            row[j + 1] = previous + 1 if x == y else max(row[j + 1], row[j])
            previous = keep
    return row[-1]


def score(words, truth):
    return lcs(truth, words) / len(truth)


def text_order(truth_path, ours_path, pdf):
    truth = json.load(open(truth_path))
    ours = open(ours_path, encoding="utf-8-sig").read()
    theirs = subprocess.run(["pdftotext", "-layout", pdf, "-"], capture_output=True, text=True).stdout
    first = truth["pages"][0]
    print("%.4f %.4f %.4f %.4f" % (score(ours.split("\r\n\r\n")[0].split(), first),
                                   score(theirs.split("\f")[0].split(), first),
                                   score(ours.split(), truth["words"]), score(theirs.split(), truth["words"])))


def rtf_text(truth_path, txt):
    truth = json.load(open(truth_path))
    words = open(txt, encoding="utf-8-sig").read().split()
    missing = sum(1 for w in set(truth["words"]) if w not in words)
    joined = int(truth["hyphenated"]["text"] in words)
    article = truth["article"]
    print("missing=%d joined=%d article=%.4f" % (missing, joined, score(words, article)))


class Tables(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.tables = []
        self.cell = None

    def handle_starttag(self, tag, attrs):
        if tag == "table":
            self.tables.append([])
        elif tag == "tr" and self.tables:
            self.tables[-1].append([])
        elif tag == "td" and self.tables:
            self.cell = []

    def handle_endtag(self, tag):
        if tag == "td" and self.cell is not None:
            self.tables[-1][-1].append(" ".join("".join(self.cell).split()))
            self.cell = None

    def handle_data(self, data):
        if self.cell is not None:
            self.cell.append(data)


def html_tables(path):
    parser = Tables()
    parser.feed(open(path, encoding="utf-8", errors="replace").read())
    for table in parser.tables:
        print("|".join(",".join(row) for row in table))


class Text(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.parts = []
        self.hidden = 0

    def handle_starttag(self, tag, attrs):
        if tag in ("style", "script", "title"):
            self.hidden += 1

    def handle_endtag(self, tag):
        if tag in ("style", "script", "title"):
            self.hidden -= 1

    def handle_data(self, data):
        if not self.hidden:
            self.parts.append(data)


def html_words(pdf, path):
    truth = subprocess.run(["pdftotext", "-layout", pdf, "-"], capture_output=True, text=True,
                           check=True).stdout.split()
    parser = Text()
    parser.feed(open(path, encoding="utf-8", errors="replace").read())
    words = " ".join(parser.parts).split()
    missing = []
    at = 0
    for word in truth:
        found = next((k for k in range(at, len(words)) if words[k] == word), None)
        if found is None:
            missing.append(word)
        else:
            at = found + 1
    print("order: " + " ".join(missing))
    have = collections.Counter(words)
    short = ["%s(%d<%d)" % (w, have[w], n) for w, n in collections.Counter(truth).items() if have[w] < n]
    print("count: " + " ".join(short))


def main(argv):
    if argv[1] == "text-order":
        text_order(argv[2], argv[3], argv[4])
    elif argv[1] == "rtf-text":
        rtf_text(argv[2], argv[3])
    elif argv[1] == "html-tables":
        html_tables(argv[2])
    elif argv[1] == "html-words":
        html_words(argv[2], argv[3])
    else:
        sys.exit("unknown check " + argv[1])


if __name__ == "__main__":
    main(sys.argv)
