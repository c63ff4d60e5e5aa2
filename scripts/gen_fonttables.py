#!/usr/bin/python3
"""Generates the PDF library's glyph-name tables and its list of predefined CMap names.

Run by the build (pdf/CMakeLists.txt):
    gen_fonttables.py <cmap list> <glyph tables .cpp> <predefined CMaps .cpp>

Sources (all read from Debian packages at build time, nothing fetched):
  * Adobe Glyph List 2.0 and the ITC Zapf Dingbats glyph list: python3-fonttools
    (fontTools/agl.py). Adobe, BSD-3-Clause licence, reproduced in that file.
  * StandardEncoding, ISOLatin1Encoding, MacRomanEncoding, WinAnsiEncoding,
    MacExpertEncoding and PDFDocEncoding vectors: libgs10-common
    (/usr/share/ghostscript/*/Resource/Init/gs_*_e.ps). Artifex, AGPL-3.0-or-later; only the
    encoding facts (which glyph name stands at which code) are taken, no code.
  * The built-in encodings of the Symbol and Dingbats fonts: fonts-urw-base35 AFM files
    (StandardSymbolsPS.afm, D050000L.afm). (URW)++, AGPL-3.0 with font exception; again only
    the code of each glyph name is taken.
  * The double mappings of the glyph list's first editions (a name listed with two Unicode
    values), the ZapfDingbats font codes and the mathematical extra names: written out
    below, each with its source.
  * The predefined CMap names: data/CMaps.txt, the list the data folder is made from
    (poppler-data, see data/README).
"""
import glob
import re
import sys

# ---------------------------------------------------------------------------------------
# Reading the sources

def gs_init_dir():
    dirs = sorted(glob.glob('/usr/share/ghostscript/*/Resource/Init'))
    if not dirs:
        sys.exit('gen_fonttables: libgs10-common is not installed (no Resource/Init folder)')
    return dirs[-1]


def read_ps_encoding(path, known):
    """The 256 glyph names of the encoding vector defined in a gs_*_e.ps file. Slices of
    encodings already read ("StandardEncoding 0 32 getinterval aload pop") are expanded."""
    text = re.sub(r'%[^\n]*', '', open(path, encoding='latin-1').read())
    tokens = text.split()
    start = next(i for i, t in enumerate(tokens) if re.fullmatch(r'/[A-Za-z0-9]+Encoding', t))
    names = []
    i = start + 1
    while len(names) < 256 and i < len(tokens):
        t = tokens[i]
        if t.startswith('/'):
            names.append(t[1:])
            i += 1
        elif t in known and tokens[i + 3:i + 6] == ['getinterval', 'aload', 'pop']:
            a, n = int(tokens[i + 1]), int(tokens[i + 2])
            names.extend(known[t][a:a + n])
            i += 6
        else:
            i += 1
    if len(names) != 256:
        sys.exit(f'gen_fonttables: {path}: {len(names)} codes, not 256')
    return names


def read_afm_encoding(path):
    pairs = []
    for line in open(path, encoding='latin-1'):
        m = re.match(r'C (\d+) ; WX \S+ ; N (\S+) ;', line)
        if m:
            pairs.append((m.group(2), int(m.group(1))))
    return pairs


def vector_pairs(names):
    return [(n, c) for c, n in enumerate(names) if n != '.notdef']


def read_glyph_list():
    from fontTools import agl
    pairs = []
    for line in agl._aglText.splitlines():
        if not line or line.startswith('#'):
            continue
        name, values = line.split(';')
        pairs.append((name, int(values.split()[0], 16)))
    zapf = [('a%d' % i, ord(c)) for i, c in enumerate(agl._AGL_ZAPF_DINGBATS) if c != ' ']
    zapf.append(('space', 0x20))
    return pairs, zapf

# ---------------------------------------------------------------------------------------
# Facts written out here

# Names the first editions of the Adobe Glyph List (1.x) mapped to two Unicode values; the
# 2.0 list keeps one of them. Each pair: the name and the value 2.0 dropped.
GLYPH_LIST_DOUBLES = [
    ('Delta', 0x0394), ('Omega', 0x03A9), ('Scedilla', 0xF6C1), ('Tcommaaccent', 0x021A),
    ('fraction', 0x2215), ('hyphen', 0x00AD), ('macron', 0x02C9), ('mu', 0x03BC),
    ('periodcentered', 0x2219), ('scedilla', 0xF6C2), ('space', 0x00A0), ('tcommaaccent', 0x021B),
]

