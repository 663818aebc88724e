#!/bin/sh
# Times a close of the main window during an Extract All run from outside the program: runs
# event_loop_gaps with --close-after MS (default 500) over PATH..., and prints its own figures
# and the time from the moment the close was due to the end of the process, as this script saw
# it.
#   bench/close_to_exit.sh BUILD_DIR [MS] PATH...
set -eu
build=$1
shift
after=500
case ${1:-} in
    '' | *[!0-9]*) ;;
    *)
        after=$1
        shift
        ;;
esac
out=$("$build/bench/event_loop_gaps" --close-after "$after" "$@" 2>/dev/null)
ended=$(date +%s%3N)
printf '%s\n' "$out"
due=$(printf '%s\n' "$out" | awk '$1 == "close_due_epoch_ms" { print $2 }')
echo "close_due_to_process_end_ms $((ended - due))"
