#!/usr/bin/env bash
# The real program under a virtual X server: cancel the login, connect to the
# virtual board, let it poll, then quit with the Exit shortcut while still
# connected. The program must end by itself with exit code 0.
# Arguments: path of qx57rv-config, path of qx57rv-board.
#
# There is no window manager, so focus and key delivery race with the
# program's own window activation; every key is therefore repeated until its
# effect is seen (each of them is harmless when repeated), and a failure
# prints what the program and the X server said.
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
tool_pid=
cleanup() {
    for pid in "${pids[@]}" $tool_pid; do kill -9 "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$workdir"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    for log in tool board xvfb; do
        echo "--- $log.log"
        cat "$workdir/$log.log" 2>/dev/null || true
    done
    echo "--- windows of the program"
    for w in $(xdotool search --pid "$tool_pid" --name '.' 2>/dev/null); do
        echo "$w: $(xdotool getwindowname "$w" 2>/dev/null)"
    done
    exit 1
}

# Each wait ends on its event; its tries run to a minute or more, far beyond
# what a busy machine needs.
wait_until() { # TRIES COMMAND... ; tries COMMAND up to TRIES times, 0.1 s apart
    local tries=$1
    shift
    for _ in $(seq "$tries"); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

# Xvfb picks a free display itself, so a server left over elsewhere on the
# machine is never mistaken for ours. The number counts once its line is
# complete.
start_x() {
    : >"$workdir/display"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$workdir/display" >"$workdir/xvfb.log" 2>&1 &
    xvfb_pid=$!
    pids+=("$xvfb_pid")
    wait_until 600 grep -q '^[0-9][0-9]*$' "$workdir/display" || fail "the X server did not start"
    export DISPLAY=:$(head -n 1 "$workdir/display")
    wait_until 600 xdpyinfo >/dev/null 2>&1 || fail "the X server does not answer"
}
start_x

"$board" --link "$workdir/com4" --verbose >"$workdir/board.log" 2>&1 &
pids+=($!)
wait_until 600 test -e "$workdir/com4" || fail "the virtual board did not start"

start_tool() {
    QT_QPA_PLATFORM=xcb QX57RV_COM4="$workdir/com4" "$tool" --port COM4 >"$workdir/tool.log" 2>&1 &
    tool_pid=$!
}
start_tool

visible_window() { # NAME-PATTERN; prints the first visible window of the tool
    xdotool search --all --onlyvisible --pid "$tool_pid" --name "$1" 2>/dev/null | head -n 1
}
press() { # NAME-PATTERN KEY; focuses the tool's window and presses KEY there
    local window
    window=$(visible_window "$1")
    [ -n "$window" ] || return 0
    xdotool windowfocus "$window" 2>/dev/null || true
    sleep 0.1
    xdotool key --clearmodifiers "$2" 2>/dev/null || true
}
tool_running() { kill -0 "$tool_pid" 2>/dev/null; }
login_open() { [ -n "$(visible_window '^Login$')" ]; }
main_open() { [ -n "$(visible_window '^QX57RV Config - v[0-9.]+$')" ]; }
connected() { grep -q '^Connected\.' "$workdir/tool.log"; }
polled() { [ "$(grep -c 'fc 3 addr' "$workdir/board.log")" -ge 3 ]; }

# An X server that went away under a loaded machine is not the program's
# fault: start both once more, saying so, before judging the program.
if ! wait_until 600 login_open && ! tool_running &&
    grep -q 'could not connect to display' "$workdir/tool.log"; then
    echo "note: the X server went away before the program reached it; starting both again"
    kill "$xvfb_pid" 2>/dev/null || true
    start_x
    start_tool
fi
wait_until 600 login_open || fail "no login dialog"
cancel_login() { press '^Login$' Escape; ! login_open; }
wait_until 20 cancel_login || fail "the login dialog did not close on Escape"

wait_until 600 main_open || fail "no main window"
connect_board() { press '^QX57RV Config - v[0-9.]+$' ctrl+c; wait_until 10 connected; }
wait_until 20 connect_board || fail "it never connected"
wait_until 600 polled || fail "the board was not polled" # a few polls while connected
tool_running || fail "the program ended by itself while connected"

exit_program() { press '^QX57RV Config - v[0-9.]+$' ctrl+q; wait_until 10 eval '! tool_running'; }
wait_until 20 exit_program || fail "the program did not end after Exit"

status=0
wait "$tool_pid" || status=$?
tool_pid=
cat "$workdir/tool.log"
[ "$status" -eq 0 ] || fail "exit code $status"
echo "PASS: exit code 0 after Exit while connected"
