#!/bin/bash
# Speed against the floor: times the least any reader must do (inflate the parts that hold the
# cells with libdeflate and count them) and `cellgrain-cli all` on the same deterministic corpus,
# in one run, and prints times, ratios, cells per second and peak memory; then `all` over xls, xlsb
# and ods copies of the corpus's first books against the same xlsx books, and every other command
# against `all` on those xlsx books, and the runs that read one sheet of three (`block`, `--sheet`)
# or stop at the first (`containing -l`, `sets -l`) against `all` over the 50 books. Each figure is the best of RUNS runs (default 3), the commands
# compared with each other taking turns within each run, so that a busy machine weighs on both; a
# ratio above its target prints MISSED, and the script goes on to print every line and fails at the
# end.
#   bench/speed.sh [BUILD_DIR] [CORPUS_DIR]
# The copies are written once into CORPUS_DIR/copies/ (the xls and ods ones by LibreOffice, the
# xlsb ones by make_xlsb) and written again when one is missing; when they are written the script
# checks that `all` gives the same rows over each copy as over its original. SAMPLE=N sets how many
# books are copied (default 20).
set -eu
build=$(cd "${1:-build}" && pwd)
corpus=${2:-$build/speed-corpus}
runs=${RUNS:-3}
sample=${SAMPLE:-20}
cli=$build/src/cellgrain-cli
bench=$build/bench
scratch=$build/speed-scratch
status=0
mkdir -p "$scratch"
trap 'rm -rf "$scratch"' EXIT

if [ ! -f "$corpus/million.xlsx" ]; then
    mkdir -p "$corpus"
    echo "writing the speed corpus into $corpus"
    "$bench/make_speed_corpus" "$corpus"
fi
mapfile -t books < <(ls "$corpus"/books/book_*.xlsx)
sampled=("${books[@]:0:$sample}")

# time_once NAME COMMAND...: one run; keeps the least wall time in best[NAME], the least CPU
# time (user and system, of every thread) in cpu[NAME] and the largest peak resident memory in
# peak[NAME] (megabytes). Timed by bench/timed.cpp, to the microsecond: GNU time's hundredths
# move the CPU time of a fifth of a second by a tenth. Each run's CPU time is kept too, in turn, in
# cpus[NAME].
declare -A best cpu cpus peak
time_once() {
    local name=$1 s user system kb used
    shift
    "$bench/timed" "$scratch/time.txt" "$@" >/dev/null
    read -r s user system kb <"$scratch/time.txt"
    used=$(awk -v u="$user" -v y="$system" 'BEGIN { printf "%.3f", u + y }')
    best[$name]=$(awk -v a="${best[$name]:-$s}" -v b="$s" 'BEGIN { print (b < a ? b : a) }')
    cpu[$name]=$(awk -v a="${cpu[$name]:-$used}" -v b="$used" 'BEGIN { print (b < a ? b : a) }')
    cpus[$name]="${cpus[$name]:-}${cpus[$name]:+ }$used"
    peak[$name]=$(awk -v a="${peak[$name]:-0}" -v b="$kb" \
        'BEGIN { m = b / 1024; print (m > a ? m : a) }')
}

# measure NAME COMMAND...: the best of RUNS runs of one command.
measure() {
    local i
    unset "best[$1]" "cpu[$1]" "cpus[$1]" "peak[$1]"
    for ((i = 0; i < runs; i++)); do time_once "$@"; done
}

# measure_turns NAME...: the best of RUNS runs of each command held in the array NAME, the
# commands taking turns within each run.
measure_turns() {
    local i name
    for name in "$@"; do unset "best[$name]" "cpu[$name]" "cpus[$name]" "peak[$name]"; done
    for ((i = 0; i < runs; i++)); do
        for name in "$@"; do
            local -n command=$name
            time_once "$name" "${command[@]}"
            unset -n command
        done
    done
}

