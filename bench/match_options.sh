#!/bin/bash
# The cost of the match options over 20 generated workbooks (960,000 cells of ASCII words, codes
# and numbers): `containing` with --ignore-accents, -w and both, and `sets` with --ignore-accents,
# each against the same command without options. Then the same over 20 workbooks whose words carry
# accents (some decomposed), where every text cell goes through the Unicode folding. Target: at
# most 1.3 times its time.
#   bench/match_options.sh CELLGRAIN_CLI MAKE_SPEED_CORPUS [RUNS]
set -eu
cli=$1
make_corpus=$2
runs=${3:-3}
status=0
. "$(dirname "$0")/check.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$make_corpus" "$work" 20 >/dev/null
books=("$work"/books/*)
"$make_corpus" "$work/accented" 20 --accented >/dev/null

# The best of $runs wall-clock times of a command, in seconds.
best() {
    local fastest=
    for ((i = 0; i < runs; ++i)); do
        local start end took
        start=$(date +%s.%N)
        "$cli" "$@" "${books[@]}" >/dev/null
        end=$(date +%s.%N)
        took=$(echo "$end - $start" | bc)
        if [ -z "$fastest" ] || [ "$(echo "$took < $fastest" | bc)" = 1 ]; then fastest=$took; fi
    done
    echo "$fastest"
}

plain=$(best containing alpha)
sets=$(best sets --text alpha --text tango --text K-1)
printf '%-26s %10.3f s   (no target)\n' "containing, no option" "$plain"
for option in --ignore-accents -w "-w --ignore-accents"; do
    # shellcheck disable=SC2086
    took=$(best containing alpha $option)
    check "containing $option" "$(echo "$took / $plain" | bc -l)" 1.3 x
done
printf '%-26s %10.3f s   (no target)\n' "sets, no option" "$sets"
took=$(best sets --text alpha --text tango --text K-1 --ignore-accents)
check "sets --ignore-accents" "$(echo "$took / $sets" | bc -l)" 1.3 x

books=("$work"/accented/books/*)
plain=$(best containing "müller")
printf '%-26s %10.3f s   (no target)\n' "accented: containing müller" "$plain"
took=$(best containing muller --ignore-accents)
check "accented: --ignore-accents" "$(echo "$took / $plain" | bc -l)" 1.3 x
took=$(best containing muller -w --ignore-accents)
check "accented: -w --ignore-acc." "$(echo "$took / $plain" | bc -l)" 1.3 x
exit $status
