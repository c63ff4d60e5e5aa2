#!/usr/bin/python3
"""Writes the drawing templates of the document writer into data/AutoCAD:

  Header    the head of a DXF drawing of AutoCAD 2000 (AC1015): the HEADER section, empty
            CLASSES, the TABLES (layers 0, B, T, P and H among them), the BLOCKS of model and
            paper space, and the opening of the ENTITIES section
  Header18  the same for AutoCAD 2004 (AC1018), which true colours (group 420) need
  Footer    the end of the ENTITIES section, the OBJECTS section (root dictionary, layouts,
            groups, multi-line and plot styles) and EOF

The writer puts a page's entities between a header and the footer and patches three places of
the header by byte offset, so their positions are fixed here and checked before anything is
written: "$HANDSEED" starts between 2501 and 3499 and is followed by CR LF, "  5", CR LF and an
eight-character handle field; "$INSUNITS" starts between 4501 and 6499 with its value digit 21
bytes on; "AcDbViewportTableRecord" starts at 7181 (Header) or 7614 (Header18), with the view
centre fields 97 and 121 bytes and the view height field 268 bytes after that start, each wide
enough for a patched number. Both headers declare the code page ANSI_1252.

The writer counts entity handles from 101 in decimal digits, which readers take as
hexadecimal: the templates' own handles stay below hexadecimal 101.

Lines end in CR LF. Usage: scripts/make_acad_templates.py [folder]  (default data/AutoCAD)
"""
import os
import sys

CRLF = "\r\n"

HANDSEED_RANGE = (2501, 3499)
INSUNITS_RANGE = (4501, 6499)
VIEWPORT_AT = {"Header": 7181, "Header18": 7614}
# Offsets from the viewport record's subclass marker: view centre x and y, view height.
CENTRE_X, CENTRE_Y, VIEW_HEIGHT = 97, 121, 268
# Width of each patched number field.
FIELD = 17

# Handles of the templates' objects (hexadecimal, all below 0x101).
H = {
    "BLOCK_RECORD": 0x1, "LAYER": 0x2, "STYLE": 0x3, "LTYPE": 0x5, "VIEW": 0x6, "UCS": 0x7,
    "VPORT": 0x8, "APPID": 0x9, "DIMSTYLE": 0xA, "ROOT": 0xC, "GROUPS": 0xD, "PLOTSTYLES": 0xE,
    "NORMAL": 0xF, "LAYER_0": 0x10, "STANDARD_STYLE": 0x11, "BYBLOCK": 0x14, "BYLAYER": 0x15,
    "CONTINUOUS": 0x16, "MLINESTYLES": 0x17, "STANDARD_MLINE": 0x18, "PLOTSETTINGS": 0x19,
    "LAYOUTS": 0x1A, "MODEL_RECORD": 0x1F, "PAPER_RECORD": 0x1B, "PAPER_LAYOUT": 0x1E,
    "MODEL_LAYOUT": 0x22, "MODEL_BLOCK": 0x20, "MODEL_END": 0x21, "PAPER_BLOCK": 0x1C,
    "PAPER_END": 0x1D, "APPID_ACAD": 0x12, "DIMSTYLE_STANDARD": 0x27, "VPORT_ACTIVE": 0x29,
    "LAYER_B": 0x30, "LAYER_T": 0x31, "LAYER_P": 0x32, "LAYER_H": 0x33,
}
SEED = "00000200"
assert max(H.values()) < 0x101 and int(SEED, 16) > max(H.values())


def hx(name):
    return "%X" % H[name]


def tags(*pairs):
    """Code and value lines; codes right-aligned in three characters."""
    out = []
    for code, value in pairs:
        out.append("%3d" % code)
        out.append(str(value))
    return CRLF.join(out) + CRLF


def var(name, *pairs):
    return tags((9, name), *pairs)


def point(x="0.0", y="0.0", z=None):
    pairs = [(10, x), (20, y)]
    if z is not None:
        pairs.append((30, z))
    return pairs


# Real-valued variables after the seed that take the header's padding, in this order.
PADDED = ("$PSVPSCALE", "$USERR5", "$USERR4", "$USERR3", "$USERR2", "$USERR1", "$PUCSORG", "$PUCSXDIR",
          "$PUCSYDIR", "$PINSBASE", "$PEXTMIN", "$PEXTMAX", "$PLIMMIN", "$PLIMMAX", "$UCSORGBACK",
          "$UCSORGFRONT", "$UCSORGRIGHT", "$UCSORGLEFT", "$UCSORGBOTTOM", "$UCSORGTOP", "$CMLSCALE")


