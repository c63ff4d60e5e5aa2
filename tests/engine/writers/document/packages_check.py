#!/usr/bin/python3
"""Checks of the document writer's packages, run by packages_test.cpp.

  package FILE      the ZIP is sound (unzip -t), every XML part passes xmllint, every
                    internal relationship target is a stored part; an ODT's mimetype entry
                    is first and stored and its manifest names exactly the stored parts.
  templates DIR     every part below DIR passes xmllint and every relationship target
                    resolves (word/document.xml, which the writer makes, excepted).
  docxfonts FILE    python3-docx opens the DOCX: its paragraphs' texts and run font names.
  odttext FILE      python3-odf opens the ODT: its text.
Prints "ok" or one line per fault.
"""
import posixpath
import subprocess
import sys
import xml.dom.minidom
import zipfile

REL_NS = "http://schemas.openxmlformats.org/package/2006/relationships"


def xmllint(data, name, faults):
    run = subprocess.run(["xmllint", "--noout", "-"], input=data, capture_output=True)
    if run.returncode != 0:
        faults.append("xmllint %s: %s" % (name, run.stderr.decode(errors="replace").strip()[:200]))


def rels_source_folder(rels_name):
    # "word/_rels/document.xml.rels" describes "word/document.xml": targets are relative to "word".
    folder = posixpath.dirname(posixpath.dirname(rels_name))
    return folder


def check_relationships(name, data, stored, faults, allowed=()):
    dom = xml.dom.minidom.parseString(data)
    for rel in dom.getElementsByTagNameNS(REL_NS, "Relationship"):
        if rel.getAttribute("TargetMode") == "External":
            continue
        target = posixpath.normpath(posixpath.join(rels_source_folder(name), rel.getAttribute("Target")))
        if target not in stored and target not in allowed:
            faults.append("%s: %s -> %s not stored" % (name, rel.getAttribute("Id"), target))


def check_package(path):
    faults = []
    test = subprocess.run(["unzip", "-tqq", path], capture_output=True)
    if test.returncode != 0:
        faults.append("unzip -t: " + test.stdout.decode(errors="replace").strip()[:200])
    with zipfile.ZipFile(path) as z:
        infos = z.infolist()
        stored = {i.filename for i in infos}
        for info in infos:
            data = z.read(info.filename)
            if info.filename.endswith((".xml", ".rels")):
                xmllint(data, info.filename, faults)
                if info.filename.endswith(".rels"):
                    check_relationships(info.filename, data, stored, faults)
        if path.endswith(".odt"):
            if not infos or infos[0].filename != "mimetype" or infos[0].compress_type != zipfile.ZIP_STORED:
                faults.append("mimetype is not the first, stored entry")
            elif z.read("mimetype") != b"application/vnd.oasis.opendocument.text":
                faults.append("wrong mimetype")
            manifest = xml.dom.minidom.parseString(z.read("META-INF/manifest.xml"))
            ns = "urn:oasis:names:tc:opendocument:xmlns:manifest:1.0"
            named = {e.getAttributeNS(ns, "full-path") for e in manifest.getElementsByTagNameNS(ns, "file-entry")}
            parts = stored - {"mimetype", "META-INF/manifest.xml"}
            if named != parts | {"/"}:
                faults.append("manifest names %s, stored %s" % (sorted(named), sorted(parts)))
    return faults


def check_templates(folder):
    import os
    faults = []
    files = {}
    for base, _, names in os.walk(folder):
        for n in names:
            full = os.path.join(base, n)
            files[os.path.relpath(full, folder).replace(os.sep, "/")] = open(full, "rb").read()
    for name, data in sorted(files.items()):
        xmllint(data, name, faults)
        if name.endswith(".rels"):
            check_relationships(name, data, set(files), faults, allowed={"word/document.xml"})
    return faults


def main():
    mode, path = sys.argv[1], sys.argv[2]
    if mode == "package":
        faults = check_package(path)
    elif mode == "templates":
        faults = check_templates(path)
    elif mode == "docxfonts":
        import docx
        d = docx.Document(path)
        for p in d.paragraphs:
            for r in p.runs:
                print("%s|%s" % (r.font.name, r.text))
        return
    elif mode == "odttext":
        from odf.opendocument import load
        from odf import teletype, text
        d = load(path)
        for p in d.getElementsByType(text.P):
            print(teletype.extractText(p))
        return
    else:
        raise SystemExit("unknown mode " + mode)
    print("\n".join(faults) if faults else "ok")


if __name__ == "__main__":
    main()
