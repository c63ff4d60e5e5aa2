#!/usr/bin/python3
"""packagecheck: the parts a package names but does not hold, and the parts it holds unnamed.

    packagecheck FILE...

Office Open XML: a part named in [Content_Types].xml (an Override) or as the target of a
relationship (other than an external one) must be in the package, and every part the package
holds must have a content type (an Override, or a Default for its extension). OpenDocument (a
ZIP with META-INF/manifest.xml): the manifest's file entries and the package's files are the
same set (the mimetype and the manifest itself aside). A reader that finds a part missing or
untyped repairs the file, or refuses it. Prints, per FILE, "PACKAGE <file> missing=<n>
untyped=<m>", one "MISSING <part>" line per missing part and one "UNTYPED <part>" line per part
without a type or manifest entry; the exit status is 1 when any part is missing or untyped. A
file that is no ZIP, or a ZIP with neither list, has nothing to check.
"""
import posixpath
import sys
import xml.etree.ElementTree as ET
import zipfile

TYPES = '{http://schemas.openxmlformats.org/package/2006/content-types}'
RELS = '{http://schemas.openxmlformats.org/package/2006/relationships}'
MANIFEST = '{urn:oasis:names:tc:opendocument:xmlns:manifest:1.0}'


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


def manifest_differences(z, names):
    """(missing, unlisted): the manifest's file entries the package lacks, and the package's
    files the manifest does not list."""
    files = {n for n in names if not n.endswith('/') and n not in ('mimetype', 'META-INF/manifest.xml')}
    listed = set()
    for entry in ET.fromstring(z.read('META-INF/manifest.xml')).iter(MANIFEST + 'file-entry'):
        path = entry.get(MANIFEST + 'full-path', '')
        if path and path != '/' and not path.endswith('/'):
            listed.add(path)
    return sorted(listed - files), sorted(files - listed)


def untyped_parts(path):
    """The sorted names of the parts the package holds without a content type (Office Open
    XML) or without a manifest entry (OpenDocument)."""
    if not zipfile.is_zipfile(path):
        return []
    with zipfile.ZipFile(path) as z:
        names = set(z.namelist())
        if 'META-INF/manifest.xml' in names and '[Content_Types].xml' not in names:
            return manifest_differences(z, names)[1]
        if '[Content_Types].xml' not in names:
            return []
        types = ET.fromstring(z.read('[Content_Types].xml'))
        overrides = {o.get('PartName', '').lstrip('/').lower() for o in types.iter(TYPES + 'Override')}
        defaults = {d.get('Extension', '').lower() for d in types.iter(TYPES + 'Default')}
        untyped = []
        for name in names:
            if name.endswith('/') or name == '[Content_Types].xml':
                continue
            # The extension as the package rules read it: what follows the last dot of the
            # name's last segment, ".rels" included.
            base = posixpath.basename(name)
            extension = base.rsplit('.', 1)[1].lower() if '.' in base else ''
            if name.lower() not in overrides and extension not in defaults:
                untyped.append(name)
        return sorted(untyped)


def main(argv):
    failed = False
    for path in argv:
        missing = missing_parts(path)
        if zipfile.is_zipfile(path):
            with zipfile.ZipFile(path) as z:
                names = set(z.namelist())
                if 'META-INF/manifest.xml' in names and '[Content_Types].xml' not in names:
                    missing = manifest_differences(z, names)[0]
        untyped = untyped_parts(path)
        print('PACKAGE %s missing=%d untyped=%d' % (path, len(missing), len(untyped)))
        for part in missing:
            print('MISSING %s' % part)
        for part in untyped:
            print('UNTYPED %s' % part)
        failed = failed or bool(missing) or bool(untyped)
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
