#!/usr/bin/env bash
# Runs a command in an X server of its own: run-in-xvfb.sh XVFB COMMAND...
# The screen is 1024x768 unless CORVANE_XVFB_SCREEN says another
# (WIDTHxHEIGHTxDEPTH).
# The server takes the first free display itself and names it once it
# accepts clients (-displayfd), so servers started at the same moment, by
# this suite or any other, never share one. No key repeat: on a loaded
# machine a key held for want of time would repeat and press twice what a
# test pressed once.
set -euo pipefail
xvfb=$1
shift
log=$(mktemp)
exec {display_fd}< <(exec "$xvfb" -displayfd 1 -nolisten tcp -screen 0 "${CORVANE_XVFB_SCREEN:-1024x768x24}" -ardelay 60000 2>"$log")
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -f "$log"' EXIT
if ! read -r -u "$display_fd" display; then
    echo "run-in-xvfb.sh: $xvfb did not start:" >&2
    cat "$log" >&2
    exit 1
fi
status=0
DISPLAY=:$display "$@" || status=$?
exit "$status"