# line LABEL NAME CELLS [CHECK...]: prints the figures of NAME, where each CHECK is
# "WHAT SECONDS TARGET": its time against SECONDS, MISSED when the ratio is above TARGET ("-" for
# no target); "memory - LIMIT" checks that the peak memory stays below LIMIT megabytes.
line() {
    local label=$1 name=$2 cells=$3
    shift 3
    awk -v label="$label" -v s="${best[$name]}" -v mb="${peak[$name]}" -v cells="$cells" \
        -v checks="$*" 'BEGIN {
        printf "%-32s %7.3f s  %6.2f M cells/s  %6.0f MB", label, s, cells / s / 1e6, mb
        n = split(checks, c, " ")
        ok = 1
        judged = 0
        for (i = 1; i + 2 <= n; i += 3) {
            if (c[i] == "memory") {
                printf "  (target < %d MB)", c[i + 2]
                if (mb >= c[i + 2]) ok = 0
                judged = 1
                continue
            }
            ratio = s / c[i + 1]
            printf "  %5.2fx %s", ratio, c[i]
            if (c[i + 2] == "-") continue
            printf " (target %gx)", c[i + 2]
            if (ratio > c[i + 2]) ok = 0
            judged = 1
        }
        if (judged) printf "  %s", ok ? "ok" : "MISSED"
        printf "\n"
        exit ok ? 0 : 1
    }' || status=1
}

# floor_line LABEL NAME CELLS: the floor's own figures.
floor_line() {
    printf '%-32s %7.3f s  %6.2f M cells/s  %6.0f MB\n' "$1" "${best[$2]}" \
        "$(awk -v c="$3" -v s="${best[$2]}" 'BEGIN { print c / s / 1e6 }')" "${peak[$2]}"
}

cells_of() { "$bench/floor" "$@" | awk '$1 == "cells" { print $2 }'; }

cells=$(cells_of "${books[@]}")
million=$(cells_of "$corpus/million.xlsx")
echo "corpus: ${#books[@]} workbooks, $cells cells; million.xlsx: $million cells"
echo "machine: $(nproc) cores, load average $(cut -d ' ' -f 1-3 /proc/loadavg)"

# The floor and `all` take turns, so that a busy spell of the machine weighs on both.
# shellcheck disable=SC2034
{
    floor=("$bench/floor" "${books[@]}")
    all=("$cli" all "${books[@]}")
    all1=("$cli" all --no-read-ahead "${books[@]}")
}
measure_turns floor all all1
floor_line "floor" floor "$cells"
line "cellgrain-cli all, one thread" all1 "$cells" "floor ${best[floor]} 3"
line "cellgrain-cli all" all "$cells" "floor ${best[floor]} 2"
# The CPU time of every thread against the floor's, which runs on one: what the reading costs,
# whatever the cores share of it. Judged by the median of the turns' ratios, each of two runs
# made one after the other: on a shared machine the least of a short run's times swings by a
# fifth from one set of runs to the next, and a turn's two runs meet the same spell of it.
awk -v a="${cpu[all]}" -v f="${cpu[floor]}" -v as="${cpus[all]}" -v fs="${cpus[floor]}" 'BEGIN {
    n = split(as, x, " ")
    split(fs, y, " ")
    for (i = 1; i <= n; i++) r[i] = x[i] / y[i]
    # An insertion sort of the n ratios.
    for (i = 2; i <= n; i++) {
        v = r[i]
        for (j = i - 1; j >= 1 && r[j] > v; j--) r[j + 1] = r[j]
        r[j + 1] = v
    }
    m = n % 2 ? r[(n + 1) / 2] : (r[n / 2] + r[n / 2 + 1]) / 2
    missed = (m > 2.5)
    printf "%-32s %7.3f s  floor %.3f s  %5.2fx floor, %.2fx in the median turn (target 2.5x)  %s\n", \
        "cellgrain-cli all, CPU time", a, f, a / f, m, (missed ? "MISSED" : "ok")
    exit missed }' || status=1
# The same on one thread, without a target: what the second thread's own cost on this machine is.
awk -v a="${cpu[all1]}" -v f="${cpu[floor]}" 'BEGIN {
    printf "%-32s %7.3f s  floor %.3f s  %5.2fx floor\n", "cellgrain-cli all, 1 thread, CPU", \
        a, f, a / f }'

measure floor_million "$bench/floor" "$corpus/million.xlsx"
floor_line "floor, million" floor_million "$million"
measure all_million "$cli" all "$corpus/million.xlsx"
line "cellgrain-cli all, million" all_million "$million" "floor ${best[floor_million]} 3" \
    "memory - 150"

# ---- The same books as xls, xlsb and ods ----

