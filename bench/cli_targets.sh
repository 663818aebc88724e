#!/bin/bash
# Hostile save targets, names and folders for the companion: times each case and its peak memory
# and says whether what must survive did (the workbook read, a pipe or device given as the target),
# how many lines one failure took on standard error and the exit status.
#   bench/cli_targets.sh build/src/cellgrain-cli [CELLS]
set -u
cli=$(realpath "${1:?cellgrain-cli path}")
cells=${2:-400000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

# A workbook of CELLS numbers in one column, with the zip module of the standard library.
python3 - "$cells" <<'PY'
import sys, zipfile
n = int(sys.argv[1])
ns = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
pkg = "http://schemas.openxmlformats.org/package/2006/relationships"
def package(path, sheet_name, sheet_xml):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="xml" ContentType="application/xml"/><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/></Types>')
        z.writestr("_rels/.rels", f'<Relationships xmlns="{pkg}"><Relationship Id="rId1" Type="{rel}/officeDocument" Target="xl/workbook.xml"/></Relationships>')
        z.writestr("xl/workbook.xml", f'<workbook {ns} xmlns:r="{rel}"><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>')
        target = sheet_name[3:].replace("\n", "&#10;").replace("\r", "&#13;")
        z.writestr("xl/_rels/workbook.xml.rels", f'<Relationships xmlns="{pkg}"><Relationship Id="rId1" Type="{rel}/worksheet" Target="{target}"/></Relationships>')
        z.writestr(sheet_name, sheet_xml)
rows = "".join(f'<row r="{i}"><c r="A{i}"><v>{i}</v></c></row>' for i in range(1, n + 1))
package("big.xlsx", "xl/worksheets/sheet1.xml", f"<worksheet {ns}><sheetData>{rows}</sheetData></worksheet>")
package("forged.xlsx", "xl/worksheets/s\ncellgrain-cli: /etc/shadow: forged line\r.xml", "<worksheet><sheetData><row><c")
PY
mkdir -p tree/sub && cp big.xlsx tree/sub/in.xlsx
ln -s /usr tree/away        # a folder far out of the tree
ln -s .. tree/sub/up        # a loop inside it
ln -s big.xlsx link.txt
mkfifo pipe.txt
name=$'missing\ncellgrain-cli: x: forged\e[2K\r.xlsx'
dev=none
if [ "$(id -u)" = 0 ] && mknod nulldev c 1 3 2>/dev/null; then dev=nulldev; fi

run() {  # label, then the arguments
    local label=$1
    shift
    local sum
    sum=$(md5sum big.xlsx | cut -c1-8)
    /usr/bin/time -f '%e %M' -o time.txt "$cli" "$@" >out.txt 2>err.txt
    local status=$?
    read -r seconds kb < <(tail -n 1 time.txt)  # after "Command exited with non-zero status"
    printf '%-34s %6.2f s %7.1f MB  exit %d  err lines %d  input %s  pipe %s  dev %s\n' "$label" \
        "$seconds" "$(echo "$kb / 1024" | bc -l)" "$status" "$(wc -l <err.txt)" \
        "$([ "$(md5sum big.xlsx | cut -c1-8)" = "$sum" ] && echo kept || echo REPLACED)" \
        "$([ -p pipe.txt ] && echo kept || echo REPLACED)" \
        "$([ "$dev" = none ] && echo - || { [ -c "$dev" ] && echo kept || echo REPLACED; })"
}

run "target is the input" all --save-text big.xlsx --force big.xlsx
cp tree/sub/in.xlsx big.xlsx
run "target links to the input" all --save-csv link.txt --force big.xlsx
cp tree/sub/in.xlsx big.xlsx
run "target is a pipe (--force)" all --save-text pipe.txt --force big.xlsx
[ -p pipe.txt ] || { rm -f pipe.txt && mkfifo pipe.txt; }
if [ "$dev" != none ]; then
    run "target is a device (--force)" all --save-text "$dev" --force big.xlsx
    [ -c "$dev" ] || { rm -f "$dev" && mknod "$dev" c 1 3; }
fi
run "part name with a line feed" all forged.xlsx
run "file name with a line feed" all "$name"
run "folder with a link out of it" all --keep-duplicates tree
run "empty TEXT" containing "" big.xlsx
