#!/usr/bin/python3
"""Compares the lines of a drawn text page with the same text drawn by installed fonts.

Usage: scriptlines.py PAGE.pgm TEXT.txt MAINFONT PX_PER_PT LEFT TOP SIZE PITCH

PAGE.pgm is the page drawn at PX_PER_PT pixels a point, TEXT.txt its UTF-8 text, MAINFONT the
file of the page's own font, LEFT and TOP its margins, SIZE the font size and PITCH the
distance of two baselines, in points. Each line is "Label: text": the part after the label
is compared with that part drawn by Pillow (HarfBuzz shaping and FriBidi order through
libraqm) in each installed font that covers its first letter beyond ASCII; lines without
such a letter are compared with the page's own font. Prints one line per text line:
"<label> <best cosine similarity> <font file>", the similarity of the inks in the band
of the line (1 is the same picture).
"""
import subprocess
import sys

import numpy
from PIL import Image, ImageDraw, ImageFont


def candidates(text, main_font):
    wide = [c for c in text if ord(c) > 0x7F]
    if not wide:
        return [(main_font, 0)]
    out = subprocess.run(["fc-list", "--format", "%{file}|%{index}\n", ":charset=%x" % ord(wide[0])],
                         capture_output=True, text=True, check=True).stdout
    found = []
    for row in out.splitlines():
        file, _, index = row.partition("|")
        if file.lower().endswith((".ttf", ".otf", ".ttc", ".otc")):
            found.append((file, int(index or 0)))
    return found or [(main_font, 0)]


def ink(image):
    return 255.0 - numpy.asarray(image, dtype=numpy.float64)


def similarity(x, y):
    norm = numpy.sqrt((x * x).sum() * (y * y).sum())
    return float((x * y).sum() / norm) if norm else 0.0


def main():
    page_path, text_path, main_font = sys.argv[1:4]
    scale, left, top, size, pitch = (float(v) for v in sys.argv[4:9])
    page = Image.open(page_path).convert("L")
    em = size * scale
    lines = open(text_path, encoding="utf-8").read().splitlines()
    mono = ImageFont.truetype(main_font, size=round(em))
    for number, line in enumerate(lines):
        label, _, text = line.partition(": ")
        if not text:
            continue
        start = (left * scale) + mono.getlength(label + ": ")
        baseline = (top + size + number * pitch) * scale
        above, below = round(1.2 * em), round(0.6 * em)
        width = page.width - int(start)
        drawn = ink(page.crop((int(start), round(baseline) - above, page.width, round(baseline) + below)))
        best = (0.0, "")
        for file, index in candidates(text, main_font):
            try:
                font = ImageFont.truetype(file, size=round(em), index=index, layout_engine=ImageFont.Layout.RAQM)
            except OSError:
                continue
            reference = Image.new("L", (width + 8, above + below + 4), 255)
            ImageDraw.Draw(reference).text((4 + start - int(start), above + 2), text, font=font, fill=0, anchor="ls")
            shown = ink(reference)
            # The best of a few pixels' shift either way: hinting and rounding differ.
            for dx in range(0, 9):
                for dy in range(0, 5):
                    score = similarity(drawn, shown[dy:dy + above + below, dx:dx + width])
                    if score > best[0]:
                        best = (score, file)
        print("%s %.3f %s" % (label, best[0], best[1]))


if __name__ == "__main__":
    main()
