#!/usr/bin/env python3
"""Builds a folder of 1,000 workbook files for bench/thousand_files.sh: good workbooks of every
format (generated xlsx, xlsm, xltx and ods, and copies of the corpus files that open), and bad
ones among them: damaged, encrypted, empty, zero-byte, truncated, hostile (zip bombs, lying zip
headers, shared zip bodies, sheets sharing one part), non-workbooks, unreadable files and pipes.

    make_thousand.py FOLDER GOOD_CORPUS_LIST BAD_CORPUS_LIST RESERVED

The two lists name corpus files that open and that are refused; RESERVED files of the 1,000 are
left for the caller to add (pipes, unreadable files). Writes FOLDER/good.txt and
FOLDER/bad.txt (one name a line) and the files themselves into FOLDER/files/.
"""
import os
import random
import struct
import sys
import zlib

folder, good_list, bad_list, reserved = sys.argv[1:5]
files = os.path.join(folder, "files")
os.makedirs(files, exist_ok=True)
rng = random.Random(13)
good, bad = [], []

NS = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PKG = "http://schemas.openxmlformats.org/package/2006/relationships"


def raw_zip(entries):
    """entries: (name, data, declared or None, shares_body_of or None, deflate)"""
    out = bytearray()
    offsets, described = [], []
    for name, data, declared, shares, deflate in entries:
        nb = name.encode()
        if shares is not None:
            offsets.append(offsets[shares])
            d = described[shares]
            described.append((nb,) + d[1:])
            continue
        if deflate:
            c = zlib.compressobj(9, zlib.DEFLATED, -15)
            body = c.compress(data) + c.flush()
        else:
            body = data
        crc = zlib.crc32(data)
        size = len(data) if declared is None else declared
        method = 8 if deflate else 0
        offsets.append(len(out))
        described.append((nb, method, crc, len(body), size))
        out += struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, method, 0, 0x21, crc, len(body),
                           size, len(nb), 0) + nb + body
    cd = len(out)
    for (nb, method, crc, csize, size), off in zip(described, offsets):
        out += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, method, 0, 0x21, crc,
                           csize, size, len(nb), 0, 0, 0, 0, 0, off) + nb
    n = len(entries)
    out += struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, n, n, len(out) - cd, cd, 0)
    return bytes(out)


def xlsx(sheets, rels_extra=b"", workbook_sheets=None):
    """sheets: list of sheet XML bodies (bytes)."""
    entries = [
        ("[Content_Types].xml", b'<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>', None, None, True),
        ("_rels/.rels", f'<Relationships xmlns="{PKG}"><Relationship Id="rId1" Type="{REL}/officeDocument" Target="xl/workbook.xml"/></Relationships>'.encode(), None, None, True),
    ]
    ws = workbook_sheets or "".join(
        f'<sheet name="Sheet{i + 1}" sheetId="{i + 1}" r:id="rId{i + 1}"/>' for i in range(len(sheets)))
    entries.append(("xl/workbook.xml", f'<workbook {NS} xmlns:r="{REL}"><sheets>{ws}</sheets></workbook>'.encode(), None, None, True))
    rels = "".join(f'<Relationship Id="rId{i + 1}" Type="{REL}/worksheet" Target="worksheets/sheet{i + 1}.xml"/>'
                   for i in range(len(sheets)))
    entries.append(("xl/_rels/workbook.xml.rels", f'<Relationships xmlns="{PKG}">{rels}'.encode() + rels_extra + b"</Relationships>", None, None, True))
    for i, body in enumerate(sheets):
        entries.append((f"xl/worksheets/sheet{i + 1}.xml", body, None, None, True))
    return entries


def sheet_xml(rows):
    parts = [f"<worksheet {NS}><sheetData>".encode()]
    for r, cells in enumerate(rows):
        parts.append(f'<row r="{r + 1}">'.encode())
        for c, v in enumerate(cells):
            ref = chr(ord("A") + c) + str(r + 1)
            if isinstance(v, str):
                parts.append(f'<c r="{ref}" t="inlineStr"><is><t>{v}</t></is></c>'.encode())
            else:
                parts.append(f'<c r="{ref}"><v>{v}</v></c>'.encode())
        parts.append(b"</row>")
    parts.append(b"</sheetData></worksheet>")
    return b"".join(parts)


def random_rows():
    return [[rng.choice([rng.randint(0, 9999), f"w{rng.randint(0, 999)}", round(rng.random() * 100, 3)])
             for _ in range(rng.randint(1, 6))] for _ in range(rng.randint(1, 30))]


def ods(rows):
    cells = []
    for row in rows:
        cells.append("<table:table-row>")
        for v in row:
            if isinstance(v, str):
                cells.append(f'<table:table-cell office:value-type="string"><text:p>{v}</text:p></table:table-cell>')
            else:
                cells.append(f'<table:table-cell office:value-type="float" office:value="{v}"><text:p>{v}</text:p></table:table-cell>')
        cells.append("</table:table-row>")
    content = ('<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
               'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
               'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"><office:body><office:spreadsheet>'
               '<table:table table:name="Sheet1">' + "".join(cells) +
               "</table:table></office:spreadsheet></office:body></office:document-content>")
    return [("mimetype", b"application/vnd.oasis.opendocument.spreadsheet", None, None, False),
            ("content.xml", content.encode(), None, None, True)]