def header_section(version, padding):
    """The HEADER section: variables before the handle seed, the seed, the variables up to the
    units, and the rest; `padding` lengthens the last real variables to place the viewport."""
    first = [
        var("$ACADVER", (1, version)),
        var("$ACADMAINTVER", (70, 6 if version == "AC1015" else 0)),
        var("$DWGCODEPAGE", (3, "ANSI_1252")),
        var("$INSBASE", *point("0.0", "0.0", "0.0")),
        var("$EXTMIN", *point("0.0", "0.0", "0.0")),
        var("$EXTMAX", *point("300.0", "300.0", "0.0")),
        var("$LIMMIN", *point()),
        var("$LIMMAX", *point("420.0", "297.0")),
        var("$ORTHOMODE", (70, 0)), var("$REGENMODE", (70, 1)), var("$FILLMODE", (70, 1)),
        var("$QTEXTMODE", (70, 0)), var("$MIRRTEXT", (70, 0)), var("$LTSCALE", (40, "1.0")),
        var("$ATTMODE", (70, 1)), var("$TEXTSIZE", (40, "2.5")), var("$TRACEWID", (40, "1.0")),
        var("$TEXTSTYLE", (7, "Standard")), var("$CLAYER", (8, "0")), var("$CELTYPE", (6, "ByLayer")),
        var("$CECOLOR", (62, 256)), var("$CELTSCALE", (40, "1.0")), var("$DISPSILH", (70, 0)),
        var("$DIMSCALE", (40, "1.0")), var("$DIMASZ", (40, "2.5")), var("$DIMEXO", (40, "0.625")),
        var("$DIMDLI", (40, "3.75")), var("$DIMEXE", (40, "1.25")), var("$DIMRND", (40, "0.0")),
        var("$DIMDLE", (40, "0.0")), var("$DIMTP", (40, "0.0")), var("$DIMTM", (40, "0.0")),
        var("$DIMTXT", (40, "2.5")), var("$DIMCEN", (40, "2.5")), var("$DIMTSZ", (40, "0.0")),
        var("$DIMTOL", (70, 0)), var("$DIMLIM", (70, 0)), var("$DIMTIH", (70, 0)),
        var("$DIMTOH", (70, 0)), var("$DIMSE1", (70, 0)), var("$DIMSE2", (70, 0)),
        var("$DIMTAD", (70, 1)), var("$DIMZIN", (70, 8)), var("$DIMBLK", (1, "")),
        var("$DIMASO", (70, 1)), var("$DIMSHO", (70, 1)), var("$DIMPOST", (1, "")),
        var("$DIMAPOST", (1, "")), var("$DIMALT", (70, 0)), var("$DIMALTD", (70, 3)),
        var("$DIMALTF", (40, "0.03937007874")), var("$DIMLFAC", (40, "1.0")),
        var("$DIMTOFL", (70, 1)), var("$DIMTVP", (40, "0.0")), var("$DIMTIX", (70, 0)),
        var("$DIMSOXD", (70, 0)), var("$DIMSAH", (70, 0)), var("$DIMBLK1", (1, "")),
        var("$DIMBLK2", (1, "")), var("$DIMSTYLE", (2, "Standard")), var("$DIMCLRD", (70, 0)),
        var("$DIMCLRE", (70, 0)), var("$DIMCLRT", (70, 0)), var("$DIMTFAC", (40, "1.0")),
        var("$DIMGAP", (40, "0.625")), var("$DIMJUST", (70, 0)), var("$DIMSD1", (70, 0)),
        var("$DIMSD2", (70, 0)), var("$DIMTOLJ", (70, 0)), var("$DIMTZIN", (70, 8)),
        var("$DIMALTZ", (70, 0)), var("$DIMALTTZ", (70, 0)), var("$DIMUPT", (70, 0)),
        var("$DIMDEC", (70, 2)), var("$DIMTDEC", (70, 2)), var("$DIMALTU", (70, 2)),
        var("$DIMALTTD", (70, 3)), var("$DIMTXSTY", (7, "Standard")), var("$DIMAUNIT", (70, 0)),
        var("$DIMADEC", (70, 0)), var("$DIMALTRND", (40, "0.0")), var("$DIMAZIN", (70, 0)),
        var("$DIMDSEP", (70, 44)), var("$DIMATFIT", (70, 3)), var("$DIMFRAC", (70, 0)),
        var("$DIMLDRBLK", (1, "")), var("$DIMLUNIT", (70, 2)), var("$DIMLWD", (70, -2)),
        var("$DIMLWE", (70, -2)), var("$DIMTMOVE", (70, 0)), var("$LUNITS", (70, 2)),
        var("$LUPREC", (70, 4)), var("$SKETCHINC", (40, "1.0")), var("$FILLETRAD", (40, "0.0")),
        var("$AUNITS", (70, 0)), var("$AUPREC", (70, 0)), var("$MENU", (1, ".")),
        var("$ELEVATION", (40, "0.0")), var("$PELEVATION", (40, "0.0")), var("$THICKNESS", (40, "0.0")),
        var("$LIMCHECK", (70, 0)), var("$CHAMFERA", (40, "0.0")), var("$CHAMFERB", (40, "0.0")),
        var("$CHAMFERC", (40, "0.0")), var("$CHAMFERD", (40, "0.0")), var("$SKPOLY", (70, 0)),
        var("$TDCREATE", (40, "2459563.5")), var("$TDUCREATE", (40, "2459563.5")),
        var("$TDUPDATE", (40, "2459563.5")), var("$TDUUPDATE", (40, "2459563.5")),
        var("$TDINDWG", (40, "0.0")), var("$TDUSRTIMER", (40, "0.0")), var("$USRTIMER", (70, 1)),
        var("$ANGBASE", (50, "0.0")), var("$ANGDIR", (70, 0)), var("$PDMODE", (70, 0)),
        var("$PDSIZE", (40, "0.0")), var("$PLINEWID", (40, "0.0")), var("$SPLFRAME", (70, 0)),
        var("$SPLINETYPE", (70, 6)), var("$SPLINESEGS", (70, 8)),
    ]
    seed = var("$HANDSEED", (5, SEED))
    middle = [
        var("$SURFTAB1", (70, 6)), var("$SURFTAB2", (70, 6)), var("$SURFTYPE", (70, 6)),
        var("$SURFU", (70, 6)), var("$SURFV", (70, 6)), var("$UCSBASE", (2, "")),
        var("$UCSNAME", (2, "")), var("$UCSORG", *point("0.0", "0.0", "0.0")),
        var("$UCSXDIR", *point("1.0", "0.0", "0.0")), var("$UCSYDIR", *point("0.0", "1.0", "0.0")),
        var("$UCSORTHOREF", (2, "")), var("$UCSORTHOVIEW", (70, 0)),
        var("$UCSORGTOP", *point("0.0", "0.0", "0.0")), var("$UCSORGBOTTOM", *point("0.0", "0.0", "0.0")),
        var("$UCSORGLEFT", *point("0.0", "0.0", "0.0")), var("$UCSORGRIGHT", *point("0.0", "0.0", "0.0")),
        var("$UCSORGFRONT", *point("0.0", "0.0", "0.0")), var("$UCSORGBACK", *point("0.0", "0.0", "0.0")),
        var("$PUCSBASE", (2, "")), var("$PUCSNAME", (2, "")),
        var("$PUCSORG", *point("0.0", "0.0", "0.0")), var("$PUCSXDIR", *point("1.0", "0.0", "0.0")),
        var("$PUCSYDIR", *point("0.0", "1.0", "0.0")), var("$PUCSORTHOREF", (2, "")),
        var("$PUCSORTHOVIEW", (70, 0)), var("$USERI1", (70, 0)), var("$USERI2", (70, 0)),
        var("$USERI3", (70, 0)), var("$USERI4", (70, 0)), var("$USERI5", (70, 0)),
        var("$USERR1", (40, "0.0")), var("$USERR2", (40, "0.0")), var("$USERR3", (40, "0.0")),
        var("$USERR4", (40, "0.0")), var("$USERR5", (40, "0.0")), var("$WORLDVIEW", (70, 1)),
        var("$SHADEDGE", (70, 3)), var("$SHADEDIF", (70, 70)), var("$TILEMODE", (70, 1)),
        var("$MAXACTVP", (70, 64)), var("$PINSBASE", *point("0.0", "0.0", "0.0")),
        var("$PLIMCHECK", (70, 0)), var("$PEXTMIN", *point("0.0", "0.0", "0.0")),
        var("$PEXTMAX", *point("0.0", "0.0", "0.0")), var("$PLIMMIN", *point()),
        var("$PLIMMAX", *point("420.0", "297.0")), var("$UNITMODE", (70, 0)),
        var("$VISRETAIN", (70, 1)), var("$PLINEGEN", (70, 0)), var("$PSLTSCALE", (70, 1)),
        var("$TREEDEPTH", (70, 3020)), var("$CMLSTYLE", (2, "Standard")), var("$CMLJUST", (70, 0)),
        var("$CMLSCALE", (40, "20.0")), var("$PROXYGRAPHICS", (70, 1)), var("$MEASUREMENT", (70, 1)),
        var("$CELWEIGHT", (370, -1)), var("$ENDCAPS", (280, 0)), var("$JOINSTYLE", (280, 0)),
        var("$LWDISPLAY", (290, 0)),
    ]
    units = var("$INSUNITS", (70, "     4"))
    rest = [
        var("$HYPERLINKBASE", (1, "")), var("$STYLESHEET", (1, "")), var("$XEDIT", (290, 1)),
        var("$CEPSNTYPE", (380, 0)), var("$PSTYLEMODE", (290, 1)),
        var("$FINGERPRINTGUID", (2, "{6C9A2F41-3B8E-4D57-9E1A-0F2B7C4D8E11}")),
        var("$VERSIONGUID", (2, "{FAEB1C32-E019-11D5-929B-00C0DF256EC4}")),
        var("$EXTNAMES", (290, 1)), var("$PSVPSCALE", (40, "0.0")), var("$OLESTARTUP", (290, 0)),
    ]
    if version == "AC1018":
        rest += [
            var("$LASTSAVEDBY", (1, "tolk")), var("$DIMASSOC", (280, 2)), var("$PROJECTNAME", (1, "")),
            var("$HIDETEXT", (290, 1)), var("$XCLIPFRAME", (290, 0)), var("$HALOGAP", (280, 0)),
            var("$OBSCOLOR", (70, 257)), var("$OBSLTYPE", (280, 0)), var("$INTERSECTIONDISPLAY", (280, 0)),
            var("$INTERSECTIONCOLOR", (70, 257)), var("$SORTENTS", (280, 127)),
            var("$INDEXCTL", (280, 0)), var("$DRAWORDERCTL", (280, 3)),
        ]
    # The padding goes into real values of variables after the seed, as trailing zeros.
    extra = {}
    for name in PADDED:
        take = min(padding, 14)
        padding -= take
        extra[name] = take
    assert padding == 0, "not enough room to pad the header"

    def pad(text):
        for name, zeros in extra.items():
            at = text.find(name + "\r\n")
            if at < 0 or zeros == 0:
                continue
            value = text.index("\r\n", at + len(name) + 2) + 2
            end = text.index("\r\n", value)
            assert "." in text[value:end], name
            text = text[:end] + "0" * zeros + text[end:]
        return text

    head = tags((0, "SECTION"), (2, "HEADER"))
    return (head + "".join(first) + seed + pad("".join(middle)) + units + pad("".join(rest)) +
            tags((0, "ENDSEC")))


