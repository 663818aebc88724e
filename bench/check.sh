# Sourced by the benchmark scripts:
#   check NAME VALUE LIMIT UNIT
# prints the figure against its target and the ratio figure/target, "ok" below 1 and "MISSED"
# otherwise, and sets status=1 when the target is missed.
check() {
    awk -v name="$1" -v value="$2" -v limit="$3" -v unit="$4" 'BEGIN {
        ratio = value / limit
        printf "%-26s %10.3f %-3s target < %g %s  ratio %.2f  %s\n", name, value, unit, limit, unit,
               ratio, (ratio < 1 ? "ok" : "MISSED")
        exit (ratio < 1 ? 0 : 1)
    }' || status=1
}
