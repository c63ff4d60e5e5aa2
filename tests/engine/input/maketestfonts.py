#!/usr/bin/python3
"""Writes the fonts the font tests install through a private fontconfig configuration.

qelvoprobe.ttc: two faces, "Qelvo Probe Alpha" and "Qelvo Probe Beta", whose advances
differ ('a' 500 and 800 units of 1000; 'i' 5 units in Alpha, below a hundredth of an em).
qelvosymbolmap.ttf: "Qelvo Symbolmap", with only a (3,0) character map: U+F041 has 600 units.
"""
import os
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import newTable
from fontTools.ttLib.tables._c_m_a_p import cmap_format_4
from fontTools.ttLib.ttCollection import TTCollection


def box():
    pen = TTGlyphPen(None)
    pen.moveTo((50, 0))
    pen.lineTo((50, 500))
    pen.lineTo((250, 500))
    pen.lineTo((250, 0))
    pen.closePath()
    return pen.glyph()


def build(family, style, advances, cmap):
    names = [".notdef"] + sorted(advances)
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(names)
    fb.setupCharacterMap(cmap)
    fb.setupGlyf({name: box() for name in names})
    metrics = {name: (advances.get(name, 500), 50) for name in names}
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    full = family + " " + style
    fb.setupNameTable({"familyName": family, "styleName": "Regular",
                       "uniqueFontIdentifier": full, "fullName": full,
                       "psName": full.replace(" ", "")})
    fb.setupOS2(sTypoAscender=800, usWinAscent=800, usWinDescent=200)
    fb.setupPost()
    return fb.font


def main(folder):
    os.makedirs(folder, exist_ok=True)
    alpha = build("Qelvo Probe", "Alpha", {"a": 500, "i": 5}, {0x61: "a", 0x69: "i"})
    beta = build("Qelvo Probe", "Beta", {"a": 800, "i": 300}, {0x61: "a", 0x69: "i"})
    collection = TTCollection()
    collection.fonts = [alpha, beta]
    collection.save(os.path.join(folder, "qelvoprobe.ttc"))

    symbol = build("Qelvo Symbolmap", "Regular", {"A": 600}, {0xF041: "A"})
    table = cmap_format_4(4)
    table.platformID = 3
    table.platEncID = 0
    table.language = 0
    table.cmap = {0xF041: "A"}
    cmap = newTable("cmap")
    cmap.tableVersion = 0
    cmap.tables = [table]
    symbol["cmap"] = cmap
    symbol.save(os.path.join(folder, "qelvosymbolmap.ttf"))


if __name__ == "__main__":
    main(sys.argv[1])
