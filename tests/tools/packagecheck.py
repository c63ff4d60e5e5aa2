#!/usr/bin/python3
"""packagecheck: the parts an Office Open XML package names but does not hold.

    packagecheck FILE...

A part named in [Content_Types].xml (an Override) or as the target of a relationship (other
than an external one) must be in the package: a reader that finds it missing repairs the file,
or refuses it. Prints, per FILE, "PACKAGE <file> missing=<n>" and one "MISSING <part>" line per
missing part; the exit status is 1 when any part is missing. A file that is no ZIP, or a ZIP
without [Content_Types].xml (an OpenDocument package), has nothing to check.
"""
import posixpath
import sys
import xml.etree.ElementTree as ET
import zipfile

TYPES = '{http://schemas.openxmlformats.org/package/2006/content-types}'
RELS = '{http://schemas.openxmlformats.org/package/2006/relationships}'


def missing_parts(path):
    """The sorted names of the parts the package at `path` names but lacks."""
    if not zipfile.is_zipfile(path):
        return []
    with zipfile.ZipFile(path) as z:
        names = set(z.namelist())
        if '[Content_Types].xml' not in names:
            return []
        named = set()
        for override in ET.fromstring(z.read('[Content_Types].xml')).iter(TYPES + 'Override'):
            named.add(override.get('PartName', '').lstrip('/'))
        for rels in (n for n in names if n.endswith('.rels')):
            # "a/_rels/b.xml.rels" holds the relationships of "a/b.xml": targets are relative to "a".
            base = posixpath.dirname(posixpath.dirname(rels))
            for relationship in ET.fromstring(z.read(rels)).iter(RELS + 'Relationship'):
                if relationship.get('TargetMode') == 'External':
                    continue
                target = relationship.get('Target', '')
                part = target.lstrip('/') if target.startswith('/') else posixpath.normpath(posixpath.join(base, target))
                named.add(part)
    return sorted(n for n in named if n not in names)


def main(argv):
    failed = False
    for path in argv:
        missing = missing_parts(path)
        print('PACKAGE %s missing=%d' % (path, len(missing)))
        for part in missing:
            print('MISSING %s' % part)
        failed = failed or bool(missing)
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
