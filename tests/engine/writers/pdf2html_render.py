#!/usr/bin/python3
"""Compares a browser screenshot of the HTML writer's first page box with pdftoppm's picture of
the page at 72 dpi (one CSS pixel per point):
  pdf2html_render.py SHOT X Y PEER BBOX TRUTH
SHOT is the screenshot, X and Y the top left of the inside of page 1's box in it, PEER the
pdftoppm picture, BBOX the output of pdftotext -bbox for page 1, TRUTH the fixture's JSON with
the drawn figures in PDF points. Prints one line per fault; exit status 1 when there is any."""
import json
import re
import sys

import numpy
from PIL import Image


def luminance(path):
    return numpy.asarray(Image.open(path).convert("L"), dtype=numpy.int32)


def grow(mask, radius):
    grown = mask.copy()
    for dy in range(-radius, radius + 1):
        for dx in range(-radius, radius + 1):
            grown |= numpy.roll(numpy.roll(mask, dy, axis=0), dx, axis=1)
    return grown


def main():
    shot_path, x, y, peer_path, bbox_path, truth_path = sys.argv[1:7]
    x, y = int(x), int(y)
    peer = luminance(peer_path)
    height, width = peer.shape
    shot = luminance(shot_path)[y:y + height, x:x + width]
    faults = []
    if shot.shape != peer.shape:
        print(f"screenshot part {shot.shape} against page {peer.shape}")
        return 1

    with open(bbox_path, encoding="utf-8") as bbox:
        words = re.findall(r'<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="([-\d.]+)">([^<]*)</word>',
                           bbox.read())
    if not words:
        faults.append("no words in the bbox output")
    for x0, y0, x1, y1, word in words:
        box = shot[int(float(y0)):int(float(y1)) + 1, int(float(x0)):int(float(x1)) + 1]
        if box.size == 0 or box.min() >= 128:
            faults.append(f"word {word!r} at {x0},{y0} has no dark pixel")

    with open(truth_path, encoding="utf-8") as truth:
        figures = json.load(truth)["figures"]
    drawn = grow(shot < 240, 2)
    regions = {
        "line": [figures["line"]["from"], figures["line"]["to"]],
        "rectangle": [[figures["rectangle"]["x"], figures["rectangle"]["y"]],
                      [figures["rectangle"]["x"] + figures["rectangle"]["width"],
                       figures["rectangle"]["y"] + figures["rectangle"]["height"]]],
        "triangle": figures["triangle"]["points"],
    }
    for name, points in regions.items():
        xs = [p[0] for p in points]
        ys = [height - p[1] for p in points]
        left, right = max(0, int(min(xs)) - 3), min(width, int(max(xs)) + 4)
        top, bottom = max(0, int(min(ys)) - 3), min(height, int(max(ys)) + 4)
        painted = peer[top:bottom, left:right] < 200
        covered = drawn[top:bottom, left:right]
        missing = int(numpy.count_nonzero(painted & ~covered))
        if not painted.any():
            faults.append(f"{name}: pdftoppm paints nothing there")
        elif missing:
            faults.append(f"{name}: {missing} of {int(numpy.count_nonzero(painted))} painted pixels not covered")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


sys.exit(main())