# The character codes of the ZapfDingbats glyphs in the Dingbats TrueType font the
# library's font mapping expects in the "Fonts" data folder (design table).
ZAPF_FONT_CODES = '''a1 21 a2 22 a3 24 a4 25 a5 26 a6 3D a7 3E a8 3F a9 40 a10 41 a11 2A a12 2B a13 2C
a14 2D a15 2E a16 2F a17 31 a18 32 a19 33 a20 34 a21 35 a22 36 a23 37 a24 38 a25 39 a26 3A a27 3B
a28 3C a29 42 a30 43 a31 44 a32 45 a33 46 a34 47 a35 48 a36 49 a37 4A a38 4B a39 4C a40 4D a41 4E
a42 4F a43 50 a44 51 a45 52 a46 53 a47 54 a48 55 a49 56 a50 57 a51 58 a52 59 a53 5A a54 5B a55 5C
a56 5D a57 5E a58 5F a59 60 a60 61 a61 62 a62 63 a63 64 a64 65 a65 66 a66 67 a67 68 a68 69 a69 6A
a70 6B a71 6C a72 6D a73 6E a74 6F a75 71 a76 73 a77 74 a78 75 a79 76 a81 77 a82 78 a83 79 a84 7A
a85 87 a86 89 a87 8A a88 8B a89 80 a90 81 a91 84 a92 85 a93 82 a94 83 a95 8C a96 8D a97 7B a98 7C
a99 7D a100 7E a101 C0 a102 C2 a103 C8 a104 CA a105 30 a106 CB a107 CE a108 CF a109 2039 a110 2122
a111 AE a112 A9 a117 29 a118 28 a119 27 a120 203A a121 D9 a122 DB a123 AF a124 2030 a125 201C
a126 201D a127 B3 a128 C7 a129 E7 a130 D1 a131 F1 a132 A1 a133 BF a134 A4 a135 A3 a136 A5 a137 A7
a138 192 a139 A2 a140 E2 a141 EA a142 F4 a143 FB a144 E1 a145 E9 a146 F3 a147 FA a148 E0 a149 E8
a150 F2 a151 F9 a152 E4 a153 EB a154 F6 a155 FC a156 C5 a157 EE a158 D8 a159 C6 a160 E5 a161 ED
a162 2192 a163 F8 a164 E6 a165 EC a166 DC a167 C9 a168 EF a169 DF a170 D4 a171 C1 a172 C3 a173 E3
a174 2302 a175 CD a176 CC a177 D3 a178 D2 a179 D5 a180 160 a181 DA a182 FF a183 B6 a184 2020
a185 2014 a186 25A0 a187 BA a188 AB a189 2022 a190 BB a191 FE a192 D6 a193 F5 a194 2013 a195 AA
a196 C4 a197 2021 a198 AD a199 161 a200 178 a201 153 a202 23 a203 70 a204 72 a205 86 a206 88
space 20'''

# Mathematical symbol glyph names outside the glyph list (design table).
SYMBOL_EXTRA = '''arrowvertexdbl E000 arrowvertx E001 bullet 2022 fraction 2044 radical.tp E002
radical.vertex E003 uni0028 28 uni0028.alt1 E004 uni0028.alt2 E005 uni0028.alt3 E006 uni0029 29
uni0029.alt1 E007 uni0029.alt2 E008 uni0029.alt3 E009 uni005B 5B uni005B.alt1 E00A uni005B.alt2 E00B
uni005B.alt3 E00C uni005D 5D uni005D.alt1 E00D uni005D.alt2 E00E uni005D.alt3 E00F uni005E 5E
uni005E.alt1 E010 uni005E.alt2 E011 uni007B 7B uni007B.alt1 E012 uni007B.alt2 E013 uni007B.alt3 E014
uni007D 7D uni007D.alt1 E015 uni007D.alt2 E016 uni007D.alt3 E017 uni02DC 2DC uni02DC.alt1 E018
uni02DC.alt2 E019 uni2191 2191 uni2193 2193 uni21D1 21D1 uni21D3 21D3 uni220F 220F uni220F.alt E01A
uni2210 2210 uni2210.alt E01B uni2211 2211 uni2211.alt E01C uni2215.alt1 E01D uni2215.alt2 E01E
uni2215.alt3 E01F uni2216 2216 uni2216.alt1 E020 uni2216.alt2 E021 uni2216.alt3 E022 uni221A 221A
uni221A.alt1 E023 uni221A.alt2 E024 uni221A.alt3 E025 uni2227 2227 uni2227.alt E026 uni2228 2228
uni2228.alt E027 uni2229 2229 uni2229.alt E028 uni222A 222A uni222A.alt E029 uni222B 222B
uni222B.alt E02A uni222E 222E uni222E.alt E02B uni228E 228E uni228E.alt E02C uni2294 2294
uni2294.alt E02D uni2295 2295 uni2295.alt E02E uni2297 2297 uni2297.alt E02F uni2299 2299
uni2299.alt E030 uni2308 2308 uni2308.alt1 E031 uni2308.alt2 E032 uni2308.alt3 E033 uni2309 2309
uni2309.alt1 E034 uni2309.alt2 E035 uni2309.alt3 E036 uni230A 230A uni230A.alt1 E037 uni230A.alt2 E038
uni230A.alt3 E039 uni230B 230B uni230B.alt1 E03A uni230B.alt2 E03B uni230B.alt3 E03C uni239B 239B
uni239C 239C uni239D 239D uni239E 239E uni239F 239F uni23A0 23A0 uni23A1 23A1 uni23A2 23A2
uni23A3 23A3 uni23A4 23A4 uni23A5 23A5 uni23A6 23A6 uni23A7 23A7 uni23A7.turned E03D uni23A8 23A8
uni23A9 23A9 uni23A9.turned E03E uni23AA 23AA uni23AB 23AB uni23AB.turned E03F uni23AC 23AC
uni23AD 23AD uni23AD.turned E040 uni23B7 23B7 uni27E8 27E8 uni27E8.alt1 E041 uni27E8.alt2 E042
uni27E8.alt3 E043 uni27E9 27E9 uni27E9.alt1 E044 uni27E9.alt2 E045 uni27E9.alt3 E046
vextenddouble E047 vextendsingle E048'''

