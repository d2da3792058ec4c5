#!/usr/bin/env bash
# Several fixtures at once against one: four qx57rv-board on four
# pseudo-terminals, and the time `qx57rv-cli restore FILE --dry-run` (it
# reads every block of the board: the longest command that writes nothing)
# takes on one of them and on all four in one command. Prints each round
# and the ratio of the medians; the aim is four at no more than 1.2 times
# one.
# Usage: bench/stationbench.sh [BUILD_DIR] [ROUNDS]
set -euo pipefail
build=${1:-build}
rounds=${2:-5}
board=$build/board/qx57rv-board
cli=$build/cli/qx57rv-cli
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
for i in 1 2 3 4; do
    "$board" --link "$work/tty$i" >"$work/board$i.out" 2>/dev/null &
    pids+=($!)
done
for i in 1 2 3 4; do
    until grep -q ready "$work/board$i.out" 2>/dev/null; do sleep 0.05; done
done
export XDG_DATA_HOME=$work/data
"$cli" save "$work/board.json" --port "$work/tty1" >/dev/null 2>&1

# Milliseconds the command takes, or a failure with its output.
run_ms() {
    local start end
    start=$(date +%s%N)
    "$cli" restore "$work/board.json" --dry-run "$@" >"$work/out" 2>&1 ||
        { cat "$work/out"; exit 1; }
    end=$(date +%s%N)
    echo $(((end - start) / 1000000))
}
median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

one=()
four=()
for round in $(seq "$rounds"); do
    one+=("$(run_ms --port "$work/tty1")")
    four+=("$(run_ms --ports "$work/tty1,$work/tty2,$work/tty3,$work/tty4")")
    echo "round $round: one board ${one[-1]} ms, four boards ${four[-1]} ms"
done
m1=$(printf '%s\n' "${one[@]}" | median)
m4=$(printf '%s\n' "${four[@]}" | median)
echo "median: one board $m1 ms, four boards $m4 ms, ratio $(awk -v a="$m4" -v b="$m1" 'BEGIN { printf "%.2f", a / b }') (aim: at most 1.20)"
