#!/bin/bash
# A thousand-file run: builds a folder of 1,000 workbooks of every format with bad files of every
# kind among them (bench/make_thousand.py, plus pipes and unreadable files), runs
# `cellgrain-cli all` over all of them as a shell glob gives them, and checks that the run
# completes, reports each bad file exactly once, extracts exactly what a control run over the
# good files alone extracts, and stays under 1 GB. Prints the figures.
#   bench/thousand_files.sh build/src/cellgrain-cli [WORK_FOLDER]
set -u
cli=$(realpath "${1:?cellgrain-cli path}")
work=${2:-$(mktemp -d)}
root=$(cd "$(dirname "$0")/.." && pwd)
corpus=$root/tests/data/corpus/calamine
status=0
fail() {
    echo "FAILED: $*"
    status=1
}

rm -rf "$work/files" && mkdir -p "$work"
# Which corpus files open today decides which are good.
: >"$work/corpus_good.txt"
: >"$work/corpus_bad.txt"
for f in "$corpus"/*.xls* "$corpus"/*.ods; do
    if timeout 30 "$cli" dump "$f" >/dev/null 2>&1; then
        echo "$f" >>"$work/corpus_good.txt"
    else
        echo "$f" >>"$work/corpus_bad.txt"
    fi
done
specials=12
python3 "$root/bench/make_thousand.py" "$work" "$work/corpus_good.txt" "$work/corpus_bad.txt" \
    "$specials" >/dev/null || exit 1
files=$work/files
# Pipes (a glob gives them like files), text files no one may read (root still can, so they
# are not workbooks either), and a file root cannot read: the process's own memory at offset 0.
for i in $(seq 0 7); do
    mkfifo "$files/pipe$i.xlsx" && echo "pipe$i.xlsx" >>"$work/bad.txt"
done
for i in $(seq 0 2); do
    echo "private text" >"$files/unreadable$i.xlsx" && chmod 000 "$files/unreadable$i.xlsx"
    echo "unreadable$i.xlsx" >>"$work/bad.txt"
done
ln -s /proc/self/mem "$files/memory.xlsx" && echo "memory.xlsx" >>"$work/bad.txt"

total=$(find "$files" -mindepth 1 -maxdepth 1 | wc -l)
bad=$(grep -c . "$work/bad.txt")
[ "$total" -eq 1000 ] || fail "the folder holds $total files, not 1000"

# The run over everything, as `dir/*` gives it.
start=$(date +%s.%N)
/usr/bin/time -v -o "$work/time.txt" timeout 600 "$cli" all --jsonl "$files"/* \
    >"$work/rows.jsonl" 2>"$work/errors.txt"
code=$?
end=$(date +%s.%N)
[ "$code" -eq 1 ] || fail "exit status $code, expected 1 (some files failed)"

# The control run: the good files only.
(cd "$files" && xargs -d '\n' timeout 600 "$cli" all --jsonl <"$work/good.txt") \
    >"$work/control.jsonl" 2>"$work/control_errors.txt" || fail "the control run failed"

reports=$(grep -c '^cellgrain-cli: ' "$work/errors.txt")
others=$(grep -vc '^cellgrain-cli: ' "$work/errors.txt")
# Each bad file reported once, no good file reported.
while read -r name; do
    n=$(grep -cF "$files/$name: " "$work/errors.txt")
    [ "$n" -eq 1 ] || fail "$name reported $n times"
done <"$work/bad.txt"
while read -r name; do
    grep -qF "$files/$name: " "$work/errors.txt" && fail "good file $name reported"
done <"$work/good.txt"
[ "$reports" -eq "$bad" ] || fail "$reports reports for $bad bad files"
[ "$others" -eq 0 ] || fail "$others lines of standard error that are not one-line reports"

rows=$(wc -l <"$work/rows.jsonl")
controlRows=$(wc -l <"$work/control.jsonl")
# The control run gives the files as relative names; compare the rows without their file.
strip() { sed 's/^{"file":"[^"]*",//' "$1" | sort; }
if ! cmp -s <(strip "$work/rows.jsonl") <(strip "$work/control.jsonl"); then
    fail "the rows differ from the control run's ($rows against $controlRows)"
fi
peak=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt")
seconds=$(echo "$end - $start" | bc)
[ "$peak" -lt $((1024 * 1024)) ] || fail "peak memory ${peak} kB is over 1 GB"

chmod 644 "$files"/unreadable*.xlsx 2>/dev/null
printf 'files %s, bad files %s, reports %s, rows %s (control %s), time %.1f s, peak memory %.0f MB\n' \
    "$total" "$bad" "$reports" "$rows" "$controlRows" "$seconds" "$((peak / 1024))"
[ "$status" -eq 0 ] && echo ok
exit "$status"