# The classes of the objects and entities the drawings may hold: record name, C++ class, proxy
# flags, is an entity.
CLASSES = (
    ("ACDBDICTIONARYWDFLT", "AcDbDictionaryWithDefault", 0, 0),
    ("ACDBPLACEHOLDER", "AcDbPlaceHolder", 0, 0),
    ("LAYOUT", "AcDbLayout", 0, 0),
    ("DICTIONARYVAR", "AcDbDictionaryVar", 0, 0),
    ("TABLESTYLE", "AcDbTableStyle", 4095, 0),
    ("XRECORD", "AcDbXrecord", 0, 0),
    ("IDBUFFER", "AcDbIdBuffer", 0, 0),
    ("SORTENTSTABLE", "AcDbSortentsTable", 0, 0),
    ("LAYER_INDEX", "AcDbLayerIndex", 0, 0),
    ("SPATIAL_INDEX", "AcDbSpatialIndex", 0, 0),
    ("RASTERVARIABLES", "AcDbRasterVariables", 0, 0),
    ("IMAGEDEF", "AcDbRasterImageDef", 0, 0),
    ("IMAGEDEF_REACTOR", "AcDbRasterImageDefReactor", 1, 0),
    ("HATCH", "AcDbHatch", 0, 1),
    ("LWPOLYLINE", "AcDbPolyline", 0, 1),
)