def put(name, data, is_good):
    with open(os.path.join(files, name), "wb") as f:
        f.write(data)
    (good if is_good else bad).append(name)


good_corpus = [l.strip() for l in open(good_list) if l.strip()]
bad_corpus = [l.strip() for l in open(bad_list) if l.strip()]

# Good: 420 xlsx, 40 xlsm, 40 xltx, 150 ods, 150 copies of corpus files (xls, xlsb, xlsx, ods).
for i in range(420):
    put(f"good{i:04}.xlsx", raw_zip(xlsx([sheet_xml(random_rows()) for _ in range(rng.randint(1, 3))])), True)
for ext in ("xlsm", "xltx"):
    for i in range(40):
        put(f"good{i:04}.{ext}", raw_zip(xlsx([sheet_xml(random_rows())])), True)
for i in range(150):
    put(f"good{i:04}.ods", raw_zip(ods(random_rows())), True)
for i in range(150):
    src = good_corpus[i % len(good_corpus)]
    put(f"corpus{i:04}_{os.path.basename(src)}", open(src, "rb").read(), True)
# A legitimate file with one 32 MB attribute: slow only if long tokens cost quadratic time.
long_attr = sheet_xml([[1, "long"]]).replace(b'<c r="A1"', b'<c r="A1" x="' + b"z" * (32 << 20) + b'"')
put("long_attribute.xlsx", raw_zip(xlsx([long_attr])), True)

# Bad: 199 files of every kind.
sample = raw_zip(xlsx([sheet_xml(random_rows())]))
for i in range(25):
    put(f"zero{i:03}.xlsx", b"", False)
for i in range(25):
    put(f"truncated{i:03}.xlsx", sample[: rng.randint(1, len(sample) - 30)], False)
for i in range(25):
    damaged = bytearray(sample)
    for _ in range(40):
        damaged[rng.randint(0, len(damaged) - 1)] = rng.randint(0, 255)
    put(f"damaged{i:03}.xlsx", bytes(damaged), False)
for i in range(10):
    put(f"empty_zip{i:03}.xlsx", struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 0, 0, 0, 0, 0), False)
for i in range(20):
    put(f"text{i:03}.xls", b"just some text, not a workbook\n" * 10, False)
for i in range(10):
    put(f"pdf{i:03}.xlsx", b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n" + b"0" * 100, False)
for i, src in enumerate(bad_corpus[:30]):  # encrypted and otherwise refused real files
    put(f"refused{i:03}_{os.path.basename(src)}", open(src, "rb").read(), False)
# Hostile: a 4 GB sheet declared honestly, a sheet that inflates past the 637 bytes its headers
# claim, 200 entries sharing one body, 10,000 sheets on one part.
for i in range(5):
    e = xlsx([sheet_xml([[1]])])
    name, data, _, _, _ = e[-1]
    e[-1] = (name, data, 0xFFFFFFF0, None, True)
    put(f"bomb_declared{i:02}.xlsx", raw_zip(e), False)
for i in range(5):
    e = xlsx([sheet_xml([[1] * 5] * 200000)])
    name, data, _, _, _ = e[-1]
    e[-1] = (name, data, 637, None, True)
    put(f"bomb_lying{i:02}.xlsx", raw_zip(e), False)
for i in range(5):
    e = xlsx([sheet_xml([[1]])])
    e.append(("d/", b" " * (1 << 20), None, None, True))
    first = len(e) - 1
    e += [(f"d{k}/", b"", None, first, True) for k in range(1, 200)]
    put(f"shared_bodies{i:02}.xlsx", raw_zip(e), False)
for i in range(5):
    ws = "".join(f'<sheet name="S{k}" sheetId="{k}" r:id="rId1"/>' for k in range(1, 10001))
    put(f"many_sheets{i:02}.xlsx", raw_zip(xlsx([sheet_xml([list(range(10))] * 100)], workbook_sheets=ws)), False)

# Damaged copies of the corpus make up the rest.
i = 0
while len(good) + len(bad) < 1000 - int(reserved):
    data = bytearray(open(good_corpus[i % len(good_corpus)], "rb").read())
    cut = rng.randint(1, max(1, len(data) // 2))
    put(f"cut{i:03}_{os.path.basename(good_corpus[i % len(good_corpus)])}", bytes(data[:cut]), False)
    i += 1

with open(os.path.join(folder, "good.txt"), "w") as f:
    f.write("\n".join(good) + "\n")
with open(os.path.join(folder, "bad.txt"), "w") as f:
    f.write("\n".join(bad) + "\n")
print(len(good), len(bad))
