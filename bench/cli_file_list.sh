#!/bin/bash
# The companion's file lists and folder defaults, timed with /usr/bin/time (wall time, peak
# memory): a folder of small xlsx and ods workbooks walked with the default extensions and with
# --ext 'xl*', a long list through --files-from against the same paths as arguments through
# xargs, and hostile lists (a line that never ends, millions of empty lines).
#   bench/cli_file_list.sh build/src/cellgrain-cli [WORK_FOLDER] [COUNT]
set -u
cli=$(realpath "${1:?cellgrain-cli path}")
work=${2:-$(mktemp -d)}
count=${3:-1000}
mkdir -p "$work/tree"
python3 - "$work/tree" "$count" <<'PY'
import os, sys, zipfile
folder, count = sys.argv[1], int(sys.argv[2])
NS = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
def xlsx(path, text):
    with zipfile.ZipFile(path, "w") as z:
        z.writestr("[Content_Types].xml", '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/><Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/></Types>')
        z.writestr("_rels/.rels", f'<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="{R}/officeDocument" Target="xl/workbook.xml"/></Relationships>')
        z.writestr("xl/workbook.xml", f'<workbook {NS} xmlns:r="{R}"><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>')
        z.writestr("xl/_rels/workbook.xml.rels", f'<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="{R}/worksheet" Target="worksheets/sheet1.xml"/></Relationships>')
        z.writestr("xl/worksheets/sheet1.xml", f'<worksheet {NS}><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>{text}</t></is></c></row></sheetData></worksheet>')
def ods(path, text):
    with zipfile.ZipFile(path, "w") as z:
        z.writestr("mimetype", "application/vnd.oasis.opendocument.spreadsheet", compress_type=zipfile.ZIP_STORED)
        z.writestr("content.xml", '<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"><office:body><office:spreadsheet><table:table table:name="S"><table:table-row><table:table-cell office:value-type="string"><text:p>' + text + '</text:p></table:table-cell></table:table-row></table:table></office:spreadsheet></office:body></office:document-content>')
for i in range(count):
    sub = os.path.join(folder, f"d{i % 10}")
    os.makedirs(sub, exist_ok=True)
    xlsx(os.path.join(sub, f"x{i}.xlsx"), f"x{i}")
    ods(os.path.join(sub, f"o{i}.ods"), f"o{i}")
PY
measure() {
    local label=$1
    shift
    /usr/bin/time -f "%e s %M KB" -o "$work/time" "$@" >"$work/out" 2>"$work/err"
    printf '%-44s %s, %s rows, %s failure lines\n' "$label" "$(cat "$work/time")" \
        "$(wc -l <"$work/out")" "$(grep -c . "$work/err")"
}
measure "folder, --ext 'xl*' (the old default)" "$cli" all --ext 'xl*' --no-progress "$work/tree"
measure "folder, default extensions" "$cli" all --no-progress "$work/tree"
find "$work/tree" -type f -print0 >"$work/list0"
# The list fifty times over: each workbook is read fifty times.
for _ in $(seq 50); do cat "$work/list0"; done >"$work/list50"
measure "$((count * 100)) paths as arguments (xargs -0)" \
    sh -c "xargs -0 '$cli' all --keep-duplicates --no-progress <'$work/list50'"
measure "$((count * 100)) paths, --files-from - --null-input" \
    sh -c "'$cli' all --keep-duplicates --no-progress --files-from - --null-input <'$work/list50'"
measure "200 MB list without a line end" \
    sh -c "head -c 200000000 /dev/zero | tr '\\0' x | '$cli' all --files-from -"
measure "20 M empty lines" sh -c "yes '' | head -n 20000000 | '$cli' all --files-from -"
