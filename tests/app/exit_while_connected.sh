#!/usr/bin/env bash
# The real program under a virtual X server: cancel the login, connect to the
# virtual board, let it poll, then quit with the Exit shortcut while still
# connected. The program must end by itself with exit code 0.
# Arguments: path of qx57rv-config, path of qx57rv-board.
set -euo pipefail
tool=$1
board=$2
for program in Xvfb xdotool xdpyinfo; do
    if ! command -v "$program" >/dev/null; then
        echo "SKIPPED: $program is not installed"
        exit 0
    fi
done

workdir=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$workdir"
}
trap cleanup EXIT

display=:$((200 + RANDOM % 200))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >"$workdir/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY=$display
for _ in $(seq 200); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done

"$board" --link "$workdir/com4" >"$workdir/board.log" 2>&1 &
pids+=($!)
for _ in $(seq 200); do [ -e "$workdir/com4" ] && break; sleep 0.05; done

QT_QPA_PLATFORM=xcb QX57RV_COM4="$workdir/com4" "$tool" >"$workdir/tool.log" 2>&1 &
tool_pid=$!

login=$(timeout 20 xdotool search --sync --name '^Login$' | head -n 1)
xdotool windowfocus --sync "$login" key Escape
window=$(timeout 20 xdotool search --sync --name '^QX57RV Config - v0.6$' | head -n 1)
xdotool windowfocus --sync "$window" key ctrl+c
for _ in $(seq 100); do grep -q '^Connected\.' "$workdir/tool.log" && break; sleep 0.05; done
sleep 1 # a few polls while connected
xdotool windowfocus --sync "$window" key ctrl+q

status=0
for _ in $(seq 100); do kill -0 "$tool_pid" 2>/dev/null || break; sleep 0.05; done
if kill -0 "$tool_pid" 2>/dev/null; then
    echo "FAIL: the program did not end after Exit"
    kill -9 "$tool_pid"
    exit 1
fi
wait "$tool_pid" || status=$?
cat "$workdir/tool.log"
grep -q '^Connected\.' "$workdir/tool.log" || { echo "FAIL: it never connected"; exit 1; }
[ "$status" -eq 0 ] || { echo "FAIL: exit code $status"; exit 1; }
echo "PASS: exit code 0 after Exit while connected"
