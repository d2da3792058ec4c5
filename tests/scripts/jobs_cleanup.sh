#!/usr/bin/env bash
# A script using scripts/lib/jobs.sh leaves no process behind, however it
# ends: a job that fails, Ctrl-C, SIGTERM, or its own end with jobs still
# running. Its jobs are what scripts/test starts in small: a job whose
# children stay in its group (a build's compilers) and a job that starts a
# server in a session of its own (pg_ctl). Every process of a run carries a
# mark of this test in its environment; after the script has ended, none may
# be left.
# Argument: the source directory.
set -euo pipefail
source=$1
work=$(mktemp -d)
mark="jobs-cleanup-$$-$(date +%s%N)"
failures=0

# Processes still carrying this test's mark.
marked() {
    local environ
    while read -r environ; do
        environ=${environ#/proc/}
        echo "${environ%/environ}"
    done < <(grep -lzxF "QX57RV_JOBS_TEST=$mark" /proc/[0-9]*/environ 2>/dev/null)
}

cleanup() {
    local pids
    mapfile -t pids < <(marked)
    [ ${#pids[@]} -eq 0 ] || kill -KILL "${pids[@]}" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
trap "exit 143" TERM INT

cat >"$work/run.sh" <<'EOF'
#!/usr/bin/env bash
# Starts the jobs, waits until their processes are all there, then ends as
# its first argument says.
set -euo pipefail
source "$1/scripts/lib/jobs.sh"
ending=$2
work=$3
jobs_trap
job_start compiler "$work/compiler.log" bash -c \
    'sleep 600 & sleep 600 & touch "$0/compiler.ready"; wait' "$work"
job_start server "$work/server.log" bash -c \
    'setsid sleep 600 & touch "$0/server.ready"; wait' "$work"
for ready in compiler server; do
    tries=0
    until [ -e "$work/$ready.ready" ]; do
        [ "$tries" -lt 300 ] || { echo "run.sh: $ready never started"; exit 99; }
        sleep 0.1
        tries=$((tries + 1))
    done
done
touch "$work/started"
case "$ending" in
failure)
    job_start failing "$work/failing.log" bash -c 'echo "the step went wrong"; exit 3'
    job_finish failing "the failing step"
    ;;
signal) job_finish compiler "the compiler" ;;
end) ;;
esac
EOF

# How it ends, the signal the test sends once every job runs (none: it ends
# on its own), the exit status expected.
cases=(
    "failure none 3"
    "signal INT 130"
    "signal TERM 143"
    "end none 0"
)
for row in "${cases[@]}"; do
    read -r ending signal expected <<<"$row"
    rm -f "$work"/*.ready "$work/started"
    # A job of a non-interactive shell ignores SIGINT; the run must not.
    QX57RV_JOBS_TEST=$mark env --default-signal=INT bash "$work/run.sh" "$source" "$ending" "$work" \
        >"$work/out.log" 2>&1 &
    run=$!
    if [ "$signal" != none ]; then
        tries=0
        until [ -e "$work/started" ]; do
            [ "$tries" -lt 300 ] || break
            sleep 0.1
            tries=$((tries + 1))
        done
        kill "-$signal" "$run"
    fi
    status=0
    wait "$run" || status=$?
    mapfile -t left < <(marked)
    if [ "$status" -ne "$expected" ]; then
        echo "FAIL $ending $signal: exit $status, expected $expected"
        cat "$work/out.log"
        failures=$((failures + 1))
    fi
    if [ ${#left[@]} -gt 0 ]; then
        echo "FAIL $ending $signal: processes left after the run:"
        ps -o pid,pgid,sid,args -p "$(IFS=,; echo "${left[*]}")" || true
        kill -KILL "${left[@]}" 2>/dev/null || true
        failures=$((failures + 1))
    fi
    [ "$status" -ne "$expected" ] || [ ${#left[@]} -gt 0 ] || echo "PASS $ending $signal"
done
[ "$failures" -eq 0 ]