copies=$corpus/copies
formats=()
# copies_of FORMAT: the copies of the sampled books in FORMAT, in their order.
copies_of() {
    local book
    for book in "${sampled[@]}"; do
        book=${book##*/}
        echo "$copies/$1/${book%.xlsx}.$1"
    done
}
# same_rows FORMAT: says whether `all` gives the same rows over the copies as over the originals.
same_rows() {
    local rows
    "$cli" all "${sampled[@]}" >"$scratch/rows.xlsx" 2>&1 || true
    mapfile -t copy < <(copies_of "$1")
    "$cli" all "${copy[@]}" >"$scratch/rows.$1" 2>&1 || true
    rows=$(wc -l <"$scratch/rows.xlsx")
    if cmp -s "$scratch/rows.xlsx" "$scratch/rows.$1"; then
        echo "$1 copies: the same $rows rows as the xlsx books"
    else
        echo "$1 copies: rows DIFFER from the xlsx books ($rows rows there," \
            "$(wc -l <"$scratch/rows.$1") here); the first differences:"
        diff "$scratch/rows.xlsx" "$scratch/rows.$1" | head -n 12 || true
        status=1
    fi
}
# missing FORMAT: the sampled books whose copy in FORMAT is missing.
missing() {
    local book
    for book in "${sampled[@]}"; do
        local name=${book##*/}
        [ -f "$copies/$1/${name%.xlsx}.$1" ] || echo "$book"
    done
}

mkdir -p "$copies/xlsb"
mapfile -t todo < <(missing xlsb)
if [ ${#todo[@]} -gt 0 ]; then
    echo "writing ${#todo[@]} xlsb copies into $copies/xlsb"
    if "$bench/make_xlsb" "$copies/xlsb" "${todo[@]}"; then
        same_rows xlsb
        formats+=(xlsb)
    else
        echo "no xlsb copies: make_xlsb failed"
        status=1
    fi
else
    formats+=(xlsb)
fi

# SOFFICE names LibreOffice's program when it is not found on the PATH (empty: do without it).
soffice=${SOFFICE-$(command -v soffice || command -v libreoffice || true)}
for format in xls ods; do
    mapfile -t todo < <(missing $format)
    if [ ${#todo[@]} -gt 0 ]; then
        if [ -z "$soffice" ]; then
            echo "no $format copies: LibreOffice writes them, and soffice is not installed" \
                "(Debian: apt-get install libreoffice-calc-nogui)"
            continue
        fi
        echo "writing ${#todo[@]} $format copies into $copies/$format with LibreOffice"
        mkdir -p "$copies/$format"
        # A profile of its own, so that a LibreOffice already running elsewhere is left alone; the
        # copies are written aside and moved in whole, so that a stopped run leaves none half
        # written.
        mkdir -p "$scratch/$format"
        if "$soffice" -env:UserInstallation="file://$scratch/libreoffice" --headless \
            --convert-to $format --outdir "$scratch/$format" "${todo[@]}" \
            >"$scratch/soffice.log" 2>&1; then
            find "$scratch/$format" -name "*.$format" -exec mv -t "$copies/$format" {} +
        else
            echo "LibreOffice failed to write the $format copies:"
            cat "$scratch/soffice.log"
        fi
        mapfile -t todo < <(missing $format)
        if [ ${#todo[@]} -gt 0 ]; then
            echo "no $format copies: LibreOffice left ${#todo[@]} of them unwritten"
            status=1
            continue
        fi
        same_rows $format
    fi
    formats+=("$format")
done

sampled_cells=$(cells_of "${sampled[@]}")
echo "copies: the first ${#sampled[@]} books, $sampled_cells cells, as ${formats[*]:-nothing}"
measure floor_sample "$bench/floor" "${sampled[@]}"
floor_line "floor, xlsx" floor_sample "$sampled_cells"
# Each copy's own floor: for ods the table cells of content.xml (empty and repeated ones too), for
# xlsb the cell records of the inflated sheet parts, for xls those of the workbook stream.
for format in "${formats[@]}"; do
    mapfile -t copy < <(copies_of "$format")
    measure "floor_$format" "$bench/floor" "${copy[@]}"
    counted=$(cells_of "${copy[@]}")
    if [ "$format" = ods ]; then counted="$counted table"; fi
    floor_line "floor, $format ($counted cells)" "floor_$format" "$sampled_cells"
done
all_xlsx=("$cli" all "${sampled[@]}")
turns=(all_xlsx)
for format in "${formats[@]}"; do
    mapfile -t "all_$format" < <(copies_of "$format")
    declare -n command="all_$format"
    command=("$cli" all "${command[@]}")
    unset -n command
    turns+=("all_$format")
done
measure_turns "${turns[@]}"
line "cellgrain-cli all, xlsx" all_xlsx "$sampled_cells" "floor ${best[floor_sample]} 2"
xlsx=${best[all_xlsx]}
for format in "${formats[@]}"; do
    case $format in
        ods) line "cellgrain-cli all, ods" all_ods "$sampled_cells" \
            "floor ${best[floor_ods]} 3" "xlsx $xlsx 2" ;;
        *) line "cellgrain-cli all, $format" "all_$format" "$sampled_cells" \
            "floor ${best[floor_$format]} -" "xlsx $xlsx 1" ;;
    esac
done

# ---- Every command against `all` on the same xlsx books ----
# The corpus's texts are words of the spelling alphabet, "word word number" and codes "K-12345";
# its sheets are Sheet1 to Sheet3 of 2,000 rows by 8 columns (A to H). measure_turns reads the
# arrays by name.
# shellcheck disable=SC2034
{
    containing=("$cli" containing alpha "${sampled[@]}")
    without=("$cli" without alpha "${sampled[@]}")
    between=("$cli" between "alpha " " " "${sampled[@]}")
    sets=("$cli" sets --text alpha --text tango --text K-1 "${sampled[@]}")
    location=("$cli" location "A1, C2, H100, B2000" "${sampled[@]}")
    block=("$cli" block A1 H200 Sheet2 "${sampled[@]}")
}
measure_turns all_xlsx containing without between sets location block
all_time=${best[all_xlsx]}
line "cellgrain-cli all, commands' run" all_xlsx "$sampled_cells"
for name in containing without between sets; do
    line "cellgrain-cli $name" $name "$sampled_cells" "all $all_time 1.5"
done
for name in location block; do
    line "cellgrain-cli $name" $name "$sampled_cells" "all $all_time -"
done

# Only the sheets a run asks for are read: `block` on one sheet of each of the 50 workbooks,
# `all --sheet` keeping one sheet of three, and `containing -l` and `sets -l` of words that every
# book's first sheet holds (its sheets are read as the search reaches them, and it stops at the
# first match),
# against `all` over the same workbooks.
# shellcheck disable=SC2034
{
    all_books=("$cli" all "${books[@]}")
    block_one_sheet=("$cli" block A1 H200 Sheet2 "${books[@]}")
    sheet_one_of_three=("$cli" all --sheet Sheet2 "${books[@]}")
    listed_at_first_sheet=("$cli" containing -l alpha "${books[@]}")
    set_listed_at_first_sheet=("$cli" sets -l --text alpha --text tango "${books[@]}")
}
measure_turns all_books block_one_sheet sheet_one_of_three listed_at_first_sheet \
    set_listed_at_first_sheet
line "cellgrain-cli all, 50 books" all_books "$cells"
line "cellgrain-cli block, one sheet" block_one_sheet "$cells" "all ${best[all_books]} 0.5"
line "cellgrain-cli all --sheet, 1 of 3" sheet_one_of_three "$cells" "all ${best[all_books]} 0.5"
line "cellgrain-cli containing -l" listed_at_first_sheet "$cells" "all ${best[all_books]} 0.5"
line "cellgrain-cli sets -l" set_listed_at_first_sheet "$cells" "all ${best[all_books]} 0.5"

# A set of 10,000 texts against a set of one, both matched in one pass over each cell: "alpha"
# and 9,999 made-up lowercase words of 3 to 9 letters, which share their starts with the corpus's
# words as often as chance makes them.
awk 'BEGIN { srand(20261208); print "alpha"
             for (i = 1; i < 10000; i++) { w = ""; n = 3 + int(rand() * 7)
                 for (j = 0; j < n; j++) w = w sprintf("%c", 97 + int(rand() * 26)); print w } }' \
    >"$scratch/texts.txt"
# shellcheck disable=SC2034
{
    set_of_one=("$cli" sets --text alpha "${sampled[@]}")
    set_of_10000=("$cli" sets --texts-from "$scratch/texts.txt" "${sampled[@]}")
}
measure_turns set_of_one set_of_10000
line "cellgrain-cli sets, one text" set_of_one "$sampled_cells"
line "cellgrain-cli sets, 10,000 texts" set_of_10000 "$sampled_cells" \
    "one-text ${best[set_of_one]} 2"

# The window's handler over the same corpus against the command line, when it is built.
if [ -x "$bench/bench_window_handler" ]; then
    QT_QPA_PLATFORM=offscreen "$bench/bench_window_handler" "$corpus/books" 2>/dev/null |
        awk '{ print } $1 ~ /_ratio$/ && $2 > 1.3 { bad = 1; print $1 " MISSED (target 1.3)" }
             END { exit bad }' || status=1
fi
exit $status
