#!/usr/bin/python3
"""The lines pdfannots should print for a PDF file, worked out from `qpdf --json=2`.

    annotsjson.py [--password P] FILE

Every column is read from qpdf's object dump the way the library's annotation handles define
it (see tests/tools/pdfannots.cpp). An annotation dictionary held directly in Annots gets its
handle as the others do; nothing can name it, so it is nobody's IRT. An ERROR line's
comparison looks at the code name only.
"""
import json
import math
import subprocess
import sys

KINDS = ["Text", "Link", "FreeText", "Line", "Square", "Circle", "Polygon", "PolyLine", "Highlight",
         "Underline", "Squiggly", "StrikeOut", "Stamp", "Caret", "Ink", "Popup", "FileAttachment", "Sound",
         "Movie", "Screen", "PrinterMark", "TrapNet", "Watermark", "3D"]
MARKUP = {"Text", "FreeText", "Line", "Square", "Circle", "Polygon", "PolyLine", "Highlight", "Underline",
          "Squiggly", "StrikeOut", "Stamp", "Caret", "Ink", "FileAttachment", "Sound"}
NOCLASS = {"PrinterMark", "TrapNet", "Watermark", "3D"}
STATES = ["None", "Marked", "Unmarked", "Accepted", "Rejected", "Cancelled", "Completed"]


def number(value):
    value = float(value)
    if math.isfinite(value) and value == math.trunc(value) and abs(value) < 1e15:
        return str(int(value))
    return repr(value)


def text(value):
    """A text string of qpdf's JSON as Python text; None when it is no string."""
    if not isinstance(value, str):
        return None
    if value.startswith("u:"):
        return value[2:]
    if value.startswith("b:"):
        raw = bytes.fromhex(value[2:])
        if raw.startswith(b"\xfe\xff"):
            return raw[2:].decode("utf-16-be", errors="replace")
        return raw.decode("latin-1")
    return None


def quoted(value):
    value = value or ""
    out = value.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n").replace("\r", "\\r")
    return '"' + out + '"'


class File:
    def __init__(self, path, password):
        command = ["qpdf", "--json=2", "--json-key=pages", "--json-key=qpdf"]
        if password is not None:
            command.append("--password=" + password)
        command.append(path)
        result = subprocess.run(command, capture_output=True, check=False)
        data = json.loads(result.stdout)
        self.pages = data["pages"]
        self.objects = data["qpdf"][1]

        self.path = path
        self.password = password

    def stream_dict(self, value):
        """The dictionary of the stream `value` refers to; None when it is no stream."""
        if isinstance(value, str) and value.endswith(" R") and ("obj:" + value) in self.objects:
            stream = self.objects["obj:" + value].get("stream")
            if isinstance(stream, dict):
                return stream.get("dict")
        return None

    def stream_length(self, value):
        """The length of the decoded data of the stream `value` refers to."""
        command = ["qpdf", "--show-object=" + value.split()[0], "--filtered-stream-data"]
        if self.password is not None:
            command.append("--password=" + self.password)
        command.append(self.path)
        return len(subprocess.run(command, capture_output=True, check=False).stdout)

    def resolve(self, value):
        if isinstance(value, str) and value.endswith(" R") and ("obj:" + value) in self.objects:
            return self.objects["obj:" + value].get("value")
        if isinstance(value, str) and value.endswith(" R"):
            return None
        return value


def is_annotation(value):
    """Whether the typed Annots array reads `value` as an annotation (not a field)."""
    if not isinstance(value, dict):
        return False
    subtype = value.get("/Subtype")
    return isinstance(subtype, str) and subtype != "/Widget" and subtype[1:] in KINDS

LINE_ENDINGS = ["Square", "Circle", "Diamond", "OpenArrow", "ClosedArrow", "None", "Butt", "ROpenArrow",
                "RClosedArrow", "Slash"]
