#!/bin/sh
# Password searches of the companion, each figure against its target (as bench/run.sh prints
# them; the status is 1 when one is missed):
#   bench/passwords.sh BUILD_DIR
# a list of 80,000 passwords on a workbook that isn't encrypted; a header asking for 10,000,000
# rounds a password with 20 wrong passwords, read on the run's own thread, which must end with one
# line; Ctrl+C during that search, on the run's own thread and on one reading ahead; and the peak
# memory of an encrypted workbook of some 200 MB against its plain twin's.
set -eu
build=$(cd "${1:?build folder}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
cli=$build/src/cellgrain-cli
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/make_password_books" "$here/../tests/data/corpus/calamine/date.xlsx" "$work"
status=0

. "$(dirname "$0")/check.sh"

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

# A package of some 200 MB (a small workbook and a stored part of random bytes, as pictures make
# one), plain and encrypted: the encrypted one may cost one copy of the package more than its twin.
python3 - "$here/../tests/data/corpus/calamine/date.xlsx" "$work/big_plain.xlsx" <<'PY'
import os, random, sys, zipfile
source, target = sys.argv[1:]
with zipfile.ZipFile(source) as zin, zipfile.ZipFile(target, "w") as zout:
    for item in zin.infolist():
        zout.writestr(item, zin.read(item.filename))
    filler = random.Random(7).randbytes(200 << 20)
    zout.writestr(zipfile.ZipInfo("xl/media/filler.bin"), filler, zipfile.ZIP_STORED)
PY
"$build/bench/make_password_books" --twin "$work/big_plain.xlsx" pw "$work/big_secret.xlsx"
peak_mb() {
    /usr/bin/time -f '%M' -o "$work/time" "$@" >/dev/null 2>"$work/err" || true
    awk '{ m = $1 / 1024 } END { printf "%.1f", m }' "$work/time"
}
plain_mb=$(peak_mb "$cli" all --no-read-ahead "$work/big_plain.xlsx")
secret_mb=$(peak_mb "$cli" all --no-read-ahead --password pw "$work/big_secret.xlsx")
echo "200 MB package: plain peak $plain_mb MB, encrypted peak $secret_mb MB"
check "encrypted / plain peak" "$(awk -v a="$secret_mb" -v b="$plain_mb" 'BEGIN { print a / b }')" \
    2.1 x
exit $status
