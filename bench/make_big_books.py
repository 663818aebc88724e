#!/usr/bin/env python3
"""Writes COUNT copies of an xlsx workbook of distinct shared strings into FOLDER (book1.xlsx
...), for bench/read_ahead_memory.sh: STRINGS strings of some 40 characters and a cell for each
(default 2,400,000, which take some 400 MB once read). The same arguments always write the same
bytes.
    bench/make_big_books.py FOLDER [COUNT] [STRINGS]"""
import os
import shutil
import sys
import zipfile

MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PKG = "http://schemas.openxmlformats.org/package/2006/relationships"
COLUMNS = 10


def entry(name):
    # A fixed time, so that the bytes don't change from one run to the next.
    info = zipfile.ZipInfo(name, date_time=(2024, 1, 1, 0, 0, 0))
    info.compress_type = zipfile.ZIP_DEFLATED
    return info


def write_book(path, strings):
    with zipfile.ZipFile(path, "w", compresslevel=1) as z:
        z.writestr(entry("[Content_Types].xml"),
                   '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                   '<Default Extension="rels" ContentType="application/vnd.openxmlformats-'
                   'package.relationships+xml"/><Default Extension="xml" '
                   'ContentType="application/xml"/></Types>')
        z.writestr(entry("_rels/.rels"), f'<Relationships xmlns="{PKG}"><Relationship Id="rId1" '
                   f'Target="xl/workbook.xml" Type="{REL}/officeDocument"/></Relationships>')
        z.writestr(entry("xl/workbook.xml"), f'<workbook xmlns="{MAIN}" xmlns:r="{REL}"><sheets>'
                   '<sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>')
        z.writestr(entry("xl/_rels/workbook.xml.rels"),
                   f'<Relationships xmlns="{PKG}"><Relationship Id="rId1" Type="{REL}/worksheet" '
                   'Target="worksheets/sheet1.xml"/><Relationship Id="rId2" '
                   f'Type="{REL}/sharedStrings" Target="sharedStrings.xml"/></Relationships>')
        with z.open(entry("xl/sharedStrings.xml"), "w", force_zip64=True) as out:
            out.write(f'<sst xmlns="{MAIN}" count="{strings}" uniqueCount="{strings}">'.encode())
            for start in range(0, strings, 10000):
                out.write("".join(
                    f"<si><t>text {i:08d} cell {(i * 7919) % 1000003:07d}</t></si>"
                    for i in range(start, min(start + 10000, strings))).encode())
            out.write(b"</sst>")
        with z.open(entry("xl/worksheets/sheet1.xml"), "w", force_zip64=True) as out:
            out.write(f'<worksheet xmlns="{MAIN}"><sheetData>'.encode())
            rows = (strings + COLUMNS - 1) // COLUMNS
            for start in range(0, rows, 1000):
                parts = []
                for r in range(start, min(start + 1000, rows)):
                    cells = "".join(f'<c r="{chr(65 + c)}{r + 1}" t="s"><v>{r * COLUMNS + c}</v></c>'
                                    for c in range(COLUMNS) if r * COLUMNS + c < strings)
                    parts.append(f'<row r="{r + 1}">{cells}</row>')
                out.write("".join(parts).encode())
            out.write(b"</sheetData></worksheet>")


def main():
    folder = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 8
    strings = int(sys.argv[3]) if len(sys.argv) > 3 else 2_400_000
    os.makedirs(folder, exist_ok=True)
    first = os.path.join(folder, "book1.xlsx")
    write_book(first, strings)
    for book in range(2, count + 1):
        shutil.copyfile(first, os.path.join(folder, f"book{book}.xlsx"))


if __name__ == "__main__":
    main()
