#!/bin/sh
# Password searches of the companion, each figure against its target (as bench/run.sh prints
# them; the status is 1 when one is missed):
#   bench/passwords.sh BUILD_DIR
# a list of 80,000 passwords on a workbook that isn't encrypted; a header asking for 10,000,000
# rounds a password with 20 wrong passwords, read on the run's own thread, which must end with one
# line; and Ctrl+C during that search, on the run's own thread and on one reading ahead.
set -eu
build=$(cd "${1:?build folder}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
cli=$build/src/cellgrain-cli
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/make_password_books" "$here/../tests/data/corpus/calamine/date.xlsx" "$work"
status=0

check() {
    awk -v name="$1" -v value="$2" -v limit="$3" -v unit="$4" 'BEGIN {
        ratio = value / limit
        printf "%-26s %10.3f %-3s target < %g %s  ratio %.2f  %s\n", name, value, unit, limit, unit,
               ratio, (ratio < 1 ? "ok" : "MISSED")
        exit (ratio < 1 ? 0 : 1)
    }' || status=1
}

seconds() {  # the command's wall time
    /usr/bin/time -f '%e' -o "$work/time" "$@" >/dev/null 2>"$work/err" || true
    tail -n 1 "$work/time"
}

check "80,000 passwords listed" "$(seconds "$cli" all --passwords-from "$work/list80k.txt" \
    "$here/../tests/data/corpus/calamine/date.xlsx")" 3 s
check "10M rounds, 20 passwords" "$(seconds "$cli" all --no-read-ahead \
    --passwords-from "$work/wrong20.txt" "$work/rounds.xlsx")" 15 s
lines=$(wc -l <"$work/err")
grep -q 'too many passwords to try at 10000000 rounds each' "$work/err" || lines=none
echo "10M rounds, 20 passwords: $lines line(s) on standard error (one saying too many passwords)"
[ "$lines" = 1 ] || status=1

# Ctrl+C one second into the search: from the signal to the end of the program.
for ahead in --no-read-ahead --read-ahead=3; do
    after=$(python3 - "$cli" all "$ahead" --passwords-from "$work/wrong20.txt" \
        "$work/rounds.xlsx" <<'PY'
import signal, subprocess, sys, time
child = subprocess.Popen(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                         preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_DFL))
time.sleep(1)
start = time.monotonic()
child.send_signal(signal.SIGINT)
child.wait()
print("%.3f" % (time.monotonic() - start))
PY
)
    check "Ctrl+C ${ahead#--}" "$after" 3 s
done
exit $status