# Further names of TeX, mathematical and Arabic fonts (design examples); their Unicode
# values are the characters the names denote.
EXTRA = '''Cdblstruck 2102 Bscript 212C Cfractur 212D Cfraktur 212D 0script 2134 braceleftBig 7B
braceleftBigg 7B braceleftbig 7B braceleftbigg 7B ceilingleftBig 2308 circledotdisplay 2299
circledottext 2299 arrowdblne 21D7 approxorequal 2245 followsequal 227D ain 639 ainisolated FEC9
behwithhahinitial FC9D alefisolated FE8D zerojoin 200D zeronojoin 200C hairspace 200A emspace 2003
Gmir F04F barshort F050 finalkafwithsheva E802'''


def pairs_of(text):
    words = text.split()
    return [(words[i], int(words[i + 1], 16)) for i in range(0, len(words), 2)]

# ---------------------------------------------------------------------------------------
# Building the tables

def build_tables():
    init = gs_init_dir()
    known = {}
    for enc, f in [('StandardEncoding', 'gs_std_e.ps'), ('ISOLatin1Encoding', 'gs_il1_e.ps'),
                   ('MacRomanEncoding', 'gs_mro_e.ps'), ('WinAnsiEncoding', 'gs_wan_e.ps'),
                   ('MacExpertEncoding', 'gs_mex_e.ps'), ('PDFDocEncoding', 'gs_pdf_e.ps')]:
        known[enc] = read_ps_encoding(f'{init}/{f}', known)

    standard = vector_pairs(known['StandardEncoding'])

    mac = known['MacRomanEncoding'][:]
    mac_pairs = vector_pairs(mac)
    if mac[202] == 'space':
        mac_pairs = [(n, c) for n, c in mac_pairs if c != 202]
    mac_pairs.append(('nbspace', 202))
    mac_pairs.sort(key=lambda p: p[1])

    win = known['WinAnsiEncoding'][:]
    win[128] = 'Euro'
    win[160] = 'nbspace'
    win[173] = 'softhyphen'
    for c in (127, 129, 141, 143, 144, 157):
        win[c] = '.notdef'
    winansi = vector_pairs(win)

    expert = vector_pairs(known['MacExpertEncoding'])

    pdfdoc = known['PDFDocEncoding'][:]
    pdfdoc[160] = 'Euro'
    pdfdoc_pairs = vector_pairs(pdfdoc)

    os_roman = [(n, c) for n, c in mac_pairs if n != 'nbspace' and n != 'currency']
    os_roman += [('notequal', 173), ('infinity', 176), ('lessequal', 178), ('greaterequal', 179),
                 ('partialdiff', 182), ('summation', 183), ('product', 184), ('pi', 185),
                 ('integral', 186), ('Omega', 189), ('radical', 195), ('approxequal', 197),
                 ('Delta', 198), ('lozenge', 215), ('apple', 240), ('Euro', 219)]
    os_roman.sort(key=lambda p: p[1])

    fonts = sorted(glob.glob('/usr/share/fonts/type1/urw-base35'))
    if not fonts:
        sys.exit('gen_fonttables: fonts-urw-base35 is not installed')
    symbol = read_afm_encoding(f'{fonts[0]}/StandardSymbolsPS.afm')
    # The URW font adds the Euro at 160, which the Symbol font's built-in encoding lacks.
    symbol = [(n, c) for n, c in symbol if n != 'Euro']
    symbol_pua = [(n, c + 0xF000) for n, c in symbol]
    dingbats = read_afm_encoding(f'{fonts[0]}/D050000L.afm')

    glyphs, zapf_list = read_glyph_list()
    # A doubly mapped name lists its lower value first.
    by_name = {}
    order = []
    for n, u in glyphs + GLYPH_LIST_DOUBLES:
        if n not in by_name:
            by_name[n] = []
            order.append(n)
        by_name[n].append(u)
    glyph_list = [(n, u) for n in order for u in sorted(by_name[n])]

    return [
        ('StandardEncodingTable', standard, 149),
        ('MacRomanEncodingTable', mac_pairs, 208),
        ('WinAnsiEncodingTable', winansi, 218),
        ('MacExpertEncodingTable', expert, 165),
        ('PDFDocEncodingTable', pdfdoc_pairs, 229),
        ('MacOSRomanTable', os_roman, 222),
        ('SymbolEncodingTable', symbol, 189),
        ('SymbolPrivateUseTable', symbol_pua, 189),
        ('ZapfDingbatsEncodingTable', dingbats, 202),
        ('ZapfDingbatsFontCodeTable', pairs_of(ZAPF_FONT_CODES), 202),
        # The design counts 4297: four more second values of doubly mapped names than the
        # first editions' list above records.
        ('GlyphListTable', glyph_list, 4281 + len(GLYPH_LIST_DOUBLES)),
        ('ZapfDingbatsGlyphListTable', zapf_list, 202),
        ('SymbolExtraGlyphListTable', pairs_of(SYMBOL_EXTRA), 129),
        ('ExtraGlyphListTable', pairs_of(EXTRA), None),
    ]


