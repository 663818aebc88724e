#!/usr/bin/env python3
"""Writes the hostile workbooks whose reading bench/bench_hostile.cpp and the hostile-input tests
describe, at full size, for measuring a reader's time and peak memory by hand:

  bzip2_bomb.xlsx      shared strings and an inline-string sheet, each a few hundred MB of text
                       compressed with bzip2 into some KB
  long_texts.ods       200 cells of 4 MB of text each
  many_rels.xlsx       10,000 sheets and 400,000 relationships (RELS=1200000 for more)
  nested_ns.xlsx       a sheet whose elements nest 300,000 deep, each declaring a namespace
  manifest_doctype.ods an OpenDocument spreadsheet whose manifest declares a document type
  bad_date.ods         a date cell of 2021-02-31

  make_hostile_files.py FOLDER
"""
import os
import sys
import zipfile

MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
RELNS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PKG = "http://schemas.openxmlformats.org/package/2006/relationships"
ROOT_RELS = (f'<Relationships xmlns="{PKG}"><Relationship Id="rId1" Target="xl/workbook.xml" '
             f'Type="{RELNS}/officeDocument"/></Relationships>')


def rel(rid, kind, target):
    return f'<Relationship Id="{rid}" Type="{RELNS}/{kind}" Target="{target}"/>'


def workbook(sheets):
    return f'<workbook xmlns="{MAIN}" xmlns:r="{RELNS}"><sheets>{sheets}</sheets></workbook>'


def write_chunks(zf, name, chunks, method=zipfile.ZIP_DEFLATED):
    info = zipfile.ZipInfo(name)
    info.compress_type = method
    with zf.open(info, "w", force_zip64=True) as out:
        for chunk in chunks:
            out.write(chunk.encode())


def bzip2_bomb(path, strings=120, size=4 << 20):
    text = "x" * size
    with zipfile.ZipFile(path, "w") as zf:
        zf.writestr("_rels/.rels", ROOT_RELS)
        zf.writestr("xl/workbook.xml", workbook('<sheet name="S" sheetId="1" r:id="rId1"/>'))
        zf.writestr("xl/_rels/workbook.xml.rels",
                    f'<Relationships xmlns="{PKG}">' + rel("rId1", "worksheet", "worksheets/sheet1.xml") +
                    rel("rId2", "sharedStrings", "sharedStrings.xml") + "</Relationships>")
        write_chunks(zf, "xl/sharedStrings.xml",
                     [f'<sst xmlns="{MAIN}">'] + [f"<si><t>{text}</t></si>"] * strings + ["</sst>"],
                     zipfile.ZIP_BZIP2)
        write_chunks(zf, "xl/worksheets/sheet1.xml",
                     [f'<worksheet xmlns="{MAIN}"><sheetData><row r="1">'] +
                     [f'<c t="inlineStr"><is><t>{text}</t></is></c>'] * strings +
                     ["</row></sheetData></worksheet>"], zipfile.ZIP_BZIP2)


ODS_MIME = "application/vnd.oasis.opendocument.spreadsheet"
ODS_NS = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
          'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
          'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"')
MANIFEST = ('<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0">'
            '<manifest:file-entry manifest:full-path="/" manifest:media-type="' + ODS_MIME + '"/>'
            '</manifest:manifest>')


def ods(path, rows, manifest=MANIFEST):
    with zipfile.ZipFile(path, "w") as zf:
        zf.writestr("mimetype", ODS_MIME, zipfile.ZIP_STORED)
        zf.writestr("META-INF/manifest.xml", manifest)
        write_chunks(zf, "content.xml",
                     [f'<office:document-content {ODS_NS}><office:body><office:spreadsheet>'
                      '<table:table table:name="S">'] + list(rows) +
                     ['</table:table></office:spreadsheet></office:body></office:document-content>'])


def long_texts(path, cells=200, size=(4 << 20) - 16):
    text = "y" * size
    row = ('<table:table-row><table:table-cell office:value-type="string"><text:p>' + text +
           '</text:p></table:table-cell></table:table-row>')
    ods(path, (row for _ in range(cells)))


def many_rels(path, sheets=10000, rels=400000):
    sheet_list = "".join(f'<sheet name="S{i}" sheetId="{i}" r:id="rId{i}"/>' for i in range(1, sheets + 1))
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as zf:
        zf.writestr("_rels/.rels", ROOT_RELS)
        zf.writestr("xl/workbook.xml", workbook(sheet_list))
        # Every sheet's relationship comes last, after many that point elsewhere.
        body = [rel(f"rX{i}", "worksheet", "worksheets/none.xml") for i in range(rels - sheets)]
        body += [rel(f"rId{i}", "worksheet", "worksheets/sheet1.xml" if i == 1 else f"worksheets/missing{i}.xml")
                 for i in range(1, sheets + 1)]
        zf.writestr("xl/_rels/workbook.xml.rels", f'<Relationships xmlns="{PKG}">' + "".join(body) + "</Relationships>")
        zf.writestr("xl/worksheets/sheet1.xml",
                    f'<worksheet xmlns="{MAIN}"><sheetData><row r="1"><c><v>1</v></c></row></sheetData></worksheet>')


def nested_ns(path, depth=300000):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as zf:
        zf.writestr("_rels/.rels", ROOT_RELS)
        zf.writestr("xl/workbook.xml", workbook('<sheet name="S" sheetId="1" r:id="rId1"/>'))
        zf.writestr("xl/_rels/workbook.xml.rels",
                    f'<Relationships xmlns="{PKG}">' + rel("rId1", "worksheet", "worksheets/sheet1.xml") + "</Relationships>")
        write_chunks(zf, "xl/worksheets/sheet1.xml",
                     [f'<x:worksheet xmlns:x="{MAIN}"><x:sheetData><x:row r="1"><x:c><x:v>1</x:v></x:c></x:row>'] +
                     [f'<x:e xmlns:p{i}="u">' for i in range(depth)] + ["</x:e>"] * depth +
                     ["</x:sheetData></x:worksheet>"])


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    bzip2_bomb(os.path.join(folder, "bzip2_bomb.xlsx"))
    long_texts(os.path.join(folder, "long_texts.ods"))
    many_rels(os.path.join(folder, "many_rels.xlsx"), rels=int(os.environ.get("RELS", "400000")))
    nested_ns(os.path.join(folder, "nested_ns.xlsx"))
    ods(os.path.join(folder, "manifest_doctype.ods"),
        ['<table:table-row><table:table-cell office:value-type="string"><text:p>a</text:p></table:table-cell></table:table-row>'],
        '<?xml version="1.0"?><!DOCTYPE manifest:manifest [<!ENTITY e "x">]>' + MANIFEST)
    ods(os.path.join(folder, "bad_date.ods"),
        ['<table:table-row><table:table-cell office:value-type="date" office:date-value="2021-02-31">'
         '<text:p>31/02/2021</text:p></table:table-cell></table:table-row>'])


if __name__ == "__main__":
    main()
