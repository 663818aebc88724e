#!/bin/sh
# The memory a sheet as tall as a sheet can be costs: full_height.xlsx (make_speed_corpus
# --full-height: 1,048,576 rows by 20 columns, every cell filled, 20,971,520 cells, its strings
# shared) read by `all`, "containing", `sets`, `dump`, "without" and "between", each printed with
# its peak resident memory against 500 MB and its time, and by `block` and `location` against
# 250 MB; then the million-cell workbook's `all`
# against 40 MB. `all` must give one row a cell. A line above its target prints MISSED, and the
# script goes on to print every line and fails at the end.
#   bench/full_height.sh [BUILD_DIR] [CORPUS_DIR]
# The workbooks are written into CORPUS_DIR once (default: build/full-height-corpus; writing them
# takes a minute and 2.5 GB of memory).
set -eu
build=$(cd "${1:-build}" && pwd)
corpus=${2:-$build/full-height-corpus}
cli=$build/src/cellgrain-cli
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0

. "$(dirname "$0")/check.sh"

if [ ! -f "$corpus/full_height.xlsx" ] || [ ! -f "$corpus/million.xlsx" ]; then
    mkdir -p "$corpus"
    echo "writing the full-height workbook into $corpus"
    "$build/bench/make_speed_corpus" "$corpus" 0 --full-height
fi

# run NAME LIMIT_MB WORKBOOK ARGS...: one run of the companion, its rows counted; prints its peak
# memory against LIMIT_MB and its time.
run() {
    name=$1 limit=$2 book=$3
    shift 3
    /usr/bin/time -o "$scratch/time.txt" -f "%M %e" "$cli" "$@" --no-progress "$book" \
        >"$scratch/rows.txt" || { echo "$name: the run failed MISSED"; status=1; }
    # A run ended by a signal has time say so on a line before its figures.
    check "$name" "$(awk 'END { printf "%.0f", $1 / 1024 }' "$scratch/time.txt")" "$limit" MB
    printf '%-26s %10.3f s   (no target)\n' "$name, time" \
        "$(awk 'END { print $2 }' "$scratch/time.txt")"
}

tall=$corpus/full_height.xlsx
run "full height: all" 500 "$tall" all
rows=$(wc -l <"$scratch/rows.txt")
if [ "$rows" -ne 20971520 ]; then
    echo "full height: all gave $rows rows, not 20971520 MISSED"
    status=1
fi
run "full height: containing" 500 "$tall" containing alpha
run "full height: sets" 500 "$tall" sets --text alpha --text K-1
run "full height: dump" 500 "$tall" dump
run "full height: without" 500 "$tall" without zzz
run "full height: between" 500 "$tall" between a e
# The same without the duplicate test, whose texts (for "without" 5.6 million distinct texts of
# 56 million characters, for "between" 3.2 million pieces of 222 million) the rows' rule keeps
# whatever the reading does: what the walk and the search themselves hold.
run "full height: without, kept" 500 "$tall" without zzz --keep-duplicates
run "full height: between, kept" 500 "$tall" between a e --keep-duplicates
# `block` and `location` keep only the cells they look at: what they hold is the file (156 MB,
# read whole), the shared strings and the libraries, where the sheet's cells would add 336 MB.
run "full height: block" 250 "$tall" block A1 C3 Sheet1
if [ "$(wc -l <"$scratch/rows.txt")" -ne 1 ]; then
    echo "full height: block gave no row MISSED"
    status=1
fi
run "full height: location" 250 "$tall" location "A1, C2, T1048576"
if [ "$(wc -l <"$scratch/rows.txt")" -ne 3 ]; then
    echo "full height: location gave $(wc -l <"$scratch/rows.txt") rows, not 3 MISSED"
    status=1
fi
run "million: all" 40 "$corpus/million.xlsx" all
exit $status
