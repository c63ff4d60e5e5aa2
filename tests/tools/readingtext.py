#!/usr/bin/python3
"""Prints the text of office files as their readers read it, one file after another.

    readingtext.py FILE...

Each file gives "FILE <path>", then one line "ROW <cell> | <cell>..." per row (tabs and line
ends inside a cell written as blanks), then "END".
  .xlsx  openpyxl: each worksheet row with a value, its cells' texts in column order.
  .csv   Python's csv reader: each row with a value, its non-empty cells in order.
  .docx  python-docx: each paragraph (of the body, of table cells and of text boxes) a row of one.
  .odt   the text:p and text:h elements of content.xml, each a row of one.
  .rtf   the text of each paragraph (\\par, \\cell and \\row end one), each a row of one:
         destinations (font and colour tables, style sheet, information, pictures, starred
         groups) are left out, \\uN gives its character and skips the stand-in after it.
"""
import re
import sys
import zipfile
import xml.dom.minidom


def xlsx_rows(path):
    import openpyxl
    rows = []
    book = openpyxl.load_workbook(path)
    for sheet in book.worksheets:
        for row in sheet.iter_rows():
            cells = [str(c.value) for c in row if c.value is not None and str(c.value) != '']
            if cells:
                rows.append(cells)
    return rows


def csv_rows(path):
    import csv
    with open(path, encoding='utf-8-sig', newline='') as f:
        return [[c for c in row if c != ''] for row in csv.reader(f) if any(c != '' for c in row)]


def docx_rows(path):
    with zipfile.ZipFile(path) as z:
        dom = xml.dom.minidom.parseString(z.read('word/document.xml'))
    ns = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main'
    rows = []
    for p in dom.getElementsByTagNameNS(ns, 'p'):
        # Text of this paragraph alone: a text box's paragraphs inside it are rows of their own.
        text = []

        def walk(node):
            for child in node.childNodes:
                if child.nodeType != child.ELEMENT_NODE:
                    continue
                if child.namespaceURI == ns and child.localName == 'p':
                    continue
                if child.namespaceURI == ns and child.localName == 't':
                    text.append(''.join(t.data for t in child.childNodes if t.nodeType == t.TEXT_NODE))
                elif child.namespaceURI == ns and child.localName == 'tab':
                    text.append('\t')
                else:
                    walk(child)
        walk(p)
        if ''.join(text).strip():
            rows.append([''.join(text)])
    return rows


def odt_rows(path):
    with zipfile.ZipFile(path) as z:
        dom = xml.dom.minidom.parseString(z.read('content.xml'))
    ns = 'urn:oasis:names:tc:opendocument:xmlns:text:1.0'
    rows = []

    def text_of(node):
        out = []
        for child in node.childNodes:
            if child.nodeType == child.TEXT_NODE:
                out.append(child.data)
            elif child.nodeType == child.ELEMENT_NODE:
                if child.namespaceURI == ns and child.localName == 's':
                    out.append(' ' * int(child.getAttributeNS(ns, 'c') or 1))
                elif child.namespaceURI == ns and child.localName == 'tab':
                    out.append('\t')
                elif child.namespaceURI == ns and child.localName in ('p', 'h'):
                    continue
                else:
                    out.append(text_of(child))
        return ''.join(out)

    for tag in ('p', 'h'):
        for p in dom.getElementsByTagNameNS(ns, tag):
            text = text_of(p)
            if text.strip():
                rows.append([text])
    return rows


SKIPPED = {'fonttbl', 'colortbl', 'stylesheet', 'info', 'pict', 'listtable', 'listoverridetable',
           'header', 'footer', 'fldinst', 'xmlnstbl', 'rsidtbl', 'generator'}
TOKEN = re.compile(rb"\\([a-zA-Z]+)(-?\d+)? ?|\\'([0-9a-fA-F]{2})|\\(.)|([{}])|([^\\{}\r\n]+)|[\r\n]", re.S)


def rtf_rows(path):
    data = open(path, 'rb').read()
    rows, line = [], []
    stack = [False]  # whether the group is left out
    skip = 0
    for m in TOKEN.finditer(data):
        word, number, hexa, symbol, brace, text = m.groups()
        if brace == b'{':
            stack.append(stack[-1])
            continue
        if brace == b'}':
            if len(stack) > 1:
                stack.pop()
            continue
        hidden = stack[-1]
        if word is not None:
            name = word.decode()
            if name in SKIPPED:
                stack[-1] = True
            elif hidden:
                continue
            elif name == 'u':
                line.append(chr(int(number) & 0xFFFF))
                skip = 1
            elif name in ('par', 'cell', 'row', 'line', 'sect', 'page'):
                if ''.join(line).strip():
                    rows.append([''.join(line)])
                line = []
            elif name == 'tab':
                line.append('\t')
            continue
        if symbol is not None:
            if symbol == b'*':
                stack[-1] = True
            elif not hidden and symbol in (b'\\', b'{', b'}'):
                line.append(symbol.decode())
            elif not hidden and symbol == b'~':
                line.append('\u00a0')
            continue
        if hidden:
            continue
        if hexa is not None:
            if skip:
                skip -= 1
            else:
                line.append(bytes([int(hexa, 16)]).decode('cp1252', errors='replace'))
            continue
        if text is not None:
            chars = text.decode('cp1252', errors='replace')
            if skip:
                chars = chars[skip:]
                skip = 0
            line.append(chars)
    if ''.join(line).strip():
        rows.append([''.join(line)])
    return rows


READERS = {'.xlsx': xlsx_rows, '.csv': csv_rows, '.docx': docx_rows, '.odt': odt_rows, '.rtf': rtf_rows}

sys.stdout.reconfigure(encoding='utf-8')
for name in sys.argv[1:]:
    reader = READERS[name[name.rfind('.'):].lower()]
    print('FILE ' + name)
    for row in reader(name):
        print('ROW ' + ' | '.join(re.sub(r'[\t\r\n]', ' ', cell) for cell in row))
    print('END')
