#!/usr/bin/python3
"""Lists the strings of every text-showing operator (Tj, TJ, ' and ") of a PDF's pages, with
the font each is shown in, for the font helper tests. Forms drawn by a page are followed
(at most 8 deep, each form once per page). Output, one line per string:
  <page number> <font object number> <font generation> <string bytes in hex>
Strings shown in a direct font dictionary (no object number) are left out. Then, for every
font listed, its widths as the file gives them:
  W <font obj> <gen> <FirstChar> <LastChar> <widths...>     (Widths of a simple font)
  M <font obj> <gen> <MissingWidth>
  T <font obj> <gen> <FontMatrix[0]>                        (Type 3 fonts)
  C <font obj> <gen> <encoding name> <DW>                   (Type 0 fonts with a named encoding)
  R <font obj> <gen> <first CID> <last CID> <width>         (their W entries, in file order)
  usage: textshows.py FILE.pdf
"""
import sys

import pikepdf


def fonts_of(resources):
    fonts = {}
    if resources is None:
        return fonts
    font_dict = resources.get("/Font")
    if font_dict is None:
        return fonts
    for name, font in font_dict.items():
        fonts[name] = font
    return fonts


def walk(stream, resources, page_no, out, depth, seen, used):
    if depth > 8:
        return
    fonts = fonts_of(resources)
    current = None
    try:
        instructions = pikepdf.parse_content_stream(stream)
    except Exception:
        return
    for instruction in instructions:
        if isinstance(instruction, pikepdf.ContentStreamInlineImage):
            continue
        operands, operator = instruction.operands, str(instruction.operator)
        if operator == "Tf" and operands:
            current = fonts.get(str(operands[0]))
        elif operator in ("Tj", "'", '"', "TJ") and operands:
            strings = []
            if operator == "TJ":
                array = operands[0]
                if isinstance(array, pikepdf.Array):
                    strings = [e for e in array if isinstance(e, pikepdf.String)]
            else:
                last = operands[-1]
                if isinstance(last, pikepdf.String):
                    strings = [last]
            if current is None or not current.is_indirect:
                continue
            objgen = current.objgen
            used[objgen] = current
            for s in strings:
                data = bytes(s)
                if data:
                    out.append("%d %d %d %s" % (page_no, objgen[0], objgen[1], data.hex()))
        elif operator == "Do" and operands and resources is not None:
            xobjects = resources.get("/XObject")
            if xobjects is None:
                continue
            xobject = xobjects.get(str(operands[0]))
            if xobject is None or xobject.get("/Subtype") != "/Form":
                continue
            key = xobject.objgen
            if key in seen:
                continue
            seen.add(key)
            walk(xobject, xobject.get("/Resources", resources), page_no, out, depth + 1, seen, used)


def number(value):
    return float(value)


def widths_of(key, font, out):
    try:
        subtype = font.get("/Subtype")
        if subtype == "/Type0":
            encoding = font.get("/Encoding")
            descendant = font.get("/DescendantFonts")[0]
            if not isinstance(encoding, pikepdf.Name):
                return
            out.append("C %d %d %s %r" % (key[0], key[1], str(encoding)[1:], number(descendant.get("/DW", 1000))))
            w = descendant.get("/W")
            i = 0
            while w is not None and i < len(w):
                if i + 1 < len(w) and isinstance(w[i + 1], pikepdf.Array):
                    first = int(w[i])
                    for j, value in enumerate(w[i + 1]):
                        out.append("R %d %d %d %d %r" % (key[0], key[1], first + j, first + j, number(value)))
                    i += 2
                else:
                    out.append("R %d %d %d %d %r" % (key[0], key[1], int(w[i]), int(w[i + 1]), number(w[i + 2])))
                    i += 3
            return
        widths = font.get("/Widths")
        if widths is not None:
            out.append("W %d %d %d %d %s" % (key[0], key[1], int(font.get("/FirstChar", 0)),
                                             int(font.get("/LastChar", 255)),
                                             " ".join(repr(number(w)) for w in widths)))
        descriptor = font.get("/FontDescriptor")
        if descriptor is not None and "/MissingWidth" in descriptor:
            out.append("M %d %d %r" % (key[0], key[1], number(descriptor.MissingWidth)))
        if subtype == "/Type3":
            out.append("T %d %d %r" % (key[0], key[1], number(font.FontMatrix[0])))
    except Exception:
        return


def main():
    out = []
    used = {}
    with pikepdf.open(sys.argv[1]) as pdf:
        for page_no, page in enumerate(pdf.pages, start=1):
            try:
                try:
                    resources = page.resources
                except Exception:
                    resources = page.obj.get("/Resources")
                walk(page.obj, resources, page_no, out, 0, set(), used)
            except Exception:
                continue
        for key, font in used.items():
            widths_of(key, font, out)
    sys.stdout.write("\n".join(out) + ("\n" if out else ""))


if __name__ == "__main__":
    main()
