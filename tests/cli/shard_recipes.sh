#!/bin/bash
# The two recipes of "Many machines" against one process, over written workbooks (texts repeated
# across them, a damaged and a missing one): standard output, standard error and the exit status
# must be byte for byte those of one cellgrain-cli run.
#   shard_recipes.sh parallel|dask CELLGRAIN_CLI TOOLS_DIR
# Every process it starts is stopped on the way out, and each step has a time limit.
set -u
mode=$1 cli=$2 tools=$3
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    # A Dask process may take its time over a clean stop, or hang in it: ten seconds, then killed.
    for _ in $(seq 50); do
        alive=0
        for pid in "${pids[@]}"; do kill -0 "$pid" 2>/dev/null && alive=1; done
        [ "$alive" = 0 ] && break
        sleep 0.2
    done
    for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM
fail() { echo "FAIL: $*" >&2; exit 1; }

# The Python of the Debian packages, which has distributed.
python=/usr/bin/python3
[ -x "$python" ] || python=python3
count=200
[ "$mode" = parallel ] && count=60
"$python" "$here/write_books.py" "$work/books" "$count" || fail "can't write the workbooks"

# Runs one process over the list: the figures to compare with.
single() {
    "$cli" "$@" --no-progress --files-from "$work/books/list" >"$work/one.out" 2>"$work/one.err"
    echo $? >"$work/one.status"
}
same() {
    cmp -s "$work/one.out" "$work/$1.out" || fail "$2: standard output differs"
    cmp -s "$work/one.err" "$work/$1.err" || fail "$2: standard error differs"
    [ "$(cat "$work/one.status")" = "$(cat "$work/$1.status")" ] || fail "$2: exit status differs"
    [ -s "$work/one.err" ] || fail "$2: the damaged and the missing workbook told nothing"
}

case $mode in
parallel)
    for n in 1 3 8; do
        for run in "all" "containing o --show-filename" "between b k --keep-duplicates"; do
            single $run
            rm -rf "$work/shards" && mkdir "$work/shards"
            # The recipe: N shards on the local cores (or --sshlogin hosts), then the merge.
            timeout 180 parallel --will-cite --halt now,fail=1 -j 4 \
                "$cli $run --no-progress --shard {}/$n --files-from $work/books/list" \
                ">$work/shards/{}.jsonl" ::: $(seq "$n") || fail "parallel N=$n: a shard failed"
            timeout 180 "$cli" merge "$work"/shards/*.jsonl >"$work/merged.out" 2>"$work/merged.err"
            echo $? >"$work/merged.status"
            same merged "parallel N=$n $run"
        done
    done
    ;;
dask)
    scheduler=${DASK_SCHEDULER:-$(command -v dask-scheduler)}
    worker=${DASK_WORKER:-$(command -v dask-worker)}
    [ -n "$scheduler" ] && [ -n "$worker" ] || fail "dask-scheduler and dask-worker are needed"
    cd "$work" || exit 1
    export DASK_DISTRIBUTED__WORKER__DAEMON=False
    "$scheduler" --host 127.0.0.1 --port 0 --no-dashboard --scheduler-file "$work/scheduler.json" \
        >"$work/scheduler.log" 2>&1 &
    pids+=($!)
    for i in 1 2; do
        # The scheduler file appears once the scheduler listens.
        for _ in $(seq 100); do [ -s "$work/scheduler.json" ] && break; sleep 0.2; done
        "$worker" --scheduler-file "$work/scheduler.json" --host 127.0.0.1 --nthreads 1 \
            --no-nanny --no-dashboard --local-directory "$work/worker$i" >"$work/worker$i.log" 2>&1 &
        pids+=($!)
    done
    for run in "containing o" "all --show-filename"; do
        single $run
        timeout 180 "$python" "$tools/cellgrain_dask.py" "$work/scheduler.json" --timeout 120 \
            --shards 5 --cli "$cli" -- $run --files-from "$work/books/list" \
            >"$work/dask.out" 2>"$work/dask.err"
        echo $? >"$work/dask.status"
        if ! cmp -s "$work/one.err" "$work/dask.err"; then
            cat "$work/dask.err" "$work"/*.log >&2
        fi
        same dask "dask $run"
    done
    ;;
*)
    fail "unknown recipe $mode"
    ;;
esac
echo "ok: $mode"
