#!/usr/bin/env bash
# The fuzzing part of the test step: runs each harness for a bounded time
# (FUZZ_SECONDS, 60 by default), as many side by side as JOBS. The harnesses
# are built by the sanitized Clang build (build-sanitize/, -DTOLVA_FUZZ=ON,
# which also builds every test under AddressSanitizer and UBSan); this
# configures and builds it when it is not there yet.
#   fuzz/fuzz-step.sh [JOBS] [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${1:-$(nproc)}"
dir="${2:-build-sanitize}"
# The same configuration as ./build.sh test's sanitized build.
cmake -S . -B "$dir" -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVA_FUZZ=ON >/dev/null
cmake --build "$dir" -j "$jobs" --target fuzzers
FUZZ_JOBS="$jobs" exec fuzz/run-fuzzers.sh "$dir" "${FUZZ_SECONDS:-60}"
