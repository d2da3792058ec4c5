# shellcheck shell=bash
# The jobs of a script (builds, test passes, the fuzzer), each started in a
# session of its own, and so in a process group of its own: ending a job
# ends what it started too (the make and the compilers under a cmake --build,
# the tests under a ctest), not only the shell that started them, which a
# plain `kill PID` would orphan to init to compile on.
#
#   source scripts/lib/jobs.sh
#   jobs_trap                          # ends every job on exit, Ctrl-C, SIGTERM
#   job_start NAME LOG COMMAND...      # LOG "-": the script's own output
#   job_wait NAME                      # waits; returns the job's status
#   job_finish NAME WHAT               # waits; on failure shows LOG, exits
#   job_run NAME COMMAND...            # job_start NAME - ..., then job_finish
#
# A COMMAND is a program (setsid runs it), not a shell function. Every job's
# environment carries this run's mark (QX57RV_JOBS_RUN), so a process that
# left its job's group (pg_ctl starts the database server in a session of
# its own) is found and ended as well. Needs bash 4 and util-linux's setsid;
# the calling script must not turn job control on (set -m), under which
# setsid would fork and the job's group would not be the PID bash knows.

declare -A job_pids=() job_logs=()
jobs_groups=()
jobs_mark="$$.$(date +%s%N)"

job_start() { # NAME LOG COMMAND...
    local name=$1 log=$2
    shift 2
    if [ "$log" = - ]; then
        QX57RV_JOBS_RUN=$jobs_mark setsid "$@" </dev/null &
    else
        QX57RV_JOBS_RUN=$jobs_mark setsid "$@" </dev/null >"$log" 2>&1 &
    fi
    job_pids[$name]=$!
    job_logs[$name]=$log
    jobs_groups+=("$!")
}

# Waits for the job and returns its status.
job_wait() { # NAME
    wait "${job_pids[$1]}"
}

# Waits for the job; if it failed, shows the end of its log and ends the
# script with its status (the exit trap then ends the other jobs).
job_finish() { # NAME WHAT
    local name=$1 what=$2 status=0
    job_wait "$name" || status=$?
    if [ "$status" -ne 0 ]; then
        [ "${job_logs[$name]}" = - ] || tail -n 80 "${job_logs[$name]}"
        echo "$(basename "$0"): $what failed (exit $status)"
        exit "$status"
    fi
}

# A step in the foreground, as a job all the same: a SIGTERM to the script
# ends it at once, where bash would wait for a foreground command first.
job_run() { # NAME COMMAND...
    local name=$1
    shift
    job_start "$name" - "$@"
    job_finish "$name" "$name"
}

# Every process that carries this run's mark, as "PID PGID" lines.
jobs_marked() {
    local pids
    # One grep for all: a process each would take seconds on a busy machine.
    pids=$(grep -lzxF "QX57RV_JOBS_RUN=$jobs_mark" /proc/[0-9]*/environ 2>/dev/null |
        sed 's#^/proc/\([0-9]*\)/environ$#\1#' | paste -sd, -) || true
    [ -z "$pids" ] || ps -o pid=,pgid= -p "$pids" || true
}

# True while a process of the run is still there.
jobs_alive() {
    [ -n "$(jobs_marked)" ]
}

# The signal to the whole group of every job that still has a process, and
# to each process that left its job's group. Only groups that hold a marked
# process are signalled: the number of a group that has ended may belong to
# someone else's by now.
jobs_signal() { # SIGNAL
    local pid pgid
    local -A groups=()
    while read -r pid pgid; do
        if [[ " ${jobs_groups[*]} " == *" $pgid "* ]]; then
            groups[$pgid]=1
        else
            kill "-$1" "$pid" 2>/dev/null || true
        fi
    done < <(jobs_marked)
    for pgid in "${!groups[@]}"; do
        kill "-$1" -- "-$pgid" 2>/dev/null || true
    done
}

# Waits up to ten seconds for every job's process and every stray to end.
jobs_gone() {
    local tries=0
    while jobs_alive; do
        [ "$tries" -lt 100 ] || return 1
        sleep 0.1
        tries=$((tries + 1))
    done
}

# SIGTERM to every job's group and every stray; what is still there ten
# seconds later gets SIGKILL. Returns when they are gone.
jobs_stop() {
    [ ${#jobs_groups[@]} -gt 0 ] || return 0
    jobs_signal TERM
    if ! jobs_gone; then
        jobs_signal KILL
        jobs_gone || echo "$(basename "$0"): processes of its jobs did not end" >&2
    fi
    wait 2>/dev/null || true
}

# On any exit (a failed step under set -e, the end of the script) and on
# Ctrl-C, SIGTERM or a hang-up, every job is ended, then CLEANUP runs; a
# signal ends the script with the shell's usual status (128 + signal).
jobs_trap() { # [CLEANUP]
    # shellcheck disable=SC2064 # CLEANUP is put in as given, to run at exit.
    trap "jobs_stop; ${1:-}" EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
    trap 'exit 129' HUP
}
