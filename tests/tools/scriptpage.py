#!/usr/bin/python3
"""Writes a one-page PDF of text in several scripts the way other producers write it.

    scriptpage.py OUT.pdf SPEC

SPEC is JSON: {"lines": [{"y": baseline from the bottom, "size": points, "cells": [{"x": left
edge, "text": text in reading order, "font": "embedded" (default) | "helvetica"}]}]}.

"helvetica" cells are WinAnsi strings in the standard font, left to the reader. The other cells
use an Identity-H subset of DejaVu Sans embedded with a ToUnicode map.
Arabic is shaped into its presentation-form glyphs (mapped back to the letters, as word
processors map them) and every cell is drawn in the order it is shown, left to right: the words
of a right-to-left cell from its end, each right-to-left word's glyphs from its last letter, a
run of left-to-right words (Latin, numbers) in its own order. A combining mark is drawn just
before the glyph it sits on, with no advance, raised as mark positioning raises it. Each glyph
run is placed with its own text matrix.

Prints, as JSON, the boxes of the cells: [x0, x1, y0, y1] in points from the top left.
"""
import io
import json
import sys
import unicodedata

import pikepdf
from fontTools import subset
from fontTools.ttLib import TTFont
from pikepdf import Array, Dictionary, Name

FONT = '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf'
MARK_RISE = 0.25  # of the font size


def is_arabic(c):
    return 0x0600 <= ord(c) <= 0x06FF


def is_mark(c):
    return unicodedata.combining(c) != 0


# Positional forms from the Unicode database: letter -> {form: presentation form}.
FORMS = {}
for code in list(range(0xFE70, 0xFEFD)):
    parts = unicodedata.decomposition(chr(code)).split()
    if len(parts) == 2 and parts[0] in ('<isolated>', '<final>', '<initial>', '<medial>'):
        FORMS.setdefault(chr(int(parts[1], 16)), {})[parts[0][1:-1]] = chr(code)


def joins_forward(letter):
    return 'initial' in FORMS.get(letter, {})


def shape_word(word):
    """The clusters of an Arabic word in typed order: (glyph char, typed text, marks)."""
    clusters = []
    for c in word:
        if is_mark(c) and clusters:
            clusters[-1][2].append(c)
        else:
            clusters.append([c, c, []])
    for i, cluster in enumerate(clusters):
        letter = cluster[1]
        if letter not in FORMS:
            continue
        before = i > 0 and joins_forward(clusters[i - 1][1])
        after = i + 1 < len(clusters) and joins_forward(letter) and clusters[i + 1][1] in FORMS
        form = 'medial' if before and after else 'final' if before else 'initial' if after else 'isolated'
        cluster[0] = FORMS[letter].get(form, FORMS[letter].get('isolated', letter))
    return clusters


def shown_glyphs(text):
    """The cell's glyphs as shown, left to right: (char to draw, typed text, is mark)."""
    words = text.split(' ')
    rtl = any(is_arabic(c) for c in text)
    runs = []  # each: (right_to_left, [words])
    for word in words:
        word_rtl = any(is_arabic(c) for c in word)
        if runs and not word_rtl and not runs[-1][0]:
            runs[-1][1].append(word)
        else:
            runs.append((word_rtl, [word]))
    if rtl:
        runs.reverse()
    out = []
    for n, (word_rtl, run_words) in enumerate(runs):
        if n:
            out.append((' ', ' ', False))
        if word_rtl:
            for w, word in enumerate(reversed(run_words)):
                if w:
                    out.append((' ', ' ', False))
                for glyph, letter, marks in reversed(shape_word(word)):
                    for mark in marks:
                        out.append((mark, mark, True))
                    out.append((glyph, letter, False))
        else:
            for c in ' '.join(run_words):
                out.append((c, c, is_mark(c)))
    return out


