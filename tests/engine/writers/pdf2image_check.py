#!/usr/bin/python3
"""Answers questions the page-image writer's tests ask about its output files, one per run:
  size FILE              width, height and Pillow mode
  psnr A B               peak signal-to-noise ratio of two pictures of one size, in dB
  maxdiff A B            the largest difference of a sample (RGB)
  meandiff A B           the mean difference of a sample (RGB)
  colours FILE           the number of colours of the first frame
  frames FILE            frame count, then width and height of each frame (GIF or TIFF)
  framediff FILE N B     the largest sample difference of frame N (from 0) against B
  index FILE             the title, each link decoded, and the frame's source, one a line
  batch FILE             every question of FILE, one a line with its words apart by tabs; each
                         answer as its length in bytes on a line of its own, then the answer
                         (Python and its imports start once for all of them)"""
import contextlib
import io
import html.parser
import sys
import urllib.parse

import numpy
from PIL import Image, ImageSequence


def rgb(path):
    return numpy.asarray(Image.open(path).convert("RGB"), dtype=numpy.float64)


def answer(what, args):
    if what == "size":
        image = Image.open(args[0])
        print(image.width, image.height, image.mode)
    elif what == "psnr":
        mse = numpy.mean((rgb(args[0]) - rgb(args[1])) ** 2)
        print("inf" if mse == 0 else 10 * numpy.log10(255.0 ** 2 / mse))
    elif what == "maxdiff":
        print(int(numpy.max(numpy.abs(rgb(args[0]) - rgb(args[1])))))
    elif what == "meandiff":
        print(float(numpy.mean(numpy.abs(rgb(args[0]) - rgb(args[1])))))
    elif what == "colours":
        # The distinct colours of the RGB samples, each packed into one number (as getcolors
        # counts them, in a fraction of its time and memory).
        samples = numpy.asarray(Image.open(args[0]).convert("RGB"), dtype=numpy.uint32)
        packed = (samples[..., 0] << 16) | (samples[..., 1] << 8) | samples[..., 2]
        print(len(numpy.unique(packed)))
    elif what == "frames":
        frames = [(f.width, f.height) for f in ImageSequence.Iterator(Image.open(args[0]))]
        print(len(frames), " ".join(f"{w}x{h}" for w, h in frames))
    elif what == "framediff":
        image = Image.open(args[0])
        image.seek(int(args[1]))
        frame = numpy.asarray(image.convert("RGB"), dtype=numpy.float64)
        print(int(numpy.max(numpy.abs(frame - rgb(args[2])))))
    elif what == "index":
        class Index(html.parser.HTMLParser):
            def __init__(self):
                super().__init__()
                self.title = None
                self.in_title = False
                self.links = []
                self.frame = None

            def handle_starttag(self, tag, attrs):
                attrs = dict(attrs)
                if tag == "title":
                    self.in_title = True
                elif tag == "a":
                    self.links.append(urllib.parse.unquote(attrs["href"]))
                elif tag == "iframe":
                    self.frame = urllib.parse.unquote(attrs["src"])

            def handle_endtag(self, tag):
                if tag == "title":
                    self.in_title = False

            def handle_data(self, data):
                if self.in_title:
                    self.title = (self.title or "") + data

        index = Index()
        with open(args[0], encoding="utf-8", newline="") as f:
            index.feed(f.read())
        print("title", index.title)
        for link in index.links:
            print("link", link)
        print("frame", index.frame)
    else:
        sys.exit(2)


def main():
    what, args = sys.argv[1], sys.argv[2:]
    if what != "batch":
        answer(what, args)
        return
    with open(args[0], encoding="utf-8") as f:
        questions = [line.rstrip("\n").split("\t") for line in f if line.strip()]
    out = sys.stdout.buffer
    for question in questions:
        text = io.StringIO()
        with contextlib.redirect_stdout(text):
            answer(question[0], question[1:])
        data = text.getvalue().encode("utf-8")
        out.write(b"%d\n" % len(data) + data)
    out.flush()


main()
