#!/usr/bin/env python3
"""Writes the workbooks that load the search commands (containing, without, between, sets), for
measuring their time and peak memory by hand against `cellgrain-cli all`:

  distinct_cells.xlsx  one sheet of ROWS (default 1,000,000) rows of one short text each, every
                       one distinct: `without` keeps them all, and the duplicate test meets a new
                       text at every row
  accented_cells.xlsx  200,000 rows of a short text with letters outside ASCII ("Émile 17 ß"),
                       each distinct: the letter-case mapping can't take its ASCII path
  long_cells.xlsx      2,000 cells of 30,000 characters each, ASCII and accented in turn, a few
                       "[" and "]" in each: long texts for the case-blind searches and a long
                       joined text for `between`

  make_search_books.py FOLDER
"""
import os
import sys
import zipfile

MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
RELNS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PKG = "http://schemas.openxmlformats.org/package/2006/relationships"
ROOT_RELS = (f'<Relationships xmlns="{PKG}"><Relationship Id="rId1" Target="xl/workbook.xml" '
             f'Type="{RELNS}/officeDocument"/></Relationships>')
WORKBOOK = (f'<workbook xmlns="{MAIN}" xmlns:r="{RELNS}"><sheets>'
            '<sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>')
WORKBOOK_RELS = (f'<Relationships xmlns="{PKG}"><Relationship Id="rId1" Type="{RELNS}/worksheet" '
                 'Target="worksheets/sheet1.xml"/></Relationships>')


def one_sheet(path, texts):
    """A workbook of one sheet holding `texts` as inline strings, one a row in column A."""
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as zf:
        zf.writestr("_rels/.rels", ROOT_RELS)
        zf.writestr("xl/workbook.xml", WORKBOOK)
        zf.writestr("xl/_rels/workbook.xml.rels", WORKBOOK_RELS)
        info = zipfile.ZipInfo("xl/worksheets/sheet1.xml")
        info.compress_type = zipfile.ZIP_DEFLATED
        with zf.open(info, "w", force_zip64=True) as out:
            out.write(f'<worksheet xmlns="{MAIN}"><sheetData>'.encode())
            for row, text in enumerate(texts, 1):
                out.write(f'<row r="{row}"><c r="A{row}" t="inlineStr"><is><t>{text}</t></is></c>'
                          '</row>'.encode())
            out.write(b"</sheetData></worksheet>")


WORDS = ["alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf", "hotel"]


def main():
    folder = sys.argv[1]
    rows = int(os.environ.get("ROWS", "1000000"))
    os.makedirs(folder, exist_ok=True)
    one_sheet(os.path.join(folder, "distinct_cells.xlsx"),
              (f"{WORDS[i % 8]} {i}" for i in range(rows)))
    one_sheet(os.path.join(folder, "accented_cells.xlsx"),
              (f"Émile {i} ß {WORDS[i % 8].upper()}" for i in range(200000)))
    piece = "Word [inner] " * 2300
    one_sheet(os.path.join(folder, "long_cells.xlsx"),
              ((piece if i % 2 else piece.replace("o", "ö"))[:30000] for i in range(2000)))


if __name__ == "__main__":
    main()