def main():
    out_path, spec = sys.argv[1], json.loads(sys.argv[2])
    cells = [(line, cell) for line in spec['lines'] for cell in line['cells']]
    drawn = {}
    for line, cell in cells:
        if cell.get('font', 'embedded') != 'helvetica':
            for glyph, typed, _ in shown_glyphs(cell['text']):
                drawn[glyph] = typed
    font = TTFont(FONT)
    options = subset.Options()
    options.drop_tables += ['FFTM', 'GSUB', 'GPOS']
    options.layout_features = []
    options.notdef_outline = True
    sub = subset.Subsetter(options)
    sub.populate(unicodes=sorted(ord(c) for c in drawn))
    sub.subset(font)
    data = io.BytesIO()
    font.save(data)
    program = data.getvalue()
    units = font['head'].unitsPerEm
    cmap = font.getBestCmap()
    gid = {c: font.getGlyphID(cmap[ord(c)]) for c in drawn}
    width = {c: round(font['hmtx'][cmap[ord(c)]][0] * 1000 / units) for c in drawn}

    pdf = pikepdf.new()
    page = pdf.add_blank_page(page_size=(612, 792))
    descriptor = pdf.make_indirect(Dictionary(
        Type=Name.FontDescriptor, FontName=Name('/QRSTUV+DejaVuSans'), Flags=4,
        FontBBox=Array([-1021, -463, 1793, 1232]), ItalicAngle=0, Ascent=928, Descent=-236, CapHeight=729,
        StemV=80, FontFile2=pdf.make_stream(program, Length1=len(program))))

    def to_unicode():
        entries = []
        for c in sorted(drawn, key=lambda c: gid[c]):
            typed = drawn[c]
            entries.append('<%04X> <%s>\n' % (gid[c], ''.join('%04X' % ord(u) for u in typed)))
        text = ('/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CIDSystemInfo << /Registry (Adobe) '
                '/Ordering (UCS) /Supplement 0 >> def /CMapName /Adobe-Identity-UCS def /CMapType 2 def '
                '1 begincodespacerange <0000> <FFFF> endcodespacerange\n%d beginbfchar\n%sendbfchar\n'
                'endcmap CMapName currentdict /CMap defineresource pop end end' % (len(entries), ''.join(entries)))
        return pdf.make_stream(text.encode())

    def type0():
        w = Array()
        for c in sorted(drawn, key=lambda c: gid[c]):
            w.extend([gid[c], Array([width[c]])])
        cid = Dictionary(Type=Name.Font, Subtype=Name.CIDFontType2, BaseFont=Name('/QRSTUV+DejaVuSans'),
                         CIDSystemInfo=Dictionary(Registry='Adobe', Ordering='Identity', Supplement=0),
                         FontDescriptor=descriptor, DW=1000, W=w, CIDToGIDMap=Name.Identity)
        return pdf.make_indirect(Dictionary(Type=Name.Font, Subtype=Name.Type0, BaseFont=Name('/QRSTUV+DejaVuSans'),
                                            Encoding=Name('/Identity-H'), DescendantFonts=Array([cid]),
                                            ToUnicode=to_unicode()))

    helvetica = pdf.make_indirect(Dictionary(Type=Name.Font, Subtype=Name.Type1, BaseFont=Name.Helvetica,
                                             Encoding=Name.WinAnsiEncoding))
    fonts = Dictionary(F1=type0(), F3=helvetica)
    content, boxes = [], []
    for line, cell in cells:
        size, y, x = line['size'], line['y'], cell['x']
        kind = cell.get('font', 'embedded')
        if kind == 'helvetica':
            text = cell['text'].encode('cp1252')
            literal = text.replace(b'\\', b'\\\\').replace(b'(', b'\\(').replace(b')', b'\\)')
            content.append(b'BT /F3 %d Tf %g %g Td (' % (size, x, y) + literal + b') Tj ET')
            boxes.append([x, None, 792 - y - size * 0.9, 792 - y + size * 0.25])
            continue
        parts = ['BT /F1 %d Tf' % size]
        pen, run, run_x, run_y = x, [], x, y

        def flush():
            if run:
                parts.append('1 0 0 1 %g %g Tm <%s> Tj' % (run_x, run_y, ''.join(run)))

        for glyph, _, mark in shown_glyphs(cell['text']):
            rise = y + MARK_RISE * size if mark else y
            if not run or rise != run_y:
                flush()
                run, run_x, run_y = [], pen, rise
            run.append('%04X' % gid[glyph])
            pen += width[glyph] * size / 1000
        flush()
        parts.append('ET')
        content.append(' '.join(parts).encode())
        boxes.append([x, pen, 792 - y - size * 0.9, 792 - y + size * 0.25])
    page.Resources = Dictionary(Font=fonts)
    page.Contents = pdf.make_stream(b'\n'.join(content))
    pdf.save(out_path)
    print(json.dumps(boxes))


main()
