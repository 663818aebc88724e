#!/bin/bash
# Runs every libFuzzer target of a fuzz build for SECONDS each, JOBS at a time, seeded from the
# test corpus and any further seed folders, and prints each target's executions and coverage.
#   fuzz/run_all.sh BUILD SECONDS [JOBS] [SEED_ROOT]
# SEED_ROOT holds one folder per kind of input: workbooks/, numfmt/, address/, location/, between/.
# Inputs that crash or time out are left in BUILD/fuzz-findings/ as crash-* or timeout-*. TIMEOUT
# (default 10 s) is the time one input may take: raise it when the targets share busy cores, or a
# starved run stops at an input that is quick on its own (try each finding alone before believing
# it).
set -eu
build=$1
seconds=$2
jobs=${3:-2}
seeds=${4:-$build/seeds}
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$build/fuzz-corpus" "$build/fuzz-findings" "$build/fuzz-logs"

seedsOf() {
    case $1 in
        numfmt | address | location | between) echo "$seeds/$1" ;;
        *) echo "$seeds/workbooks $root/tests/data/corpus/calamine" ;;
    esac
}

run() {
    target=$1
    mkdir -p "$build/fuzz-corpus/$target"
    # shellcheck disable=SC2046
    "$build/fuzz/${target}_fuzz" -max_total_time="$seconds" -timeout="${TIMEOUT:-10}" -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$build/fuzz-findings/$target-" \
        "$build/fuzz-corpus/$target" $(seedsOf "$target") >"$build/fuzz-logs/$target.log" 2>&1 || true
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/fuzz-logs/$target.log")
    cov=$(grep -o 'cov: [0-9]*' "$build/fuzz-logs/$target.log" | tail -1)
    ft=$(grep -o 'ft: [0-9]*' "$build/fuzz-logs/$target.log" | tail -1)
    echo "$target: ${execs:-?} executions, $cov, $ft"
}

targets=""
for f in "$build"/fuzz/*_fuzz; do
    [ -x "$f" ] && targets="$targets $(basename "$f" _fuzz)"
done
running=0
for t in $targets; do
    run "$t" &
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
        wait -n 2>/dev/null || wait
        running=$((running - 1))
    fi
done
wait
ls "$build/fuzz-findings"
