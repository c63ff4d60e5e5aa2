"""Compares pdffields' listing of a file with qpdf's view of its form fields.

    pdffieldscompare.py FILE PDFFIELDS_OUTPUT

Reads qpdf --json=2 --json-key=acroform FILE and the FIELD and ERROR lines pdffields wrote;
prints one line per difference and exits 1 when there is any. Each qpdf field (one per
widget) must match a FIELD line with the same full name, field type, flags and value (text
strings decoded, names as "/Name", arrays joined by "|"), or, for a signature field, an
ERROR line naming it with the library's error 24 (ERR_PDF_UNSUPPORTED_FEATURE).
Run with Debian's python3 (/usr/bin/python3).
"""
import collections
import json
import re
import subprocess
import sys


def text(value):
    if value is None:
        return ""
    if isinstance(value, list):
        return "|".join(text(v) for v in value)
    if isinstance(value, str) and value.startswith("u:"):
        return value[2:]
    if isinstance(value, str) and value.startswith("b:"):
        return bytes.fromhex(value[2:]).decode("latin-1")
    return str(value)


def main():
    path, listing = sys.argv[1], sys.argv[2]
    qpdf = subprocess.run(["qpdf", "--json=2", "--json-key=acroform", path], capture_output=True, text=True)
    fields = json.loads(qpdf.stdout)["acroform"]["fields"]
    # qpdf also lists widgets it finds on pages but not through the form; pdffields lists the
    # form's fields only.
    unreachable = set(
        "%s %s R" % match
        for match in re.findall(r"object (\d+) (\d+)(?: at offset \d+)?: this widget annotation is not reachable",
                                qpdf.stderr))
    fields = [f for f in fields if f["annotation"]["object"] not in unreachable]
    found = collections.Counter()
    errors = collections.Counter()
    pattern = re.compile(r'^FIELD .* page=(\d+) name="(.*)" type=(\w+) flags=(\d+) kind=\w+ value="(.*)" rect=')
    with open(listing, encoding="utf-8") as lines:
        for line in lines:
            line = line.rstrip("\n")
            match = pattern.match(line)
            if match:
                page, name, kind, flags, value = match.groups()
                value = value.replace("\\n", "\n").replace('\\"', '"').replace("\\\\", "\\")
                found[(name, "/" + kind, int(flags), value)] += 1
            elif line.startswith("ERROR ") and "ERR_PDF_UNSUPPORTED_FEATURE" in line:
                errors[re.search(r'name="(.*?)" error=', line).group(1)] += 1
    differences = []
    for field in fields:
        name = field["fullname"]
        if field["fieldtype"] == "/Sig":
            if errors[name] > 0:
                errors[name] -= 1
            else:
                differences.append("signature field without ERROR line: " + name)
            continue
        key = (name, field["fieldtype"], field["fieldflags"], text(field["value"]))
        if found[key] > 0:
            found[key] -= 1
        else:
            differences.append("qpdf field not listed alike: " + repr(key))
    for key, count in found.items():
        if count > 0:
            differences.append("listed but not in qpdf: " + repr(key))
    for line in differences:
        print(line)
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())
