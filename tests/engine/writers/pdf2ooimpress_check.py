#!/usr/bin/python3
"""Checks of a presentation package for the writer's tests. Prints nothing but the faults found
(one a line), or the asked value.

usage: pdf2ooimpress_check.py package ODP
       pdf2ooimpress_check.py picture ODP ENTRY          -> "WIDTH HEIGHT"
       pdf2ooimpress_check.py words ODP PDF PAGE...      (LibreOffice renders the package)
       pdf2ooimpress_check.py positions ODP PDF PAGE...  (frame corners against pdftotext -bbox)
"""
import collections
import io
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zipfile

MANIFEST = "{urn:oasis:names:tc:opendocument:xmlns:manifest:1.0}"
DRAW = "{urn:oasis:names:tc:opendocument:xmlns:drawing:1.0}"
SVG = "{urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0}"
TEXT = "{urn:oasis:names:tc:opendocument:xmlns:text:1.0}"
CM_PER_POINT = 0.0352777778


def package(odp):
    listing = subprocess.run(["zipinfo", odp], capture_output=True, text=True, check=True).stdout.splitlines()
    # Entry lines end in the entry's date, time and name.
    entries = [line for line in listing if re.search(r" \d\d-\w{3}-\d\d \d\d:\d\d ", line)]
    if not entries or not entries[0].endswith(" mimetype"):
        print("mimetype is not the first entry: " + (entries[0] if entries else "(no entries)"))
    elif " stor " not in entries[0]:
        print("mimetype is compressed")
    with zipfile.ZipFile(odp) as z:
        if z.read("mimetype") != b"application/vnd.oasis.opendocument.presentation":
            print("wrong mimetype")
        names = set(z.namelist())
        manifest = ET.fromstring(z.read("META-INF/manifest.xml"))
        listed = [e.get(MANIFEST + "full-path") for e in manifest.iter(MANIFEST + "file-entry")]
        if "/" not in listed:
            print("no root entry")
        for path in listed:
            if path != "/" and path not in names:
                print("listed but absent: " + path)
        for name in names - set(listed) - {"mimetype", "META-INF/manifest.xml"}:
            print("not listed: " + name)
        with tempfile.TemporaryDirectory() as work:
            for part in ("content.xml", "styles.xml", "META-INF/manifest.xml"):
                path = os.path.join(work, part.replace("/", "_"))
                with open(path, "wb") as f:
                    f.write(z.read(part))
                result = subprocess.run(["xmllint", "--noout", path], capture_output=True, text=True)
                if result.returncode != 0:
                    print("xmllint refuses " + part + ": " + result.stderr.strip().splitlines()[0])


def picture(odp, entry):
    from PIL import Image
    with zipfile.ZipFile(odp) as z:
        image = Image.open(io.BytesIO(z.read(entry)))
        image.load()
    print(image.width, image.height)


def pdftotext_words(pdf, page):
    out = subprocess.run(["pdftotext", "-f", str(page), "-l", str(page), pdf, "-"], capture_output=True,
                         text=True, check=True).stdout
    return out.split()


def words(odp, pdf, pages):
    with tempfile.TemporaryDirectory() as work:
        subprocess.run(["soffice", "-env:UserInstallation=file://" + work + "/profile", "--headless",
                        "--convert-to", "pdf", "--outdir", work, odp], capture_output=True, timeout=300)
        rendered = os.path.join(work, os.path.splitext(os.path.basename(odp))[0] + ".pdf")
        if not os.path.exists(rendered):
            print("LibreOffice made no PDF")
            return
        info = subprocess.run(["pdfinfo", rendered], capture_output=True, text=True).stdout
        count = int(re.search(r"Pages:\s+(\d+)", info).group(1))
        if count != len(pages):
            print("pages: %d" % count)
        got = collections.Counter()
        for n in range(1, count + 1):
            got.update(pdftotext_words(rendered, n))
    want = collections.Counter()
    for page in pages:
        want.update(pdftotext_words(pdf, page))
    for word, n in sorted((want - got).items()):
        print("missing: %s x%d" % (word, n))


def bbox_words(pdf, page):
    out = subprocess.run(["pdftotext", "-bbox", "-f", str(page), "-l", str(page), pdf, "-"],
                         capture_output=True, text=True, check=True).stdout
    found = []
    for m in re.finditer(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="[\d.]+" yMax="[\d.]+">([^<]*)</word>', out):
        found.append((m.group(3), float(m.group(1)), float(m.group(2))))
    return found


def positions(odp, pdf, pages):
    with zipfile.ZipFile(odp) as z:
        content = ET.fromstring(z.read("content.xml"))
    slides = list(content.iter(DRAW + "page"))
    for slide, page in zip(slides, pages):
        boxes = bbox_words(pdf, page)
        for frame in slide.iter(DRAW + "frame"):
            style = frame.get(DRAW + "text-style-name") or ""
            if not re.fullmatch(r"P\d{7}", style):
                continue
            text = "".join(frame.itertext()).split()
            if not text:
                continue
            x = float(frame.get(SVG + "x")[:-2]) / CM_PER_POINT
            y = float(frame.get(SVG + "y")[:-2]) / CM_PER_POINT
            # The first line's words: those of the source's line nearest the frame's top left.
            near = [b for b in boxes if b[0] == text[0] and abs(b[1] - x) <= 2 and abs(b[2] - y) <= 2]
            if not near:
                closest = min((b for b in boxes if b[0] == text[0]), default=None,
                              key=lambda b: abs(b[1] - x) + abs(b[2] - y))
                print("page %d frame %s at %.1f %.1f, %r at %s" % (page, style, x, y, text[0], closest))


def main():
    command = sys.argv[1]
    if command == "package":
        package(sys.argv[2])
    elif command == "picture":
        picture(sys.argv[2], sys.argv[3])
    elif command == "words":
        words(sys.argv[2], sys.argv[3], [int(p) for p in sys.argv[4:]])
    elif command == "positions":
        positions(sys.argv[2], sys.argv[3], [int(p) for p in sys.argv[4:]])


if __name__ == "__main__":
    main()
