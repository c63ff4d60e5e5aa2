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
    """The page's own font, then the upright regular installed faces that cover the first
    letter of `text` beyond ASCII."""
    found = [(main_font, 0)]
    wide = [c for c in text if ord(c) > 0x7F]
    if not wide:
        return found
    out = subprocess.run(["fc-list", "--format", "%{file}|%{index}|%{style[0]}\n", ":charset=%x" % ord(wide[0])],
                         capture_output=True, text=True, check=True).stdout
    for row in out.splitlines():
        file, index, style = (row.split("|") + ["", ""])[:3]
        if not file.lower().endswith((".ttf", ".otf", ".ttc", ".otc")):
            continue
        if any(word in style for word in ("Bold", "Italic", "Oblique", "Light", "Thin", "Black", "Medium", "Heavy")):
            continue
        if (file, int(index or 0)) not in found:
            found.append((file, int(index or 0)))
    return found


def ink(image):
    return 255.0 - numpy.asarray(image, dtype=numpy.float64)


def similarity(x, y):
    norm = numpy.sqrt((x * x).sum() * (y * y).sum())
    return float((x * y).sum() / norm) if norm else 0.0


def runs(text):
    """The text cut into the runs the page draws in its own font (ASCII apart from the blanks
    and signs between two other letters) and the runs of other letters."""
    own = [ord(c) < 0x80 for c in text]
    for i, c in enumerate(text):
        if own[i] and not c.isalnum():
            before = next((not own[j] for j in range(i - 1, -1, -1) if text[j].isalnum() or not own[j]), False)
            after = next((not own[j] for j in range(i + 1, len(text)) if text[j].isalnum() or not own[j]), False)
            if before and after:
                own[i] = False
    out = []
    for i, c in enumerate(text):
        if out and out[-1][0] == own[i]:
            out[-1][1] += c
        else:
            out.append([own[i], c])
    return out


def draw(text, mono, font, width, above, below, start):
    """The text drawn from `start` on its baseline, ASCII runs in `mono` and the others in `font`."""
    picture = Image.new("L", (width + 8, above + below + 4), 255)
    pen = 4 + start
    painter = ImageDraw.Draw(picture)
    for own, part in runs(text):
        face = mono if own else font
        painter.text((pen, above + 2), part, font=face, fill=0, anchor="ls")
        pen += face.getlength(part)
    return ink(picture)


def main():
    page_path, text_path, main_font = sys.argv[1:4]
    scale, left, top, size, pitch = (float(v) for v in sys.argv[4:9])
    page = Image.open(page_path).convert("L")
    em = size * scale
    lines = open(text_path, encoding="utf-8").read().splitlines()
    mono = ImageFont.truetype(main_font, size=round(em))
    loaded = {}
    for number, line in enumerate(lines):
        label, _, text = line.partition(": ")
        if not text:
            continue
        start = (left * scale) + mono.getlength(label + ": ")
        baseline = (top + size + number * pitch) * scale
        # The band of the line, no deeper into its neighbours than their spacing allows.
        above = round(min(1.2 * em, 0.75 * pitch * scale))
        below = round(min(0.6 * em, 0.15 * pitch * scale))
        drawn = ink(page.crop((int(start), round(baseline) - above, page.width, round(baseline) + below)))
        # Only as wide as the ink of the line and a little more.
        columns = numpy.nonzero(drawn.sum(axis=0))[0]
        width = int(columns[-1]) + 1 + round(em) if len(columns) else round(em)
        drawn = drawn[:, :width]
        best = (0.0, "")
        others = "".join(part for own, part in runs(text) if not own)
        for file, index in candidates(others or text, main_font):
            if (file, index) not in loaded:
                try:
                    loaded[(file, index)] = ImageFont.truetype(file, size=round(em), index=index,
                                                               layout_engine=ImageFont.Layout.RAQM)
                except OSError:
                    loaded[(file, index)] = None
            font = loaded[(file, index)]
            if font is None:
                continue
            shown = draw(text, mono, font, width, above, below, start - int(start))
            # The best of a few pixels' shift either way: hinting and rounding differ.
            for dx in range(1, 8):
                for dy in range(0, 5):
                    score = similarity(drawn, shown[dy:dy + above + below, dx:dx + width])
                    if score > best[0]:
                        best = (score, file)
            if best[0] >= 0.95:
                break  # a font that draws the line so alike is the one
        print("%s %.3f %s" % (label, best[0], best[1] or "-"))


if __name__ == "__main__":
    main()
