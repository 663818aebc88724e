#!/bin/sh
# Times `cellgrain-cli sets` with hostile text sets against a set of one text, on a workbook of
# 20 cells of 32,000 characters: 5,000 texts that end in one another ("a", "aa", ... 5,000 a's)
# and a 16 MB list of random words (--texts-from). Prints each figure against its target (MISSED
# above it) and checks that each set gives the rows the one text "a" gives, byte for byte.
#   bench/text_sets.sh CELLGRAIN_CLI
set -eu
cli=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0

python3 - "$scratch/cells.xlsx" <<'PY'
import sys, zipfile
main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
pkg = "http://schemas.openxmlformats.org/package/2006/relationships"
rows = "".join(f'<row r="{k + 1}"><c r="A{k + 1}" t="inlineStr"><is><t>{k} {"a" * 32000}</t></is></c></row>'
               for k in range(20))
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("_rels/.rels", f'<Relationships xmlns="{pkg}"><Relationship Id="rId1" '
               f'Target="xl/workbook.xml" Type="{rel}/officeDocument"/></Relationships>')
    z.writestr("xl/workbook.xml", f'<workbook xmlns="{main}" xmlns:r="{rel}"><sheets>'
               '<sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>')
    z.writestr("xl/_rels/workbook.xml.rels", f'<Relationships xmlns="{pkg}"><Relationship '
               f'Id="rId1" Type="{rel}/worksheet" Target="worksheets/sheet1.xml"/></Relationships>')
    z.writestr("xl/worksheets/sheet1.xml", f'<worksheet xmlns="{main}"><sheetData>{rows}'
               '</sheetData></worksheet>')
PY
awk 'BEGIN { s = ""; for (k = 1; k <= 5000; k++) { s = s "a"; print s } }' >"$scratch/nested.txt"
# "a" and random words of 8 to 24 letters up to 16 MB.
awk 'BEGIN { srand(7); print "a"; n = 2
             while (1) { w = ""; m = 8 + int(rand() * 17)
                 for (j = 0; j < m; j++) w = w sprintf("%c", 97 + int(rand() * 26))
                 n += m + 1; if (n > 16000000) break; print w } }' >"$scratch/list.txt"

# run NAME ARGS...: the wall time in seconds and the peak memory in MB of one run, its rows kept.
run() {
    name=$1
    shift
    start=$(date +%s%N)
    /usr/bin/time -o "$scratch/time.txt" -f "%M" "$cli" sets "$@" "$scratch/cells.xlsx" \
        >"$scratch/$name.rows"
    end=$(date +%s%N)
    seconds=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", (b - a) / 1e9 }')
    mb=$(awk '{ m = $1 / 1024 } END { printf "%.0f", m }' "$scratch/time.txt")
}

. "$(dirname "$0")/check.sh"

same_rows() {
    if ! cmp -s "$scratch/one.rows" "$scratch/$1.rows"; then
        echo "$1: rows differ from those of the one text MISSED"
        status=1
    fi
}

run one --text a
printf '%-26s %10.3f s   (no target)\n' "sets, one text" "$seconds"
run nested --texts-from "$scratch/nested.txt"
check "sets, 5,000 nested texts" "$seconds" 1.5 s
same_rows nested
run list --texts-from "$scratch/list.txt"
check "sets, 16 MB text list" "$seconds" 6 s
check "16 MB text list memory" "$mb" 600 MB
same_rows list
exit $status
