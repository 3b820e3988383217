#!/usr/bin/env bash
# Runs every fuzz harness of a TOLVA_FUZZ build for a bounded time each.
#   fuzz/run-fuzzers.sh BUILD_DIR [SECONDS] [NAME...]
# FUZZ_JOBS (the number of cores by default) harnesses run side by side; each
# is one process on one core and keeps its own time limit and its own limit
# per input. Each harness starts from its seeds in fuzz/corpus/<name>/ (never
# changed here) and a scratch corpus; a crash, a leak, a hang of more than the
# per-input limit, a sanitizer report or a finding of the harness fails the
# run, and the input that showed it is kept in BUILD_DIR/fuzz/findings/.
# The last line of each harness's log gives its executions.
# Everything a harness writes apart from its findings (its scratch corpus,
# the files the readers are given) is under one folder of this run, which is
# removed however the run ends.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "$1" && pwd)"
seconds="${2:-60}"
shift $(( $# >= 2 ? 2 : 1 ))
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
    for exe in "$build"/fuzz/fuzz_*; do
        [ -f "$exe" ] && [ -x "$exe" ] && names+=("$(basename "$exe" | sed 's/^fuzz_//')")
    done
fi
jobs="${FUZZ_JOBS:-$(nproc)}"
[ "$jobs" -ge 1 ] || jobs=1

# The seeds of a harness; a variant of a reader (name_suffix) shares them.
seeds_of() {
    local d="$here/corpus/$1"
    [ -d "$d" ] || d="$here/corpus/${1%%_*}"
    echo "$d"
}

findings="$build/fuzz/findings"
mkdir -p "$findings"
# The run's folder is in memory when the machine has it: the import harnesses
# commit before every error question, far too slow on a disk.
run_parent="${TMPDIR:-/tmp}"
[ -d /dev/shm ] && [ -w /dev/shm ] && run_parent=/dev/shm
run="$(mktemp -d "$run_parent/tolva-fuzz-run-XXXXXX")"
pids=()
cleanup() {
    local pid
    # Each harness runs under a subshell of ours: the harness first, then it.
    for pid in "${pids[@]}"; do
        pkill -TERM -P "$pid" 2>/dev/null || true
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -rf "$run"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
# A harness's own temporary folders (QDir::tempPath) land in the run's folder
# too, so one ended by libFuzzer without its destructors leaves nothing.
export TMPDIR="$run"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$here/../cmake/lsan.supp:print_suppressions=0"

# One harness, its output in its log; the status file says how it ended.
fuzz_one() {
    local name="$1" exe="$build/fuzz/fuzz_$1" scratch="$run/corpus-$1" extra=()
    mkdir -p "$scratch"
    [ -f "$here/$name.dict" ] && extra+=("-dict=$here/$name.dict")
    # A harness's own options (fuzz/<name>.options, one per line) come last and
    # win. The database check has a longer limit per input: a repair's search
    # for the readable rows of a damaged table is bounded by a count of probes,
    # not by time.
    [ -f "$here/$name.options" ] && mapfile -t -O ${#extra[@]} extra <"$here/$name.options"
    local status=0
    "$exe" -max_total_time="$seconds" -timeout=1 -rss_limit_mb=2048 -detect_leaks=1 \
        -print_final_stats=1 -artifact_prefix="$findings/$name-" "${extra[@]}" \
        "$scratch" "$(seeds_of "$name")" >"$findings/$name.log" 2>&1 || status=$?
    echo "$status" >"$run/status-$name"
}

# Reports a finished harness, in the order they end.
report() {
    local name="$1" status
    status="$(cat "$run/status-$name" 2>/dev/null || echo 1)"
    if [ "$status" = 0 ]; then
        echo "== fuzz_$name, ${seconds}s: passed"
        grep -E '^stat::number_of_executed_units' "$findings/$name.log" | sed "s/^/   /" || true
    else
        failed+=("$name")
        echo "== fuzz_$name, ${seconds}s: FAILED (exit $status)"
        tail -n 40 "$findings/$name.log"
    fi
}

failed=()
declare -A running=()
for name in "${names[@]}"; do
    while [ ${#running[@]} -ge "$jobs" ]; do
        wait -n || true
        for pid in "${!running[@]}"; do
            if ! kill -0 "$pid" 2>/dev/null; then
                report "${running[$pid]}"
                unset "running[$pid]"
            fi
        done
    done
    echo "== fuzz_$name for ${seconds}s started"
    fuzz_one "$name" &
    pids+=("$!")
    running[$!]="$name"
done
wait || true
for pid in "${!running[@]}"; do report "${running[$pid]}"; done
if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzzing found faults in: ${failed[*]} (inputs in $findings)" >&2
    exit 1
fi
