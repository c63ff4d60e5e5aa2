#!/usr/bin/python3
"""Prints the paragraphs of a Word (.docx) or Writer (.odt) document, one a line, as their
readers see them: python-docx's paragraph texts (tables' cells included), and the text of
the text:p and text:h elements of an ODT's content.xml (text:s as its spaces, text:tab as a
tab, text:line-break as " / "). Usage: officelines.py FILE
"""
import sys
import zipfile
import xml.etree.ElementTree as ElementTree

TEXT = "urn:oasis:names:tc:opendocument:xmlns:text:1.0"


def docx_lines(path):
    import docx

    document = docx.Document(path)
    lines = [p.text for p in document.paragraphs]
    for table in document.tables:
        for row in table.rows:
            for cell in row.cells:
                lines.extend(p.text for p in cell.paragraphs)
    return lines


def odt_text(element):
    out = element.text or ""
    for child in element:
        tag = child.tag.split("}")[-1]
        if child.tag.startswith("{%s}" % TEXT) and tag == "s":
            out += " " * int(child.get("{%s}c" % TEXT, "1"))
        elif tag == "tab":
            out += "\t"
        elif tag == "line-break":
            out += " / "
        else:
            out += odt_text(child)
        out += child.tail or ""
    return out


def odt_lines(path):
    with zipfile.ZipFile(path) as package:
        root = ElementTree.fromstring(package.read("content.xml"))
    return [odt_text(p) for p in root.iter() if p.tag in ("{%s}p" % TEXT, "{%s}h" % TEXT)]


def main():
    path = sys.argv[1]
    lines = docx_lines(path) if path.lower().endswith(".docx") else odt_lines(path)
    sys.stdout.write("".join(line + "\n" for line in lines))


if __name__ == "__main__":
    main()
