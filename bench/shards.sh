#!/bin/bash
# One run against the same run split into shards on this machine: the wall time (and CPU time)
# of one cellgrain-cli process against 2 and 4 shards under GNU parallel, the merge included,
# over the speed corpus's 50 workbooks; for `all` (2.3 million rows: what the records cost) and
# for `containing` a text no cell holds (only reading). Then the merge's CPU time per row, against
# its target. Every merged output is compared with the one process's first. Best of RUNS runs
# (default 3).
#   bench/shards.sh [BUILD_DIR]
set -eu
build=$(cd "${1:-build}" && pwd)
cli=$build/src/cellgrain-cli
runs=${RUNS:-3}
status=0
. "$(dirname "$0")/check.sh"
command -v parallel >/dev/null || { echo "shards: GNU parallel is needed (tools/install-deps.sh)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/make_speed_corpus" "$work" 50 >/dev/null
ls "$work"/books/*.xlsx >"$work/list"
export cli work

# timed NAME COMMAND...: keeps the least wall time and the CPU time of that run (children
# included) in wall[NAME] and cpu[NAME].
declare -A wall cpu
timed() {
    local name=$1 w c
    shift
    /usr/bin/time -o "$work/time" -f "%e %U %S" "$@"
    read -r w u s <"$work/time"
    c=$(awk -v u="$u" -v s="$s" 'BEGIN { print u + s }')
    if [ -z "${wall[$name]:-}" ] || awk -v a="$w" -v b="${wall[$name]}" 'BEGIN { exit !(a < b) }'; then
        wall[$name]=$w
        cpu[$name]=$c
    fi
}
shards() {
    local n=$1
    shift
    rm -rf "$work/shards" && mkdir "$work/shards"
    parallel --will-cite --halt now,fail=1 -j "$n" \
        "$cli $* --no-progress --files-from $work/list --shard {}/$n" ">$work/shards/{}.jsonl" \
        ::: $(seq "$n")
    "$cli" merge "$work"/shards/*.jsonl >"$work/merged"
}
for run in "all" "containing zzqzz"; do
    name=${run%% *}
    "$cli" $run --no-progress --files-from "$work/list" >"$work/one"
    for n in 2 4; do
        shards "$n" $run
        cmp -s "$work/one" "$work/merged" || { echo "shards $name N=$n: output differs"; status=1; }
    done
    for ((i = 0; i < runs; i++)); do
        timed "$name/1" sh -c "'$cli' $run --no-progress --files-from '$work/list' >'$work/one'"
        for n in 2 4; do timed "$name/$n" bash -c "$(declare -f shards); shards $n $run"; done
    done
    for n in 1 2 4; do
        printf '%-26s %10.3f s   cpu %.3f s  (no target)\n' "shards $name N=$n wall" \
            "${wall[$name/$n]}" "${cpu[$name/$n]}"
    done
done

# The merge alone, of the 4 shards of `all`: CPU time per row.
shards 4 all
rows=$(wc -l <"$work/merged")
for ((i = 0; i < runs; i++)); do
    timed merge sh -c "'$cli' merge '$work'/shards/*.jsonl >/dev/null"
done
check "merge cost per row" "$(awk -v c="${cpu[merge]}" -v r="$rows" 'BEGIN { print c / r * 1e6 }')" 2 us
exit $status
