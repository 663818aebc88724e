#!/bin/sh
# Runs the benchmarks built in BUILD_DIR (default: the folder of this build's bench_results) and
# prints each figure with its target and the ratio figure/target; a ratio above 1 misses it.
#   bench/run.sh [BUILD_DIR]
set -eu
dir=${1:-.}
status=0

. "$(dirname "$0")/check.sh"

out=$("$dir/bench_results")
value() { printf '%s\n' "$out" | awk -v key="$1" '$1 == key { print $2 }'; }

echo "bench_results: $(value results_rows) rows kept of 1000000 results added"
check "results append" "$(value results_append_seconds)" 2 s
check "results peak memory" "$(value results_peak_mb)" 400 MB
printf '%-26s %10.3f s   (no target)\n' "results filter" "$(value results_filter_seconds)"

# The same run shown in the main window's view: the window must keep answering while it grows.
out=$(QT_QPA_PLATFORM=offscreen "$dir/bench_results_view" 2>/dev/null)
echo "bench_results_view: $(value view_rows) rows shown"
check "view longest yield" "$(value view_longest_yield_ms)" 100 ms
printf '%-26s %10.3f s   (no target)\n' "view append" "$(value view_append_seconds)"
printf '%-26s %10.3f ms  (no target)\n' "view scroll to end" "$(value view_scroll_to_end_ms)"

# Hostile input ends quickly: refused packages (zip bombs, parts inflating past their headers,
# sheets sharing one part), 32 MB XML tokens read in small pieces, and workbooks of hostile
# number formats read and shown.
out=$("$dir/bench_hostile")
check "hostile refusal slowest" "$(value hostile_refusal_ms)" 1000 ms
check "32 MB token slowest" "$(value long_token_ms)" 3000 ms
# Lookups that once scanned: 10,000 sheets among 400,000 relationships (once 10 s), and the
# refusal of 300,000 nested namespace declarations (once read in 58 s).
check "many relationships" "$(value many_relationships_ms)" 4000 ms
check "nested namespaces" "$(value nested_namespaces_ms)" 1000 ms
check "hostile format slowest" "$(value hostile_format_ms)" 4000 ms

# The seven extraction commands through the main window's handlers (offscreen, the results view
# shown) against the companion over the same forty workbooks of 48,000 cells: within 1.3 times
# the companion's time each (the text sets once took 30 times as long, the cell block 3 times).
# Over fewer, a run lasts some 50 ms and the window's fixed costs weigh as much as the machine's
# noise.
books=$(mktemp -d)
"$dir/make_speed_corpus" "$books" 40
out=$(QT_QPA_PLATFORM=offscreen "$dir/bench_window_handler" "$books/books" 2>/dev/null) || status=1
rm -rf "$books"
for command in all containing without location block between sets; do
    check "window/companion $command" "$(value "window_${command}_ratio")" 1.3 x
done

# Text sets that end in one another (once 15 s) and a 16 MB --texts-from list (once 17 s and
# 1.5 GB), through the companion.
"$(dirname "$0")/text_sets.sh" "$dir/../src/cellgrain-cli" || status=1
# The match options against the same search without them over 20 workbooks: --ignore-accents,
# -w and both within 1.3 times.
"$(dirname "$0")/match_options.sh" "$dir/../src/cellgrain-cli" "$dir/make_speed_corpus" ||
    status=1
# Password searches: a long list, a header asking for the most rounds, Ctrl+C during the search.
"$(dirname "$0")/passwords.sh" "$dir/.." || status=1
# The read-ahead's memory cap with reads under way: eight workbooks whose reading takes more
# than the cap, with and without read-ahead.
"$(dirname "$0")/read_ahead_memory.sh" "$dir/../src/cellgrain-cli" || status=1

# One run against 2 and 4 local shards and their merge (wall and CPU time), and the merge's CPU
# time per row (2 us).
"$(dirname "$0")/shards.sh" "$dir/.." || status=1

# Reading speed: figures only; the corpus limits (1 s, 200 MB a file) are checked by
# bench/corpus_limits.sh.
"$dir/bench_read" | sed 's/^/bench_read: /'
exit $status