def classes(version):
    out = tags((0, "SECTION"), (2, "CLASSES"))
    for name, cpp, flags, entity in CLASSES:
        count = [(91, 0)] if version == "AC1018" else []
        application = "AutoCAD 2000" if entity else "ObjectDBX Classes"
        out += tags((0, "CLASS"), (1, name), (2, cpp), (3, application), (90, flags), *count, (280, 0),
                    (281, entity))
    return out + tags((0, "ENDSEC"))


def table(name, entries, extra=()):
    out = tags((0, "TABLE"), (2, name), (5, hx(name)), (330, "0"), (100, "AcDbSymbolTable"),
               (70, len(entries)), *extra)
    return out + "".join(entries) + tags((0, "ENDTAB"))


def record(kind, handle, owner, subclass, *pairs, handle_code=5):
    return tags((0, kind), (handle_code, hx(handle)), (330, hx(owner)), (100, "AcDbSymbolTableRecord"),
                (100, subclass), *pairs)


def viewport_record(flags_pad=0, snap_pad=0):
    """The active viewport; its view centre and height fields stand where the writer patches them,
    the flags and the snap base widened to put them there."""
    zero = "0." + "0" * (FIELD - 2)
    return record("VPORT", "VPORT_ACTIVE", "VPORT", "AcDbViewportTableRecord",
                  (2, "*ACTIVE"), (70, " " * flags_pad + "0"), (10, "0.0"), (20, "0.0"), (11, "1.0"),
                  (21, "1.0"), (12, zero), (22, zero), (13, "0.0" + "0" * snap_pad), (23, "0.0"), (14, "1.0"), (24, "1.0"),
                  (15, "10.0"), (25, "10.0"), (16, "0.0"), (26, "0.0"), (36, "1.0"), (17, "0.0"),
                  (27, "0.0"), (37, "0.0"), (40, zero), (41, "1.5"), (42, "50.0"), (43, "0.0"),
                  (44, "0.0"), (50, "0.0"), (51, "0.0"), (71, 0), (72, 100), (73, 1), (74, 3), (75, 0),
                  (76, 0), (77, 0), (78, 0), (281, 0), (65, 1), (110, "0.0"), (120, "0.0"), (130, "0.0"),
                  (111, "1.0"), (121, "0.0"), (131, "0.0"), (112, "0.0"), (122, "1.0"), (132, "0.0"),
                  (79, 0), (146, "0.0"))