BORDER_STYLES = {"/S": 0, "/D": 1, "/B": 2, "/I": 3, "/U": 4}
ACTIONS = {"/GoTo": 0, "/GoToR": 1, "/Launch": 2, "/URI": 4, "/SubmitForm": 5, "/ResetForm": 6, "/Rendition": 7}
CLASSIC_SPACE = " \t\n\v\f\r"


def numbers(values, separator=" "):
    return separator.join(number(v) for v in values)


def name_text(value):
    """The characters of a name of qpdf's JSON, without the slash."""
    return value[1:] if isinstance(value, str) and value.startswith("/") else None


def kind_line(f, subtype, value):
    """The KIND columns of pdfannots for `value`; None for kinds without them."""
    def get(key, holder=None):
        return f.resolve((holder if holder is not None else value).get(key))

    def pen(bs_key="/BS"):
        bs = get(bs_key)
        if not isinstance(bs, dict):
            # Without BS the width is Border's (1 without Border).
            border = get("/Border")
            border = [f.resolve(v) for v in border] if isinstance(border, list) else [0, 0, 1]
            width = border[2] if len(border) > 2 else 1
            return " width=%s dash=!6 style=!12" % ("!20" if width < 0 else number(width))
        width = bs.get("/W", 1)
        dash = f.resolve(bs.get("/D")) or []
        return " width=%s dash=[%s] style=%d" % ("!20" if width < 0 else number(width), numbers(dash, ","),
                                                 BORDER_STYLES.get(bs.get("/S"), 0))

    def interior():
        ic = get("/IC") or []
        return " ic=" + ("0" if not ic else "3" if len(ic) in (1, 3, 4) else "!21")

    def ending():
        le = get("/LE")
        codes = [5, 5]
        if isinstance(le, list) and len(le) == 2 and all(isinstance(n, str) for n in le):
            codes = [LINE_ENDINGS.index(n[1:]) if n[1:] in LINE_ENDINGS else 5 for n in le]
        return " le=%d,%d" % tuple(codes)

    def points():
        vertices = get("/Vertices") or []
        return " points=" + ("!5" if len(vertices) % 2 else str(len(vertices) // 2))

    def rect():
        r = [f.resolve(v) for v in get("/Rect")]
        return [min(r[0], r[2]), min(r[1], r[3]), max(r[0], r[2]), max(r[1], r[3])]

    def icon():
        name = name_text(value.get("/Name"))
        return "!12" if name is None else quoted(name.strip(CLASSIC_SPACE))

    def action(key="/A"):
        a = get(key)
        if not isinstance(a, dict):
            return "-"
        return str(ACTIONS.get(a.get("/S"), 8))

    if subtype == "Ink":
        strokes = [f.resolve(s) or [] for s in (get("/InkList") or [])]
        text_ = "odd" if any(len(s) % 2 for s in strokes) else ",".join(str(len(s) // 2) for s in strokes)
        return " strokes=[%s]" % text_ + pen()
    if subtype in ("Square", "Circle"):
        rd = get("/RD")
        if not isinstance(rd, list):
            indent = "-1 -1 -1 -1"
        else:
            left, bottom, right, top = [max(0, f.resolve(v)) for v in rd]
            r = rect()
            if r[2] - r[0] < left + right or r[3] - r[1] < bottom + top:
                indent = "!5"
            else:
                indent = numbers([top, bottom, left, right])
        return " indent=" + indent + interior() + pen()
    if subtype == "Line":
        line = get("/L")
        line = [f.resolve(v) for v in line] if isinstance(line, list) else [0, 0, 0, 0]
        ll = get("/LL")
        lle = get("/LLE")
        return (" l=" + numbers(line) + " ll=" + ("!6" if ll is None else number(ll)) + " lle=" +
                ("!6" if lle is None else number(lle)) + ending() + interior() + pen())
    if subtype == "Polygon":
        it = value.get("/IT")
        intent = {None: "0", "/PolygonCloud": "1", "/PolygonDimension": "2"}.get(it, "!20")
        return points() + " intent=" + intent + interior() + pen()
    if subtype == "PolyLine":
        return points() + ending() + interior() + pen()
    if subtype == "Stamp":
        name = name_text(value.get("/Name"))
        bbox = matrix = "!12"
        ap = get("/AP")
        if isinstance(ap, dict):
            form = f.stream_dict(ap.get("/N"))
            if form is not None:
                box = f.resolve(form.get("/BBox"))
                if isinstance(box, list):
                    box = [f.resolve(v) for v in box]
                    bbox = numbers([min(box[0], box[2]), min(box[1], box[3]), max(box[0], box[2]),
                                    max(box[1], box[3])])
                matrix = numbers(f.resolve(form.get("/Matrix")) or [1, 0, 0, 1, 0, 0])
        return " stamp=%s bbox=%s matrix=%s" % (quoted("Draft" if name is None else name), bbox, matrix)
    if subtype == "FileAttachment":
        spec = get("/FS")
        if not isinstance(spec, dict):
            size = "!12"
        else:
            ef = get("/EF", spec)
            if not isinstance(ef, dict):
                size = "!5"
            else:
                size = 0
                if isinstance(ef.get("/F"), str):
                    size = f.stream_length(ef["/F"])
                if size == 0 and isinstance(ef.get("/DOS"), str):
                    size = f.stream_length(ef["/DOS"])
                size = str(size)
        return " icon=%s bytes=%s" % (icon(), size)
    if subtype == "Sound":
        sound = value.get("/Sound")
        info = f.stream_dict(sound)
        if info is None:
            return " icon=%s bytes=!5 encoding=!5" % icon()
        encoding = name_text(info.get("/E"))
        return " icon=%s bytes=%d encoding=%s" % (icon(), f.stream_length(sound),
                                                  "!12" if encoding is None else quoted(encoding))
    if subtype == "Movie":
        movie = get("/Movie")
        spec = f.resolve(movie.get("/F")) if isinstance(movie, dict) else None
        ef = f.resolve(spec.get("/EF")) if isinstance(spec, dict) else None
        if not isinstance(ef, dict):
            return " bytes=!5"
        for key in ("/F", "/UF", "/DOS"):
            if isinstance(ef.get(key), str):
                size = f.stream_length(ef[key])
                if size or key == "/DOS":
                    return " bytes=%d" % size
        return " bytes=0"
    border = get("/Border")
    border = [f.resolve(v) for v in border] if isinstance(border, list) else [0, 0, 1]
    border_width = border[2] if len(border) > 2 else 1
    border_dash = f.resolve(border[3]) if len(border) > 3 else []
    if subtype == "Link":
        bs = get("/BS")
        highlight = {"/N": 0, "/I": 1, "/O": 2, "/P": 3}.get(value.get("/H"), 1)
        if isinstance(bs, dict):
            return " action=%s highlight=%d width=%s style=%d" % (action(), highlight, number(bs.get("/W", 1)),
                                                                  BORDER_STYLES.get(bs.get("/S"), 0))
        return " action=%s highlight=%d width=%s style=!12" % (action(), highlight, number(border_width))
    if subtype == "Screen":
        bs = get("/BS")
        if isinstance(bs, dict):
            return " action=%s width=%s style=%d dash=[%s]" % (action(), number(bs.get("/W", 1)),
                                                                BORDER_STYLES.get(bs.get("/S"), 0),
                                                                numbers(f.resolve(bs.get("/D")) or [], ","))
        return " action=%s width=%s style=0 dash=[%s]" % (action(), number(border_width),
                                                           numbers(border_dash or [1, 0], ","))
    return None


def lines_for(path, password=None):
    f = File(path, password)
    out = []
    for page_no, page in enumerate(f.pages, 1):
        page_dict = f.resolve(page["object"]) or {}
        annots = f.resolve(page_dict.get("/Annots"))
        if not isinstance(annots, list):
            continue
        entries = []  # (index, reference or a key of the direct entry, dictionary)
        for i, entry in enumerate(annots):
            value = f.resolve(entry)
            if is_annotation(value):
                # A direct dictionary's key is no reference, so no IRT can name it.
                ref = entry if isinstance(entry, str) else "direct:%d" % i
                entries.append((i, ref, value))
        first_index = {}
        for i, ref, _ in entries:
            if ref is not None and ref not in first_index:
                first_index[ref] = i

        def has_class(value):
            return value["/Subtype"][1:] not in NOCLASS

        def relations(ref, group):
            found = []
            for i, other_ref, other in entries:
                if other["/Subtype"][1:] not in MARKUP:
                    continue
                if other.get("/IRT") != ref:
                    continue
                target = f.resolve(ref)
                if not is_annotation(target) or not has_class(target):
                    continue
                if (other.get("/RT") == "/Group") == group:
                    found.append((i, other_ref, other))
            return found

        for i, ref, value in entries:
            subtype = value["/Subtype"][1:]
            where = "%s page=%d index=%d" % (path, page_no, i)
            line_l = f.resolve(value.get("/L"))
            if subtype == "Line" and line_l is not None and not (
                    isinstance(line_l, list) and len(line_l) == 4 and
                    all(isinstance(f.resolve(v), (int, float)) for v in line_l)):
                # The typed line refuses an L that is not four numbers.
                out.append("ERROR %s error=ERR_PDF_SYNTAX" % where)
                continue
            if subtype in NOCLASS:
                out.append("NOCLASS %s subtype=%s" % (where, subtype))
                continue
            rect = f.resolve(value.get("/Rect"))
            if isinstance(rect, list):
                rect = [f.resolve(v) for v in rect]
            if isinstance(rect, list) and len(rect) == 4 and all(isinstance(v, (int, float)) for v in rect):
                rect = [min(rect[0], rect[2]), min(rect[1], rect[3]), max(rect[0], rect[2]), max(rect[1], rect[3])]
            else:
                rect = [0, 0, 0, 0]
            contents_of = value
            if subtype == "Popup":
                parent = f.resolve(value.get("/Parent"))
                if is_annotation(parent) and has_class(parent) and parent["/Subtype"] != "/Popup":
                    contents_of = parent
            markup = subtype in MARKUP
            color = value.get("/C")
            color = " ".join(number(v) for v in color) if isinstance(color, list) and color else "-"
            flags = value.get("/F", 0)
            flags = (flags if isinstance(flags, int) else 0) & 1023
            irt = "-"
            rt = "-"
            if markup:
                target = value.get("/IRT")
                if isinstance(target, str) and target in first_index and has_class(f.resolve(target)):
                    irt = str(first_index[target])
                rt = "Group" if value.get("/RT") == "/Group" else "R"
            replies = relations(ref, False)
            state = "-"
            for _, _, reply in replies:
                name = text(reply.get("/State"))
                if reply["/Subtype"] == "/Text" and name in STATES:
                    state = str(STATES.index(name))
                    break
            group = relations(ref, True)

            def indexes(found):
                return ",".join(str(first_index[r]) for _, r, _ in found) or "-"

            opacity = number(value.get("/CA", 1)) if markup else "-"
            out.append(
                "ANNOT %s subtype=%s rect=%s name=%s contents=%s title=%s opacity=%s color=%s flags=%d irt=%s rt=%s "
                "state=%s replies=%s group=%s" %
                (where, subtype, " ".join(number(v) for v in rect), quoted(text(value.get("/NM"))),
                 quoted(text(contents_of.get("/Contents"))), quoted(text(value.get("/T")) if markup else ""),
                 opacity, color, flags, irt, rt, state, indexes(replies), indexes(group)))
            kind = kind_line(f, subtype, value)
            if kind is not None:
                out.append("KIND %s subtype=%s%s" % (where, subtype, kind))
    return out


def main():
    args = sys.argv[1:]
    password = None
    if len(args) >= 2 and args[0] == "--password":
        password = args[1]
        args = args[2:]
    for path in args:
        for line in lines_for(path, password):
            print(line)


if __name__ == "__main__":
    main()