def c_string(name):
    return '"' + name.replace('\\', '\\\\').replace('"', '\\"') + '"'


def grouped(pairs):
    """Entries grouped by the first byte of the name, groups in order of first appearance,
    entries in their own order inside a group."""
    groups = {}
    for n, c in pairs:
        groups.setdefault(n[0], []).append((n, c))
    return list(groups.values())


def emit_tables(tables, path):
    out = ['// Generated by scripts/gen_fonttables.py; do not edit.',
           '#include "pdf/fonts/glyphnametables.h"', '',
           'namespace Velmora::Mosk::DAL::Helpers {', '', 'namespace {', '']
    counts = []
    for name, pairs, _ in tables:
        out.append(f'constexpr NameCodeEntry k{name}Entries[] = {{')
        out.append('    {".notdef", 0}, {nullptr, 1},')
        for group in grouped(pairs):
            line = '    ' + ' '.join('{%s, %d},' % (c_string(n), c)
                                     for n, c in group)
            out.append(line + ' {nullptr, 1},')
        out.append('    {nullptr, 0}};')
        out.append('')
        counts.append((name, len(pairs)))
    out.append('}  // namespace')
    out.append('')
    for name, n in counts:
        out.append(f'constinit const NameCodeTable {name}(k{name}Entries, {n});')
    out.append('')
    out.append('}  // namespace Velmora::Mosk::DAL::Helpers')
    open(path, 'w').write('\n'.join(out) + '\n')


def emit_cmap_names(list_path, path):
    names = [l.strip() for l in open(list_path) if l.strip() and not l.startswith('#')]
    out = ['// Generated by scripts/gen_fonttables.py from data/CMaps.txt; do not edit.',
           '#include <cstddef>', '#include <string_view>', '',
           'namespace Velmora::Mosk::DAL {', '',
           'extern const std::string_view kPredefinedCMapNames[];',
           'extern const std::size_t kPredefinedCMapCount;', '',
           'const std::string_view kPredefinedCMapNames[] = {']
    out += ['    %s,' % c_string(n) for n in names]
    out += ['};', f'const std::size_t kPredefinedCMapCount = {len(names)};', '',
            '}  // namespace Velmora::Mosk::DAL']
    open(path, 'w').write('\n'.join(out) + '\n')


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    tables = build_tables()
    for name, pairs, expected in tables:
        if expected is not None and len(pairs) != expected:
            sys.exit(f'gen_fonttables: {name} has {len(pairs)} entries, not {expected}: a source changed')
    emit_tables(tables, sys.argv[2])
    emit_cmap_names(sys.argv[1], sys.argv[3])


if __name__ == '__main__':
    main()
