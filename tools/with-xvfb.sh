#!/usr/bin/env bash
# Runs a command on an X server of its own: a private Xvfb whose display number the server picks
# itself (-displayfd), so that runs in parallel never share a screen, a focus or a race for a
# display number. Tests that put windows on screen run through it.
#
#     tools/with-xvfb.sh [-s WIDTHxHEIGHT] command [args...]      (default screen 1280x1024)
set -uo pipefail

usage() {
    cat <<'EOF2'
usage: tools/with-xvfb.sh [-s WIDTHxHEIGHT] command [args...]

Starts a private Xvfb (screen 1280x1024 unless -s says otherwise), runs the command with DISPLAY
set to it, and stops the server when the command ends.
exit status: the command's own; 1 when Xvfb did not start; 2 for bad arguments.
EOF2
}

case "${1:-}" in
    -h|--help) usage; exit 0 ;;
    "") usage >&2; exit 2 ;;
esac

size=1280x1024
if [ "$1" = "-s" ]; then
    if [[ ! "${2:-}" =~ ^[0-9]+x[0-9]+$ ]] || [ $# -lt 3 ]; then
        echo "with-xvfb: -s needs WIDTHxHEIGHT and a command to run" >&2
        exit 2
    fi
    size=$2
    shift 2
fi

displayFile=$(mktemp)
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$displayFile" 2>/dev/null &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -f "$displayFile"' EXIT

for _ in $(seq 1 200); do
    [ -s "$displayFile" ] && break
    kill -0 "$server" 2>/dev/null || { echo "with-xvfb: Xvfb did not start" >&2; exit 1; }
    sleep 0.05
done

if [ ! -s "$displayFile" ]; then
    echo "with-xvfb: Xvfb did not report a display" >&2
    exit 1
fi

DISPLAY=":$(head -n 1 "$displayFile")" "$@"