def layer(handle, name, colour):
    return record("LAYER", handle, "LAYER", "AcDbLayerTableRecord", (2, name), (70, 0), (62, colour),
                  (6, "Continuous"), (370, -3), (390, hx("NORMAL")))


def linetype(handle, name, text):
    return record("LTYPE", handle, "LTYPE", "AcDbLinetypeTableRecord", (2, name), (70, 0), (3, text),
                  (72, 65), (73, 0), (40, "0.0"))


def placed_viewport_record():
    """The viewport record with its patched fields at their offsets from the subclass marker."""
    text = viewport_record()
    at = text.index("AcDbViewportTableRecord")
    flags_pad = CENTRE_X - (text.index(" 12\r\n") + 5 - at)
    text = viewport_record(flags_pad)
    snap_pad = VIEW_HEIGHT - (text.index(" 40\r\n") + 5 - at)
    assert flags_pad >= 0 and snap_pad >= 0, (flags_pad, snap_pad)
    return viewport_record(flags_pad, snap_pad)


def tables():
    out = tags((0, "SECTION"), (2, "TABLES"))
    out += table("VPORT", [placed_viewport_record()])
    out += table("LTYPE", [linetype("BYBLOCK", "ByBlock", ""), linetype("BYLAYER", "ByLayer", ""),
                           linetype("CONTINUOUS", "Continuous", "Solid line")])
    out += table("LAYER", [layer("LAYER_0", "0", 7), layer("LAYER_B", "B", 7), layer("LAYER_T", "T", 7),
                           layer("LAYER_P", "P", 7), layer("LAYER_H", "H", 7)])
    out += table("STYLE", [record("STYLE", "STANDARD_STYLE", "STYLE", "AcDbTextStyleTableRecord",
                                  (2, "Standard"), (70, 0), (40, "0.0"), (41, "1.0"), (50, "0.0"), (71, 0),
                                  (42, "2.5"), (3, "txt"), (4, ""))])
    out += table("VIEW", [])
    out += table("UCS", [])
    out += table("APPID", [record("APPID", "APPID_ACAD", "APPID", "AcDbRegAppTableRecord", (2, "ACAD"),
                                  (70, 0))])
    out += table("DIMSTYLE",
                 [record("DIMSTYLE", "DIMSTYLE_STANDARD", "DIMSTYLE", "AcDbDimStyleTableRecord",
                         (2, "Standard"), (70, 0), (41, "2.5"), (42, "0.625"), (43, "3.75"), (44, "1.25"),
                         (73, 0), (74, 0), (77, 1), (78, 8), (140, "2.5"), (141, "2.5"), (143, "0.03937007874"),
                         (147, "0.625"), (171, 3), (172, 1), (178, 0), (271, 2), (272, 2), (274, 3), (278, 44),
                         (283, 0), (284, 8), (340, hx("STANDARD_STYLE")), handle_code=105)],
                 extra=[(100, "AcDbDimStyleTable"), (71, 1), (340, hx("DIMSTYLE_STANDARD"))])
    out += table("BLOCK_RECORD",
                 [record("BLOCK_RECORD", "MODEL_RECORD", "BLOCK_RECORD", "AcDbBlockTableRecord",
                         (2, "*Model_Space"), (340, hx("MODEL_LAYOUT"))),
                  record("BLOCK_RECORD", "PAPER_RECORD", "BLOCK_RECORD", "AcDbBlockTableRecord",
                         (2, "*Paper_Space"), (340, hx("PAPER_LAYOUT")))])
    return out + tags((0, "ENDSEC"))


