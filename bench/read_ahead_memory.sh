#!/bin/sh
# The read-ahead's memory cap over workbooks whose reading takes more than it: eight xlsx copies
# of 2,400,000 distinct shared strings (bench/make_big_books.py; some 300 MB each once read, more
# while being read), read by `cellgrain-cli all` with --no-read-ahead and with the default
# read-ahead. Prints both peaks of resident memory and checks that reading ahead adds less than
# 600 MB to the peak (the cap is 512 MB, reads under way counted), and that both runs give the
# same rows byte for byte.
#   bench/read_ahead_memory.sh CELLGRAIN_CLI [FOLDER]
# The books are written into FOLDER once (default: a temporary folder, removed at the end) and
# written again when one is missing.
set -eu
cli=$1
root=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d)
books=${2:-$scratch/books}
trap 'rm -rf "$scratch"' EXIT
status=0

[ -f "$books/book8.xlsx" ] || python3 "$root/bench/make_big_books.py" "$books" 8

# peak NAME ARGS...: the peak resident memory of one run in MB, its rows kept.
peak() {
    name=$1
    shift
    /usr/bin/time -o "$scratch/time.txt" -f "%M" "$cli" all "$@" "$books"/book*.xlsx \
        >"$scratch/$name.rows"
    awk '{ m = $1 / 1024 } END { printf "%.0f", m }' "$scratch/time.txt"
}

. "$(dirname "$0")/check.sh"

direct=$(peak direct --no-read-ahead)
ahead=$(peak ahead)
printf '%-26s %10.3f MB  (no target)\n' "peak, no read-ahead" "$direct"
printf '%-26s %10.3f MB  (no target)\n' "peak, read-ahead" "$ahead"
check "read-ahead memory added" "$((ahead - direct))" 600 MB
if ! cmp -s "$scratch/direct.rows" "$scratch/ahead.rows"; then
    echo "read-ahead: rows differ from those read at each turn MISSED"
    status=1
fi
exit $status
