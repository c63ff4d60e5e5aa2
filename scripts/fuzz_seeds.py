#!/usr/bin/env python3
"""Makes seed inputs for the fuzz targets from a folder of real PDF files and a few
hand-made values.

    fuzz_seeds.py CORPUS OUTPUT [FOLDER...]

writes OUTPUT/<target>/<hash> for every target whose input this script knows how to make,
from the PDF files below CORPUS and the FOLDERs (the project's own small fixtures), and
from the JPEG 2000 files (.jp2) among the FOLDERs.
The PDF files are only scanned with regular expressions (objects, streams, the encryption
dictionary); nothing here depends on the library under test. Missing CORPUS gives the
hand-made seeds alone.
"""
import hashlib
import os
import re
import struct
import sys
import zlib

MAX_SEED = 64 * 1024          # bytes in one seed
MAX_PER_TARGET = 600          # seeds per target taken from the corpus
MAX_FILE = 256 * 1024         # whole files offered to the file-structure target

PREDICTORS = [1, 2, 10, 11, 12, 13, 14, 15]
BITS = [1, 2, 4, 8, 16]


def pdf_files(corpus):
    for folder, _, names in os.walk(corpus):
        for name in sorted(names):
            if name.lower().endswith(".pdf"):
                yield os.path.join(folder, name)


def integer(dictionary, key, default=None):
    m = re.search(rb"/" + key + rb"\s+(-?\d+)(?!\s+\d+\s+R)", dictionary)
    return int(m.group(1)) if m else default


def first_filter(dictionary):
    m = re.search(rb"/Filter\s*\[?\s*/([A-Za-z0-9]+)", dictionary)
    return m.group(1).decode("latin-1") if m else None


def filter_count(dictionary):
    m = re.search(rb"/Filter\s*\[([^\]]*)\]", dictionary)
    return len(re.findall(rb"/", m.group(1))) if m else (1 if b"/Filter" in dictionary else 0)


def decode_parms(dictionary):
    """The first filter's parameter dictionary text, or b""."""
    m = re.search(rb"/DecodeParms\s*\[?\s*<<(.*?)>>", dictionary, re.S)
    return m.group(1) if m else b""


def streams(data):
    """(object number or None, dictionary text, raw stream data) for each stream in a file."""
    for m in re.finditer(rb"(?<!end)stream(\r\n|\n|\r)", data):
        head = data[max(0, m.start() - 65536):m.start()]
        at = head.rfind(b"obj")
        if at < 0:
            continue
        dictionary = head[at + 3:]
        if b"<<" not in dictionary or b"endobj" in dictionary:
            continue
        begin = m.end()
        length = integer(dictionary, b"Length")
        if length is not None and 0 <= length and begin + length <= len(data) and \
                data[begin + length:begin + length + 12].lstrip().startswith(b"endstream"):
            body = data[begin:begin + length]
        else:
            end = data.find(b"endstream", begin)
            if end < 0:
                continue
            body = data[begin:end].rstrip(b"\r\n")
        number = re.search(rb"(\d+)\s+\d+\s+$", head[max(0, at - 24):at])
        yield (int(number.group(1)) if number else None), dictionary, body


def objects(data):
    """The text of each "n g obj ... endobj" body."""
    for m in re.finditer(rb"\d+\s+\d+\s+obj\b(.*?)endobj", data, re.S):
        yield m.group(1)


def predictor_header(parms):
    predictor = integer(parms, b"Predictor", 1)
    colors = integer(parms, b"Colors", 1)
    bits = integer(parms, b"BitsPerComponent", 8)
    columns = integer(parms, b"Columns", 1)
    p = PREDICTORS.index(predictor) if predictor in PREDICTORS else 0x80 | (predictor & 0x7F)
    c = colors - 1 if 1 <= colors <= 4 else 0x80 | (colors & 0x7F)
    b = BITS.index(bits) if bits in BITS else 0x80 | (bits & 0x7F)
    return bytes([p, c, b]) + struct.pack(">H", max(0, min(columns, 0xFFFF)))


