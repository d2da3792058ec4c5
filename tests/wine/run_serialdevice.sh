#!/bin/sh
# Runs serialdevice_check.exe under Wine against qx57rv-board: the board's
# pseudo-terminal is COM1 to COM4 and COM7 in the Wine prefix's device folder
# ($WINEPREFIX/dosdevices/comN -> /dev/pts/M), COM9 maps to nothing. When the
# program asks (a file "vanish" in the run folder) the board is stopped, and
# a new one put behind COM1 ("back").
#
# run_serialdevice.sh BOARD EXE RUNDIR
set -eu
board=$1
exe=$2
run=$3

if ! command -v wine >/dev/null 2>&1; then
    echo "SKIPPED: wine not found; install wine and wine64 (scripts/setup)"
    exit 0
fi

rm -rf "$run/board" && mkdir -p "$run/board"
# The prefix is made once per build folder: wineboot takes tens of seconds.
export WINEPREFIX="$run/prefix" WINEDEBUG=-all
# The board running now, kept in a file: the swap below runs in a subshell.
cleanup() {
    [ ! -f "$run/board/pid" ] || kill "$(cat "$run/board/pid")" 2>/dev/null || true
    [ -z "${swapper:-}" ] || kill "$swapper" 2>/dev/null || true
    wineserver -k >/dev/null 2>&1 || true
}
trap cleanup EXIT

if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot -i >"$run/wineboot.log" 2>&1 || { cat "$run/wineboot.log"; exit 1; }
fi
# Wine's mount manager maps COM ports to /dev/ttyS* when its server starts;
# a server kept running keeps the links put here.
wineserver -k >/dev/null 2>&1 || true
wineserver -p >/dev/null 2>&1
wine cmd /c exit 0 >/dev/null 2>&1

# Starts board N on $run/board/ttyN; its pseudo-terminal is then in $pts.
start_board() { # N
    link="$run/board/tty$1"
    "$board" --link "$link" --parity N --serial "$((231004017 + $1))" >"$run/board/board$1.log" 2>&1 &
    echo $! >"$run/board/pid"
    while ! grep -q ready "$run/board/board$1.log"; do
        kill -0 "$(cat "$run/board/pid")" 2>/dev/null || { cat "$run/board/board$1.log"; exit 1; }
        sleep 0.05
    done
    pts=$(readlink -f "$link")
}

map() { # PTS N...
    pts=$1
    shift
    for n in "$@"; do
        ln -sfn "$pts" "$WINEPREFIX/dosdevices/com$n"
    done
}

start_board 1
map "$pts" 1 2 3 4 7
rm -f "$WINEPREFIX/dosdevices/com9"

# What the pseudo-terminal itself takes: the device must report the same.
takes() {
    if stty -F "$pts" "$@" 2>/dev/null; then echo 1; else echo 0; fi
    stty -F "$pts" -parenb -parodd cs8 -cstopb 2>/dev/null || true
}
parity=$(takes parenb)
cs7=$(takes cs7)
cstopb=$(takes cstopb)
echo "the pseudo-terminal takes: parity $parity, 7 data bits $cs7, 2 stop bits $cstopb"

# The program's requests to stop the board and put a new one behind COM1.
(
    while [ ! -e "$run/board/vanish" ]; do sleep 0.05; done
    kill "$(cat "$run/board/pid")"
    start_board 2
    map "$pts" 1
    touch "$run/board/back"
) &
swapper=$!

status=0
wine "$exe" "Z:$(echo "$run/board" | tr / '\\')" "$parity" "$cs7" "$cstopb" || status=$?
exit "$status"