def blocks():
    out = tags((0, "SECTION"), (2, "BLOCKS"))
    for space, begin, end, owner, paper in (("*Model_Space", "MODEL_BLOCK", "MODEL_END", "MODEL_RECORD", False),
                                            ("*Paper_Space", "PAPER_BLOCK", "PAPER_END", "PAPER_RECORD", True)):
        flag = [(67, 1)] if paper else []
        out += tags((0, "BLOCK"), (5, hx(begin)), (330, hx(owner)), (100, "AcDbEntity"), *flag, (8, "0"),
                    (100, "AcDbBlockBegin"), (2, space), (70, 0), (10, "0.0"), (20, "0.0"), (30, "0.0"),
                    (3, space), (1, ""))
        out += tags((0, "ENDBLK"), (5, hx(end)), (330, hx(owner)), (100, "AcDbEntity"), *flag, (8, "0"),
                    (100, "AcDbBlockEnd"))
    return out + tags((0, "ENDSEC"))


def dictionary(handle, owner, entries, hard=False):
    pairs = [(0, "DICTIONARY"), (5, hx(handle)), (330, owner), (100, "AcDbDictionary")]
    if hard:
        pairs.append((280, 1))
    pairs.append((281, 1))
    for name, target in entries:
        pairs += [(3, name), (350, hx(target))]
    return tags(*pairs)


def layout(handle, name, order, record_handle):
    return tags((0, "LAYOUT"), (5, hx(handle)), (102, "{ACAD_REACTORS"), (330, hx("LAYOUTS")), (102, "}"),
                (330, hx("LAYOUTS")), (100, "AcDbPlotSettings"), (1, ""), (2, "none_device"), (4, ""), (6, ""),
                (40, "0.0"), (41, "0.0"), (42, "0.0"), (43, "0.0"), (44, "0.0"), (45, "0.0"), (46, "0.0"),
                (47, "0.0"), (48, "0.0"), (49, "0.0"), (140, "0.0"), (141, "0.0"), (142, "1.0"), (143, "1.0"),
                (70, 688), (72, 1), (73, 0), (74, 5), (7, ""), (75, 16), (147, "1.0"), (148, "0.0"),
                (149, "0.0"), (100, "AcDbLayout"), (1, name), (70, 1), (71, order), (10, "0.0"), (20, "0.0"),
                (11, "420.0"), (21, "297.0"), (12, "0.0"), (22, "0.0"), (32, "0.0"), (14, "0.0"), (24, "0.0"),
                (34, "0.0"), (15, "0.0"), (25, "0.0"), (35, "0.0"), (146, "0.0"), (13, "0.0"), (23, "0.0"),
                (33, "0.0"), (16, "1.0"), (26, "0.0"), (36, "0.0"), (17, "0.0"), (27, "1.0"), (37, "0.0"),
                (76, 0), (330, hx(record_handle)))