def fax_header(parms, dictionary):
    """K, Columns, Rows, Height, flags, as fuzz/ccittfax_fuzz.cpp reads them."""
    k = integer(parms, b"K", 0)
    columns = integer(parms, b"Columns", 1728)
    rows = integer(parms, b"Rows", 0)
    height = integer(dictionary, b"Height", integer(dictionary, b"H", rows))
    flags = 0
    for bit, key in enumerate([b"EncodedByteAlign", b"BlackIs1", b"EndOfLine"]):
        if re.search(rb"/" + key + rb"\s+true", parms):
            flags |= 1 << bit
    if re.search(rb"/EndOfBlock\s+false", parms):
        flags |= 1 << 3
    clamp = lambda v: max(0, min(v, 0xFFFF))
    return struct.pack(">bHHHB", max(-128, min(k, 127)), clamp(columns), clamp(rows), clamp(height), flags)


class Seeds:
    def __init__(self, output):
        self.output = output
        self.count = {}

    def add(self, target, data, limit=MAX_PER_TARGET, size=MAX_SEED):
        if len(data) > size or self.count.get(target, 0) >= limit:
            return
        folder = os.path.join(self.output, target)
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, hashlib.sha1(data).hexdigest()[:16])
        if not os.path.exists(path):
            with open(path, "wb") as f:
                f.write(data)
            self.count[target] = self.count.get(target, 0) + 1


def hand_made(seeds):
    for text in [b"<< /Type /Catalog /Pages 2 0 R >>", b"[1 2.5 -.3 (a\\)b) <414> /N#20ame true null 3 0 R]",
                 b"<< /Length 5 >>\nstream\nhello\nendstream", b"<< /Length 9 0 R >>\nstream\r\nabc\r\nendstream",
                 b"(nested (paren) \\053 \\\n end)", b"<< /A << /B [ [ ] ] >> >>", b"%comment\n12 0 R 4 5"]:
        seeds.add("readobject", text)
    seeds.add("contentstream", b"q 1 0 0 1 0 0 cm BT /F1 12 Tf (Hi) Tj [(a) -20 (b)] TJ ET Q")
    seeds.add("contentstream", b"q 2 0 0 2 0 0 cm BI /W 2 /H 2 /BPC 8 /CS /G /F /AHx ID 00ff00ff> EI Q")
    seeds.add("contentstream", b"BI /W 4 /H 1 /BPC 8 /CS /RGB /F [/A85 /Fl] ID " +
              b"GhVOJ!!*'!s8W-!rr<$!~> EI")
    seeds.add("contentstream", b"BI /IM true /W 8 /H 2 /F /RL ID \x01\xff\x00\x80 EI /P <</MCID 0>> BDC EMC")
    seeds.add("asciihex", b"48656c6C6f20>")
    seeds.add("ascii85", b"87cURD]i,\"Ebo80~>")
    seeds.add("ascii85", b"z!!~>")
    seeds.add("runlength", b"\x02abc\xfdd\x80")
    text = bytes(range(256)) * 4
    seeds.add("flate", predictor_header(b"") + zlib.compress(text))
    # PNG rows: 3 bytes per row, every row tag once.
    rows = b"".join(bytes([tag]) + bytes([tag * 7, 200, 13]) for tag in range(5))
    seeds.add("flate", predictor_header(b"/Predictor 15 /Colors 3 /Columns 1") + zlib.compress(rows))
    seeds.add("flate", predictor_header(b"/Predictor 2 /Colors 1 /Columns 4") + zlib.compress(text[:64]))
    # LZW: clear code, "A" "B", end of data, 9-bit codes.
    seeds.add("lzw", bytes([1]) + predictor_header(b"") + bytes([0x80, 0x10, 0x48, 0x50, 0x10]))


