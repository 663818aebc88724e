#!/bin/sh
# Speed against the floor: times the least any reader must do (inflate the sheet and shared-string
# parts with libdeflate and count the cells) and `cellgrain-cli all` on the same deterministic
# corpus, in one run, and prints times, ratios, cells per second and peak memory. Each figure is
# the best of RUNS runs (default 3); a ratio above its target prints MISSED and fails the script.
#   bench/speed.sh [BUILD_DIR] [CORPUS_DIR]
set -eu
build=$(cd "${1:-build}" && pwd)
corpus=${2:-$build/speed-corpus}
runs=${RUNS:-3}
cli=$build/src/cellgrain-cli
bench=$build/bench
status=0

if [ ! -f "$corpus/million.xlsx" ]; then
    mkdir -p "$corpus"
    echo "writing the speed corpus into $corpus"
    "$bench/make_speed_corpus" "$corpus"
fi
books=$(ls "$corpus"/books/book_*.xlsx)

# measure NAME COMMAND...: sets seconds (best wall time) and megabytes (peak resident memory).
measure() {
    name=$1
    shift
    seconds=
    megabytes=0
    i=0
    while [ "$i" -lt "$runs" ]; do
        start=$(date +%s%N)
        /usr/bin/time -o "$build/speed-time.txt" -f "%M" "$@" >/dev/null
        end=$(date +%s%N)
        s=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", (b - a) / 1e9 }')
        kb=$(tail -n 1 "$build/speed-time.txt")
        seconds=$(awk -v a="${seconds:-$s}" -v b="$s" 'BEGIN { print (b < a ? b : a) }')
        megabytes=$(awk -v a="$megabytes" -v b="$kb" 'BEGIN { m = b / 1024; print (m > a ? m : a) }')
        i=$((i + 1))
    done
}

# report NAME CELLS FLOOR_SECONDS TARGET_RATIO [MEMORY_LIMIT_MB]
report() {
    awk -v name="$1" -v s="$seconds" -v mb="$megabytes" -v cells="$2" -v floor="$3" \
        -v target="$4" -v limit="${5:-0}" 'BEGIN {
        ratio = s / floor
        ok = ratio <= target && (limit == 0 || mb < limit)
        printf "%-30s %7.3f s  %6.2f M cells/s  %6.0f MB  %5.2fx floor (target %gx", name, s,
               cells / s / 1e6, mb, ratio, target
        if (limit > 0) printf ", < %d MB", limit
        printf ")  %s\n", ok ? "ok" : "MISSED"
        exit ok ? 0 : 1
    }' || status=1
}

cells=$("$bench/floor" $books | awk '$1 == "cells" { print $2 }')
million=$("$bench/floor" "$corpus/million.xlsx" | awk '$1 == "cells" { print $2 }')
echo "corpus: $(echo "$books" | wc -l) workbooks, $cells cells; million.xlsx: $million cells"

# shellcheck disable=SC2086
measure floor "$bench/floor" $books
floor=$seconds
printf '%-30s %7.3f s  %6.2f M cells/s  %6.0f MB\n' "floor" "$floor" \
    "$(awk -v c="$cells" -v s="$floor" 'BEGIN { print c / s / 1e6 }')" "$megabytes"

if "$cli" --help 2>&1 | grep -q -- '--no-read-ahead'; then
    # shellcheck disable=SC2086
    measure all "$cli" all --no-read-ahead $books
    report "cellgrain-cli all, one thread" "$cells" "$floor" 3
fi
# shellcheck disable=SC2086
measure all "$cli" all $books
report "cellgrain-cli all" "$cells" "$floor" 2

measure floor "$bench/floor" "$corpus/million.xlsx"
floor=$seconds
printf '%-30s %7.3f s  %6.2f M cells/s  %6.0f MB\n' "floor, million" "$floor" \
    "$(awk -v c="$million" -v s="$floor" 'BEGIN { print c / s / 1e6 }')" "$megabytes"
measure all "$cli" all "$corpus/million.xlsx"
report "cellgrain-cli all, million" "$million" "$floor" 3 150

# The window's handler over the same corpus against the command line, when it is built.
if [ -x "$bench/bench_window_handler" ]; then
    QT_QPA_PLATFORM=offscreen "$bench/bench_window_handler" "$corpus/books" 2>/dev/null |
        awk '{ print } $1 == "window_handler_ratio" && $2 > 1.3 { bad = 1; print "window handler ratio MISSED (target 1.3)" }
             END { exit bad }' || status=1
fi
rm -f "$build/speed-time.txt"
exit $status
