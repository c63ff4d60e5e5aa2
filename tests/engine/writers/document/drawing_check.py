#!/usr/bin/python3
"""Reads DXF drawings with ezdxf, as the drawing writer tests ask: per file one line of JSON with
the file's name, its version and code page, the errors ezdxf's audit reports, the types of the
model space's entities and the raw texts of its MTEXT entities.

Usage: drawing_check.py FILE...
"""
import json
import sys

import ezdxf


def main():
    for path in sys.argv[1:]:
        out = {"file": path}
        try:
            doc = ezdxf.readfile(path)
            auditor = doc.audit()
            out["version"] = doc.dxfversion
            out["encoding"] = doc.encoding
            out["errors"] = [str(e.message) for e in auditor.errors]
            entities = list(doc.modelspace())
            out["types"] = [e.dxftype() for e in entities]
            out["mtext"] = [e.text for e in entities if e.dxftype() == "MTEXT"]
        except Exception as e:  # a file ezdxf refuses is reported, not raised
            out["errors"] = ["%s: %s" % (type(e).__name__, e)]
        print(json.dumps(out, ensure_ascii=True))


if __name__ == "__main__":
    main()