def encryption_seeds(seeds, data, passwords):
    m = re.search(rb"/Encrypt\s+(\d+)\s+(\d+)\s+R", data)
    if m:
        obj = re.search(rb"(?<!\d)" + m.group(1) + rb"\s+" + m.group(2) + rb"\s+obj\b(.*?)endobj", data, re.S)
        dictionary = obj.group(1) if obj else None
    else:
        inline = re.search(rb"/Encrypt\s*(<<.*?>>\s*>>|<<.*?>>)", data, re.S)
        dictionary = inline.group(1) if inline else None
    if not dictionary:
        return
    ident = b""
    idm = re.search(rb"/ID\s*\[\s*<([0-9A-Fa-f\s]*)>", data)
    if idm:
        hexdigits = re.sub(rb"\s", b"", idm.group(1))
        ident = bytes.fromhex(hexdigits[: len(hexdigits) // 2 * 2].decode())
    dictionary = dictionary.strip()[:4000]
    payload = b"(Hello) 12 0 obj"
    for password in passwords:
        password = password[:32]
        seed = bytes([len(password)]) + password + bytes([len(ident[:255])]) + ident[:255] + bytes([7])
        seed += struct.pack(">H", len(dictionary)) + dictionary + payload
        seeds.add("security", seed)


def passwords_for(path):
    name = os.path.basename(path)
    found = [b"", b"user", b"owner", b"foo", b"usersecret", b"ownersecret", b"test", b"abc", b"Hello"]
    for key in ("U", "O"):
        m = re.search(key + r"=([^,.]+)", name)
        if m:
            found.insert(0, m.group(1).encode("latin-1"))
    return found[:4]


def main():
    corpus, output, folders = sys.argv[1], sys.argv[2], sys.argv[3:]
    seeds = Seeds(output)
    hand_made(seeds)
    for folder in folders:
        for base, _, names in os.walk(folder):
            for name in sorted(names):
                if name.endswith(".jp2"):
                    with open(os.path.join(base, name), "rb") as f:
                        seeds.add("jpx", b"\0" + f.read(), size=256 * 1024)
    paths = [p for folder in [corpus] + folders if os.path.isdir(folder) for p in pdf_files(folder)]
    for path in paths:
        with open(path, "rb") as f:
            data = f.read()
        found = list(streams(data))
        # Stream data by object number, for the JBIG2 globals a page stream refers to.
        by_number = {number: body for number, _, body in found if number is not None}
        if len(data) <= MAX_FILE:
            seeds.add("document", data, limit=10**6, size=MAX_FILE)
        if b"/Encrypt" in data:
            encryption_seeds(seeds, data, passwords_for(path))
        for body in objects(data):
            seeds.add("readobject", body.strip(), limit=1500, size=16 * 1024)
        for _, dictionary, body in found:
            name = first_filter(dictionary)
            parms = decode_parms(dictionary) if filter_count(dictionary) <= 1 else b""
            if name in ("FlateDecode", "Fl"):
                seeds.add("flate", predictor_header(parms) + body)
                if filter_count(dictionary) == 1 and not parms and b"/Subtype" not in dictionary:
                    try:
                        content = zlib.decompressobj().decompress(body, MAX_SEED + 1)
                    except zlib.error:
                        content = b""
                    if re.search(rb"\b(BT|re|cm|Do)\b", content):
                        seeds.add("contentstream", content)
            elif name in ("LZWDecode", "LZW"):
                early = integer(parms, b"EarlyChange", 1)
                seeds.add("lzw", bytes([early & 1]) + predictor_header(parms) + body)
            elif name in ("ASCIIHexDecode", "AHx"):
                seeds.add("asciihex", body)
            elif name in ("ASCII85Decode", "A85"):
                seeds.add("ascii85", body)
            elif name in ("RunLengthDecode", "RL"):
                seeds.add("runlength", body)
            elif name in ("DCTDecode", "DCT"):
                seeds.add("dct", b"\0" + body, size=256 * 1024)
            elif name in ("JPXDecode",):
                seeds.add("jpx", b"\0" + body, size=256 * 1024)
            elif name in ("CCITTFaxDecode", "CCF"):
                seeds.add("ccittfax", fax_header(parms, dictionary) + body)
            elif name in ("JBIG2Decode",):
                g = re.search(rb"/JBIG2Globals\s+(\d+)\s+\d+\s+R", dictionary)
                globals_ = by_number.get(int(g.group(1))) if g else None
                if globals_ is None or len(globals_) >= 0xFFFF:
                    seeds.add("jbig2", b"\xff\xff" + body)
                else:
                    seeds.add("jbig2", struct.pack(">H", len(globals_)) + globals_ + body)
            elif name is None and filter_count(dictionary) == 0 and re.search(rb"\b(BT|re|cm)\b", body):
                seeds.add("contentstream", body)


if __name__ == "__main__":
    main()