def footer():
    out = tags((0, "ENDSEC"), (0, "SECTION"), (2, "OBJECTS"))
    out += dictionary("ROOT", "0", [("ACAD_GROUP", "GROUPS"), ("ACAD_LAYOUT", "LAYOUTS"),
                                    ("ACAD_MLINESTYLE", "MLINESTYLES"), ("ACAD_PLOTSETTINGS", "PLOTSETTINGS"),
                                    ("ACAD_PLOTSTYLENAME", "PLOTSTYLES")])
    out += dictionary("GROUPS", hx("ROOT"), [])
    out += dictionary("LAYOUTS", hx("ROOT"), [("Layout1", "PAPER_LAYOUT"), ("Model", "MODEL_LAYOUT")])
    out += dictionary("MLINESTYLES", hx("ROOT"), [("Standard", "STANDARD_MLINE")])
    out += dictionary("PLOTSETTINGS", hx("ROOT"), [])
    out += tags((0, "ACDBDICTIONARYWDFLT"), (5, hx("PLOTSTYLES")), (330, hx("ROOT")), (100, "AcDbDictionary"),
                (281, 1), (3, "Normal"), (350, hx("NORMAL")), (100, "AcDbDictionaryWithDefault"),
                (340, hx("NORMAL")))
    out += tags((0, "ACDBPLACEHOLDER"), (5, hx("NORMAL")), (330, hx("PLOTSTYLES")))
    out += layout("PAPER_LAYOUT", "Layout1", 1, "PAPER_RECORD")
    out += layout("MODEL_LAYOUT", "Model", 0, "MODEL_RECORD")
    out += tags((0, "MLINESTYLE"), (5, hx("STANDARD_MLINE")), (330, hx("MLINESTYLES")), (100, "AcDbMlineStyle"),
                (2, "Standard"), (70, 0), (3, ""), (62, 256), (51, "90.0"), (52, "90.0"), (71, 2),
                (49, "0.5"), (62, 256), (6, "BYLAYER"), (49, "-0.5"), (62, 256), (6, "BYLAYER"))
    return out + tags((0, "ENDSEC"), (0, "EOF"))


def header(name, version):
    rest = classes(version) + tables() + blocks() + tags(
        (0, "SECTION"), (2, "ENTITIES"))
    text = header_section(version, 0) + rest
    gap = VIEWPORT_AT[name] - text.index("AcDbViewportTableRecord")
    assert gap >= 0, "%s: the viewport record stands %d bytes too late" % (name, -gap)
    text = header_section(version, gap) + rest
    check(name, text)
    return text


def check(name, text):
    seed = text.index("$HANDSEED")
    assert HANDSEED_RANGE[0] <= seed <= HANDSEED_RANGE[1], (name, seed)
    assert text[seed + 9:seed + 16] == "\r\n  5\r\n" and text[seed + 24:seed + 26] == "\r\n"
    assert text[seed + 16:seed + 24] == SEED
    units = text.index("$INSUNITS")
    assert INSUNITS_RANGE[0] <= units <= INSUNITS_RANGE[1], (name, units)
    assert text[units + 21] == "4" and text[units + 22:units + 24] == "\r\n"
    at = text.index("AcDbViewportTableRecord")
    assert at == VIEWPORT_AT[name], (name, at)
    for offset, code in ((CENTRE_X, " 12"), (CENTRE_Y, " 22"), (VIEW_HEIGHT, " 40")):
        assert text[at + offset - 5:at + offset] == code + "\r\n", (name, offset)
        assert text[at + offset:at + offset + FIELD + 2] == "0." + "0" * (FIELD - 2) + "\r\n", (name, offset)
    assert "\n" not in text.replace("\r\n", "") and "\r" not in text.replace("\r\n", "")


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "data", "AutoCAD")
    os.makedirs(folder, exist_ok=True)
    files = {"Header": header("Header", "AC1015"), "Header18": header("Header18", "AC1018"), "Footer": footer()}
    for name, text in files.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(text.encode("ascii"))


if __name__ == "__main__":
    main()
