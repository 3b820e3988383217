#!/usr/bin/env bash
# Runs every fuzz harness of a TOLVA_FUZZ build for a bounded time each.
#   fuzz/run-fuzzers.sh BUILD_DIR [SECONDS] [NAME...]
# Each harness starts from its seeds in fuzz/corpus/<name>/ (never changed
# here) and a scratch corpus; a crash, a leak, a hang of more than the
# per-input limit, a sanitizer report or a finding of the harness fails the
# run, and the input that showed it is kept in BUILD_DIR/fuzz/findings/.
# The last line of each harness's log gives its executions.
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

# The seeds of a harness; a variant of a reader (name_suffix) shares them.
seeds_of() {
    local d="$here/corpus/$1"
    [ -d "$d" ] || d="$here/corpus/${1%%_*}"
    echo "$d"
}

findings="$build/fuzz/findings"
mkdir -p "$findings"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$here/../cmake/lsan.supp:print_suppressions=0"
failed=()
for name in "${names[@]}"; do
    exe="$build/fuzz/fuzz_$name"
    scratch="$(mktemp -d)"
    extra=()
    [ -f "$here/$name.dict" ] && extra+=("-dict=$here/$name.dict")
    # A harness's own options (fuzz/<name>.options, one per line) come last and
    # win. The database check has a longer limit per input: a repair's search
    # for the readable rows of a damaged table is bounded by a count of probes,
    # not by time, and takes up to a second and a half (five under ASan).
    [ -f "$here/$name.options" ] && mapfile -t -O ${#extra[@]} extra <"$here/$name.options"
    log="$findings/$name.log"
    echo "== fuzz_$name for ${seconds}s"
    if "$exe" -max_total_time="$seconds" -timeout=1 -rss_limit_mb=2048 -detect_leaks=1 \
        -print_final_stats=1 -artifact_prefix="$findings/$name-" "${extra[@]}" \
        "$scratch" "$(seeds_of "$name")" >"$log" 2>&1; then
        grep -E '^stat::number_of_executed_units' "$log" | sed "s/^/   /" || true
    else
        failed+=("$name")
        tail -n 40 "$log"
    fi
    rm -rf "$scratch"
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzzing found faults in: ${failed[*]} (inputs in $findings)" >&2
    exit 1
fi
