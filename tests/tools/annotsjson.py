#!/usr/bin/python3
"""The lines pdfannots should print for a PDF file, worked out from `qpdf --json=2`.

    annotsjson.py [--password P] FILE

Every column is read from qpdf's object dump the way the library's annotation handles define
it (see tests/tools/pdfannots.cpp). An annotation dictionary held directly in Annots cannot
get a handle: its line is ERROR with the code name ERR_WRONG_PARAM in the error text, and the
comparison looks at that name only.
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


def lines_for(path, password=None):
    f = File(path, password)
    out = []
    for page_no, page in enumerate(f.pages, 1):
        page_dict = f.resolve(page["object"]) or {}
        annots = f.resolve(page_dict.get("/Annots"))
        if not isinstance(annots, list):
            continue
        entries = []  # (index, reference or None, dictionary)
        for i, entry in enumerate(annots):
            value = f.resolve(entry)
            if is_annotation(value):
                ref = entry if isinstance(entry, str) else None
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
                if other_ref is None or other["/Subtype"][1:] not in MARKUP:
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
            if ref is None:
                out.append("ERROR %s error=ERR_WRONG_PARAM" % where)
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
